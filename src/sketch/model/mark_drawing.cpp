#include "sketch/model/mark_drawing.hpp"
#include "sketch/values/hashing.hpp"

#include "sketch/model/event.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <functional>

namespace ondrel::sketch {

namespace {

using DrawKind = MarkDrawing::Kind;
using R = MarkDrawing::Role;
using P = MarkDrawing::Placement;
using G = MarkDrawing::Glyph;

struct GlyphRow {
    G glyph;
    std::string_view raw;
    std::string_view name;
    double width;
};

constexpr std::array<GlyphRow, 25> kGlyphs{{
    {G::staccato, "staccato", "staccato", 8},
    {G::staccatissimo, "staccatissimo", "staccatissimo", 8},
    {G::tenuto, "tenuto", "tenuto", 8},
    {G::portato, "portato", "portato", 8},
    {G::accent, "accent", "accent", 8},
    {G::marcato, "marcato", "marcato", 8},
    {G::trill, "trill", "trill", 12},
    {G::plus, "plus", "stopped", 8},
    {G::prall, "prall", "prall", 10},
    {G::mordent, "mordent", "mordent", 10},
    {G::turn, "turn", "turn", 12},
    {G::reverseTurn, "reverseTurn", "reverseturn", 12},
    {G::prallprall, "prallprall", "prallprall", 14},
    {G::prallup, "prallup", "prallup", 14},
    {G::pralldown, "pralldown", "pralldown", 14},
    {G::upprall, "upprall", "upprall", 14},
    {G::downprall, "downprall", "downprall", 14},
    {G::prallmordent, "prallmordent", "prallmordent", 14},
    {G::upmordent, "upmordent", "upmordent", 14},
    {G::downmordent, "downmordent", "downmordent", 14},
    {G::lineprall, "lineprall", "lineprall", 16},
    {G::shortFermata, "shortFermata", "shortfermata", 8},
    {G::fermata, "fermata", "fermata", 10},
    {G::longFermata, "longFermata", "longfermata", 12},
    {G::veryLongFermata, "veryLongFermata", "verylongfermata", 14},
}};

constexpr std::array<std::string_view, 10> kKindWords{"slur",     "tie",   "articulation", "dynamic", "hairpin",
                                                      "text",     "arpeggio", "pedal",     "tremolo", "other"};

const GlyphRow& glyphRow(G glyph) { return kGlyphs[static_cast<std::size_t>(glyph)]; }

bool startsWithDirection(std::string_view text) {
    return !text.empty() && (text.front() == '-' || text.front() == '^' || text.front() == '_');
}

MarkDrawing::Item make(std::string mark, DrawKind kind, R role, P placement, std::optional<std::string> detail,
                       bool phrasing = false) {
    MarkDrawing::Item item;
    item.mark = std::move(mark);
    item.kind = kind;
    item.role = role;
    item.placement = placement;
    item.detail = std::move(detail);
    item.isPhrasing = phrasing;
    return item;
}

bool isVisibleArticulationWithGlyph(const MarkDrawing::Item& item) {
    return item.kind == DrawKind::articulation && !item.isHidden && item.glyph().has_value();
}

bool wantsDot(const MarkDrawing::Item& item) {
    return !item.isHidden &&
           (item.kind == DrawKind::other || (item.kind == DrawKind::articulation && !item.glyph().has_value()));
}


} // namespace

MarkDrawing::Item MarkDrawing::item(std::string_view mark) {
    const MarkWithoutTweaks unwrapped = markWithoutTweaks(mark);
    const std::string& stripped = unwrapped.text;
    P written = P::neutral;
    if (!stripped.empty() && stripped.front() == '^') {
        written = P::above;
    } else if (!stripped.empty() && stripped.front() == '_') {
        written = P::below;
    }
    const std::optional<std::string> spanName = markName(mark);
    const std::string name = spanName.value_or(stripped);

    Item result = [&]() -> Item {
        std::string text(mark);
        if (name == "(") return make(text, DrawKind::slur, R::start, written, std::nullopt);
        if (name == ")") return make(text, DrawKind::slur, R::end, written, std::nullopt);
        if (name == "\\(") return make(text, DrawKind::slur, R::start, written, std::nullopt, true);
        if (name == "\\)") return make(text, DrawKind::slur, R::end, written, std::nullopt, true);
        if (name == "~") return make(text, DrawKind::tie, R::point, P::neutral, std::nullopt);
        if (name == "\\<") return make(text, DrawKind::hairpin, R::start, written, "crescendo");
        if (name == "\\>") return make(text, DrawKind::hairpin, R::start, written, "diminuendo");
        if (name == "\\!") return make(text, DrawKind::hairpin, R::end, written, std::nullopt);
        if (name == "[" || name == "]") return make(text, DrawKind::other, R::point, P::neutral, std::nullopt);

        if (auto division = Event::tremoloFromMark(mark)) {
            return make(text, DrawKind::tremolo, R::point, P::neutral, std::to_string(*division));
        }
        if (text::characterCount(stripped) >= 2 && startsWithDirection(stripped)) {
            const std::string_view rest = std::string_view(stripped).substr(1);
            if (rest.starts_with("\"")) {
                return make(text, DrawKind::text, R::point, written, unquoted(rest));
            }
            if (rest.starts_with("\\markup")) {
                return make(text, DrawKind::text, R::point, written, std::string(rest));
            }
        }
        if (stripped.starts_with("\\markup")) {
            return make(text, DrawKind::text, R::point, P::neutral, stripped);
        }
        std::string_view body = stripped;
        if (text::characterCount(stripped) >= 2 && startsWithDirection(stripped)) {
            body.remove_prefix(1);
        }
        if (body.starts_with("\\")) {
            const std::string command(body.substr(1));
            if (dynamicMarkNames().contains(command)) return make(text, DrawKind::dynamic, R::point, P::neutral, command);
            if (command == "cresc") return make(text, DrawKind::hairpin, R::start, P::neutral, "crescendo");
            if (command == "decresc" || command == "dim") {
                return make(text, DrawKind::hairpin, R::start, P::neutral, "diminuendo");
            }
            if (command == "endcresc" || command == "enddecresc" || command == "enddim") {
                return make(text, DrawKind::hairpin, R::end, P::neutral, std::nullopt);
            }
            if (command == "arpeggio") return make(text, DrawKind::arpeggio, R::point, P::neutral, std::nullopt);
            if (command == "sustainOn") return make(text, DrawKind::pedal, R::start, P::neutral, "sustain");
            if (command == "sustainOff") return make(text, DrawKind::pedal, R::end, P::neutral, "sustain");
            if (command == "repeatTie" || command == "laissezVibrer") {
                return make(text, DrawKind::tie, R::point, P::neutral, std::nullopt);
            }
            if (articulationMarkNames().contains(command)) {
                return make(text, DrawKind::articulation, R::point, P::neutral, command);
            }
            return make(text, DrawKind::other, R::point, P::neutral, std::nullopt);
        }
        const auto& shorthands = shorthandArticulations();
        if (auto found = shorthands.find(body); found != shorthands.end()) {
            return make(text, DrawKind::articulation, R::point, P::neutral, found->second);
        }
        return make(text, DrawKind::other, R::point, P::neutral, std::nullopt);
    }();
    result.isEditorial = unwrapped.parenthesized;
    result.isHidden = markIsHidden(mark);
    return result;
}

std::vector<MarkDrawing::Item> MarkDrawing::visibleItems(const std::vector<std::string>& marks) {
    std::vector<Item> result;
    for (const std::string& mark : marks) {
        Item classified = item(mark);
        if (!classified.isHidden) {
            result.push_back(std::move(classified));
        }
    }
    return result;
}

std::vector<MarkDrawing::Item> MarkDrawing::items(const Event& event) {
    std::vector<Item> result;
    for (const std::string& mark : event.marks) {
        result.push_back(item(mark));
    }
    if (event.wholeTie || !event.pitchTies.empty()) {
        result.push_back(item("~"));
    }
    return result;
}

std::optional<MarkDrawing::Glyph> MarkDrawing::Item::glyph() const {
    if (kind != Kind::articulation || isHidden) {
        return std::nullopt;
    }
    return glyphFromName(detail.value_or(""));
}

std::optional<MarkDrawing::Place> MarkDrawing::Item::place() const {
    auto drawn = glyph();
    if (!drawn) {
        return std::nullopt;
    }
    return isAtHead(*drawn) ? Place::head : Place::foot;
}

bool MarkDrawing::Item::isRepresented() const {
    if (isHidden) {
        return true;
    }
    switch (kind) {
    case Kind::other:
        return false;
    case Kind::articulation:
        return glyph().has_value();
    default:
        return true;
    }
}

double MarkDrawing::width(const std::vector<Item>& items) {
    double total = 0;
    for (const Item& item : items) {
        if (isVisibleArticulationWithGlyph(item)) {
            total += ondrel::sketch::width(*item.glyph());
        }
        if (item.isEditorial) {
            total += 4;
        }
    }
    return total;
}

bool MarkDrawing::showsDot(const std::vector<std::string>& marks, bool drawsGlyphs) {
    if (!drawsGlyphs) {
        return !marks.empty();
    }
    const auto visible = visibleItems(marks);
    return std::any_of(visible.begin(), visible.end(), wantsDot);
}

int MarkDrawing::tremoloStrokes(int division) {
    if (division <= 8) {
        return 1;
    }
    return division <= 16 ? 2 : 3;
}

std::string MarkDrawing::unquoted(std::string_view text) {
    const auto chars = text::characters(text);
    if (chars.size() < 2 || chars.front().in(text) != "\"" || chars.back().in(text) != "\"") {
        return std::string(text);
    }
    std::string result;
    for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
        if (chars[i].in(text) == "\\") {
            if (i + 2 < chars.size()) {
                ++i;
                result += chars[i].in(text);
            }
            continue;
        }
        result += chars[i].in(text);
    }
    return result;
}

MarkDrawing::Reserved MarkDrawing::Reserved::forBlock(double leading, bool warns, bool hasGuideMark,
                                                      std::optional<double> remarkWidth, bool hasTremolo,
                                                      bool isContinuation, bool isCautionary, bool hasMarks,
                                                      bool isTiedOut) {
    Reserved room;
    room.leading = leading;
    double trailing = 0;
    if (warns) trailing = std::max(trailing, 14.0);
    if (hasGuideMark) trailing = std::max(trailing, 9.0);
    if (remarkWidth) trailing = std::max(trailing, *remarkWidth + 12);
    if (hasTremolo) trailing = std::max(trailing, 18.0);
    room.trailing = trailing;
    room.footLeading = isCautionary ? 15 : (isContinuation ? 7 : 0);
    room.footTrailing = hasMarks ? 9 : (isTiedOut ? 7 : 0);
    return room;
}

MarkDrawing::Layout::Layout(const std::vector<Item>& items, double width, const Reserved& reserved) {
    std::vector<Item> headCandidates;
    std::vector<Item> footCandidates;
    for (const Item& item : items) {
        if (!isVisibleArticulationWithGlyph(item)) {
            continue;
        }
        (isAtHead(*item.glyph()) ? headCandidates : footCandidates).push_back(item);
    }
    showsDot = std::any_of(items.begin(), items.end(), wantsDot);
    const bool footFits = MarkDrawing::width(footCandidates) + 4 <=
                          width - 2 * std::max(reserved.footLeading, reserved.footTrailing);
    const bool headFits = MarkDrawing::width(headCandidates) + 4 <= width - reserved.leading - reserved.trailing;
    if (!footCandidates.empty() && !footFits) {
        showsDot = true;
        return;
    }
    if (!headCandidates.empty() && !headFits) {
        showsDot = true;
    } else {
        head = std::move(headCandidates);
    }
    foot = std::move(footCandidates);
    headWidth = MarkDrawing::width(head);
    footWidth = MarkDrawing::width(foot);
}

const std::map<std::string, std::string, std::less<>>& MarkDrawing::shorthandArticulations() {
    static const std::map<std::string, std::string, std::less<>> table{
        {".", "staccato"}, {"-", "tenuto"},        {">", "accent"}, {"^", "marcato"},
        {"_", "portato"},  {"!", "staccatissimo"}, {"+", "stopped"},
    };
    return table;
}

const std::set<std::string, std::less<>>& MarkDrawing::articulationNames() {
    static const std::set<std::string, std::less<>> names{"staccato", "staccatissimo", "tenuto",
                                                          "portato",  "accent",        "marcato"};
    return names;
}

const std::set<std::string, std::less<>>& MarkDrawing::ornamentNames() {
    static const std::set<std::string, std::less<>> names{
        "trill",     "stopped", "prall",     "mordent",      "turn",      "reverseturn", "prallprall", "prallup",
        "pralldown", "upprall", "downprall", "prallmordent", "upmordent", "downmordent", "lineprall",
    };
    return names;
}

const std::set<std::string, std::less<>>& MarkDrawing::fermataNames() {
    static const std::set<std::string, std::less<>> names{"fermata", "shortfermata", "longfermata",
                                                          "verylongfermata"};
    return names;
}

std::string_view rawValue(MarkDrawing::Kind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

std::string_view rawValue(MarkDrawing::Role role) {
    switch (role) {
    case R::point: return "point";
    case R::start: return "start";
    case R::end: return "end";
    }
    return {};
}

std::string_view rawValue(MarkDrawing::Placement placement) {
    switch (placement) {
    case P::neutral: return "neutral";
    case P::above: return "above";
    case P::below: return "below";
    }
    return {};
}

std::string_view rawValue(MarkDrawing::Place place) { return place == MarkDrawing::Place::foot ? "foot" : "head"; }

std::string_view rawValue(MarkDrawing::Glyph glyph) { return glyphRow(glyph).raw; }

template <> std::optional<MarkDrawing::Kind> fromRawValue<MarkDrawing::Kind>(std::string_view text) {
    for (std::size_t i = 0; i < kKindWords.size(); ++i) {
        if (kKindWords[i] == text) {
            return static_cast<DrawKind>(i);
        }
    }
    return std::nullopt;
}

template <> std::vector<MarkDrawing::Kind> allCases<MarkDrawing::Kind>() {
    std::vector<DrawKind> cases;
    for (std::size_t i = 0; i < kKindWords.size(); ++i) {
        cases.push_back(static_cast<DrawKind>(i));
    }
    return cases;
}

template <> std::optional<MarkDrawing::Glyph> fromRawValue<MarkDrawing::Glyph>(std::string_view text) {
    for (const GlyphRow& glyph : kGlyphs) {
        if (glyph.raw == text) {
            return glyph.glyph;
        }
    }
    return std::nullopt;
}

template <> std::vector<MarkDrawing::Glyph> allCases<MarkDrawing::Glyph>() {
    std::vector<G> cases;
    for (const GlyphRow& glyph : kGlyphs) {
        cases.push_back(glyph.glyph);
    }
    return cases;
}

std::optional<MarkDrawing::Glyph> glyphFromName(std::string_view name) {
    for (const GlyphRow& glyph : kGlyphs) {
        if (glyph.name == name) {
            return glyph.glyph;
        }
    }
    return std::nullopt;
}

double width(MarkDrawing::Glyph glyph) { return glyphRow(glyph).width; }

bool isAtHead(MarkDrawing::Glyph glyph) { return static_cast<int>(glyph) > static_cast<int>(G::marcato); }

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::MarkDrawing::Item>::operator()(
    const ondrel::sketch::MarkDrawing::Item& item) const noexcept {
    using namespace ondrel::sketch;
    std::hash<std::string_view> text;
    std::size_t seed = text(item.mark);
    hashCombine(seed, text(rawValue(item.kind)));
    hashCombine(seed, text(rawValue(item.role)));
    hashCombine(seed, text(rawValue(item.placement)));
    hashCombine(seed, std::hash<bool>{}(item.detail.has_value()));
    if (item.detail) {
        hashCombine(seed, text(*item.detail));
    }
    hashCombine(seed, std::hash<bool>{}(item.isPhrasing));
    hashCombine(seed, std::hash<bool>{}(item.isEditorial));
    hashCombine(seed, std::hash<bool>{}(item.isHidden));
    return seed;
}
