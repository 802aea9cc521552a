#include "sketch/planners/rewrite_plans.hpp"

#include "sketch/validation/validator.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <algorithm>

namespace ondrel::sketch {

const Song& requireCleanSong(const InsertContext& context, std::string_view purpose) {
    const bool hasError = std::any_of(context.parse.findings.begin(), context.parse.findings.end(),
                                      [](const Finding& finding) { return finding.severity == Severity::error; });
    if (!context.parse.song || hasError) {
        throw SourceRefusal("Fix the errors in the file first: " + std::string(purpose) + " rewrite the file.");
    }
    return *context.parse.song;
}

const Song& requireLosslessRewrite(const InsertContext& context, std::string_view purpose, std::string_view action) {
    const Song& song = requireCleanSong(context, purpose);
    const std::vector<std::string> changes = Validator::rewriteChanges(context.parse);
    if (!changes.empty()) {
        throw SourceRefusal("The rewrite would drop " + text::leadingCharacters(changes.front(), 40) +
                            " (a comment or a construct the writer does not keep); " + std::string(action) +
                            " or remove it first.");
    }
    return song;
}

BarSpan barContentSpan(const BarMap& bar) {
    const std::int64_t start = bar.range.lowerBound;
    std::optional<std::int64_t> end;
    const auto widen = [&](const std::vector<EventMap>& events) {
        for (const EventMap& event : events) end = std::max(end.value_or(event.range.upperBound), event.range.upperBound);
    };
    widen(bar.events);
    for (const auto& voice : bar.voices) widen(voice);
    if (!end) end = bar.barCheck ? bar.barCheck->lowerBound : bar.range.upperBound;
    return BarSpan{IntRange{start, std::max(start, *end)}, BarRange{bar.number, bar.number}};
}

SelectedBars selectedBars(const Song& song, const InsertContext& context, bool wholeBars) {
    const std::int64_t lower = context.selection.lowerBound;
    const std::int64_t upper = context.selection.upperBound;
    const bool isRange = lower != upper;
    const auto variable = context.parse.sourceMap.variable(lower);
    if (!variable) throw SourceRefusal("Put the cursor in the bars of a track.");
    if (variable->kind.is<VariableMap::Kind::Phrase>()) {
        throw SourceRefusal("That is a phrase definition: select bars of a track.");
    }
    if (!variable->kind.is<VariableMap::Kind::Track>()) throw SourceRefusal("Put the cursor in the bars of a track.");
    if (isRange) {
        const auto last = context.parse.sourceMap.variable(upper - 1);
        if (!last || last->name != variable->name) throw SourceRefusal("Select bars in one track.");
    }
    std::optional<std::int64_t> track;
    for (std::size_t i = 0; i < song.tracks.size(); ++i) {
        if (song.tracks[i].variableName == variable->name) {
            track = static_cast<std::int64_t>(i);
            break;
        }
    }
    if (!track) throw SourceRefusal("Put the cursor in the bars of a track.");

    std::vector<BarSpan> spans;
    for (const BarMap& bar : variable->bars) spans.push_back(barContentSpan(bar));
    for (const UseMap& use : variable->uses) {
        spans.push_back(BarSpan{use.range, BarRange{use.first, use.first + std::max<std::int64_t>(use.bars, 1) - 1}});
    }
    std::vector<BarSpan> touched;
    for (const BarSpan& span : spans) {
        const bool touches = isRange ? (span.range.lowerBound < upper && lower < span.range.upperBound)
                                     : (span.range.lowerBound <= lower && lower <= span.range.upperBound);
        if (touches) touched.push_back(span);
    }
    if (touched.empty()) throw SourceRefusal(isRange ? "Select whole bars." : "Put the cursor in a bar.");
    std::int64_t first = touched.front().bars.lowerBound;
    std::int64_t last = touched.front().bars.upperBound;
    for (const BarSpan& span : touched) {
        first = std::min(first, span.bars.lowerBound);
        last = std::max(last, span.bars.upperBound);
    }
    if (wholeBars && isRange) {
        std::optional<std::int64_t> start;
        std::optional<std::int64_t> end;
        for (const BarSpan& span : touched) {
            if (span.bars.lowerBound == first) start = std::min(start.value_or(span.range.lowerBound), span.range.lowerBound);
            if (span.bars.upperBound == last) end = std::max(end.value_or(span.range.upperBound), span.range.upperBound);
        }
        if (start && *start < lower) {
            throw SourceRefusal("The selection starts inside bar " + std::to_string(first) + "; select whole bars.");
        }
        if (end && upper < *end) {
            throw SourceRefusal("The selection ends inside bar " + std::to_string(last) + "; select whole bars.");
        }
    }
    return SelectedBars{*track, first, last};
}

std::string barsLabel(std::int64_t first, std::int64_t last) {
    if (first == last) return "bar " + std::to_string(first);
    return "bars " + std::to_string(first) + " to " + std::to_string(last);
}

InsertPlan rewritePlan(const Song& song, const InsertContext& context, std::string message,
                       std::function<bool(const ParseResult&)> check) {
    const std::u16string& old = context.units();
    const std::u16string written = text::toUtf16(writeSketch(song));
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < written.size() && old[prefix] == written[prefix]) ++prefix;
    // Never cut a character in two: a common prefix that ends inside a surrogate pair
    // gives up its last unit.
    if (prefix > 0 && text::isHighSurrogate(old[prefix - 1])) --prefix;
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < written.size() - prefix &&
           old[old.size() - 1 - suffix] == written[written.size() - 1 - suffix]) {
        ++suffix;
    }
    if (suffix > 0 && text::isLowSurrogate(old[old.size() - suffix])) --suffix;
    InsertPlan plan;
    const std::u16string middle = written.substr(prefix, written.size() - prefix - suffix);
    plan.replacements.push_back(
        SourceReplacement{IntRange{static_cast<std::int64_t>(prefix), static_cast<std::int64_t>(old.size() - suffix)},
                          text::fromUtf16(middle)});
    plan.message = std::move(message);
    plan.check = std::move(check);
    return plan;
}

} // namespace ondrel::sketch
