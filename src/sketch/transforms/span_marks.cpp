#include "sketch/transforms/span_marks.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace ondrel::sketch {

const std::vector<SpanMarkKind>& spanMarkKinds() {
    static const std::vector<SpanMarkKind> kinds = {
        {{"("}, ")"},
        {{"\\("}, "\\)"},
        {{"["}, "]"},
        {{"\\startTrillSpan"}, "\\stopTrillSpan"},
        {{"\\startTextSpan"}, "\\stopTextSpan"},
        {{"\\<", "\\>"}, "\\!"},
    };
    return kinds;
}

std::string markKey(const std::string& mark) {
    const std::string t = markWithoutTweaks(mark).text;
    if (t.size() > 1 && (t[0] == '-' || t[0] == '^' || t[0] == '_') && t[1] == '\\') return t.substr(1);
    return markName(t).value_or(t);
}

namespace {

bool isCloser(const std::string& key) {
    const auto& kinds = spanMarkKinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const SpanMarkKind& kind) { return kind.closer == key; });
}

} // namespace

void reverseSpanMarks(std::vector<std::vector<std::string>>& marks, std::vector<EventEditorial>& editorials) {
    using Position = std::pair<std::size_t, std::size_t>;  // unit, mark
    const auto& kinds = spanMarkKinds();
    std::vector<std::vector<Position>> open(kinds.size());
    std::vector<std::pair<Position, Position>> pairs;
    for (std::size_t unit = 0; unit < marks.size(); ++unit) {
        for (std::size_t index = 0; index < marks[unit].size(); ++index) {
            const std::string key = markKey(marks[unit][index]);
            for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
                const auto& openers = kinds[kind].openers;
                if (std::find(openers.begin(), openers.end(), key) != openers.end()) {
                    open[kind].push_back({unit, index});
                    break;
                }
                if (key == kinds[kind].closer) {
                    if (open[kind].empty())
                        throw GridError::transformRefused(
                            "A slur or span ends inside the range but starts outside it; select all of it");
                    pairs.push_back({open[kind].back(), {unit, index}});
                    open[kind].pop_back();
                    break;
                }
            }
        }
    }
    for (const auto& stack : open)
        if (!stack.empty())
            throw GridError::transformRefused(
                "A slur or span starts inside the range but ends outside it; select all of it");

    // The line style belongs to the slur: it moves from the old opening note to
    // the new one. Styles are read from the editorials as they came, so a note
    // that closes one slur and opens the next passes each style on once.
    const std::vector<EventEditorial> before = editorials;
    std::set<std::pair<std::size_t, bool>> styled;  // unit, phrasing: given a slur's style
    for (const auto& [opener, closer] : pairs) {
        const std::string openKey = markKey(marks[opener.first][opener.second]);
        if ((openKey == "(" || openKey == "\\(") && editorials.size() > std::max(opener.first, closer.first))
            styled.insert({closer.first, openKey != "("});
    }
    std::set<Position> handled;
    for (const auto& [opener, closer] : pairs) {
        std::string& openText = marks[opener.first][opener.second];
        std::string& closeText = marks[closer.first][closer.second];
        const std::string openKey = markKey(openText);
        std::swap(openText, closeText);
        if ((openKey == "(" || openKey == "\\(") && editorials.size() > std::max(opener.first, closer.first)) {
            const bool phrasing = openKey != "(";
            auto line = [phrasing](EventEditorial& e) -> CurveLine& { return phrasing ? e.phrasingSlurLine : e.slurLine; };
            auto old = [phrasing](const EventEditorial& e) { return phrasing ? e.phrasingSlurLine : e.slurLine; };
            line(editorials[closer.first]) = old(before[opener.first]);
            if (!styled.contains({opener.first, phrasing})) line(editorials[opener.first]) = old(before[closer.first]);
        }
        handled.insert(opener);
        handled.insert(closer);
    }
    for (std::size_t unit = 0; unit < marks.size(); ++unit) {
        std::vector<std::size_t> places;
        for (std::size_t index = 0; index < marks[unit].size(); ++index)
            if (handled.contains({unit, index})) places.push_back(index);
        std::vector<std::string> closing, others;
        for (std::size_t index : places)
            (isCloser(markKey(marks[unit][index])) ? closing : others).push_back(marks[unit][index]);
        closing.insert(closing.end(), others.begin(), others.end());
        for (std::size_t i = 0; i < places.size(); ++i) marks[unit][places[i]] = closing[i];
    }
}

} // namespace ondrel::sketch
