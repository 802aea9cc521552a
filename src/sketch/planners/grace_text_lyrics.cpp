// Grace notes before a note, text on a note, lyrics added to a notes track and the lyric
// tokens typed inside a lyrics block.

#include "sketch/values/names.hpp"
#include "sketch/model/song.hpp"
#include "sketch/planners/mark_rules.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/movement_pieces.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::int64_t unitCount(std::string_view text) { return static_cast<std::int64_t>(text::utf16Length(text)); }

bool isBlank(const std::optional<std::string>& input) {
    return !input || text::trimmedWhiteSpace(*input).empty();
}

bool isLineBreakUnit(char16_t unit) { return unit == u'\n' || unit == u'\r'; }

} // namespace

InsertPlan MarkRules::planGrace(SourceCommand::Grace grace, const LocatedEvent& event, const InsertContext& context) {
    if (event.event.pitches.empty()) throw SourceRefusal("Put the cursor on a note.");
    const std::string pitch = context.slice(event.event.pitches.front());
    std::string command;
    switch (grace) {
    case SourceCommand::Grace::acciaccatura: command = "\\acciaccatura"; break;
    case SourceCommand::Grace::appoggiatura: command = "\\appoggiatura"; break;
    case SourceCommand::Grace::grace: command = "\\grace"; break;
    }
    InsertPlan plan;
    const std::int64_t at = event.event.range.lowerBound;
    plan.replacements.push_back(SourceReplacement{IntRange{at, at}, command + " { " + pitch + "16 } "});
    if (!event.event.duration) {
        const std::int64_t after = event.event.head.upperBound;
        plan.replacements.push_back(
            SourceReplacement{IntRange{after, after}, lastWrittenDuration(event, context).value_or("4")});
    }
    const std::int64_t pitchStart = unitCount(command + " { ");
    plan.selection = InsertPlan::SelectionPlan::inside(0, IntRange{pitchStart, pitchStart + unitCount(pitch)});
    std::string word = command.substr(1);
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    plan.message = word + " before the note.";
    return plan;
}

std::optional<std::string> MarkRules::lastWrittenDuration(const LocatedEvent& event, const InsertContext& context) {
    const auto variable = context.parse.sourceMap.variable(std::string_view(event.variable));
    if (!variable) return std::nullopt;
    std::optional<std::string> duration;
    for (const LocatedEvent& located : locatedEvents(*variable)) {
        if (located.event.range.lowerBound >= event.event.range.lowerBound) break;
        if (located.event.duration) duration = context.slice(*located.event.duration);
    }
    return duration;
}

InsertPlan MarkRules::planText(SourceCommand::Text text, const LocatedEvent& event, const Target& target,
                               const InsertContext& context) {
    if (isBlank(context.input)) throw SourceRefusal("Enter some text first.");
    const std::string typed = "\"" + escapeMarkupText(*context.input) + "\"";
    const std::string placed = context.direction == SourceDirection::below ? "_" : "^";
    std::string written;
    switch (text) {
    case SourceCommand::Text::above: written = "^" + typed; break;
    case SourceCommand::Text::below: written = "_" + typed; break;
    case SourceCommand::Text::italic: written = placed + "\\markup { \\italic " + typed + " }"; break;
    case SourceCommand::Text::bold: written = placed + "\\markup { \\bold " + typed + " }"; break;
    default: throw SourceRefusal("Put the cursor on a note.");
    }
    InsertPlan plan;
    const std::int64_t at = endOfNote(event);
    plan.replacements.push_back(SourceReplacement{IntRange{at, at}, written});
    plan.expectations.push_back(InsertPlan::Expectation{event.eventID(), written});
    plan.selection = markSelection(target);
    plan.message = "Text on the note.";
    return plan;
}

std::optional<VariableMap> MarkRules::lyricsBlock(std::int64_t at, const InsertContext& context) {
    auto variable = context.parse.sourceMap.variable(at);
    if (!variable || !variable->kind.is<VariableMap::Kind::Lyrics>() || !variable->body) return std::nullopt;
    const std::u16string& units = context.units();
    const std::int64_t from = std::clamp<std::int64_t>(variable->body->lowerBound, 0, context.length());
    const std::int64_t to = std::clamp<std::int64_t>(variable->range.upperBound, from, context.length());
    std::optional<std::int64_t> open;
    for (std::int64_t i = from; i < to; ++i) {
        if (units[static_cast<std::size_t>(i)] == u'{') {
            open = i;
            break;
        }
    }
    if (!open || to == from || units[static_cast<std::size_t>(to - 1)] != u'}') return std::nullopt;
    const std::int64_t close = to - 1;
    if (at <= *open || at > close) return std::nullopt;
    return variable;
}

InsertPlan MarkRules::planLyricToken(const std::string& token, const std::string& label,
                                     const InsertContext& context) {
    if (!lyricsBlock(context.selection.lowerBound, context)) {
        throw SourceRefusal("Put the cursor inside a lyrics block.");
    }
    InsertPlan plan;
    plan.replacements.push_back(SourceReplacement{context.selection, token});
    const std::int64_t after = unitCount(token);
    plan.selection = InsertPlan::SelectionPlan::inside(0, IntRange{after, after});
    plan.message = label + " in the lyrics.";
    return plan;
}

bool MarkRules::lyricsAttached(const std::string& track, const std::string& variable, const ParseResult& parse) {
    if (!parse.song) return false;
    const auto lyrics = parse.song->lyricsForTrack(track);
    return std::any_of(lyrics.begin(), lyrics.end(), [&](const Lyrics& l) { return l.variableName == variable; });
}

InsertPlan MarkRules::planLyrics(const InsertContext& context) {
    if (!context.parse.song) throw SourceRefusal("Fix the errors in the file first: lyrics are attached in the score.");
    const Song& song = *context.parse.song;
    const SourceMap& map = context.parse.sourceMap;
    const auto variable = map.variable(context.selection.lowerBound);
    if (!variable || !(variable->kind == VariableMap::Kind::track(TrackKind::notes))) {
        throw SourceRefusal("Put the cursor in a notes track.");
    }
    const std::string& track = variable->name;
    if (!song.lyricsForTrack(track).empty()) throw SourceRefusal(track + " already has lyrics.");
    if (map.scores.empty()) throw SourceRefusal("The file has no score.");

    std::optional<std::string> name;
    const auto isFree = [&](const std::string& candidate) {
        return !map.variable(std::string_view(candidate)) && !variableNameProblem(candidate);
    };
    if (isFree(track + "Lyrics")) name = track + "Lyrics";
    for (char letter = 'B'; !name && letter <= 'Z'; ++letter) {
        const std::string candidate = track + "Lyrics" + letter;
        if (isFree(candidate)) name = candidate;
    }
    if (!name) throw SourceRefusal("No free name for the lyrics of " + track + ".");

    const IntRange score = map.scores.front().range;
    const std::u16string& units = context.units();
    const std::int64_t scoreStart = std::clamp<std::int64_t>(score.lowerBound, 0, context.length());
    const std::int64_t scoreEnd = std::clamp<std::int64_t>(score.upperBound, scoreStart, context.length());
    const std::u16string scoreUnits = units.substr(static_cast<std::size_t>(scoreStart),
                                                   static_cast<std::size_t>(scoreEnd - scoreStart));
    const std::string line = "<< \\form \\" + track + " >>";
    const std::u16string wanted = text::toUtf16(line);
    std::vector<std::size_t> found;
    for (std::size_t at = scoreUnits.find(wanted); at != std::u16string::npos; at = scoreUnits.find(wanted, at + 1)) {
        found.push_back(at);
    }
    if (found.size() != 1) {
        throw SourceRefusal("The score does not hold " + track + " as the writer writes it; add the lyrics by hand.");
    }
    const std::size_t occurrence = found.front();
    std::size_t lineStart = occurrence;
    while (lineStart > 0 && !isLineBreakUnit(scoreUnits[lineStart - 1])) --lineStart;
    std::u16string indentation;
    for (std::size_t i = lineStart; i < scoreUnits.size() && scoreUnits[i] == u' '; ++i) indentation += u' ';
    std::size_t lineEnd = occurrence + wanted.size();
    while (lineEnd < scoreUnits.size() && !isLineBreakUnit(scoreUnits[lineEnd])) ++lineEnd;
    const std::string rest = text::fromUtf16(
        std::u16string_view(scoreUnits).substr(occurrence + wanted.size(), lineEnd - occurrence - wanted.size()));

    const std::string definition = text::joined(lyricsLines(*name, " "), "\n");
    const std::string connect = "\\new Lyrics \\lyricsto \"" + track + "\" \\" + *name;
    SourceReplacement added{IntRange{variable->range.upperBound, variable->range.upperBound}, "\n\n" + definition};
    SourceReplacement connected{
        IntRange{scoreStart + static_cast<std::int64_t>(occurrence), scoreStart + static_cast<std::int64_t>(lineEnd)},
        "\\new Voice = \"" + track + "\" " + line + rest + "\n" + text::fromUtf16(indentation) + connect};

    InsertPlan plan;
    // The writer puts the score last; a score written before the track still gets its
    // replacements in text order.
    const bool definitionFirst = added.range.upperBound <= connected.range.lowerBound;
    if (definitionFirst) {
        plan.replacements = {added, connected};
    } else {
        plan.replacements = {connected, added};
    }
    const std::int64_t caret = unitCount("\n\n" + *name + " = \\lyricmode { ");
    plan.selection = InsertPlan::SelectionPlan::inside(definitionFirst ? 0 : 1, IntRange{caret, caret});
    plan.message = "Lyrics " + *name + " added to " + track + "; type syllables between the braces.";
    plan.written = {definition, connect};
    plan.check = [track, lyricsName = *name](const ParseResult& reread) {
        return lyricsAttached(track, lyricsName, reread);
    };
    return plan;
}

} // namespace ondrel::sketch
