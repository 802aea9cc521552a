#include "sketch/model/event_editorial.hpp"

#include "sketch/model/step_content.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::string rawValue(PitchDisplay::Accidental accidental) {
    switch (accidental) {
    case PitchDisplay::Accidental::auto_: return "auto";
    case PitchDisplay::Accidental::cautionary: return "cautionary";
    case PitchDisplay::Accidental::forced: return "forced";
    }
    return "auto";
}

std::string suffix(PitchDisplay::Accidental accidental) {
    switch (accidental) {
    case PitchDisplay::Accidental::auto_: return "";
    case PitchDisplay::Accidental::cautionary: return "?";
    case PitchDisplay::Accidental::forced: return "!";
    }
    return "";
}

template <>
std::optional<PitchDisplay::Accidental> fromRawValue<PitchDisplay::Accidental>(std::string_view text) {
    for (auto a : {PitchDisplay::Accidental::auto_, PitchDisplay::Accidental::cautionary,
                   PitchDisplay::Accidental::forced}) {
        if (rawValue(a) == text) {
            return a;
        }
    }
    return std::nullopt;
}

std::string rawValue(CurveLine line) {
    switch (line) {
    case CurveLine::solid: return "solid";
    case CurveLine::dashed: return "dashed";
    case CurveLine::dotted: return "dotted";
    }
    return "solid";
}

std::string title(CurveLine line) {
    std::string raw = rawValue(line);
    raw[0] = static_cast<char>(raw[0] - 'a' + 'A');
    return raw;
}

template <>
std::vector<CurveLine> allCases<CurveLine>() {
    return {CurveLine::solid, CurveLine::dashed, CurveLine::dotted};
}

template <>
std::optional<CurveLine> fromRawValue<CurveLine>(std::string_view text) {
    for (auto line : allCases<CurveLine>()) {
        if (rawValue(line) == text) {
            return line;
        }
    }
    return std::nullopt;
}

std::string rawValue(NoteSize size) {
    switch (size) {
    case NoteSize::normal: return "normal";
    case NoteSize::small: return "small";
    case NoteSize::tiny: return "tiny";
    case NoteSize::teeny: return "teeny";
    }
    return "normal";
}

std::string command(NoteSize size) {
    return size == NoteSize::normal ? "normalsize" : rawValue(size);
}

template <>
std::vector<NoteSize> allCases<NoteSize>() {
    return {NoteSize::normal, NoteSize::small, NoteSize::tiny, NoteSize::teeny};
}

template <>
std::optional<NoteSize> fromRawValue<NoteSize>(std::string_view text) {
    for (auto size : allCases<NoteSize>()) {
        if (rawValue(size) == text) {
            return size;
        }
    }
    return std::nullopt;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

std::vector<PitchDisplay> normalizedPitchDisplay(std::vector<PitchDisplay> list) {
    if (std::all_of(list.begin(), list.end(), [](const PitchDisplay& d) { return d.isPlain(); })) {
        list.clear();
    }
    return list;
}

EventEditorial::EventEditorial(std::vector<PitchDisplay> pitchDisplay, CurveLine slurLine, CurveLine phrasingSlurLine,
                               CurveLine tieLine, NoteSize size, std::optional<Remark> remark,
                               std::vector<bool> pitchTies)
    : pitchDisplay(normalizedPitchDisplay(std::move(pitchDisplay))), slurLine(slurLine),
      phrasingSlurLine(phrasingSlurLine), tieLine(tieLine), size(size), remark(std::move(remark)),
      pitchTies(std::move(pitchTies)) {}

bool EventEditorial::isEmpty() const {
    return pitchDisplay.empty() && slurLine == CurveLine::solid && phrasingSlurLine == CurveLine::solid &&
           tieLine == CurveLine::solid && size == NoteSize::normal && !remark && pitchTies.empty();
}

EventEditorial EventEditorial::keptOnRewrite() const {
    std::vector<PitchDisplay> display;
    for (const auto& entry : pitchDisplay) {
        display.push_back(PitchDisplay{entry.parenthesised, PitchDisplay::Accidental::auto_});
    }
    return EventEditorial(std::move(display), CurveLine::solid, CurveLine::solid, tieLine, size, std::nullopt, {});
}

namespace {

std::optional<std::vector<Pitch>> contentPitches(const StepContent& content) {
    if (const auto* note = std::get_if<StepContent::Note>(&content.value)) {
        return std::vector<Pitch>{note->pitch};
    }
    if (const auto* chord = std::get_if<StepContent::NoteChord>(&content.value)) {
        return chord->pitches;
    }
    return std::nullopt;
}

} // namespace

EventEditorial EventEditorial::carried(const StepContent& from, const StepContent& to) const {
    if (std::holds_alternative<StepContent::Hold>(to.value)) {
        return EventEditorial();
    }
    if (from == to) {
        return *this;
    }
    EventEditorial result;
    result.size = size;
    auto oldPitches = contentPitches(from);
    auto newPitches = contentPitches(to);
    if (oldPitches && newPitches) {
        std::vector<PitchDisplay> display;
        for (std::size_t i = 0; i < newPitches->size(); ++i) {
            if (i < oldPitches->size()) {
                PitchDisplay entry = i < pitchDisplay.size() ? pitchDisplay[i] : PitchDisplay::plain();
                const Pitch& before = (*oldPitches)[i];
                const Pitch& after = (*newPitches)[i];
                if (before.letter != after.letter || before.accidental != after.accidental) {
                    entry.accidental = PitchDisplay::Accidental::auto_;
                }
                display.push_back(entry);
            } else {
                display.push_back(PitchDisplay::plain());
            }
        }
        result.pitchDisplay = normalizedPitchDisplay(std::move(display));
        result.slurLine = slurLine;
        result.phrasingSlurLine = phrasingSlurLine;
        result.tieLine = tieLine;
        result.remark = remark;
        if (oldPitches->size() == newPitches->size()) {
            result.pitchTies = pitchTies;
        }
        return result;
    }
    if (std::holds_alternative<StepContent::Rest>(from.value) && std::holds_alternative<StepContent::NoChord>(to.value)) {
        result.remark = remark;
    }
    return result;
}

} // namespace ondrel::sketch
