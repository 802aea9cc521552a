#include "sketch/writer/style_commands.hpp"

#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/values/vd_text.hpp"

#include <algorithm>
#include <array>

namespace ondrel::sketch {

namespace {

constexpr std::array<std::string_view, 9> spanMarks{"(", ")", "\\(", "\\)", "[", "]", "\\<", "\\>", "\\!"};

bool isSpanMarkText(std::string_view text) {
    return std::find(spanMarks.begin(), spanMarks.end(), text) != spanMarks.end();
}

bool hasMarkKey(const Event& event, std::string_view key) {
    return std::any_of(event.marks.begin(), event.marks.end(),
                       [&](const std::string& mark) { return slurMarkKey(mark) == key; });
}

std::int64_t scalarLengthOf(const std::string& text) { return static_cast<std::int64_t>(sketch::text::scalarCount(text)); }

} // namespace

std::string slurMarkKey(std::string_view mark) {
    const std::string bare = markWithoutTweaks(mark).text;
    if (isSpanMarkText(bare)) {
        return bare;
    }
    if (sketch::text::scalarCount(bare) >= 2 && (bare[0] == '-' || bare[0] == '^' || bare[0] == '_') &&
        isSpanMarkText(std::string_view(bare).substr(1))) {
        return bare.substr(1);
    }
    return std::string(mark);
}

std::string clefCommand(std::string_view name) {
    const auto scalars = sketch::text::scalars(name);
    const bool bare = !scalars.empty() && std::all_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return sketch::text::isLetter(scalar);
    });
    if (bare) {
        return "\\clef " + std::string(name);
    }
    return "\\clef \"" + escapeVdString(name) + "\"";
}

std::vector<std::string> styleSwitches(const Event& event, StyleState& state) {
    const auto& kind = event.kind().value;
    if (!std::holds_alternative<EventKind::Note>(kind) && !std::holds_alternative<EventKind::NoteChord>(kind) &&
        !std::holds_alternative<EventKind::Rest>(kind)) {
        return {};
    }
    std::vector<std::string> result;
    if (event.size != state.size) {
        state.size = event.size;
        result.push_back("\\" + command(event.size));
    }
    if (hasMarkKey(event, "(") && event.slurLine != state.slurLine) {
        state.slurLine = event.slurLine;
        result.push_back("\\slur" + title(event.slurLine));
    }
    if (hasMarkKey(event, "\\(") && event.phrasingSlurLine != state.phrasingSlurLine) {
        state.phrasingSlurLine = event.phrasingSlurLine;
        result.push_back("\\phrasingSlur" + title(event.phrasingSlurLine));
    }
    if ((event.wholeTie || !event.pitchTies.empty()) && event.tieLine != state.tieLine) {
        state.tieLine = event.tieLine;
        result.push_back("\\tie" + title(event.tieLine));
    }
    return result;
}

std::vector<std::string> styleResets(StyleState& state) {
    std::vector<std::string> result;
    if (state.size != NoteSize::normal) {
        result.emplace_back("\\normalsize");
    }
    if (state.slurLine != CurveLine::solid) {
        result.emplace_back("\\slurSolid");
    }
    if (state.phrasingSlurLine != CurveLine::solid) {
        result.emplace_back("\\phrasingSlurSolid");
    }
    if (state.tieLine != CurveLine::solid) {
        result.emplace_back("\\tieSolid");
    }
    state = StyleState{};
    return result;
}

void appendToken(const std::string& token, std::vector<std::string>& tokens, std::int64_t& column) {
    tokens.push_back(token);
    column += scalarLengthOf(token) + 1;
}

std::vector<std::int64_t> tokenColumns(const std::vector<std::string>& tokens, const std::vector<std::int64_t>& gaps) {
    std::vector<std::int64_t> columns{0};
    std::int64_t running = 1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::int64_t gap = i < gaps.size() ? gaps[i] : 0;
        const std::int64_t column = running + gap;
        columns.push_back(column);
        running = column + scalarLengthOf(tokens[i]) + 1;
    }
    return columns;
}

} // namespace ondrel::sketch
