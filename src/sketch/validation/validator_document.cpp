// Checks of the whole document: ravor keys and the include that defines them, \score blocks
// the next grid edit regenerates, phrase variables nobody uses.

#include "sketch/validation/validator.hpp"

#include "sketch/model/key.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/model/phrase_index.hpp"
#include "sketch/model/track_group.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/chord_name_exceptions.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/tablature.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

namespace {

// The token kinds of the \score block the writer writes for a song.
std::optional<std::vector<Token::Kind>> generatedScoreTokens(const Song& song, bool chordExceptions) {
    return Validator::scoreTokens(text::joined(scoreBlock(song, chordExceptions, 0, false, TabPlan::none()), "\n"));
}

// The song without the voice tracks that were lifted from << >> inside a staff track, when
// it is still consistent; a \score block written before the lift plays it.
std::optional<Song> withoutLiftedVoices(const Song& song, const SourceMap& sourceMap) {
    std::set<std::string, std::less<>> lifted;
    for (const Track& track : song.tracks) {
        if (track.isVoice && !sourceMap.variable(track.variableName)) lifted.insert(track.variableName);
    }
    if (lifted.empty()) return std::nullopt;
    Song reduced = song;
    std::vector<Track> tracks;
    for (const Track& track : song.tracks) {
        if (!lifted.contains(track.variableName)) tracks.push_back(track);
    }
    reduced.tracks = syncVoiceTrackMetadata(std::move(tracks));
    std::vector<TrackGroup> groups = song.groups;
    for (TrackGroup& group : groups) {
        std::erase_if(group.members, [&](const std::string& member) { return lifted.contains(member); });
    }
    reduced.groups = orderGroupsByTracks(groups, reduced.tracks);
    try {
        reduced.validate();
    } catch (const ModelError&) {
        return std::nullopt;
    }
    return reduced;
}

} // namespace

std::vector<Finding> Validator::keyModeFindings(const Form& form, const ParseResult& result) {
    std::vector<Finding> findings;
    const std::optional<VariableMap> formVariable = result.sourceMap.formVariable();
    if (!formVariable) return findings;
    const bool included = std::any_of(result.sourceMap.commands.begin(), result.sourceMap.commands.end(),
                                      [](const CommandMap& command) {
                                          return command.name == "include" && command.argument == "arabic.vd";
                                      });
    for (const auto& [index, key] : result.writtenKeys) {
        const auto mode = fromRawValue<KeyMode>(key.mode);
        if (!mode || index < 0 || index >= static_cast<std::int64_t>(form.sections.size())) continue;
        const std::int64_t firstBar = form.sections[static_cast<std::size_t>(index)].bars.lowerBound;
        const auto mark = std::find_if(formVariable->marks.begin(), formVariable->marks.end(), [&](const MarkMap& m) {
            return m.kind == MarkMap::Kind::key && m.bar == firstBar;
        });
        if (mark == formVariable->marks.end()) continue;
        const std::string name = rawValue(*mode);
        if (isRavor(*mode) && !included) {
            findings.emplace_back(mark->line, mark->bar,
                                  "\\key uses \\" + name + ", which needs \\include \"arabic.vd\" before \\language.",
                                  Severity::error, FindingCode::missingArabicInclude, mark->range);
        }
        if (newerArabicModes().contains(*mode)) {
            findings.emplace_back(mark->line, mark->bar,
                                  "\\" + name + " is defined by ViruDaza 2.26's arabic.vd; ViruDaza 2.24 does not know it.",
                                  Severity::warning, FindingCode::keyNeedsNewerViruDaza, mark->range);
        }
    }
    return findings;
}

std::optional<std::vector<Token::Kind>> Validator::scoreTokens(std::string_view text) {
    std::vector<Token> tokens;
    try {
        tokens = Tokenizer::tokenize(text);
    } catch (const DialectSyntaxError&) {
        return std::nullopt;
    }
    std::vector<Token::Kind> kinds;
    kinds.reserve(tokens.size());
    for (Token& token : tokens) {
        if (token.is<Token::Kind::Comment>() || token.is<Token::Kind::PlainComment>()) continue;
        kinds.push_back(std::move(token.kind));
    }
    return kinds;
}

std::vector<Finding> Validator::scoreBlockFindings(const Song& song, const ParseResult& result) {
    std::vector<Finding> findings;
    if (result.sourceMap.scores.empty()) return findings;
    const bool chordExceptions = chordNameExceptionLines(song).has_value();
    const auto generated = generatedScoreTokens(song, chordExceptions);
    std::optional<std::vector<Token::Kind>> withoutVoices;
    if (const auto reduced = withoutLiftedVoices(song, result.sourceMap)) {
        withoutVoices = generatedScoreTokens(*reduced, chordExceptions);
    }
    for (const ScoreMap& score : result.sourceMap.scores) {
        const auto lower = static_cast<std::size_t>(std::max<std::int64_t>(score.range.lowerBound, 0));
        const auto upper = static_cast<std::size_t>(std::max<std::int64_t>(score.range.upperBound, 0));
        const auto written = scoreTokens(text::sliceUtf16(result.text, lower, upper));
        const bool same = written ? (written == generated || (withoutVoices && written == withoutVoices))
                                  : !generated.has_value();
        if (same) continue;
        findings.emplace_back(score.line, std::nullopt,
                              "This \\score block differs from the generated one, which plays each track as the song "
                              "does (a chords staff with the form) and groups them as the song does; the next grid "
                              "edit will regenerate it.",
                              Severity::warning, FindingCode::handEditedScore, score.range);
    }
    return findings;
}

std::vector<Finding> Validator::unusedPhraseFindings(const Song& song, const ParseResult& result) {
    std::vector<Finding> findings;
    if (song.phrases.empty()) return findings;
    const PhraseIndex index(song);
    for (const Phrase& phrase : song.phrases) {
        if (index.useCount(phrase.name) > 0) continue;
        const std::optional<VariableMap> variable = result.sourceMap.phrase(phrase.name);
        if (!variable) continue;
        findings.emplace_back(variable->line, std::nullopt,
                              "The phrase " + phrase.name + " is not used by any track; it is kept.", Severity::info,
                              FindingCode::unusedPhrase, variable->range);
    }
    return findings;
}

} // namespace ondrel::sketch
