#include "sketch/reader/source_map_builder.hpp"

#include "sketch/values/names.hpp"
#include "sketch/sourcemap/bar_locations.hpp"
#include "sketch/sourcemap/variable_contents.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

using TK = Token::Kind;

const VdMusic* musicOf(const VdAssignment& assignment) {
    const auto* music = std::get_if<VdValue::Music>(&assignment.value.value);
    return music != nullptr ? &*music->music : nullptr;
}

bool isCommandNode(const VdMusic& node, std::string_view name) {
    const auto* command = node.kind.get<VdMusic::Kind::Command>();
    return command != nullptr && command->name == name;
}

SketchLayout::Role roleOf(const SketchLayout& layout, std::size_t item) {
    // A layout always has one role per item; a short one leaves the rest unknown.
    return item < layout.roles.size() ? layout.roles[item] : SketchLayout::Role::unknown;
}

std::optional<HeaderFieldMap> headerField(const SpanIndex& spans, const VdAssignment& field) {
    const std::optional<IntRange> t = spans.tokenRange(field.position);
    if (!t) {
        return std::nullopt;
    }
    const TokenRun toks = spans.tokenRun(*t);
    const std::optional<IntRange> range = spans.textRange(*t);
    if (toks.size() < 3 || !range) {
        return std::nullopt;
    }
    HeaderFieldMap map{field.name, *range, field.position.line, std::nullopt};
    const Token& first = toks[2];
    if (toks.size() == 3 && first.is<TK::String>() && first.utf16Range.count() >= 2) {
        map.valueRange = IntRange{first.utf16Range.lowerBound + 1, first.utf16Range.upperBound - 1};
    } else {
        map.valueRange = IntRange{first.utf16Range.lowerBound, toks.back().utf16Range.upperBound};
    }
    return map;
}

} // namespace

std::optional<IntRange> MapInput::leadingCommentRange(const SpanIndex& spans) {
    const LineTable& table = spans.lineTable;
    std::optional<std::int64_t> start;
    std::int64_t end = 0;
    for (std::int64_t i = 0; i < table.lineCount(); ++i) {
        const std::string line = table.lineText(i);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        if (line[first] != '%') {
            break;
        }
        // Spaces and tabs are one UTF-16 unit each.
        if (!start) {
            start = table.starts[static_cast<std::size_t>(i)] + static_cast<std::int64_t>(first);
        }
        end = table.ends[static_cast<std::size_t>(i)];
    }
    if (!start) {
        return std::nullopt;
    }
    return IntRange{*start, end};
}

std::optional<BarMap> MapInput::barMap(const ExtractedBar& bar) const {
    return sketch::barMap(spans, bar);
}

std::optional<EventMap> MapInput::eventMap(std::int64_t index, const Event& event,
                                           VdPosition position,
                                           std::optional<VdPosition> graceStart) const {
    return sketch::eventMap(spans, index, event, position, graceStart);
}

std::unordered_map<std::int64_t, IntRange> MapInput::barTextRanges(
    const SkeletonExtractor::Result& result, const VdAssignment& assignment) const {
    std::unordered_map<std::int64_t, IntRange> ranges;
    const VdMusic* music = musicOf(assignment);
    if (music == nullptr || isCommandNode(*music, "relative")) {
        return ranges;
    }

    // Positions that belong to more than one bar make neither bar cleanly cut.
    // Every (position, bar) once, sorted by position: a position listed with two bars is shared.
    std::vector<std::pair<VdPosition, std::size_t>> owners;
    for (std::size_t b = 0; b < result.bars.size(); ++b) {
        for (const VdPosition& p : result.bars[b].positions) {
            if (p.line > 0) owners.emplace_back(p, b);
        }
    }
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    std::vector<VdPosition> shared;  // sorted
    for (std::size_t i = 1; i < owners.size(); ++i) {
        if (owners[i].first == owners[i - 1].first && (shared.empty() || shared.back() != owners[i].first)) {
            shared.push_back(owners[i].first);
        }
    }
    owners = {};

    std::optional<std::pair<std::int64_t, std::int64_t>> previous;  // number, end of its range
    for (const ExtractedBar& bar : result.bars) {
        if (bar.phraseUse) {
            continue;
        }
        std::vector<VdPosition> positions;
        for (const VdPosition& p : bar.positions) {
            if (p.line > 0) {
                positions.push_back(p);
            }
        }
        if (std::any_of(positions.begin(), positions.end(),
                        [&](const VdPosition& p) { return std::binary_search(shared.begin(), shared.end(), p); })) {
            continue;
        }
        // A clef change at the end of the bar belongs to the next one.
        std::size_t count = bar.nodes.size();
        while (count > 0 && isCommandNode(bar.nodes[count - 1], "clef") &&
               std::find(positions.begin(), positions.end(), bar.nodes[count - 1].position) ==
                   positions.end()) {
            --count;
        }
        if (count == 0) {
            continue;
        }
        std::optional<IntRange> candidate;
        bool located = true;
        for (std::size_t k = 0; k < count && located; ++k) {
            const std::optional<IntRange> r = spans.range(bar.nodes[k].position);
            if (!r) {
                located = false;
            } else if (!candidate) {
                candidate = r;
            } else {
                candidate->lowerBound = std::min(candidate->lowerBound, r->lowerBound);
                candidate->upperBound = std::max(candidate->upperBound, r->upperBound);
            }
        }
        if (!located) {
            continue;
        }
        for (const VdPosition& p : positions) {
            const std::optional<IntRange> r = spans.range(p);
            if (!r || r->lowerBound < candidate->lowerBound || r->upperBound > candidate->upperBound) {
                located = false;
                break;
            }
        }
        if (!located) {
            continue;
        }
        if (previous && candidate->lowerBound < previous->second) {
            ranges.erase(previous->first);
            continue;
        }
        ranges[bar.number] = *candidate;
        previous = std::make_pair(bar.number, candidate->upperBound);
    }
    return ranges;
}

VariableMap MapInput::variableMap(
    std::int64_t item, const VdAssignment& assignment, IntRange range,
    const std::unordered_map<std::int64_t, const SketchLayout::Source*>& sources) const {
    const SketchLayout::Source* source = nullptr;
    if (layout.form && layout.form->index == item) {
        source = &*layout.form;
    } else if (const auto found = sources.find(item); found != sources.end()) {
        source = found->second;
    }

    VariableMap map;
    using Role = SketchLayout::Role;
    switch (roleOf(layout, static_cast<std::size_t>(item))) {
    case Role::form:
        map.kind = VariableMap::Kind::form();
        break;
    case Role::lyrics:
        map.kind = VariableMap::Kind::lyrics();
        break;
    case Role::track:
        map.kind = source != nullptr && source->kind ? VariableMap::Kind::track(*source->kind)
                                                     : VariableMap::Kind::unknown();
        break;
    case Role::phrase:
        map.kind = source != nullptr && source->kind ? VariableMap::Kind::phrase(*source->kind)
                                                     : VariableMap::Kind::unknown();
        break;
    default:
        map.kind = VariableMap::Kind::unknown();
        break;
    }
    map.name = assignment.name;
    map.range = range;
    map.line = assignment.position.line;

    const std::optional<IntRange> t = spans.tokenRange(assignment.position);
    const TokenRun toks = t ? spans.tokenRun(*t) : TokenRun();
    map.nameRange = toks.empty() ? IntRange{range.lowerBound, range.lowerBound} : toks.front().utf16Range;
    if (toks.size() >= 3) {
        map.body = IntRange{toks[2].utf16Range.lowerBound, range.upperBound};
    }

    if (source != nullptr && source->trackComment) {
        const DialectComment& comment = *source->trackComment;
        if (const std::optional<IntRange> r = spans.range(comment.position)) {
            const auto& sketchText = std::get<DialectComment::Kind::Sketch>(comment.kind.value);
            map.metadata = MetadataMap{*r, comment.position.line, sketchText.text};
        }
    }
    map.built = built.count(item) > 0;

    const auto extraction = extractions.find(item);
    if (extraction == extractions.end()) {
        return map;
    }
    const SkeletonExtractor::Result& result = extraction->second;
    map.uses = useMaps(spans, map.name, result);
    map.bars = barMaps(spans, result, map.uses);
    const std::unordered_map<std::int64_t, IntRange> textRanges = barTextRanges(result, assignment);
    for (BarMap& bar : map.bars) {
        if (const auto r = textRanges.find(bar.number); r != textRanges.end()) {
            bar.textRange = r->second;
        }
    }
    map.marks = markMaps(spans, result, map.bars);
    return map;
}

std::optional<VariableMap> MapInput::unfinishedVariableMap(IntRange tokens) const {
    const TokenRun toks = spans.tokenRun(tokens);
    const std::optional<IntRange> range = spans.textRange(tokens);
    if (toks.size() < 2 || !range || !toks[0].is<TK::Word>() || !toks[1].is<TK::Equals>()) {
        return std::nullopt;
    }
    VariableMap map;
    map.name = toks[0].get<TK::Word>()->text;
    if (map.name == "form") {
        map.kind = VariableMap::Kind::form();
    } else if (variableNameProblem(map.name) || map.name == "sketchChordNames") {
        map.kind = VariableMap::Kind::unknown();
    } else {
        TrackKind kind = TrackKind::notes;
        if (toks.size() > 2) {
            if (const auto* command = toks[2].get<TK::Command>()) {
                if (command->name == "chordmode") {
                    kind = TrackKind::chords;
                } else if (command->name == "drummode") {
                    kind = TrackKind::drums;
                } else if (command->name == "figuremode") {
                    kind = TrackKind::figures;
                }
            }
        }
        map.kind = VariableMap::Kind::track(kind);
    }
    map.range = *range;
    map.nameRange = toks[0].utf16Range;
    map.line = toks[0].line;
    map.built = false;
    return map;
}

SourceMap MapInput::build() const& {
    SourceMap map = assemble();
    map.lineTable = LineTable(spans.text);
    return map;
}

SourceMap MapInput::build() && {
    SourceMap map = assemble();
    map.lineTable = std::move(spans.lineTable);
    return map;
}

SourceMap MapInput::assemble() const {
    SourceMap map{LineTable(std::string()), leadingCommentRange(spans), {}, std::nullopt, {},
                  std::nullopt, {}};

    std::unordered_map<std::int64_t, const SketchLayout::Source*> sources;
    for (const SketchLayout::Source& s : layout.tracks) {
        sources.try_emplace(s.index, &s);
    }
    for (const SketchLayout::Source& s : layout.phrases) {
        sources.try_emplace(s.index, &s);
    }

    std::optional<IntRange> exceptionNames;
    std::optional<IntRange> exceptionTable;
    using Item = VdTopLevelItem::Kind;
    using Role = SketchLayout::Role;
    const std::vector<VdTopLevelItem>& items = parsed.file.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const VdTopLevelItem& item = items[i];
        const std::optional<IntRange> r = spans.range(item.position);
        if (!r) {
            continue;
        }
        const Role role = roleOf(layout, i);
        if (const auto* a = item.kind.get<Item::Assignment>()) {
            switch (role) {
            case Role::form:
            case Role::track:
            case Role::phrase:
            case Role::lyrics:
            case Role::unknown:
                map.variables.push_back(
                    variableMap(static_cast<std::int64_t>(i), a->assignment, *r, sources));
                break;
            case Role::exceptionNames:
                exceptionNames = r;
                break;
            case Role::exceptionTable:
                exceptionTable = r;
                break;
            default:
                break;
            }
        } else if (const auto* c = item.kind.get<Item::Command>()) {
            std::optional<std::string> argument;
            if (!c->args.empty()) {
                if (const auto* s = c->args.front().get<Argument::String>()) {
                    argument = s->text;
                }
            }
            map.commands.push_back(CommandMap{c->name, argument, *r, item.position.line});
        } else if (const auto* h = item.kind.get<Item::Header>()) {
            if (role == Role::header) {
                HeaderMap header{*r, item.position.line, {}};
                for (const VdAssignment& field : h->assignments) {
                    if (std::optional<HeaderFieldMap> f = headerField(spans, field)) {
                        header.fields.push_back(std::move(*f));
                    }
                }
                map.header = std::move(header);
            }
        } else if (item.kind.get<Item::Score>() != nullptr) {
            map.scores.push_back(ScoreMap{*r, item.position.line});
        }
    }

    if (exceptionNames || exceptionTable) {
        ExceptionMap exception{IntRange{}, exceptionNames, exceptionTable};
        const IntRange a = exceptionNames ? *exceptionNames : *exceptionTable;
        const IntRange b = exceptionTable ? *exceptionTable : *exceptionNames;
        exception.range = IntRange{std::min(a.lowerBound, b.lowerBound),
                                   std::max(a.upperBound, b.upperBound)};
        map.exception = exception;
    }

    if (parsed.unfinished) {
        if (std::optional<VariableMap> unfinished = unfinishedVariableMap(*parsed.unfinished)) {
            map.variables.push_back(std::move(*unfinished));
        }
    }
    return map;
}

} // namespace ondrel::sketch
