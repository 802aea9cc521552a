#include "sketch/reader/top_level_order.hpp"

#include "sketch/values/names.hpp"
#include "sketch/reader/song_builder.hpp"

#include <set>
#include <string>

namespace ondrel::sketch {

namespace {

using Role = SketchLayout::Role;
using Item = VdTopLevelItem::Kind;

const std::set<std::string, std::less<>>& knownCommandNames() {
    static const std::set<std::string, std::less<>> names{
        "version", "include", "language", "header", "key",   "time",     "tempo",      "sectionLabel",
        "section", "repeat",  "alternative", "volta", "fine", "clef",     "chordmode",  "drummode",
        "figuremode", "new",  "with",     "layout", "markup", "super",    "score",      "tuplet"};
    return names;
}

const Item::Command* commandNamed(const VdTopLevelItem& item, std::string_view name) {
    const auto* command = item.kind.get<Item::Command>();
    return command && command->name == name ? command : nullptr;
}

const std::string* firstString(const Item::Command& command) {
    if (command.args.empty()) return nullptr;
    const auto* s = command.args.front().get<Argument::String>();
    return s ? &s->text : nullptr;
}

const VdAssignment* assignmentNamed(const VdTopLevelItem& item, std::string_view name) {
    const auto* a = item.kind.get<Item::Assignment>();
    return a && a->assignment.name == name ? &a->assignment : nullptr;
}

bool isLyricmode(const VdValue& value) {
    const auto* music = std::get_if<VdValue::Music>(&value.value);
    if (!music) return false;
    const auto* command = music->music->kind.get<VdMusic::Kind::Command>();
    return command && command->name == "lyricmode";
}

} // namespace

DialectError OrderCursor::unexpected(const VdTopLevelItem& item, std::string_view expected) {
    stoppedAt = cursor;
    std::int64_t line = item.position.line;
    std::string e(expected);
    if (const auto* command = item.kind.get<Item::Command>()) {
        if (knownCommandNames().count(command->name)) {
            return DialectError::layout(line, "\\" + command->name + " is out of order; expected " + e + ".");
        }
        return DialectError::disallowed(command->name, line, std::nullopt);
    }
    if (item.kind.get<Item::Header>()) {
        return DialectError::layout(line, "\\header is out of order; expected " + e + ".");
    }
    if (item.kind.get<Item::Score>()) return DialectError::layout(line, "\\score is out of order; expected " + e + ".");
    if (item.kind.get<Item::Music>()) {
        return DialectError::layout(line, "A bare music expression is not allowed; expected " + e + ".");
    }
    if (const auto* scheme = item.kind.get<Item::Scheme>()) {
        return DialectError::disallowed(scheme->text.substr(0, 2), line, std::nullopt);
    }
    const VdAssignment& a = item.kind.get<Item::Assignment>()->assignment;
    if (isLyricmode(a.value)) {
        return DialectError::layout(line, a.name + " is lyrics the \\score does not attach: add \\new Lyrics "
                                                   "\\lyricsto \"<track>\" \\" +
                                              a.name + " (or \\addlyrics \\" + a.name +
                                              " after the track's staff), or remove it.");
    }
    if (!std::holds_alternative<VdValue::Music>(a.value.value) || variableNameProblem(a.name)) {
        return DialectError::layout(line, "Unexpected assignment '" + a.name + "'; expected " + e + ".");
    }
    return DialectError::layout(line, a.name + " is not played by the \\score: a track is a variable the \\score "
                                               "places in a Staff, ChordNames, DrumStaff or FiguredBass context. "
                                               "Add its staff or remove the variable.");
}

void OrderCursor::checkOrder() {
    const auto n = static_cast<std::int64_t>(items.size());
    auto at = [&](std::int64_t i) -> const VdTopLevelItem& { return items[static_cast<std::size_t>(i)]; };
    auto role = [&](std::int64_t i) { return roles[static_cast<std::size_t>(i)]; };
    auto refuse = [&](std::string_view expected) { throw unexpected(at(cursor), expected); };

    if (n == 0) throw DialectError::layout(1, "The file is empty; expected \\version.");
    const auto* version = commandNamed(at(0), "version");
    if (!version || !firstString(*version)) refuse("\\version \"2.24.0\"");
    cursor = 1;

    if (cursor < n) {
        if (const auto* include = commandNamed(at(cursor), "include")) {
            const std::string* file = firstString(*include);
            if (!file || *file != "arabic.vd") {
                throw DialectError::layout(at(cursor).position.line, "Only \\include \"arabic.vd\" is allowed.");
            }
            ++cursor;
        }
    }

    if (cursor >= n) throw DialectError::layout(at(0).position.line, "Missing \\language \"english\".");
    const auto* language = commandNamed(at(cursor), "language");
    if (!language || !firstString(*language)) refuse("\\language \"english\"");
    if (*firstString(*language) != "english") {
        throw DialectError::layout(at(cursor).position.line,
                                   "\\language must be \"english\", not \"" + *firstString(*language) + "\".");
    }
    std::int64_t languageLine = at(cursor).position.line;
    if (cursor + 1 < n && commandNamed(at(cursor + 1), "include")) {
        throw DialectError::layout(languageLine, "\\language \"english\" must come after \\include \"arabic.vd\", "
                                                 "which switches the file to Italian note names.");
    }
    ++cursor;

    std::optional<std::int64_t> headerLine;
    if (cursor < n) {
        if (const auto* header = at(cursor).kind.get<Item::Header>()) {
            headerLine = at(cursor).position.line;
            for (const VdAssignment& field : header->assignments) {
                std::int64_t line = field.position.line;
                if (const auto* scheme = std::get_if<VdValue::Scheme>(&field.value.value)) {
                    if (scheme->text != "##t" && scheme->text != "##f") {
                        throw DialectError::layout(line, "Scheme is not allowed in the header (only ##t and ##f).");
                    }
                } else if (const auto* music = std::get_if<VdValue::Music>(&field.value.value)) {
                    const auto* command = music->music->kind.get<VdMusic::Kind::Command>();
                    if (!command || command->name != "markup" || field.name == "title") {
                        throw DialectError::layout(line, "Header field '" + field.name + "' must be a string.");
                    }
                }
            }
            ++cursor;
        }
    }

    while (cursor < n && (role(cursor) == Role::keptBlock || role(cursor) == Role::keyModes)) ++cursor;
    if (cursor >= n) throw DialectError::layout(headerLine.value_or(languageLine), "Missing form = { … }.");
    if (!assignmentNamed(at(cursor), "form")) refuse("form = { … }");
    std::int64_t formLine = at(cursor).position.line;
    ++cursor;

    while (cursor < n && (role(cursor) == Role::keptBlock || role(cursor) == Role::phrase)) ++cursor;
    if (cursor >= n) throw DialectError::layout(formLine, "The file has no tracks.");

    bool anyTrack = false;
    while (cursor < n &&
           (role(cursor) == Role::track || role(cursor) == Role::lyrics || role(cursor) == Role::keptBlock)) {
        if (role(cursor) == Role::track) {
            if (const auto* a = at(cursor).kind.get<Item::Assignment>()) {
                if (const auto* scheme = std::get_if<VdValue::Scheme>(&a->assignment.value.value)) {
                    throw DialectError::disallowed(scheme->text.substr(0, 2), a->assignment.position.line,
                                                   std::nullopt);
                }
            }
            anyTrack = true;
        }
        ++cursor;
    }
    if (!anyTrack) {
        if (cursor >= n) throw DialectError::layout(formLine, "The file has no tracks.");
        refuse("a track variable the \\score plays");
    }

    while (cursor < n && role(cursor) == Role::keptBlock) ++cursor;
    if (cursor < n) {
        if (const VdAssignment* names = assignmentNamed(at(cursor), "sketchChordNames")) {
            if (!std::holds_alternative<VdValue::Music>(names->value.value)) {
                throw DialectError::layout(at(cursor).position.line, "sketchChordNames must be music.");
            }
            const VdAssignment* table = cursor + 1 < n ? assignmentNamed(at(cursor + 1), "sketchExceptions") : nullptr;
            if (!table) {
                throw DialectError::layout(at(cursor).position.line,
                                           "sketchChordNames must be followed by sketchExceptions.");
            }
            const auto* scheme = std::get_if<VdValue::Scheme>(&table->value.value);
            if (!scheme || !scheme->text.starts_with("#(append (sequential-music-to-chord-exceptions")) {
                throw DialectError::layout(at(cursor + 1).position.line,
                                           "sketchExceptions must be the generated exception table.");
            }
            cursor += 2;
        }
    }

    while (cursor < n && role(cursor) == Role::keptBlock) ++cursor;
    if (cursor >= n) throw DialectError::layout(at(n - 1).position.line, "Expected a \\score block, found none.");
    if (!at(cursor).kind.get<Item::Score>()) refuse("a \\score block");
    ++cursor;

    if (cursor >= n) return;
    if (at(cursor).kind.get<Item::Score>()) {
        stoppedAt = cursor;
        throw DialectError::layout(at(cursor).position.line, "A sketch has one \\score; remove this second one.");
    }
    refuse("end of file");
}

OrderCursor reportTopLevelOrder(const std::vector<VdTopLevelItem>& items, const std::vector<SketchLayout::Role>& roles,
                                BuildContext& context) {
    OrderCursor order{items, roles, 0, std::nullopt};
    try {
        order.checkOrder();
    } catch (const DialectError& refusal) {
        std::optional<FindingCode> code;
        std::optional<IntRange> range;
        if (order.stoppedAt) {
            const VdTopLevelItem& item = items[static_cast<std::size_t>(*order.stoppedAt)];
            if (item.kind.get<Item::Assignment>()) code = FindingCode::unknownVariable;
            range = context.spans.range(item.position);
        }
        SongBuilder::report(context, refusal, code, std::nullopt, std::nullopt, std::nullopt, range);
    }
    return order;
}

void reportRemainingUnknownItems(const OrderCursor& order, BuildContext& context) {
    OrderCursor separate{order.items, order.roles, 0, std::nullopt};
    for (std::int64_t i = order.cursor; i < static_cast<std::int64_t>(order.items.size()); ++i) {
        if (order.roles[static_cast<std::size_t>(i)] != Role::unknown || order.stoppedAt == i) continue;
        const VdTopLevelItem& item = order.items[static_cast<std::size_t>(i)];
        separate.cursor = i;
        DialectError refusal =
            separate.unexpected(item, "a track variable, the chord-exception block or a \\score block");
        std::optional<FindingCode> code;
        if (item.kind.get<Item::Assignment>()) code = FindingCode::unknownVariable;
        SongBuilder::report(context, refusal, code, std::nullopt, std::nullopt, std::nullopt,
                            context.spans.range(item.position));
    }
}

} // namespace ondrel::sketch
