#include "sketch/planners/form_item_planner.hpp"

#include "sketch/validation/validator.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/form_block.hpp"
#include "sketch/values/vd_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

struct BarLineStyle {
    const char* glyph;
    const char* word;
};

BarLineStyle barLineStyle(SourceCommand::BarLine style) {
    switch (style) {
    case SourceCommand::BarLine::double_: return {"||", "Double"};
    case SourceCommand::BarLine::final: return {"|.", "Final"};
    case SourceCommand::BarLine::dotted: return {";", "Dotted"};
    case SourceCommand::BarLine::dashed: return {"!", "Dashed"};
    }
    return {"||", "Double"};
}

bool hasFormCommand(const Form& form, std::int64_t beforeBar, std::string_view prefix) {
    return std::any_of(form.commands.begin(), form.commands.end(), [&](const FormCommand& command) {
        return command.beforeBar == beforeBar && command.text.starts_with(prefix);
    });
}

// Line breaks of typed text (CR LF counted once) become spaces.
std::string oneLine(std::string_view typed) {
    std::string out;
    for (const text::CharacterSpan& character : text::characters(typed)) {
        const std::string_view piece = character.in(typed);
        out += (piece == "\n" || piece == "\r" || piece == "\r\n") ? std::string_view(" ") : piece;
    }
    return out;
}

} // namespace

std::optional<std::string> barLineConflict(const Form& form, std::int64_t afterBar) {
    if (afterBar >= static_cast<std::int64_t>(skeletonBarNumbers(form.skeleton).size())) {
        return "the form draws the final bar there";
    }
    if (form.cadenzas.contains(afterBar)) return "the free-time bar draws its own bar line there";
    const bool sectionStarts = std::any_of(form.sections.begin(), form.sections.end(), [&](const Section& section) {
        return section.bars.lowerBound == afterBar + 1;
    });
    if (sectionStarts) return "the form already draws a double bar there";
    if (repeatBoundaryBars(form).contains(afterBar)) return "the form draws a repeat or ending bar line there";
    return std::nullopt;
}

std::string FormItemPlanner::requiredText(const InsertContext& context) {
    if (!context.input || text::trimmedWhiteSpace(*context.input).empty()) throw SourceRefusal("Enter some text first.");
    return *context.input;
}

SourceReplacement FormItemPlanner::formReplacement(const Song& song, const InsertContext& context) {
    const auto form = context.parse.sourceMap.formVariable();
    if (!form) throw SourceRefusal("The file has no form.");
    const std::string oldBlock = context.slice(form->range);
    const std::string newBlock = text::joined(formBlockLines(song, std::nullopt), "\n");
    const std::vector<std::string> kept = userComments(newBlock);
    for (const std::string& comment : userComments(oldBlock)) {
        if (std::find(kept.begin(), kept.end(), comment) == kept.end()) {
            throw SourceRefusal("The form holds a comment (" + text::leadingCharacters(comment, 30) +
                                ") the rewrite would drop; edit the form by hand.");
        }
    }
    return SourceReplacement{form->range, newBlock};
}

InsertPlan FormItemPlanner::plan(const SourceCommand& command, const InsertContext& context) {
    if (!context.parse.song) {
        throw SourceRefusal("Fix the errors in the file first: this item is written into the form.");
    }
    const Song& song = *context.parse.song;
    const std::int64_t bar = context.bar().bar.number;
    if (const auto style = command.as<SourceCommand::BarLine>()) return barLine(*style, bar, song, context);
    if (command.as<SourceCommand::Text>() == SourceCommand::Text::tempo) return tempoText(bar, song, context);
    if (command.as<SourceCommand::Text>() == SourceCommand::Text::textMark) return textMark(bar, song, context);
    if (command.is<SourceCommand::Taqasim>()) return freeTime(bar, song, context);
    throw SourceRefusal("That item is not a bar item.");
}

InsertPlan FormItemPlanner::barLine(SourceCommand::BarLine style, std::int64_t afterBar, const Song& song,
                                    const InsertContext& context) {
    const std::string bar = std::to_string(afterBar);
    if (const auto conflict = barLineConflict(song.form, afterBar)) throw SourceRefusal("Bar " + bar + ": " + *conflict + ".");
    if (hasFormCommand(song.form, afterBar + 1, "\\bar")) {
        throw SourceRefusal("The form already has a bar line after bar " + bar + ".");
    }
    const BarLineStyle look = barLineStyle(style);
    const std::string command = "\\bar \"" + std::string(look.glyph) + "\"";
    Song changed = song;
    changed.form.commands.push_back(FormCommand{afterBar + 1, command});
    InsertPlan plan;
    plan.replacements.push_back(formReplacement(changed, context));
    plan.message = std::string(look.word) + " bar line after bar " + bar + ", written in the form.";
    plan.written = {command};
    return plan;
}

InsertPlan FormItemPlanner::textMark(std::int64_t atBar, const Song& song, const InsertContext& context) {
    const std::string typed = requiredText(context);
    const std::string bar = std::to_string(atBar);
    if (hasFormCommand(song.form, atBar, "\\textMark")) throw SourceRefusal("Bar " + bar + " already has a text mark.");
    const std::string command = "\\textMark \"" + escapeMarkupText(typed) + "\"";
    Song changed = song;
    changed.form.commands.push_back(FormCommand{atBar, command});
    InsertPlan plan;
    plan.replacements.push_back(formReplacement(changed, context));
    plan.message = "Text mark at bar " + bar + ", written in the form.";
    plan.written = {command};
    return plan;
}

InsertPlan FormItemPlanner::tempoText(std::int64_t atBar, const Song& song, const InsertContext& context) {
    const std::string typed = oneLine(requiredText(context));
    auto& sections = song.form.sections;
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section& section) { return section.bars.lowerBound == atBar; });
    if (found == sections.end()) {
        throw SourceRefusal("Tempo text stands at the start of a section: the reader keeps tempo changes only there.");
    }
    const auto index = static_cast<std::size_t>(found - sections.begin());
    const Tempo before = found->tempo;
    Song changed = song;
    for (std::size_t i = index; i < changed.form.sections.size(); ++i) {
        Section& section = changed.form.sections[i];
        if (!(section.tempo == before)) break;
        section.tempo.text = typed;
    }
    std::string written = "\\tempo \"" + escapeVdString(typed) + "\"";
    if (index == 0) written += " " + before.unit.text() + " = " + std::to_string(before.bpm);
    InsertPlan plan;
    plan.replacements.push_back(formReplacement(changed, context));
    plan.message = "Tempo text at bar " + std::to_string(atBar) + ", written in the form.";
    plan.written = {written};
    return plan;
}

InsertPlan FormItemPlanner::freeTime(std::int64_t bar, const Song& song, const InsertContext& context) {
    const std::string number = std::to_string(bar);
    if (bar == 1 && song.form.pickup) throw SourceRefusal("The pickup cannot be a free-time bar.");
    if (song.form.cadenzas.contains(bar)) throw SourceRefusal("Bar " + number + " is already a free-time bar.");
    const auto length = song.form.barLength(bar);
    if (!length) throw SourceRefusal("Bar " + number + " is not in the form.");
    Song changed = song;
    changed.form.cadenzas[bar] = *length;
    changed.form.ownLengths.erase(bar);
    const std::string barCommand = "\\bar \"|\"";

    const SourceReplacement formChange = formReplacement(changed, context);
    InsertPlan plan;
    for (const VariableMap& variable : context.parse.sourceMap.variables) {
        if (variable.kind.is<VariableMap::Kind::Form>()) {
            plan.replacements.push_back(formChange);
            continue;
        }
        if (!variable.kind.is<VariableMap::Kind::Track>()) continue;
        const auto barMap = variable.bar(bar);
        if (!barMap) continue;
        std::size_t run = 0;
        for (const BarMap& other : variable.bars) {
            const bool shared = barMap->events.empty()
                                    ? other.events.empty()
                                    : (!other.events.empty() && other.events.front().range == barMap->events.front().range);
            if (shared) ++run;
        }
        if (run > 1) {
            throw SourceRefusal("Bar " + number + " of " + variable.name +
                                " is inside a run of silent bars; write the bars out first.");
        }
        if (barMap->barCheck) {
            plan.replacements.push_back(SourceReplacement{*barMap->barCheck, barCommand});
        } else {
            const std::int64_t end = barMap->range.upperBound;
            plan.replacements.push_back(SourceReplacement{IntRange{end, end}, " " + barCommand});
        }
    }
    std::stable_sort(plan.replacements.begin(), plan.replacements.end(),
                     [](const SourceReplacement& a, const SourceReplacement& b) {
                         return a.range.lowerBound < b.range.lowerBound;
                     });
    plan.message = "Bar " + number + " is now free time, " +
                   (song.tracks.size() < 2 ? "read-only in the grid" : "read-only in the grid in every track") + ".";
    plan.written = {cadenzaBarText(length->numerator, length->denominator)};
    return plan;
}

} // namespace ondrel::sketch
