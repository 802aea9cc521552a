#include "sketch/reader/voice_lift.hpp"

#include "sketch/values/names.hpp"
#include "sketch/sourcemap/bar_locations.hpp"

#include <algorithm>
#include <array>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

const std::array<const char*, 3> suffixes{"Two", "Three", "Four"};
const std::array<const char*, 4> ownVoiceCommands{"voiceOne", "voiceTwo", "voiceThree", "voiceFour"};

bool isVoiceCommandName(const std::string& name) {
    return name == "voiceOne" || name == "voiceTwo" || name == "voiceThree" || name == "voiceFour" ||
           name == "oneVoice";
}

bool isSpacer(const Event& event) { return std::holds_alternative<EventKind::Spacer>(event.kind().value); }

bool someVoiceEndsTied(const Bar& bar) {
    for (const BarVoice& voice : bar.voices) {
        if (auto last = VoiceLift::lastTimedEvent(voice.events); last && last->isTied()) return true;
    }
    auto last = VoiceLift::lastTimedEvent(bar.events);
    return last && last->isTied();
}

// Whether the voice commands inside the << >> nodes of a bar agree with the voices they
// stand in: none directly inside, and in the k-th voice only the k-th voice's own.
bool voiceCommandsAgree(const ExtractedBar& extracted) {
    for (const VdMusic& node : extracted.nodes) {
        const auto* group = node.kind.get<K::Simultaneous>();
        if (!group) continue;
        std::size_t sequential = 0;
        for (const VdMusic& child : group->items) {
            if (const auto* command = child.kind.get<K::Command>()) {
                if (isVoiceCommandName(command->name)) return false;
            }
            const auto* voice = child.kind.get<K::Sequential>();
            if (!voice) continue;
            ++sequential;
            for (const VdMusic& item : voice->items) {
                const auto* command = item.kind.get<K::Command>();
                if (!command || !isVoiceCommandName(command->name)) continue;
                if (sequential > ownVoiceCommands.size() || command->name != ownVoiceCommands[sequential - 1]) {
                    return false;
                }
            }
        }
    }
    return true;
}

Fraction eventsLength(const std::vector<Event>& events) { return Event::totalLength(events); }

std::vector<Event> concatenated(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

Meter VoiceLift::meter(std::int64_t bar, const Form& form) {
    if (form.sections.empty()) return Meter(4, 4);
    return SkeletonExtractor::sectionMeter(bar, form.sections);
}

std::optional<Event> VoiceLift::lastTimedEvent(const std::vector<Event>& events) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->duration) return *it;
    }
    return std::nullopt;
}

std::optional<std::vector<Event>> VoiceLift::spacers(const Fraction& filling) {
    if (filling < Fraction::zero()) return std::nullopt;
    std::vector<Event> out;
    Fraction left = filling;
    while (left > Fraction::zero()) {
        std::optional<std::int64_t> base;
        for (std::int64_t candidate = 1; candidate <= 128; candidate *= 2) {
            if (Fraction(1, candidate) <= left) {
                base = candidate;
                break;
            }
        }
        if (!base || out.size() >= 64) return std::nullopt;
        out.push_back(Event::spacer(Duration{*base, 0, {}}));
        left = left - Fraction(1, *base);
    }
    return out;
}

std::vector<Event> VoiceLift::expandingScaledSpacers(const std::vector<Event>& events) {
    std::vector<Event> out;
    for (const Event& event : events) {
        if (isSpacer(event) && event.marks.empty() && event.scale != Fraction(1)) {
            if (auto filled = spacers(event.length()); filled && !filled->empty()) {
                filled->front().commands = event.commands;
                out.insert(out.end(), filled->begin(), filled->end());
                continue;
            }
        }
        out.push_back(event);
    }
    return out;
}

Bar VoiceLift::fillerBar(std::int64_t number, const Fraction& length, const Meter& meter) {
    Duration duration = Duration::whole();
    if (length == Fraction(meter.numerator, meter.denominator)) {
        duration = Duration::filling(meter.numerator, meter.denominator);
    } else if (auto fitting = Duration::fromLength(length)) {
        duration = *fitting;
    }
    return Bar(number, {Event::spacer(duration)}, normalizeTupletRuns({}));
}

bool VoiceLift::tieContinues(const Event& from, const Event& into) {
    const auto* drumsFrom = std::get_if<EventKind::Drums>(&from.kind().value);
    const auto* drumsInto = std::get_if<EventKind::Drums>(&into.kind().value);
    if (drumsFrom && drumsInto) {
        for (const DrumHit& hit : drumsFrom->hits) {
            if (std::find(drumsInto->hits.begin(), drumsInto->hits.end(), hit) != drumsInto->hits.end()) return true;
        }
        return false;
    }
    auto a = from.kind().pitches();
    auto b = into.kind().pitches();
    if (!a || !b) return false;
    for (const Pitch& p : *a) {
        for (const Pitch& q : *b) {
            if (p.slot() == q.slot()) return true;
        }
    }
    return false;
}

bool VoiceLift::canLift(const Bar& bar, const ExtractedBar& extracted, const Fraction& length) {
    if (bar.voices.empty() || bar.voices.size() > 3) return false;
    if (extracted.verbatim != std::vector<VerbatimReason>{VerbatimReason::voices()}) return false;
    if (!bar.verbatim || bar.verbatim->reason != VerbatimReason::voices()) return false;
    if (extracted.phraseUse || extracted.expandedFrom) return false;
    for (const BarVoice& voice : bar.voices) {
        if (voice.onset + eventsLength(voice.events) > length) return false;
    }
    if (bar.length() != length) return false;
    for (const BarVoice& voice : bar.voices) {
        if (!spacers(voice.onset) || !spacers(length - voice.onset - eventsLength(voice.events))) return false;
    }
    for (const Event& event : bar.events) {
        if (isSpacer(event) && event.scale != Fraction(1) && !spacers(event.length())) return false;
    }
    return voiceCommandsAgree(extracted);
}

void VoiceLift::dropCrossingTies(Track& track, const std::string& staff,
                                 const std::optional<std::set<std::int64_t>>& lifted, std::int64_t line,
                                 BuildContext& context) {
    std::vector<std::pair<std::size_t, std::size_t>> timed;
    for (std::size_t b = 0; b < track.bars.size(); ++b) {
        for (std::size_t e = 0; e < track.bars[b].events.size(); ++e) {
            if (track.bars[b].events[e].duration) timed.emplace_back(b, e);
        }
    }
    for (std::size_t k = 0; k < timed.size(); ++k) {
        const auto [b, e] = timed[k];
        Bar& bar = track.bars[b];
        Event& event = bar.events[e];
        if (!event.isTied() || bar.verbatim) continue;
        std::optional<std::pair<std::size_t, std::size_t>> next;
        if (k + 1 < timed.size()) next = timed[k + 1];
        auto continues = [&] {
            return next->first <= b + 1 && tieContinues(event, track.bars[next->first].events[next->second]);
        };
        bool drop = false;
        if (!lifted || lifted->contains(static_cast<std::int64_t>(b))) {
            drop = !next || !continues();
        } else if (next && lifted->contains(static_cast<std::int64_t>(next->first))) {
            drop = !continues();
        }
        if (!drop) continue;
        event.wholeTie = false;
        event.pitchTies.clear();
        context.findings.emplace_back(line, bar.number,
                                      staff + ": the tie in bar " + std::to_string(bar.number) + " of " +
                                          track.variableName +
                                          " leads into another voice of the << >>, which ViruDaza does not join; "
                                          "it is dropped.",
                                      Severity::warning, FindingCode::voicesRead, std::nullopt, staff);
    }
}

std::optional<std::pair<Track, std::vector<Track>>> VoiceLift::liftTrack(const Track& staff,
                                                                         const SkeletonExtractor::Result& extraction,
                                                                         const Form& form,
                                                                         const std::set<std::string>& taken,
                                                                         BuildContext& context) {
    const std::size_t count = staff.bars.size();
    if (extraction.bars.size() != count) return std::nullopt;

    std::set<std::int64_t> excluded;
    for (const PhraseIndex::ItemRange& range : staff.itemRanges()) {
        if (std::holds_alternative<TrackItem::Literal>(range.item.value)) continue;
        for (std::int64_t n = range.bars.lowerBound; n <= range.bars.upperBound && n - 1 < static_cast<std::int64_t>(count);
             ++n) {
            excluded.insert(n - 1);
        }
    }
    auto barLength = [&form](std::int64_t number) {
        if (auto length = form.barLength(number)) return *length;
        const Meter m = meter(number, form);
        return Fraction(m.numerator, m.denominator);
    };

    std::set<std::int64_t> liftable;
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int64_t>(i);
        if (excluded.contains(index)) continue;
        if (canLift(staff.bars[i], extraction.bars[i], barLength(staff.bars[i].number))) liftable.insert(index);
    }

    // A tie between a lifted bar and a neighbour that keeps its << >> as written cannot be
    // kept across the split, so such bars stay as written too.
    const auto last = static_cast<std::int64_t>(count) - 1;
    auto keptWithVoices = [&](std::int64_t i) {
        return i >= 0 && i <= last && !staff.bars[static_cast<std::size_t>(i)].voices.empty() && !liftable.contains(i);
    };
    for (bool removed = true; removed;) {
        removed = false;
        const std::vector<std::int64_t> order(liftable.begin(), liftable.end());
        for (std::int64_t y : order) {
            const bool fromBefore = keptWithVoices(y - 1) && someVoiceEndsTied(staff.bars[static_cast<std::size_t>(y - 1)]);
            const bool intoAfter = someVoiceEndsTied(staff.bars[static_cast<std::size_t>(y)]) && keptWithVoices(y + 1);
            if (fromBefore || intoAfter) {
                liftable.erase(y);
                removed = true;
            }
        }
    }
    if (liftable.empty()) return std::nullopt;

    std::size_t voiceCount = 1;
    for (std::int64_t i : liftable) voiceCount = std::max(voiceCount, staff.bars[static_cast<std::size_t>(i)].voices.size());
    voiceCount = std::min<std::size_t>(voiceCount, suffixes.size());
    std::vector<std::string> names;
    for (std::size_t k = 0; k < voiceCount; ++k) names.push_back(staff.variableName + suffixes[k]);
    for (const std::string& name : names) {
        if (taken.contains(name)) return std::nullopt;
    }

    std::vector<Bar> staffBars;
    std::vector<std::vector<Bar>> voiceBars(voiceCount);
    for (std::size_t i = 0; i < count; ++i) {
        const Bar& bar = staff.bars[i];
        const std::int64_t number = bar.number;
        const Fraction length = barLength(number);
        const Bar filler = fillerBar(number, length, meter(number, form));
        if (!liftable.contains(static_cast<std::int64_t>(i))) {
            staffBars.push_back(bar);
            for (auto& bars : voiceBars) bars.push_back(filler);
            continue;
        }
        staffBars.emplace_back(number, expandingScaledSpacers(bar.events), normalizeTupletRuns(bar.runs), std::nullopt,
                               std::vector<BarVoice>{}, bar.trailingCommands);
        for (std::size_t k = 0; k < voiceCount; ++k) {
            if (k >= bar.voices.size()) {
                voiceBars[k].push_back(filler);
                continue;
            }
            const BarVoice& voice = bar.voices[k];
            const Fraction written = eventsLength(voice.events);
            auto lead = spacers(voice.onset);
            auto tail = spacers(length - voice.onset - written);
            if (!lead || !tail || (voice.onset == Fraction::zero() && written == Fraction::zero())) {
                voiceBars[k].push_back(filler);
                continue;
            }
            std::vector<Event> events = concatenated(concatenated(*lead, expandingScaledSpacers(voice.events)), *tail);
            voiceBars[k].emplace_back(number, std::move(events), normalizeTupletRuns(voice.runs), std::nullopt,
                                      std::vector<BarVoice>{}, voice.trailingCommands);
        }
    }

    const std::int64_t firstIndex = *liftable.begin();
    const std::int64_t firstNumber = staff.bars[static_cast<std::size_t>(firstIndex)].number;
    std::int64_t line = 1;
    std::optional<IntRange> range;
    if (auto map = barMap(context.spans, extraction.bars[static_cast<std::size_t>(firstIndex)])) {
        range = map->range;
        line = context.spans.line(map->range.lowerBound);
    }

    std::vector<Track> voices;
    try {
        for (std::size_t k = 0; k < voiceCount; ++k) {
            if (variableNameProblem(names[k])) return std::nullopt;
            Track voice(names[k], staff.kind, true, TrackMetadata{}, std::move(voiceBars[k]), normalizeTrackItems({}));
            voice.validateSettings();
            voices.push_back(std::move(voice));
        }
    } catch (const ModelError&) {
        return std::nullopt;
    }

    Track lifted = staff;
    lifted.bars = std::move(staffBars);
    for (Track& voice : voices) dropCrossingTies(voice, staff.variableName, std::nullopt, line, context);
    dropCrossingTies(lifted, staff.variableName, liftable, line, context);

    std::set<std::int64_t> liftedNumbers;
    for (std::int64_t i : liftable) liftedNumbers.insert(staff.bars[static_cast<std::size_t>(i)].number);
    std::erase_if(context.findings, [&](const Finding& finding) {
        return finding.code == FindingCode::verbatimBar && finding.track == staff.variableName && finding.bar &&
               liftedNumbers.contains(*finding.bar);
    });

    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    const std::string where = liftable.size() == 1
                                  ? "bar " + std::to_string(firstNumber)
                                  : std::to_string(liftable.size()) + " bars from bar " + std::to_string(firstNumber);
    context.findings.emplace_back(line, firstNumber,
                                  staff.variableName + " holds << >> in " + where +
                                      ": it is read into the voice tracks " + joined + ", and the next write writes them so.",
                                  Severity::info, FindingCode::voicesRead, range, staff.variableName);
    return std::make_pair(std::move(lifted), std::move(voices));
}

VoiceLift::Lifted VoiceLift::lift(std::vector<Track> tracks, const std::vector<Candidate>& candidates,
                                  const std::optional<Form>& form, const std::set<std::string>& taken,
                                  BuildContext& context) {
    Lifted out;
    if (!form || candidates.empty()) {
        out.tracks = std::move(tracks);
        return out;
    }
    std::vector<const Candidate*> order;
    for (const Candidate& candidate : candidates) order.push_back(&candidate);
    std::stable_sort(order.begin(), order.end(),
                     [](const Candidate* a, const Candidate* b) { return a->index > b->index; });
    for (const Candidate* candidate : order) {
        if (candidate->index < 0 || candidate->index >= static_cast<std::int64_t>(tracks.size())) continue;
        const auto at = static_cast<std::size_t>(candidate->index);
        const Track& staff = tracks[at];
        if (staff.kind == TrackKind::chords || staff.kind == TrackKind::figures || staff.isVoice) continue;
        if (at + 1 < tracks.size() && tracks[at + 1].isVoice) continue;
        auto lifted = liftTrack(staff, candidate->extraction, *form, taken, context);
        if (!lifted) continue;
        std::vector<std::string> names;
        for (const Track& voice : lifted->second) names.push_back(voice.variableName);
        const std::string staffName = staff.variableName;
        tracks[at] = std::move(lifted->first);
        tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(at) + 1, lifted->second.begin(),
                      lifted->second.end());
        out.liftedVoices[staffName] = std::move(names);
    }
    out.tracks = std::move(tracks);
    return out;
}

} // namespace ondrel::sketch
