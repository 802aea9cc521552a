#pragma once

#include "sketch/model/scale_verdicts.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/scale_in_force.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// The chord a note is measured against.
struct GuideChord {
    std::int64_t root = 0;
    std::int64_t bass = 0;
    std::string rootWords;
    std::string rootLabel;
    std::vector<std::int64_t> steps;

    bool operator==(const GuideChord&) const = default;

    // The chord sounding at an onset of a chords track's bar; none for a rest, a single
    // note, an empty chord or an onset past the bar's events.
    static std::optional<GuideChord> fromBar(const Bar& bar, const Fraction& onset);
};

// The pitch that names a chord root: the written name when it spells the slot, else the
// default spelling, in octave 4.
Pitch chordRootPitch(const std::optional<std::string>& name, std::int64_t slot);

// How a pitch stands against the chord.
class HarmonyVerdict {
public:
    enum class Role { root, third, fifth, seventh, other };
    enum class Interval { third, fourth, fifth, sixth };

    struct ChordTone {
        Role role = Role::root;
        std::string chord;
        bool operator==(const ChordTone&) const = default;
    };
    struct Fits {
        Interval interval = Interval::third;
        std::string chord;
        bool operator==(const Fits&) const = default;
    };
    struct Clash {
        std::int64_t with = 0;
        bool operator==(const Clash&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<ChordTone, Fits, Clash, None> value;

    explicit HarmonyVerdict(std::variant<ChordTone, Fits, Clash, None> value) : value(std::move(value)) {}
    HarmonyVerdict(const Pitch& pitch, const std::optional<GuideChord>& chord);

    static HarmonyVerdict chordTone(Role role, std::string chord) { return HarmonyVerdict(ChordTone{role, std::move(chord)}); }
    static HarmonyVerdict fits(Interval interval, std::string chord) { return HarmonyVerdict(Fits{interval, std::move(chord)}); }
    static HarmonyVerdict clash(std::int64_t with) { return HarmonyVerdict(Clash{with}); }
    static HarmonyVerdict none() { return HarmonyVerdict(None{}); }

    bool operator==(const HarmonyVerdict&) const = default;
};

std::string_view rawValue(HarmonyVerdict::Role role);
std::string_view rawValue(HarmonyVerdict::Interval interval);
// The role of a chord step among the chord's steps.
HarmonyVerdict::Role roleOfStep(std::int64_t step, const std::vector<std::int64_t>& steps);

// A note judged against the scale in force and the chord that sounds with it.
struct GuideVerdict {
    enum class Rank { chordTone = 0, inKey = 1, alternate = 2, substitute = 3, unguided = 4, outFits = 5, out = 6, outClash = 7 };

    std::optional<ScaleVerdict> scale;
    HarmonyVerdict harmony = HarmonyVerdict::none();
    std::optional<GuideChord> chord;
    std::optional<std::string> clashWords;
    std::optional<std::string> clashLabel;

    GuideVerdict(const Pitch& pitch, const std::optional<ScaleResolution>& resolution,
                 const std::optional<GuideChord>& chord);

    Rank rank() const;
    bool isChromaticChordTone() const;
    // One line: the scale part and the harmony part joined with " · ".
    std::string explanation(bool inWords) const;

    bool operator==(const GuideVerdict&) const = default;
};

int rawValue(GuideVerdict::Rank rank);

// Where a guide mark sits: track index, bar number and the note's onset in the bar.
struct GuideNoteKey {
    std::int64_t track = 0;
    std::int64_t bar = 0;
    Fraction offset;

    bool operator==(const GuideNoteKey&) const = default;
    auto operator<=>(const GuideNoteKey&) const = default;
};

// The guide marks of a song: notes that leave the scale without belonging to or fitting
// the chord, each with its explanation.
struct ScaleGuide {
    Song song;

    std::map<GuideNoteKey, std::string> marks() const;
    std::map<GuideNoteKey, std::string> marks(const std::function<bool(std::int64_t track, std::int64_t bar)>& where) const;
};

// The onset of a bar's main event: the written lengths of the events before it.
Fraction onset(const Bar& bar, std::int64_t ofEvent);

// The chord of the song's first chords track at a bar and onset.
std::optional<GuideChord> guideChord(const Song& song, std::int64_t bar, const Fraction& onset);
// The bars of the first chords track by number (the first of a number wins).
std::map<std::int64_t, Bar> chordBars(const Song& song);
GuideVerdict guideVerdict(const Song& song, const Pitch& pitch, std::int64_t bar, const Fraction& onset);

} // namespace ondrel::sketch
