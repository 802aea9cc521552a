#include "sketch/transforms/track_move.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/spelling_scales.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/grid/bar_transposition.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/values/note_name.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/text/integer_math.hpp"

#include <array>
#include <limits>
#include <utility>
#include <variant>

namespace ondrel::sketch {

namespace {

// Two bars hold the same music for an unfold's passes: everything but their numbers, a
// leading run of clefs left out of either.
bool samePass(const Bar& a, const Bar& b) {
    Bar left = a.droppingLeadingEvents();
    Bar right = b.droppingLeadingEvents();
    left.number = right.number;
    return left == right;
}

const Bar* barAt(const std::vector<Bar>& bars, std::int64_t number) {
    if (number < 1 || number > static_cast<std::int64_t>(bars.size())) {
        return nullptr;
    }
    return &bars[static_cast<std::size_t>(number - 1)];
}

// An unfold whose passes all still render from their moved uses and repeat the first pass
// exactly; none when it has to be written out.
std::optional<TrackItem> movedUnfold(const TrackItem::Unfold& unfold, std::int64_t first, const std::vector<Bar>& bars,
                                     std::int64_t letters, std::int64_t slots, const std::vector<Phrase>& phrases) {
    std::vector<UnfoldPart> body;
    std::int64_t bodyBars = 0;
    for (const auto& part : unfold.body) {
        if (const auto* use = std::get_if<UnfoldPart::Use>(&part.value)) {
            auto movedUse = moved(use->use, letters, slots);
            if (!movedUse) {
                return std::nullopt;
            }
            body.push_back(UnfoldPart::use(std::move(*movedUse)));
        } else {
            body.push_back(part);
        }
        bodyBars += part.bars();
    }
    const auto barCount = static_cast<std::int64_t>(bars.size());
    for (std::int64_t pass = 0; pass < unfold.count; ++pass) {
        // A pass beyond the track's bars cannot match; stop before the arithmetic grows.
        if (pass > barCount || (bodyBars > 0 && pass * bodyBars > barCount)) {
            return std::nullopt;
        }
        const std::int64_t start = first + pass * bodyBars;
        std::int64_t at = start;
        for (const auto& part : body) {
            if (const auto* use = std::get_if<UnfoldPart::Use>(&part.value)) {
                if (!matches(use->use, bars, at, phrases)) {
                    return std::nullopt;
                }
            }
            at += part.bars();
        }
        if (pass == 0) {
            continue;
        }
        for (std::int64_t i = 0; i < bodyBars; ++i) {
            const Bar* later = barAt(bars, start + i);
            const Bar* firstPass = barAt(bars, first + i);
            if (later == nullptr || firstPass == nullptr || !samePass(*later, *firstPass)) {
                return std::nullopt;
            }
        }
    }
    return TrackItem::unfold(unfold.count, std::move(body));
}

struct IntervalName {
    std::int64_t letters;
    std::int64_t quarterTones;
    const char* name;
};

constexpr std::array<IntervalName, 11> kIntervalNames{{
    {1, 2, "minor second"},
    {1, 4, "major second"},
    {2, 6, "minor third"},
    {2, 8, "major third"},
    {3, 10, "perfect fourth"},
    {4, 14, "perfect fifth"},
    {5, 16, "minor sixth"},
    {5, 18, "major sixth"},
    {6, 20, "minor seventh"},
    {6, 22, "major seventh"},
    {0, 0, nullptr},
}};

} // namespace

std::optional<Interval> soundingInterval(const Track& track) {
    if (track.kind != TrackKind::notes || !track.metadata.transposition) {
        return std::nullopt;
    }
    const Interval interval(Pitch(0, 0, 4), *track.metadata.transposition);
    if (interval.isUnison()) {
        return std::nullopt;
    }
    return interval;
}

std::string transpositionWords(std::int64_t steps, std::int64_t quarterTones) {
    const std::uint64_t letters = magnitude(steps);
    const std::uint64_t tones = magnitude(quarterTones);
    const std::string direction = quarterTones < 0 ? "down" : "up";
    const std::uint64_t octaves = letters / 7;
    const std::uint64_t restLetters = letters % 7;
    // Whether the quarter tones left after the whole octaves are exactly `rest`.
    const auto restTonesAre = [&](std::uint64_t rest) {
        return tones >= rest && (tones - rest) % 24 == 0 && (tones - rest) / 24 == octaves;
    };
    std::string octaveWords;
    if (octaves == 1) {
        octaveWords = "an octave";
    } else if (octaves > 1) {
        octaveWords = std::to_string(octaves) + " octaves";
    }
    if (!octaveWords.empty() && restLetters == 0 && restTonesAre(0)) {
        return octaveWords + " " + direction;
    }
    for (const auto& entry : kIntervalNames) {
        if (entry.name != nullptr && static_cast<std::uint64_t>(entry.letters) == restLetters &&
            restTonesAre(static_cast<std::uint64_t>(entry.quarterTones))) {
            const std::string name = entry.name;
            const bool vowel = name.find_first_of("aeiou") == 0;
            std::string words = std::string(vowel ? "an " : "a ") + name;
            if (!octaveWords.empty()) {
                words += " and " + octaveWords;
            }
            return words + " " + direction;
        }
    }
    if (tones % 2 == 1) {
        return std::to_string(tones) + (tones == 1 ? " quarter tone " : " quarter tones ") + direction;
    }
    return std::to_string(tones / 2) + (tones == 2 ? " semitone " : " semitones ") + direction;
}

std::optional<PhraseUse> moved(const PhraseUse& use, std::int64_t letters, std::int64_t slots) {
    const std::string from = use.transposition ? use.transposition->from : "c'";
    Interval total(letters, slots);
    if (use.transposition) {
        const Interval& own = use.transposition->interval;
        if (__builtin_add_overflow(own.letters, letters, &total.letters) ||
            __builtin_add_overflow(own.slots, slots, &total.slots)) {
            return std::nullopt;
        }
    }
    const auto name = NoteName::parse(from);
    if (!name) {
        return std::nullopt;
    }
    const auto pitch = Pitch::fromComponents(*name);
    if (!pitch) {
        return std::nullopt;
    }
    const auto target = pitch->transposed(total);
    if (!target) {
        return std::nullopt;
    }
    PhraseUse result = use;
    if (total.isUnison()) {
        result.transposition.reset();
        return result;
    }
    try {
        result.transposition = PhraseTransposition::make(from, target->noteText());
    } catch (const ModelError&) {
        return std::nullopt;
    }
    return result;
}

bool matches(const PhraseUse& use, const std::vector<Bar>& bars, std::int64_t at, const std::vector<Phrase>& phrases) {
    const Phrase* phrase = nullptr;
    for (const auto& candidate : phrases) {
        if (candidate.name == use.phrase) {
            phrase = &candidate;
            break;
        }
    }
    if (phrase == nullptr) {
        return false;
    }
    const auto count = static_cast<std::int64_t>(phrase->bars.size());
    if (at < 1 || static_cast<std::int64_t>(bars.size()) < at + count - 1) {
        return false;
    }
    const Interval interval = use.interval();
    for (std::int64_t i = 0; i < count; ++i) {
        const auto rendered = phrase->bars[static_cast<std::size_t>(i)].transposed(interval, at + i);
        if (!rendered || !bars[static_cast<std::size_t>(at - 1 + i)].sameMusic(*rendered)) {
            return false;
        }
    }
    return true;
}

std::vector<TrackItem> itemsAfterMove(const Track& track, const std::vector<Bar>& bars, std::int64_t letters,
                                      std::int64_t slots, const std::vector<Phrase>& phrases,
                                      std::int64_t& writtenOut) {
    std::vector<TrackItem> items;
    for (const auto& range : track.itemRanges()) {
        const std::int64_t first = range.bars.lowerBound;
        if (const auto* use = std::get_if<TrackItem::Use>(&range.item.value)) {
            auto movedUse = moved(use->use, letters, slots);
            if (movedUse && matches(*movedUse, bars, first, phrases)) {
                items.push_back(TrackItem::use(std::move(*movedUse)));
            } else {
                ++writtenOut;
                items.push_back(TrackItem::literal(use->use.bars));
            }
        } else if (const auto* unfold = std::get_if<TrackItem::Unfold>(&range.item.value)) {
            if (auto kept = movedUnfold(*unfold, first, bars, letters, slots, phrases)) {
                items.push_back(std::move(*kept));
            } else {
                ++writtenOut;
                items.push_back(TrackItem::literal(range.item.barCount()));
            }
        } else {
            items.push_back(range.item);
        }
    }
    return items;
}

TrackMove transposeTrack(const Song& song, std::int64_t track, const Interval& by) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) {
        const std::string number = track == std::numeric_limits<std::int64_t>::max()
                                       ? std::to_string(static_cast<std::uint64_t>(track) + 1)
                                       : std::to_string(track + 1);
        throw GridError::unknownTrack("track " + number);
    }
    const Track& chosen = song.tracks[static_cast<std::size_t>(track)];
    if (chosen.kind != TrackKind::notes) {
        throw GridError::transformRefused(chosen.displayName() + " is a " + rawValue(chosen.kind) +
                                          " track: only a notes track has pitches to move by an interval.");
    }
    if (by.isUnison()) {
        throw GridError::transformRefused("That interval is a unison: nothing would move.");
    }
    const std::vector<std::int64_t> moving =
        chosen.isVoice ? std::vector<std::int64_t>{track} : song.staffMembers(track);

    TrackMove result;
    std::vector<Track> tracks = song.tracks;
    SpellingScales scales(song.form, ScaleLibrary::currentShared());
    for (const std::int64_t index : moving) {
        Track& moved = tracks[static_cast<std::size_t>(index)];
        for (Bar& bar : moved.bars) {
            auto movedBar = transposedSpelling(bar, by, scales.at(bar.number), result.renamed);
            if (!movedBar) {
                throw GridError::transpositionOutOfRange(index, bar.number);
            }
            bar = std::move(*movedBar);
        }
        moved.setItems(itemsAfterMove(moved, moved.bars, by.letters, by.slots, song.phrases, result.writtenOut));
    }
    result.song = rebuilt(song, std::move(tracks), song.phrases);
    return result;
}

} // namespace ondrel::sketch
