#pragma once

#include "sketch/values/enum_text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

class StepContent;

// How one pitch of an event shows its accidental, and whether it stands in
// parentheses.
struct PitchDisplay {
    // `auto_` is the case written "auto" (a keyword in C++).
    enum class Accidental { auto_, cautionary, forced };

    bool parenthesised = false;
    Accidental accidental = Accidental::auto_;

    static PitchDisplay plain() { return PitchDisplay{}; }
    bool isPlain() const { return !parenthesised && accidental == Accidental::auto_; }

    bool operator==(const PitchDisplay&) const = default;
};

std::string rawValue(PitchDisplay::Accidental accidental);
// The sign written after the pitch: "", "?" or "!".
std::string suffix(PitchDisplay::Accidental accidental);
template <>
std::optional<PitchDisplay::Accidental> fromRawValue<PitchDisplay::Accidental>(std::string_view text);

enum class CurveLine { solid, dashed, dotted };
std::string rawValue(CurveLine line);
std::string title(CurveLine line);
template <>
std::optional<CurveLine> fromRawValue<CurveLine>(std::string_view text);
template <>
std::vector<CurveLine> allCases<CurveLine>();

enum class NoteSize { normal, small, tiny, teeny };
std::string rawValue(NoteSize size);
// The command word that sets the size ("normalsize" for normal).
std::string command(NoteSize size);
template <>
std::optional<NoteSize> fromRawValue<NoteSize>(std::string_view text);
template <>
std::vector<NoteSize> allCases<NoteSize>();

// A remark printed as a footnote on an event.
struct Remark {
    std::string text;
    std::string offset = defaultOffset();

    static std::string defaultOffset() { return "0 . 3"; }

    bool operator==(const Remark&) const = default;
};

// The text split at every line feed, empty pieces included.
std::vector<std::string> splitLines(std::string_view text);

// An event's editorial decoration as one record.
struct EventEditorial {
    std::vector<PitchDisplay> pitchDisplay;
    CurveLine slurLine = CurveLine::solid;
    CurveLine phrasingSlurLine = CurveLine::solid;
    CurveLine tieLine = CurveLine::solid;
    NoteSize size = NoteSize::normal;
    std::optional<Remark> remark;
    std::vector<bool> pitchTies;

    EventEditorial() = default;
    // A display list of plain entries only is stored empty.
    EventEditorial(std::vector<PitchDisplay> pitchDisplay, CurveLine slurLine, CurveLine phrasingSlurLine,
                   CurveLine tieLine, NoteSize size, std::optional<Remark> remark, std::vector<bool> pitchTies);

    bool isEmpty() const;
    // What survives when a note is rewritten.
    EventEditorial keptOnRewrite() const;
    // The editorial of a grid step whose content changes from `from` to `to`.
    EventEditorial carried(const StepContent& from, const StepContent& to) const;

    bool operator==(const EventEditorial&) const = default;
};

// The display list in its stored form: empty when every entry is plain.
std::vector<PitchDisplay> normalizedPitchDisplay(std::vector<PitchDisplay> list);

} // namespace ondrel::sketch
