#include "sketch/model/voice_directions.hpp"

#include "sketch/model/song.hpp"
#include "sketch/model/meter_beat.hpp"

#include <algorithm>
#include <variant>

namespace ondrel::sketch {

namespace {

struct Stretch {
    Fraction onset;
    Fraction end;
};

bool isSpacerEvent(const Event& event) { return std::holds_alternative<EventKind::Spacer>(event.kind().value); }

// The silence (from sorted, disjoint silences) that holds the whole placement.
bool liesInSilence(const VoiceDirections::Placed& placed, const std::vector<Stretch>& silences) {
    auto after = std::upper_bound(silences.begin(), silences.end(), placed.onset,
                                  [](const Fraction& onset, const Stretch& s) { return onset < s.onset; });
    if (after == silences.begin()) {
        return false;
    }
    const Stretch& silence = *std::prev(after);
    return silence.onset <= placed.onset && placed.end <= silence.end;
}

} // namespace

VoiceDirection ownDirection(std::int64_t member) {
    switch (member) {
    case 0: return VoiceDirection::voiceOne;
    case 1: return VoiceDirection::voiceTwo;
    case 2: return VoiceDirection::voiceThree;
    default: return VoiceDirection::voiceFour;
    }
}

std::vector<bool> nonLiteralBarIndices(const Track& track) {
    std::vector<bool> covered(track.bars.size(), false);
    for (const auto& range : track.itemRanges()) {
        if (std::holds_alternative<TrackItem::Literal>(range.item.value)) {
            continue;
        }
        const auto first = std::max<std::int64_t>(range.bars.lowerBound - 1, 0);
        const auto last = std::min<std::int64_t>(range.bars.upperBound - 1, static_cast<std::int64_t>(covered.size()) - 1);
        for (auto index = first; index <= last; ++index) {
            covered[static_cast<std::size_t>(index)] = true;
        }
    }
    return covered;
}

std::vector<Fraction> VoiceDirections::barOnsets(std::int64_t bars, const Form& form) {
    const auto lengths = form.barLengths(bars);
    std::vector<Fraction> onsets;
    onsets.reserve(static_cast<std::size_t>(std::max<std::int64_t>(bars, 0)) + 1);
    Fraction cursor;
    onsets.push_back(cursor);
    for (std::int64_t number = 1; number <= bars; ++number) {
        const auto index = static_cast<std::size_t>(number);
        if (index < lengths.size() && lengths[index]) {
            cursor = cursor + *lengths[index];
        }
        onsets.push_back(cursor);
    }
    return onsets;
}

std::vector<VoiceDirections::Placed> VoiceDirections::placements(const Track& track,
                                                                 const std::vector<Fraction>& barOnsets) {
    std::vector<Placed> placed;
    const auto blockedBars = nonLiteralBarIndices(track);
    const std::size_t barCount = barOnsets.empty() ? 0 : std::min(barOnsets.size() - 1, track.bars.size());
    std::size_t eventCount = 0;
    for (std::size_t b = 0; b < barCount; ++b) eventCount += track.bars[b].events.size();
    placed.reserve(eventCount);
    for (std::size_t b = 0; b < barCount; ++b) {
        const Bar& bar = track.bars[b];
        const bool verbatim = bar.isVerbatim();
        const bool blocked = verbatim || blockedBars[b];
        Fraction onset = barOnsets[b];
        for (std::size_t e = 0; e < bar.events.size(); ++e) {
            const Event& event = bar.events[e];
            if (!event.duration) {
                continue;
            }
            const Fraction end = onset + event.duration->length() * event.scale;
            placed.push_back(Placed{EventAddress{static_cast<std::int64_t>(b), static_cast<std::int64_t>(e)}, onset,
                                    end, isSpacerEvent(event) && !verbatim, blocked});
            onset = end;
        }
    }
    return placed;
}

Fraction VoiceDirections::beat(const Fraction& at, const std::vector<Fraction>& barOnsets, const Form& form) {
    // The last entry of barOnsets is the total, not a bar.
    const std::size_t bars = barOnsets.empty() ? 0 : barOnsets.size() - 1;
    auto end = barOnsets.begin() + static_cast<std::ptrdiff_t>(bars);
    auto after = std::upper_bound(barOnsets.begin(), end, at);
    const std::int64_t barNumber = after == barOnsets.begin() ? 1 : static_cast<std::int64_t>(after - barOnsets.begin());
    const auto section = form.sectionIndex(barNumber);
    if (!section) {
        return Fraction(1, 4);
    }
    return meterBeat(form.sections[*section].meter).beat;
}

// Every staff member's placements against the same bar onsets.
static std::vector<std::vector<VoiceDirections::Placed>> staffPlacements(const std::vector<const Track*>& staff,
                                                                         const std::vector<Fraction>& onsets) {
    std::vector<std::vector<VoiceDirections::Placed>> placed;
    placed.reserve(staff.size());
    for (const Track* track : staff) placed.push_back(VoiceDirections::placements(*track, onsets));
    return placed;
}

// The map of staff member `member`, given every member's placements against the same bar
// onsets (those of the member's own bar count).
static DirectionMap inferredFromPlacements(std::int64_t member, const std::vector<const Track*>& staff,
                                           const std::vector<std::vector<VoiceDirections::Placed>>& placements,
                                           const std::vector<Fraction>& onsets, const Form& form) {
    using Placed = VoiceDirections::Placed;
    DirectionMap map;
    const Track& own = *staff[static_cast<std::size_t>(member)];
    const Fraction total = onsets.back();

    std::vector<Stretch> stretches;
    std::size_t placedCount = 0;
    for (std::size_t k = 0; k < staff.size(); ++k) {
        if (static_cast<std::int64_t>(k) != member) placedCount += placements[k].size();
    }
    stretches.reserve(placedCount);
    for (std::size_t k = 0; k < staff.size(); ++k) {
        if (static_cast<std::int64_t>(k) == member) {
            continue;
        }
        for (const auto& placed : placements[k]) {
            if (!placed.spacer && placed.onset < placed.end) {
                stretches.push_back(Stretch{placed.onset, placed.end});
            }
        }
    }
    const auto earlier = [](const Stretch& a, const Stretch& b) { return a.onset < b.onset; };
    // One other member gives its stretches in order already.
    if (!std::is_sorted(stretches.begin(), stretches.end(), earlier)) {
        std::stable_sort(stretches.begin(), stretches.end(), earlier);
    }
    std::vector<Stretch> merged;
    for (const auto& stretch : stretches) {
        if (!merged.empty() && stretch.onset <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, stretch.end);
        } else {
            merged.push_back(stretch);
        }
    }
    merged.push_back(Stretch{total, total});

    std::vector<Stretch> silences;
    Fraction cursor;
    for (const auto& stretch : merged) {
        if (cursor < stretch.onset && stretch.onset - cursor >= VoiceDirections::beat(cursor, onsets, form)) {
            silences.push_back(Stretch{cursor, stretch.onset});
        }
        cursor = std::max(cursor, stretch.end);
    }
    if (silences.empty()) {
        return map;
    }

    const auto& placed = placements[static_cast<std::size_t>(member)];
    const VoiceDirection back = ownDirection(member);
    std::size_t j = 0;
    while (j < placed.size()) {
        if (placed[j].blocked || !liesInSilence(placed[j], silences)) {
            ++j;
            continue;
        }
        std::size_t f = j;
        while (f < placed.size() && !placed[f].blocked && liesInSilence(placed[f], silences)) {
            ++f;
        }
        bool setOneVoice = false;
        for (std::size_t i = j; i < f; ++i) {
            if (!placed[i].spacer) {
                map[placed[i].address] = VoiceDirection::oneVoice;
                setOneVoice = true;
                break;
            }
        }
        if (setOneVoice && f < placed.size()) {
            const Placed& returning = placed[f];
            const bool verbatim = own.bars[static_cast<std::size_t>(returning.address.bar)].isVerbatim();
            if (!returning.blocked || verbatim) {
                map[returning.address] = back;
            }
        }
        j = f;
    }
    return map;
}

DirectionMap VoiceDirections::inferred(std::int64_t member, const std::vector<const Track*>& staff, const Form& form) {
    if (staff.size() < 2 || member < 0 || member >= static_cast<std::int64_t>(staff.size())) {
        return {};
    }
    const auto onsets = barOnsets(static_cast<std::int64_t>(staff[static_cast<std::size_t>(member)]->bars.size()), form);
    return inferredFromPlacements(member, staff, staffPlacements(staff, onsets), onsets, form);
}

SongDirectionMap VoiceDirections::inferred(const Song& song) {
    SongDirectionMap result;
    for (const auto& staff : song.staves()) {
        if (staff.size() < 2) {
            continue;
        }
        std::vector<const Track*> tracks;
        tracks.reserve(staff.size());
        for (const auto index : staff) {
            tracks.push_back(&song.tracks[static_cast<std::size_t>(index)]);
        }
        // Members of one bar count share the bar onsets, so each member is placed once for
        // the whole staff.
        const bool sameBarCount = std::all_of(tracks.begin(), tracks.end(), [&](const Track* track) {
            return track->bars.size() == tracks.front()->bars.size();
        });
        if (!sameBarCount) {
            for (std::size_t k = 0; k < staff.size(); ++k) {
                result[staff[k]] = inferred(static_cast<std::int64_t>(k), tracks, song.form);
            }
            continue;
        }
        const auto onsets = barOnsets(static_cast<std::int64_t>(tracks.front()->bars.size()), song.form);
        const auto placed = staffPlacements(tracks, onsets);
        for (std::size_t k = 0; k < staff.size(); ++k) {
            result[staff[k]] = inferredFromPlacements(static_cast<std::int64_t>(k), tracks, placed, onsets, song.form);
        }
    }
    return result;
}

DirectionMap VoiceDirections::directions(std::int64_t track, const Song& song, const SongDirectionMap* inferredMap) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size()) || song.staffMembers(track).size() < 2) {
        return {};
    }
    DirectionMap map;
    if (inferredMap) {
        if (const auto found = inferredMap->find(track); found != inferredMap->end()) {
            map = found->second;
        }
    } else {
        const auto members = song.staffMembers(track);
        std::vector<const Track*> tracks;
        std::int64_t member = 0;
        for (std::size_t k = 0; k < members.size(); ++k) {
            tracks.push_back(&song.tracks[static_cast<std::size_t>(members[k])]);
            if (members[k] == track) {
                member = static_cast<std::int64_t>(k);
            }
        }
        map = inferred(member, tracks, song.form);
    }
    const Track& own = song.tracks[static_cast<std::size_t>(track)];
    for (std::size_t b = 0; b < own.bars.size(); ++b) {
        const auto& events = own.bars[b].events;
        for (std::size_t e = 0; e < events.size(); ++e) {
            if (events[e].voiceDirection) {
                map[EventAddress{static_cast<std::int64_t>(b), static_cast<std::int64_t>(e)}] = *events[e].voiceDirection;
            }
        }
    }
    return map;
}

} // namespace ondrel::sketch
