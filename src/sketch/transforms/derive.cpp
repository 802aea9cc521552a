#include "sketch/transforms/derive.hpp"

#include "sketch/grid/song_bars.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/grid/track_edits.hpp"
#include "sketch/values/names.hpp"
#include "sketch/model/track_presets.hpp"
#include "sketch/performance/chord_voicer.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/steps/step_grid.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <cstdlib>

namespace ondrel::sketch {

namespace {

constexpr std::int64_t lowestBass = 48;
constexpr std::int64_t highestBass = 96;

bool usable(const Bar& bar) { return !bar.verbatim && bar.voices.empty(); }

// The length of a bar: the pickup, a cadenza, an own length, or the meter of
// the first section holding it.
std::optional<Fraction> barLengthFor(const Form& form, std::int64_t n) {
    if (n == 1 && form.pickup) return form.pickup->length();
    if (auto c = form.cadenzas.find(n); c != form.cadenzas.end()) return c->second;
    if (auto o = form.ownLengths.find(n); o != form.ownLengths.end()) return o->second;
    std::optional<std::size_t> s = form.sectionIndex(n);
    if (!s) return std::nullopt;
    const Meter& m = form.sections[*s].meter;
    return Fraction(m.numerator, m.denominator);
}

void numberEndings(const std::vector<SkeletonItem>& items, std::int64_t& counter, std::map<std::int64_t, std::int64_t>& into) {
    for (const SkeletonItem& item : items) {
        if (const auto* r = std::get_if<SkeletonItem::Repeat>(&item.value)) {
            numberEndings(r->body, counter, into);
        } else if (const auto* v = std::get_if<SkeletonItem::Volta>(&item.value)) {
            numberEndings(v->body, counter, into);
        } else if (const auto* a = std::get_if<SkeletonItem::Alternative>(&item.value)) {
            for (const Ending& e : a->endings) {
                ++counter;
                for (std::int64_t b : skeletonBarNumbers(e.body)) into[b] = counter;
            }
        }
    }
}

// One piece of a pad bar: the chord it sounds (none for a rest), what the
// step holds and how long it sounds.
struct PadItem {
    std::optional<EventKind> chord;
    StepContent content;
    Fraction length;
};

bool padChordContinues(const std::vector<PadItem>* from, const std::vector<PadItem>* into) {
    if (!from || !into || from->empty() || into->empty()) return false;
    const PadItem& last = from->back();
    const PadItem& first = into->front();
    return last.chord && first.chord && *last.chord == *first.chord && last.content == first.content;
}

std::optional<StepRun> stepRun(const TupletRun& run, const std::vector<Fraction>& onsets) {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        if (onsets[i] == run.onset) {
            first = i;
            break;
        }
    if (!first) return std::nullopt;
    Fraction end = run.onset + run.length;
    std::int64_t count = 0;
    for (std::size_t i = *first; i < onsets.size() && onsets[i] < end; ++i) ++count;
    return StepRun{static_cast<std::int64_t>(*first), count, run.ratio, false};
}

} // namespace

std::set<std::int64_t> tieSafeBarEnds(const Form& form) {
    auto predecessors = collectPredecessors(form.skeleton);
    std::map<std::int64_t, std::int64_t> endings;
    std::int64_t counter = 0;
    numberEndings(form.skeleton, counter, endings);
    FormUnfolder unfolder(form);
    unfolder.walk(form.skeleton, 1);
    std::vector<std::int64_t> played;
    for (const PlayedBar& b : unfolder.played()) played.push_back(b.printed);
    std::set<std::int64_t> safe;
    for (const auto& [t, before] : predecessors) {
        if (!before || *before != t - 1) continue;
        std::int64_t o = t - 1;
        std::optional<std::size_t> so = form.sectionIndex(o);
        if (!so || so != form.sectionIndex(t)) continue;
        auto eo = endings.find(o);
        auto et = endings.find(t);
        if ((eo == endings.end()) != (et == endings.end())) continue;
        if (eo != endings.end() && eo->second != et->second) continue;
        bool ok = true;
        for (std::size_t i = 0; i < played.size() && ok; ++i) {
            if (played[i] == o && (i + 1 >= played.size() || played[i + 1] != t)) ok = false;
            if (played[i] == t && (i == 0 || played[i - 1] != o)) ok = false;
        }
        if (ok) safe.insert(o);
    }
    return safe;
}

DerivedBars padBars(const Song& song, const Track& chords, const std::vector<Event>& leading) {
    const Form& form = song.form;
    std::map<std::int64_t, std::vector<PadItem>> items;
    std::optional<EventKind> previousChord;
    std::optional<Voicing> previousVoicing;
    for (const Bar& bar : chords.bars) {
        if (!usable(bar)) continue;
        std::vector<PadItem> list;
        for (const Event& e : bar.events) {
            if (!e.duration) continue;
            Fraction length = e.duration->length() * e.scale;
            const EventKind& kind = e.kind();
            std::optional<Voicing> voiced;
            if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind.value)) {
                voiced = previousChord && *previousChord == kind && previousVoicing
                             ? *previousVoicing
                             : ChordVoicer::voicingChord(chord->pitches, previousVoicing);
            } else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind.value)) {
                voiced = previousChord && *previousChord == kind && previousVoicing
                             ? *previousVoicing
                             : ChordVoicer::voicingSymbol(symbol->symbol, previousVoicing);
            }
            if (!voiced) {
                list.push_back({std::nullopt, StepContent::rest(), length});
                continue;
            }
            previousVoicing = voiced;
            previousChord = kind;
            if (voiced->upper.empty()) list.push_back({std::nullopt, StepContent::rest(), length});
            else if (voiced->upper.size() == 1) list.push_back({kind, StepContent::note(voiced->upper.front()), length});
            else list.push_back({kind, StepContent::noteChord(voiced->upper), length});
        }
        items[bar.number] = std::move(list);
    }

    DerivedBars out;
    std::set<std::int64_t> safe = tieSafeBarEnds(form);
    std::optional<std::int64_t> firstNumber;
    if (!chords.bars.empty()) firstNumber = chords.bars.front().number;
    auto listOf = [&](std::int64_t n) -> const std::vector<PadItem>* {
        auto at = items.find(n);
        return at == items.end() ? nullptr : &at->second;
    };
    for (const Bar& bar : chords.bars) {
        std::int64_t n = bar.number;
        auto rest = [&] {
            out.bars.push_back(emptyBar(form, n, false));
            ++out.restBars;
        };
        const std::vector<PadItem>* list = listOf(n);
        std::optional<Fraction> length = form.barLength(n);
        std::optional<std::size_t> sectionIndex = form.sectionIndex(n);
        if (!list || !length || !sectionIndex) {
            rest();
            continue;
        }
        const Meter& meter = form.sections[*sectionIndex].meter;
        bool tieIn = safe.contains(n - 1) && padChordContinues(listOf(n - 1), list);
        bool tieOut = safe.contains(n) && padChordContinues(list, listOf(n + 1));
        std::vector<StepContent> steps;
        std::vector<Fraction> lengths;
        bool afterRest = false;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const PadItem& item = (*list)[i];
            bool isRest = std::holds_alternative<StepContent::Rest>(item.content.value);
            if (i == 0 && tieIn) {
                steps.push_back(StepContent::hold());
                afterRest = false;
            } else if (isRest && afterRest) {
                steps.push_back(StepContent::hold());
            } else {
                steps.push_back(item.content);
            }
            afterRest = isRest && !(i == 0 && tieIn);
            lengths.push_back(item.length);
        }
        StepGridOption grid;
        grid.steps = lengths;
        grid.label = "chords";
        if (*length == Fraction(meter.numerator, meter.denominator))
            grid.wholeBar = Duration::filling(meter.numerator, meter.denominator);
        else
            grid.wholeBar = Duration::fromLength(*length).value_or(Duration::whole());
        std::vector<Fraction> onsets = grid.onsets();
        if (std::optional<TupletRatio> ratio = bar.wholeBarTupletRatio()) {
            grid.tuplet = ratio;
        } else {
            for (const TupletRun& run : bar.runs)
                if (auto r = stepRun(run, onsets)) grid.runs.push_back(*r);
        }
        try {
            std::vector<Event> lead = firstNumber && n == *firstNumber ? leading : std::vector<Event>{};
            StepBar stepBar = StepBar::make(grid, steps, lead);
            std::optional<StepContent> carried;
            if (tieIn) carried = listOf(n - 1)->back().content;
            Bar outBar(n, stepBar.events(carried, tieOut), normalizeTupletRuns(grid.tupletRuns()));
            out.bars.push_back(std::move(outBar));
        } catch (const StepBarError&) {
            rest();
        }
    }
    return out;
}

std::optional<std::int64_t> firstChordsTrackIndex(const Song& song) {
    for (std::size_t i = 0; i < song.tracks.size(); ++i)
        if (song.tracks[i].kind == TrackKind::chords) return static_cast<std::int64_t>(i);
    return std::nullopt;
}

std::optional<GridError> deriveCheck(const Song& song) {
    std::optional<std::int64_t> c = firstChordsTrackIndex(song);
    if (!c) return GridError::noChordsTrack();
    bool chords = false;
    for (const Bar& bar : song.tracks[static_cast<std::size_t>(*c)].bars) {
        if (!usable(bar)) continue;
        for (const Event& e : bar.events)
            if (std::holds_alternative<EventKind::NoteChord>(e.kind().value) ||
                std::holds_alternative<EventKind::ChordSymbol>(e.kind().value))
                chords = true;
    }
    if (!chords) return GridError::noChordsToDerive();
    auto staves = std::count_if(song.tracks.begin(), song.tracks.end(), [](const Track& t) { return !t.isVoice; });
    if (staves >= Song::maxStaves()) return GridError::deriveTrackLimit();
    return std::nullopt;
}

std::int64_t fifthSlot(const GuideChord& chord) {
    std::optional<std::int64_t> best;
    for (std::int64_t step : chord.steps) {
        if (step < 11 || step > 17) continue;
        if (!best || std::abs(step - 14) < std::abs(*best - 14) ||
            (std::abs(step - 14) == std::abs(*best - 14) && step < *best))
            best = step;
    }
    if (!best) return chord.bass;
    return floorMod(chord.root + *best, 24);
}

Pitch nearestBassPitch(std::int64_t pitchClass, std::int64_t reference, const std::optional<ScaleResolution>& scale) {
    std::optional<std::int64_t> best;
    for (std::int64_t slot = lowestBass; slot <= highestBass; ++slot) {
        if (floorMod(slot, 24) != floorMod(pitchClass, 24)) continue;
        if (!best || std::abs(slot - reference) < std::abs(*best - reference)) best = slot;
    }
    return spellSlot(best.value_or(lowestBass), scale);
}

DerivedBars bassBars(const Song& song, const Track& chords, const std::vector<Event>& leading, DeriveBassMode mode) {
    DerivedBars out;
    const Form& form = song.form;
    ScaleLibrary library = ScaleLibrary::current();
    std::int64_t reference = 72;
    std::optional<std::int64_t> firstNumber;
    if (!chords.bars.empty()) firstNumber = chords.bars.front().number;
    for (const Bar& bar : chords.bars) {
        std::int64_t n = bar.number;
        auto rest = [&] {
            out.bars.push_back(emptyBar(form, n, false));
            ++out.restBars;
        };
        std::optional<std::size_t> sectionIndex = form.sectionIndex(n);
        std::optional<Fraction> length = barLengthFor(form, n);
        if (!usable(bar) || !sectionIndex || !length) {
            rest();
            continue;
        }
        const Section& section = form.sections[*sectionIndex];
        StepGridOption grid = StepGrid::option(section.meter, *length, false);
        std::optional<ScaleResolution> scale = ScaleResolution::inForce(&section, &form, library);
        std::optional<GuideChord> previous;
        std::int64_t repeat = 0;
        std::vector<StepContent> steps;
        bool inRest = false;
        for (const Fraction& onset : grid.onsets()) {
            std::optional<GuideChord> chord = GuideChord::fromBar(bar, onset);
            if (!chord) {
                steps.push_back(inRest ? StepContent::hold() : StepContent::rest());
                inRest = true;
                previous.reset();
                repeat = 0;
                continue;
            }
            inRest = false;
            if (previous && *previous == *chord) {
            } else {
                repeat = 0;
                previous = chord;
            }
            std::int64_t pitchClass =
                mode == DeriveBassMode::rootAndFifth && repeat % 2 == 1 ? fifthSlot(*chord) : chord->bass;
            ++repeat;
            Pitch pitch = nearestBassPitch(pitchClass, reference, scale);
            reference = pitch.slot();
            steps.push_back(StepContent::note(pitch));
        }
        try {
            std::vector<Event> lead = firstNumber && n == *firstNumber ? leading : std::vector<Event>{};
            StepBar stepBar = StepBar::make(grid, steps, lead);
            out.bars.push_back(Bar(n, stepBar.events(std::nullopt, false), normalizeTupletRuns(grid.tupletRuns())));
        } catch (const StepBarError&) {
            rest();
        }
    }
    return out;
}

std::pair<Song, DeriveReport> derive(const Song& song, const DerivedTrack& derived) {
    if (std::optional<GridError> refusal = deriveCheck(song)) throw *refusal;
    std::int64_t c = *firstChordsTrackIndex(song);
    bool pad = std::holds_alternative<DerivedTrack::Pad>(derived.value);
    TrackPreset preset = *TrackPreset::preset(pad ? "pad" : "bass");
    Song added = addingTrack(song, preset, c);
    auto isOld = [&](const Track& t) {
        return std::any_of(song.tracks.begin(), song.tracks.end(),
                           [&](const Track& o) { return o.variableName == t.variableName; });
    };
    auto fresh = std::find_if(added.tracks.begin(), added.tracks.end(), [&](const Track& t) { return !isOld(t); });
    if (fresh == added.tracks.end()) throw GridError::trackLimit();
    std::vector<Event> leading;
    if (!fresh->bars.empty())
        for (const Event& e : fresh->bars.front().events)
            if (std::holds_alternative<EventKind::Clef>(e.kind().value)) leading.push_back(e);
    const Track& chords = song.tracks[static_cast<std::size_t>(c)];
    DerivedBars bars;
    if (pad) {
        bars = padBars(song, chords, leading);
    } else {
        bars = bassBars(song, chords, leading, std::get<DerivedTrack::Bass>(derived.value).mode);
    }
    TrackMetadata metadata = fresh->metadata;
    if (pad) {
        bool marked = false;
        for (Bar& bar : bars.bars) {
            for (Event& e : bar.events) {
                if (std::holds_alternative<EventKind::Note>(e.kind().value) ||
                    std::holds_alternative<EventKind::NoteChord>(e.kind().value)) {
                    e.marks.push_back("\\p");
                    marked = true;
                    break;
                }
            }
            if (marked) break;
        }
        metadata.follows = Track::Follows::chord;
    }
    DeriveReport report{static_cast<std::int64_t>(bars.bars.size()), bars.restBars};
    std::vector<Track> tracks = added.tracks;
    try {
        if (variableNameProblem(fresh->variableName)) throw ModelError::invalidTrackName(fresh->variableName);
        Track track(fresh->variableName, TrackKind::notes, fresh->isVoice, metadata, std::move(bars.bars), {});
        track.validateSettings();
        tracks[static_cast<std::size_t>(fresh - added.tracks.begin())] = std::move(track);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
    return {finishedSong(added, std::move(tracks), added.groups, added.lyrics), report};
}

} // namespace ondrel::sketch
