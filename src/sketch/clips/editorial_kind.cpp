#include "sketch/clips/editorial_kind.hpp"

#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <array>

namespace ondrel::sketch {

namespace {

constexpr std::array<EditorialKind, 9> kinds{EditorialKind::articulations, EditorialKind::dynamics,
                                             EditorialKind::fingerings,    EditorialKind::words,
                                             EditorialKind::slurs,         EditorialKind::ties,
                                             EditorialKind::accidentals,   EditorialKind::notes,
                                             EditorialKind::noteHeads};

// The one-character articulation shorthands as written after a note.
constexpr std::array<std::string_view, 7> shorthands{".", "-", ">", "^", "_", "+", "!"};

} // namespace

std::string_view rawValue(EditorialKind kind) {
    switch (kind) {
    case EditorialKind::articulations: return "articulations";
    case EditorialKind::dynamics: return "dynamics";
    case EditorialKind::fingerings: return "fingerings";
    case EditorialKind::words: return "words";
    case EditorialKind::slurs: return "slurs";
    case EditorialKind::ties: return "ties";
    case EditorialKind::accidentals: return "accidentals";
    case EditorialKind::notes: return "notes";
    case EditorialKind::noteHeads: return "noteHeads";
    }
    return "articulations";
}

template <>
std::optional<EditorialKind> fromRawValue<EditorialKind>(std::string_view text) {
    for (EditorialKind kind : kinds)
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

template <>
std::vector<EditorialKind> allCases<EditorialKind>() {
    return {kinds.begin(), kinds.end()};
}

std::optional<EditorialKind> editorialKindFromMark(std::string_view mark) {
    const std::string bare = markWithoutTweaks(mark).text;
    std::vector<text::CharacterSpan> chars = text::characters(bare);
    std::string_view rest = bare;
    if (chars.size() >= 2) {
        std::string_view first = chars.front().in(bare);
        if (first == "-" || first == "^" || first == "_") {
            rest.remove_prefix(first.size());
            chars.erase(chars.begin());
        }
    }
    if (rest.empty()) return std::nullopt;
    if (rest.starts_with("\"") || rest.starts_with("\\markup")) return EditorialKind::words;
    // Spans were taken on the whole text; only their first scalars are read here.
    if (std::all_of(chars.begin(), chars.end(), [](const text::CharacterSpan& c) { return text::isNumeric(c.firstScalar); }))
        return EditorialKind::fingerings;
    if (std::find(shorthands.begin(), shorthands.end(), rest) != shorthands.end()) return EditorialKind::articulations;
    if (rest == "\\<" || rest == "\\>") return EditorialKind::dynamics;
    if (rest.starts_with("\\")) {
        std::string_view name = rest.substr(1);
        if (dynamicMarkNames().contains(name)) return EditorialKind::dynamics;
        if (articulationMarkNames().contains(name) || name == "startTrillSpan") return EditorialKind::articulations;
    }
    return std::nullopt;
}

EditorialConvention::EditorialConvention(EditorialKind kind, std::string title, std::string given,
                                         std::string singular, std::string plural, std::string marked)
    : kind(kind), title(std::move(title)), given(std::move(given)), singular(std::move(singular)),
      plural(std::move(plural)), marked(std::move(marked)) {}

EditorialConvention::EditorialConvention(EditorialKind kind) : EditorialConvention(convention(kind)) {}

const std::vector<EditorialConvention>& EditorialConvention::all() {
    using K = EditorialKind;
    static const std::vector<EditorialConvention> table{
        {K::articulations, "Articulations and Ornaments", "parentheses", "articulation", "articulations", "in parentheses"},
        {K::dynamics, "Dynamics and Hairpins", "parentheses", "dynamic", "dynamics", "in parentheses"},
        {K::fingerings, "Fingerings", "parentheses", "fingering", "fingerings", "in parentheses"},
        {K::words, "Words", "parentheses", "word", "words", "in parentheses"},
        {K::slurs, "Slurs and Phrasing Slurs", "a dashed line", "slur", "slurs", "dashed"},
        {K::ties, "Ties", "a dashed line", "tie", "ties", "dashed"},
        {K::accidentals, "Accidentals", "the cautionary form", "accidental", "accidentals", "cautionary"},
        {K::notes, "Notes", "small size", "note", "notes", "small"},
        {K::noteHeads, "Note Heads", "parentheses round each pitch", "note head", "note heads", "in parentheses"},
    };
    return table;
}

const EditorialConvention& convention(EditorialKind kind) {
    const auto& table = EditorialConvention::all();
    return *std::find_if(table.begin(), table.end(), [kind](const EditorialConvention& c) { return c.kind == kind; });
}

std::string EditorialConvention::nothingInSelection() const {
    if (kind == EditorialKind::notes || kind == EditorialKind::noteHeads)
        return "There are no " + plural + " in the selection.";
    return "There is no " + singular + " in the selection.";
}

} // namespace ondrel::sketch
