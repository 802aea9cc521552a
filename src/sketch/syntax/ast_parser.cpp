#include "sketch/syntax/ast_parser.hpp"

#include "sketch/syntax/kept_commands.hpp"
#include "sketch/syntax/tokenizer.hpp"

namespace ondrel::sketch {

using TokenKind = Token::Kind;

ASTParser::Nesting::Nesting(ASTParser& parser, int levels) : parser_(parser), levels_(levels) {
    parser_.depth_ += levels_;
    if (parser_.depth_ > maxNestingDepth) {
        parser_.depth_ -= levels_;
        const VdPosition at = parser_.currentPosition();
        throw DialectSyntaxError(at.line, at.column,
                                 "Nesting deeper than " + std::to_string(maxNestingDepth) +
                                     " levels at line " + std::to_string(at.line));
    }
}

ASTParser::ASTParser(std::vector<Token> inputTokens) : input(std::move(inputTokens)) {
    originalIndex.reserve(input.size());
    spans.reserve(input.size() / 2);
    for (std::size_t i = 0; i < input.size(); ++i) {
        const Token& t = input[i];
        if (const auto* comment = t.get<TokenKind::Comment>()) {
            comments.push_back(DialectComment{comment->kind, t.position()});
        } else if (!t.is<TokenKind::PlainComment>()) {
            originalIndex.push_back(static_cast<std::int64_t>(i));
        }
    }
}

const CommandShapeTable& ASTParser::baseCommandShapes() {
    using A = ArgSpec;
    static const CommandShapeTable table = {
        {"version", {A::string}},
        {"include", {A::string}},
        {"language", {A::string}},
        {"header", {A::assignments}},
        {"layout", {A::assignments}},
        {"midi", {A::assignments}},
        {"with", {A::assignments}},
        {"key", {A::word, A::commandName}},
        {"time", {A::meter}},
        {"tempo", {A::tempo}},
        {"repeat", {A::word, A::number, A::music}},
        {"alternative", {A::music}},
        {"volta", {A::atom, A::music}},
        {"sectionLabel", {A::string}},
        {"section", {}},
        {"fine", {}},
        {"clef", {A::atom}},
        {"tuplet", {A::fraction, A::music}},
        {"unfoldRepeats", {A::music}},
        {"chordmode", {A::music}},
        {"drummode", {A::music}},
        {"figuremode", {A::music}},
        {"markup", {A::markup}},
        {"new", {}},
        {"score", {}},
        {"relative", {}},
        {"transpose", {}},
        {"fixed", {}},
        {"lyricmode", {}},
        {"lyricsto", {}},
        {"addlyrics", {}},
        {"partial", {}},
        {"cadenzaOn", {}},
        {"cadenzaOff", {}},
    };
    return table;
}

const CommandShapeTable& ASTParser::commandShapes() {
    static const CommandShapeTable table = [] {
        CommandShapeTable t = baseCommandShapes();
        for (auto& entry : KeptCommands::commandShapes()) t.insert(entry);
        for (auto& entry : EditorialCommands::commandShapes()) t.insert(entry);
        return t;
    }();
    return table;
}

// ---- helpers ----

const Token* ASTParser::current() const { return atEnd() ? nullptr : &tokenAt(pos); }

const Token* ASTParser::peek(std::int64_t ahead) const {
    const std::int64_t i = pos + ahead;
    if (i < 0 || i >= tokenCount()) return nullptr;
    return &tokenAt(i);
}

bool ASTParser::currentIsCommand(std::string_view name) const {
    const Token* t = current();
    if (!t) return false;
    const auto* c = t->get<TokenKind::Command>();
    return c && c->name == name;
}

VdPosition ASTParser::currentPosition() const {
    if (const Token* t = current()) return t->position();
    if (tokenCount() > 0) return tokenAt(tokenCount() - 1).position();
    return {1, 1};
}

DialectSyntaxError ASTParser::errorHere(std::string message) const {
    const VdPosition at = currentPosition();
    return DialectSyntaxError(at.line, at.column, std::move(message));
}

DialectSyntaxError ASTParser::expected(std::string_view what) const {
    return errorHere("Expected " + std::string(what) + ", found " + describe(current()));
}

std::int64_t ASTParser::expectNumber() {
    const Token* t = current();
    const auto* n = t ? t->get<TokenKind::Number>() : nullptr;
    if (!n) throw expected("a number");
    consume();
    return n->value;
}

void ASTParser::expect(const Token::Kind& kind, std::string_view what) {
    const Token* t = current();
    if (!t || t->kind != kind) throw expected(what);
    consume();
}

std::string ASTParser::expectWord() {
    const Token* t = current();
    const auto* w = t ? t->get<TokenKind::Word>() : nullptr;
    if (!w) throw expected("a word");
    consume();
    return w->text;
}

std::string ASTParser::expectString() {
    const Token* t = current();
    const auto* s = t ? t->get<TokenKind::String>() : nullptr;
    if (!s) throw expected("a string");
    consume();
    return s->text;
}

void ASTParser::recordSpan(VdPosition position, std::int64_t start) {
    if (start < pos) {
        spans.record(position, IntRange{originalIndex[static_cast<std::size_t>(start)],
                                        originalIndex[static_cast<std::size_t>(pos - 1)] + 1});
    }
}

void ASTParser::skipBracedBlock() {
    if (atEnd()) throw errorHere("Unclosed '{'");
    const VdPosition start = currentPosition();
    std::int64_t depth = 0;
    for (std::int64_t i = pos; i < tokenCount(); ++i) {
        const Token& t = tokenAt(i);
        if (t.is<TokenKind::Lbrace>()) {
            ++depth;
        } else if (t.is<TokenKind::Rbrace>()) {
            if (--depth == 0) {
                pos = i + 1;
                return;
            }
        }
    }
    pos = tokenCount();
    throw DialectSyntaxError(start.line, start.column, "Unclosed '{'");
}

std::string ASTParser::describe(const Token* token) {
    if (!token) return "end of file";
    const Token::Kind& kind = token->kind;
    if (const auto* c = kind.get<TokenKind::Command>()) return "'\\" + c->name + "'";
    if (const auto* w = kind.get<TokenKind::Word>()) return "'" + w->text + "'";
    if (const auto* s = kind.get<TokenKind::String>()) return "string \"" + s->text + "\"";
    if (const auto* n = kind.get<TokenKind::Number>()) return "number " + std::to_string(n->value);
    if (const auto* s = kind.get<TokenKind::Scheme>()) return "Scheme '" + s->text + "'";
    if (kind.is<TokenKind::Comment>() || kind.is<TokenKind::PlainComment>()) return "comment";
    if (kind.is<TokenKind::LyricText>()) return "lyrics text";
    if (kind.is<TokenKind::Error>()) return "unreadable text";
    return "'" + kind.sourceText() + "'";
}

// ---- top level ----

VdFile ASTParser::parseFile() {
    parseItems();
    return VdFile{items, comments};
}

void ASTParser::parseItems() {
    while (!atEnd()) {
        itemStart = pos;
        const VdPosition at = currentPosition();
        try {
            VdTopLevelItem item{parseTopLevelItem(at), at};
            items.push_back(std::move(item));
            recordSpan(at, itemStart);
        } catch (...) {
            recordSpan(at, itemStart);
            throw;
        }
    }
}

VdTopLevelItem::Kind ASTParser::parseTopLevelItem(VdPosition at) {
    using TK = VdTopLevelItem::Kind;
    const Token& t = *current();
    if (const auto* command = t.get<TokenKind::Command>()) {
        const std::string name = command->name;
        consume();
        if (name == "header") return TK::header(parseAssignmentBlock(false));
        if (name == "score") {
            const VdPosition brace = currentPosition();
            expect(TokenKind::lbrace(), "'{' after \\score");
            return TK::score(VdScore{parseMusicList(TokenKind::rbrace(), brace, false)});
        }
        if (name == "paper" || name == "layout") {
            if (!currentIs<TokenKind::Lbrace>()) throw expected("'{' after \\" + name);
            skipBracedBlock();
            return TK::command(name, {});
        }
        if (commandShapes().contains(name)) {
            return TK::command(name, parseCommandArguments(name, false));
        }
        std::vector<Argument> args;
        if (currentIs<TokenKind::Lbrace>()) {
            const std::int64_t start = pos;
            try {
                VdMusic music = parseMusic(false);
                recordSpan(music.position, start);
                args.push_back(Argument::music(std::move(music)));
            } catch (const DialectSyntaxError&) {
                // Not music: keep the command and pass over its block.
                pos = start;
                skipBracedBlock();
            }
        }
        return TK::command(name, std::move(args));
    }
    if (const auto* word = t.get<TokenKind::Word>()) {
        const Token* next = peek(1);
        const Token* after = peek(2);
        if (next && next->is<TokenKind::Number>() && next->glued && after && after->is<TokenKind::Equals>()) {
            std::string name = word->text + std::to_string(next->get<TokenKind::Number>()->value);
            consume();
            consume();
            consume();
            return TK::assignment(VdAssignment{std::move(name), parseValue(), at});
        }
        if (next && next->is<TokenKind::Equals>()) {
            std::string name = word->text;
            consume();
            consume();
            return TK::assignment(VdAssignment{std::move(name), parseValue(), at});
        }
    } else if (const auto* scheme = t.get<TokenKind::Scheme>()) {
        std::string text = scheme->text;
        consume();
        return TK::scheme(std::move(text));
    } else if (t.is<TokenKind::Lbrace>() || t.is<TokenKind::LDouble>()) {
        VdMusic music = parseMusic(false);
        recordSpan(music.position, itemStart);
        return TK::music(std::move(music));
    }
    throw DialectSyntaxError(at.line, at.column, "Unexpected " + describe(&t) + " at top level");
}

VdValue ASTParser::parseValue() {
    if (const Token* t = current()) {
        if (const auto* s = t->get<TokenKind::Scheme>()) {
            consume();
            return VdValue::scheme(s->text);
        }
        if (const auto* n = t->get<TokenKind::Number>()) {
            consume();
            return VdValue::number(n->value);
        }
        if (const auto* s = t->get<TokenKind::String>()) {
            consume();
            return VdValue::string(s->text);
        }
    }
    return VdValue::music(parseMusicRecordingSpan(false));
}

VdMusic ASTParser::parseMusicRecordingSpan(bool chordMode) {
    const std::int64_t start = pos;
    VdMusic music = parseMusic(chordMode);
    recordSpan(music.position, start);
    return music;
}

std::vector<VdAssignment> ASTParser::parseAssignmentBlock(bool allowContext) {
    const VdPosition open = currentPosition();
    expect(TokenKind::lbrace(), "'{'");
    std::vector<VdAssignment> out;
    for (;;) {
        const Token* t = current();
        if (!t) throw DialectSyntaxError(open.line, open.column, "Unclosed '{'");
        if (t->is<TokenKind::Rbrace>()) {
            consume();
            return out;
        }
        const Token* next = peek(1);
        if (const auto* word = t->get<TokenKind::Word>(); word && next && next->is<TokenKind::Equals>()) {
            const std::int64_t start = pos;
            const VdPosition at = t->position();
            std::string name = word->text;
            consume();
            consume();
            VdValue value = parseValue();
            out.push_back(VdAssignment{std::move(name), std::move(value), at});
            recordSpan(at, start);
            continue;
        }
        if (allowContext && currentIsCommand("context") && next && next->is<TokenKind::Lbrace>()) {
            consume();
            const VdPosition brace = currentPosition();
            consume();
            std::int64_t depth = 1;
            while (!atEnd()) {
                const Token& inner = *current();
                consume();
                if (inner.is<TokenKind::Lbrace>()) {
                    ++depth;
                } else if (inner.is<TokenKind::Rbrace>() && --depth == 0) {
                    break;
                }
            }
            if (depth != 0) throw DialectSyntaxError(brace.line, brace.column, "Unclosed '{'");
            continue;
        }
        throw errorHere("Expected 'name = value' or '}', found " + describe(t));
    }
}

// ---- entries ----

ASTParser::Outcome ASTParser::parse(const std::vector<Token>& inputTokens) {
    std::vector<Token> copy = inputTokens;
    return parse(std::move(copy));
}

ASTParser::Outcome ASTParser::parse(std::vector<Token>&& inputTokens) {
    // The parser reads the list in place and hands it on into the outcome.
    ASTParser parser(std::move(inputTokens));
    Outcome outcome;
    try {
        parser.parseItems();
        parser.spans.seal();
        outcome.source = ParsedSource{VdFile{std::move(parser.items), std::move(parser.comments)},
                                      std::move(parser.input), std::move(parser.spans), std::nullopt};
    } catch (const DialectSyntaxError& error) {
        const std::int64_t count = parser.tokenCount();
        std::optional<IntRange> unfinished;
        if (parser.itemStart < count) {
            const std::int64_t lower = parser.originalIndex[static_cast<std::size_t>(parser.itemStart)];
            const std::int64_t upper =
                parser.pos < count ? parser.originalIndex[static_cast<std::size_t>(parser.pos)] + 1
                                   : static_cast<std::int64_t>(parser.input.size());
            unfinished = IntRange{lower, upper};
        }
        parser.spans.seal();
        outcome.source = ParsedSource{VdFile{std::move(parser.items), std::move(parser.comments)},
                                      std::move(parser.input), std::move(parser.spans), unfinished};
        outcome.error = error;
    }
    return outcome;
}

VdFile ASTParser::parseFile(std::string_view text) {
    return parseFile(Tokenizer::tokenize(text));
}

VdFile ASTParser::parseFile(const std::vector<Token>& inputTokens) {
    ASTParser parser(inputTokens);
    return parser.parseFile();
}

ParsedSource ASTParser::parseSource(const std::vector<Token>& inputTokens) {
    ASTParser parser(inputTokens);
    parser.parseItems();
    parser.spans.seal();
    return ParsedSource{VdFile{std::move(parser.items), std::move(parser.comments)}, std::move(parser.input),
                        std::move(parser.spans), std::nullopt};
}

} // namespace ondrel::sketch
