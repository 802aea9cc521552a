#include "sketch/reader/song_builder.hpp"

#include "sketch/reader/source_map_builder.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// The one finding of a syntax error: on the token that starts at the error's place, else on
// the single UTF-16 unit there, else on the whole line.
Finding syntaxFinding(const DialectSyntaxError& syntax, const SpanIndex& spans) {
    DialectError error = DialectError::syntax(syntax);
    std::optional<IntRange> range = spans.tokenTextRange(VdPosition{syntax.line, syntax.column});
    if (!range) {
        if (auto offset = spans.lineTable.offsetColumn(syntax.line, syntax.column)) {
            range = IntRange{*offset, std::min(*offset + 1, spans.lineTable.length)};
        } else {
            range = spans.lineTable.range(syntax.line);
        }
    }
    return Finding(syntax.line, std::nullopt, error.errorDescription(), Severity::error, FindingCode::syntax,
                   range, std::nullopt, error);
}

} // namespace

ParseResult SongBuilder::read(std::string_view text, ReadOptions options) {
    std::optional<DialectSyntaxError> tokenizerError;
    std::vector<Token> tokens;
    try {
        tokens = Tokenizer::tokenize(text);
    } catch (const DialectSyntaxError& error) {
        tokenizerError = error;
        try {
            tokens = Tokenizer::tokenize(text, Tokenizer::Options(true, false));
        } catch (const DialectSyntaxError&) {
            tokens.clear();
        }
    }

    ParsedSource parsed;
    std::optional<DialectSyntaxError> parserError;
    try {
        ASTParser::Outcome outcome = ASTParser::parse(std::move(tokens));
        parsed = std::move(outcome.source);
        parserError = std::move(outcome.error);
    } catch (const DialectSyntaxError& error) {
        parserError = error;
        parsed.tokens = std::move(tokens);
    }
    if (parsed.tokens.empty()) parsed.tokens = std::move(tokens);

    // The text is held by the result and by the span index; the line table is built once, by
    // the span index, and handed to the source map at the end.
    ParseResult result{std::string()};
    result.text = std::string(text);
    BuildContext context(SpanIndex(result.text, std::move(parsed.tokens), std::move(parsed.spans)));
    std::optional<DialectSyntaxError> syntaxError = tokenizerError ? tokenizerError : parserError;

    BuildOutput output = build(parsed.file, options, context);

    result.song = std::move(output.song);
    result.header = std::move(output.header);
    result.form = std::move(output.form);
    result.trackMetadata = std::move(output.trackMetadata);
    result.writtenKeys = std::move(output.writtenKeys);
    result.conversion = std::move(output.conversion);
    if (syntaxError) {
        result.song.reset();
        result.findings = {syntaxFinding(*syntaxError, context.spans)};
    } else {
        result.findings = std::move(context.findings);
        orderFindingsByLine(result.findings);
    }
    // The span index is not needed after this: hand it to the map instead of copying it.
    MapInput mapInput{std::move(context.spans), std::move(parsed), std::move(output.layout),
                      std::move(output.extractions), std::move(output.built)};
    result.sourceMap = std::move(mapInput).build();
    return result;
}

} // namespace ondrel::sketch
