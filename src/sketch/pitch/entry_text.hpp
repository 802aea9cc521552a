#pragma once

#include "sketch/values/duration.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/values/int_range.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// Raw values of the entry enumerations are integers, not words.
template <typename E>
std::optional<E> fromRawValue(std::int64_t raw);

// The vocabulary of typed note and chord entry.
struct EntryText {
    enum class Letter { c, d, e, f, g, a, b };
    enum class Accidental {
        doubleFlat = -4, threeQuarterFlat, flat, halfFlat, natural, halfSharp, sharp, threeQuarterSharp, doubleSharp
    };
    enum class ChordQuality {
        major, minor, dominantSeventh, majorSeventh, minorSeventh, diminished, diminishedSeventh, halfDiminished,
        augmented, suspendedSecond, suspendedFourth, sixth, minorSixth, ninth
    };

    // The note name with marks for the octave (f, sharp, octave 4: fs'); "" when none.
    static std::string noteText(Letter letter, Accidental accidental, std::int64_t octave);
    // Root name, duration text when given, quality suffix (b, flat, 4, minor seventh: bf4:m7).
    static std::string chordText(Letter letter, Accidental accidental, ChordQuality quality,
                                 const std::optional<Duration>& duration);
};

std::int64_t rawValue(EntryText::Letter letter);
std::int64_t rawValue(EntryText::Accidental accidental);
std::string title(EntryText::Letter letter);
std::string title(EntryText::Accidental accidental);
std::string title(EntryText::ChordQuality quality);
std::string suffix(EntryText::ChordQuality quality);

template <> std::optional<EntryText::Letter> fromRawValue<EntryText::Letter>(std::int64_t raw);
template <> std::optional<EntryText::Accidental> fromRawValue<EntryText::Accidental>(std::int64_t raw);
template <> std::vector<EntryText::Letter> allCases<EntryText::Letter>();
template <> std::vector<EntryText::Accidental> allCases<EntryText::Accidental>();
template <> std::vector<EntryText::ChordQuality> allCases<EntryText::ChordQuality>();

// Music accidental signs.
struct AccidentalSymbols {
    static std::string flat() { return "\u266D"; }
    static std::string sharp() { return "\u266F"; }
    static std::string doubleFlat() { return "\U0001D12B"; }
    static std::string doubleSharp() { return "\U0001D12A"; }
    static std::string halfFlat() { return "\U0001D133"; }
    static std::string halfSharp() { return "\U0001D132"; }

    // The sign of an accidental in quarter tones; "" outside -4..+4.
    static std::string symbol(std::int64_t accidental);
    // The sign of the accidental whose English suffix is exactly the text; none otherwise.
    static std::optional<std::string> symbol(std::string_view suffix);
    // The six single sign characters.
    static const std::set<std::string>& characters();
    // Every sign replaced by a blank and its word, for reading aloud.
    static std::string replacingAccidentals(std::string_view text);
};

// Upper-case letter and accidental sign (F and the sharp sign); "" for a letter outside 0-6.
std::string noteDisplayName(std::int64_t letter, std::int64_t accidental);
// The same, a blank and the octave.
std::string noteDisplayName(std::int64_t letter, std::int64_t accidental, std::int64_t octave);

struct PitchWordDisplay {
    // "B flat 3", "C 4": letter, accidental word, octave.
    static std::string name(std::int64_t letter, std::int64_t accidental, std::int64_t octave);
};

// The root (letter, accidental) of a chord name written in English note names.
std::optional<std::pair<std::int64_t, std::int64_t>> parseChordRoot(std::string_view text);

// The text rebuilt with each UTF-16 range replaced by NoteName::symbolText of its text;
// ranges that overlap an earlier one or run past the end are skipped.
std::string replacingNoteNames(std::string_view text, const std::vector<IntRange>& ranges);

} // namespace ondrel::sketch
