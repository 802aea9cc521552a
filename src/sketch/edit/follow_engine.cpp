#include "sketch/edit/follow_engine.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/track_edits.hpp"
#include "sketch/model/hashing.hpp"
#include "sketch/phrases/phrase_rendering.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/pitch/entry_text.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/performance/instrument.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/transforms/scale_in_force.hpp"

#include <algorithm>
#include <cstdlib>

namespace ondrel::sketch {

namespace {

std::int64_t sectionOf(const Form& form, std::int64_t bar) {
    std::optional<std::size_t> s = form.sectionIndex(bar);
    return s ? static_cast<std::int64_t>(*s) : -1;
}

std::optional<GuideChord> chordAt(const std::map<std::int64_t, Bar>& chords, std::int64_t bar, const Fraction& onset) {
    auto at = chords.find(bar);
    if (at == chords.end()) return std::nullopt;
    return GuideChord::fromBar(at->second, onset);
}

Fraction lengthOf(const Event& e) {
    if (!e.duration) return Fraction(0, 1);
    return e.duration->length() * e.scale;
}

std::vector<Pitch> pitchesOf(const EventKind& kind) {
    if (const auto* n = std::get_if<EventKind::Note>(&kind.value)) return {n->pitch};
    if (const auto* c = std::get_if<EventKind::NoteChord>(&kind.value)) return c->pitches;
    return {};
}

} // namespace

const ResolutionMemo::Entry& ResolutionMemo::entry(std::int64_t track, std::int64_t bar) {
    Key key{track, sectionOf(oldSong_.form, bar), sectionOf(newSong_.form, bar)};
    if (auto at = entries_.find(key); at != entries_.end()) return at->second;
    Entry e{scaleResolution(oldSong_, bar), scaleResolution(newSong_, bar), false};
    if (e.old.has_value() != e.current.has_value()) e.changed = true;
    else if (e.old) e.changed = !(e.old->scale == e.current->scale) || e.old->root != e.current->root;
    return entries_.emplace(key, std::move(e)).first->second;
}

bool scaleContextDiffers(const Song& a, const Song& b) {
    const auto& x = a.form.sections;
    const auto& y = b.form.sections;
    if (x.size() != y.size()) return true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!(x[i].bars == y[i].bars)) return true;
        if (x[i].key.has_value() != y[i].key.has_value()) return true;
        if (x[i].key && (x[i].key->tonic != y[i].key->tonic || x[i].key->mode != y[i].key->mode)) return true;
    }
    return false;
}

FollowEngine::FollowEngine(Song oldSong, Song newSong, bool exhaustiveRun)
    : old(std::move(oldSong)), current(std::move(newSong)), oldChords(chordBars(old)), newChords(chordBars(current)),
      exhaustive(exhaustiveRun), resolutions_(std::make_unique<ResolutionMemo>(old, current)) {
    for (const auto& [n, bar] : oldChords) {
        auto other = newChords.find(n);
        if (other == newChords.end() || !(other->second == bar)) changedChordBars.insert(n);
    }
    for (const auto& [n, bar] : newChords)
        if (!oldChords.contains(n)) changedChordBars.insert(n);
    scaleContextChanged = exhaustive || scaleContextDiffers(old, current);
}

int FollowEngine::chordNumber(const std::optional<GuideChord>& chord) {
    if (!chord) return -1;
    ChordShape shape{chord->root, chord->bass, chord->steps};
    if (auto at = chordNumbers_.find(shape); at != chordNumbers_.end()) return at->second;
    const int number = static_cast<int>(chordShapes_.size());
    chordShapes_.push_back(*chord);
    chordNumbers_.emplace(std::move(shape), number);
    return number;
}

std::pair<int, int> FollowEngine::chordsAt(std::int64_t bar, const Fraction& onset) {
    auto& known = chordsAt_[bar];
    for (const auto& [at, numbers] : known)
        if (at == onset) return numbers;
    std::pair<int, int> numbers{chordNumber(chordAt(oldChords, bar, onset)), chordNumber(chordAt(newChords, bar, onset))};
    known.emplace_back(onset, numbers);
    return numbers;
}

std::size_t FollowEngine::RuleKeyHash::operator()(const RuleKey& key) const noexcept {
    std::size_t seed = std::hash<const void*>{}(key.entry);
    for (std::int64_t part : {static_cast<std::int64_t>(key.binding), key.pitch.letter, key.pitch.accidental,
                              key.pitch.octave, std::int64_t{key.oldChord}, std::int64_t{key.newChord}})
        hashInto(seed, part);
    return seed;
}

const std::optional<FollowCoordinate::Rendering>& FollowEngine::rendering(const ResolutionMemo::Entry& entry,
                                                                          Track::Follows binding, const Pitch& pitch,
                                                                          const std::pair<int, int>& chords) {
    const RuleKey key{&entry, binding, pitch, chords.first, chords.second};
    if (auto at = renderings_.find(key); at != renderings_.end()) return at->second;
    auto chord = [this](int number) {
        return number < 0 ? std::nullopt : std::optional<GuideChord>(chordShapes_[static_cast<std::size_t>(number)]);
    };
    HarmonicContext oldContext(entry.old, chord(chords.first));
    HarmonicContext newContext(entry.current, chord(chords.second));
    std::optional<FollowCoordinate::Rendering> out;
    if (!(oldContext.key(binding) == newContext.key(binding)))
        out = FollowCoordinate::make(pitch, binding, oldContext).render(newContext, pitch);
    return renderings_.emplace(key, std::move(out)).first->second;
}

const Pitch& FollowEngine::spelled(const ResolutionMemo::Entry& entry, std::int64_t slot) {
    auto key = std::pair{&entry, slot};
    if (auto at = spellings_.find(key); at != spellings_.end()) return at->second;
    return spellings_.emplace(key, spellSlot(slot, entry.current)).first->second;
}

Bar FollowEngine::render(const Bar& bar, std::int64_t track, Track::Follows binding, std::map<Pitch, Pitch>& carry) {
    ++barsRead;
    // Entries live as long as the engine: the scale resolutions are read in place.
    const ResolutionMemo::Entry& entry = resolutions_->entry(track, bar.number);
    bool chordListener = binding == Track::Follows::chord || binding == Track::Follows::bass;
    if (!entry.changed && !(chordListener && changedChordBars.contains(bar.number)) && carry.empty()) {
        carry.clear();
        return bar;
    }
    std::int64_t movedHere = 0, offsetHere = 0, unplacedHere = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> previous;

    // Renderings and spellings depend only on the pitch, the binding and the harmony, so
    // each is worked out once per engine; only the leap check below depends on the line.
    auto rule = [&](const Pitch& p, const Fraction& onset) -> Pitch {
        const std::optional<FollowCoordinate::Rendering>& r = rendering(entry, binding, p, chordsAt(bar.number, onset));
        Pitch out = p;
        if (r) {
            if (std::holds_alternative<FollowCoordinate::Rendering::Unplaceable>(r->value)) {
                ++unplacedHere;
            } else if (const auto* placed = std::get_if<FollowCoordinate::Rendering::Placed>(&r->value)) {
                std::int64_t target = floorMod(placed->index, 24);
                std::optional<std::int64_t> slot = nearestSlot(target, p.slot(), true);
                if (!slot) {
                    ++unplacedHere;
                } else {
                    if (previous && std::abs(p.slot() - previous->first) <= 14 &&
                        std::abs(*slot - previous->second) >= 15)
                        if (auto near = nearestSlot(target, previous->second, true)) slot = near;
                    if (*slot != p.slot()) {
                        out = spelled(entry, *slot);
                        ++movedHere;
                        if (placed->offset != 0) ++offsetHere;
                    }
                }
            }
        }
        previous = std::pair{p.slot(), out.slot()};
        return out;
    };

    Bar rendered = bar;
    Fraction onset(0, 1);
    bool first = !carry.empty();
    for (Event& e : rendered.events) {
        if (!e.duration) continue;
        std::vector<Pitch> written = pitchesOf(e.kind());
        bool pitched = std::holds_alternative<EventKind::Note>(e.kind().value) ||
                       std::holds_alternative<EventKind::NoteChord>(e.kind().value);
        if (pitched) {
            if (e.grace)
                for (auto& note : e.grace->notes)
                    for (Pitch& p : note.pitches) p = rule(p, onset);
            std::vector<Pitch> out;
            for (const Pitch& p : written) {
                if (first && carry.contains(p)) {
                    out.push_back(carry.at(p));
                    previous = std::pair{p.slot(), carry.at(p).slot()};
                } else {
                    out.push_back(rule(p, onset));
                }
            }
            if (std::holds_alternative<EventKind::Note>(e.kind().value)) e.setKind(EventKind::note(out.front()));
            else e.setKind(EventKind::noteChord(out));
            std::vector<Pitch> tiedWritten, tiedOut;
            for (std::size_t i = 0; i < written.size(); ++i) {
                bool tied = e.pitchTies.empty() ? e.wholeTie : (i < e.pitchTies.size() && e.pitchTies[i]);
                if (written.size() == 1) tied = e.wholeTie || !e.pitchTies.empty();
                if (tied) {
                    tiedWritten.push_back(written[i]);
                    tiedOut.push_back(out[i]);
                }
            }
            carry = pairPitches(tiedWritten, tiedOut);
        } else {
            carry.clear();
        }
        first = false;
        onset = onset + lengthOf(e);
    }
    // Writing through the voices makes them this bar's own: only when there are some.
    if (!rendered.voices.empty()) {
        for (BarVoice& voice : rendered.voices) {
            Fraction at = voice.onset;
            for (Event& e : voice.events) {
                if (!e.duration) continue;
                std::vector<Pitch> written = pitchesOf(e.kind());
                if (!written.empty()) {
                    std::vector<Pitch> out;
                    for (const Pitch& p : written) out.push_back(rule(p, at));
                    if (std::holds_alternative<EventKind::Note>(e.kind().value)) e.setKind(EventKind::note(out.front()));
                    else e.setKind(EventKind::noteChord(out));
                }
                at = at + lengthOf(e);
            }
        }
    }
    if (bar.verbatim) {
        // Text kept as written is not rewritten here: the rendering is
        // discarded, and a bar that would have changed is listed.
        if (movedHere > 0 || unplacedHere > 0)
            left.push_back({current.tracks[static_cast<std::size_t>(track)].displayName(), bar.number});
        carry.clear();
        return bar;
    }
    moved[track] += movedHere;
    keptAtOffset += offsetHere;
    unplaced += unplacedHere;
    return rendered;
}

std::optional<Track::Follows> effectiveBinding(const Track& track) {
    if (track.kind != TrackKind::notes) return std::nullopt;
    if (track.metadata.follows) {
        if (*track.metadata.follows == Track::Follows::pitch) return std::nullopt;
        return track.metadata.follows;
    }
    bool bassSound = false;
    if (track.metadata.sound)
        if (auto instrument = Instrument::named(*track.metadata.sound)) bassSound = instrument->isBassSound;
    return bassSound ? Track::Follows::bass : Track::Follows::scale;
}

std::optional<Track::Follows> FollowEngine::binding(std::int64_t track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= current.tracks.size()) return std::nullopt;
    return effectiveBinding(current.tracks[static_cast<std::size_t>(track)]);
}

std::pair<Song, FollowReport> FollowEngine::run(const FollowTrigger& trigger) {
    if (!scaleContextChanged && changedChordBars.empty()) return {current, FollowReport::empty()};
    std::vector<std::int64_t> changedList(changedChordBars.begin(), changedChordBars.end());
    bool changed = exhaustive;
    std::vector<Track> tracks = current.tracks;
    std::vector<Phrase> phrases = current.phrases;
    const std::vector<FollowReport::RenderedPhrase> renderedPhrases = followPhrases(phrases, tracks, changedList, changed);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        std::optional<Track::Follows> bindingOf = effectiveBinding(tracks[t]);
        if (!bindingOf) continue;
        if (!scaleContextChanged && *bindingOf == Track::Follows::scale) continue;
        Track& track = tracks[t];
        std::vector<BarRange> ranges;
        std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> echoes;
        if (track.items().empty()) {
            if (!track.bars.empty()) ranges.push_back({1, static_cast<std::int64_t>(track.bars.size())});
        } else {
            for (const PhraseIndex::ItemRange& range : track.itemRanges()) {
                if (const auto* literal = std::get_if<TrackItem::Literal>(&range.item.value)) {
                    (void)literal;
                    ranges.push_back(range.bars);
                } else if (const auto* unfold = std::get_if<TrackItem::Unfold>(&range.item.value)) {
                    std::int64_t position = range.bars.lowerBound;
                    std::int64_t body = range.item.writtenBarCount();
                    for (const UnfoldPart& part : unfold->body) {
                        if (const auto* lit = std::get_if<UnfoldPart::Literal>(&part.value)) {
                            ranges.push_back({position, position + lit->bars - 1});
                            for (std::int64_t p = position; p < position + lit->bars; ++p) {
                                std::vector<std::int64_t> repeats;
                                for (std::int64_t k = 1; k < std::max<std::int64_t>(unfold->count, 1); ++k)
                                    repeats.push_back(p + k * body);
                                echoes.push_back({p, repeats});
                            }
                            position += lit->bars;
                        } else if (const auto* use = std::get_if<UnfoldPart::Use>(&part.value)) {
                            position += use->use.bars;
                        }
                    }
                }
            }
        }
        std::set<std::int64_t> changedBars;
        for (const BarRange& range : ranges) {
            std::map<Pitch, Pitch> carry;
            std::int64_t b = range.lowerBound;
            while (b <= range.upperBound) {
                if (!scaleContextChanged && carry.empty() && !changedChordBars.contains(b)) {
                    auto next = std::upper_bound(changedList.begin(), changedList.end(), b);
                    if (next == changedList.end() || *next > range.upperBound) break;
                    b = *next;
                }
                if (b >= 1 && static_cast<std::size_t>(b - 1) < track.bars.size()) {
                    const Bar& written = std::as_const(track.bars)[static_cast<std::size_t>(b - 1)];
                    Bar rendered = render(written, static_cast<std::int64_t>(t), *bindingOf, carry);
                    if (!(rendered == written)) {
                        track.bars[static_cast<std::size_t>(b - 1)] = std::move(rendered);
                        changedBars.insert(b);
                        changed = true;
                    }
                }
                ++b;
            }
        }
        for (const auto& [p, repeats] : echoes) {
            if (!scaleContextChanged && !changedBars.contains(p)) continue;
            if (p < 1 || static_cast<std::size_t>(p - 1) >= track.bars.size()) continue;
            for (std::int64_t q : repeats) {
                if (q < 1 || static_cast<std::size_t>(q - 1) >= track.bars.size()) continue;
                Bar copy = track.bars[static_cast<std::size_t>(p - 1)];
                copy.number = q;
                track.bars[static_cast<std::size_t>(q - 1)] = std::move(copy);
            }
        }
    }
    Song song = current;
    if (changed) {
        rewritePhraseUses(tracks, phrases);
        song = rebuilt(current, std::move(tracks), std::move(phrases));
    }

    FollowReport report;
    for (std::size_t t = 0; t < current.tracks.size(); ++t) {
        const Track& track = current.tracks[t];
        if (track.kind != TrackKind::notes) continue;
        Track::Follows b = track.metadata.follows ? *track.metadata.follows
                                                  : effectiveBinding(track).value_or(Track::Follows::scale);
        auto count = moved.find(static_cast<std::int64_t>(t));
        if (count != moved.end() && count->second > 0)
            report.followed.push_back({track.variableName, track.displayName(), b, count->second});
    }
    for (const auto& [t, count] : moved) report.notesMoved += count;
    if (unplaced == 0 && report.notesMoved == 0 && left.empty() && renderedPhrases.empty())
        return {song, FollowReport::empty()};
    report.heading = heading(trigger);
    report.keptAtOffset = keptAtOffset;
    report.unplaced = unplaced;
    report.leftAsWritten = left;
    report.phrases = renderedPhrases;
    return {song, report};
}

std::optional<std::string> chordDescription(const Bar& bar) {
    Fraction onset(0, 1);
    for (const Event& e : bar.events) {
        if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&e.kind().value)) {
            if (std::optional<GuideChord> chord = GuideChord::fromBar(bar, onset)) {
                std::string quality = symbol->symbol.quality ? ":" + *symbol->symbol.quality : "";
                std::string words = quality;
                for (EntryText::ChordQuality q : allCases<EntryText::ChordQuality>())
                    if (suffix(q) == quality) {
                        words = title(q);
                        break;
                    }
                return chord->rootWords + " " + words;
            }
        }
        onset = onset + lengthOf(e);
    }
    return std::nullopt;
}

std::string scaleHeading(const std::optional<ScaleResolution>& resolution) {
    if (!resolution) return "The new scale";
    Pitch root = resolution->scale.spell(resolution->root + 96, resolution->root);
    std::string words = PitchWordDisplay::name(root.letter, root.accidental, root.octave);
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : words + " ") {
        if (c == ' ') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!pieces.empty()) pieces.pop_back();
    std::string joined;
    for (const std::string& p : pieces) joined += (joined.empty() ? "" : " ") + p;
    return resolution->scale.name + " on " + joined;
}

std::string FollowEngine::heading(const FollowTrigger& trigger) const {
    if (std::holds_alternative<FollowTrigger::Chords>(trigger.value)) {
        if (changedChordBars.empty()) return "The chord";
        std::int64_t n = *changedChordBars.begin();
        if (auto at = newChords.find(n); at != newChords.end())
            if (auto description = chordDescription(at->second)) return *description + " in bar " + std::to_string(n);
        return "No chord in bar " + std::to_string(n);
    }
    std::int64_t i = std::get<FollowTrigger::Section>(trigger.value).index;
    const auto& sections = current.form.sections;
    const Section* section = i >= 0 && static_cast<std::size_t>(i) < sections.size() ? &sections[static_cast<std::size_t>(i)]
                                                                                  : nullptr;
    return scaleHeading(ScaleResolution::inForce(section, &current.form, ScaleLibrary::current()));
}

std::tuple<Song, FollowReport, std::int64_t> follow(const Song& edited, const Song& before, const FollowTrigger& trigger,
                                                    bool exhaustive) {
    auto names = [](const Song& s) {
        std::vector<std::string> out;
        for (const Track& t : s.tracks) out.push_back(t.variableName);
        return out;
    };
    if (names(before) != names(edited)) return {edited, FollowReport::empty(), 0};
    FollowEngine engine(before, edited, exhaustive);
    auto [song, report] = engine.run(trigger);
    return {std::move(song), std::move(report), engine.barsRead};
}

FollowedEdit followedEdit(const Song& song, const FollowTrigger& trigger, const std::function<Song(const Song&)>& body) {
    Song edited = body(song);
    if (edited == song) return {edited, edited, FollowReport::empty()};
    auto [followed, report, read] = follow(edited, song, trigger, false);
    (void)read;
    return {std::move(followed), std::move(edited), std::move(report)};
}

bool hasHarmonyFollowers(const Song& song) {
    return std::any_of(song.tracks.begin(), song.tracks.end(), [](const Track& t) {
        return t.kind == TrackKind::notes && (!t.metadata.follows || *t.metadata.follows != Track::Follows::pitch);
    });
}

} // namespace ondrel::sketch
