#include "sketch/syntax/ast_parser.hpp"

namespace ondrel::sketch {

using TokenKind = Token::Kind;

namespace {

// Sets the parser's drum and figure flags for one music argument and puts them back
// afterwards, also when reading fails.
class ModeGuard {
public:
    ModeGuard(ASTParser& parser) : parser_(parser), drum_(parser.drumMode), figure_(parser.figureMode) {}
    ~ModeGuard() {
        parser_.drumMode = drum_;
        parser_.figureMode = figure_;
    }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

private:
    ASTParser& parser_;
    bool drum_;
    bool figure_;
};

} // namespace

std::vector<Argument> ASTParser::parseCommandArguments(std::string_view name, bool chordMode) {
    const auto& table = commandShapes();
    const auto row = table.find(name);
    if (row == table.end()) return {};
    std::vector<Argument> args;

    if (name == "relative") {
        if (const Token* t = current(); t && t->is<TokenKind::Word>()) {
            args.push_back(Argument::word(t->get<TokenKind::Word>()->text));
            consume();
        }
        const std::int64_t start = pos;
        const bool savedDrum = drumMode;
        std::optional<VdMusic> music;
        try {
            music = parseMusic(chordMode);
        } catch (const DialectSyntaxError& first) {
            // Music that reads only in chord mode or only in drum mode still reads.
            struct Attempt {
                bool chord;
                bool drum;
            };
            std::vector<Attempt> attempts;
            if (!chordMode) attempts.push_back({true, false});
            attempts.push_back({false, true});
            for (const Attempt& attempt : attempts) {
                if (retriesLeft_ <= 0) break;
                --retriesLeft_;
                pos = start;
                drumMode = attempt.drum;
                try {
                    music = parseMusic(attempt.chord);
                    break;
                } catch (const DialectSyntaxError&) {
                }
            }
            if (!music) {
                pos = start;
                drumMode = savedDrum;
                throw first;
            }
        }
        recordSpan(music->position, start);
        drumMode = savedDrum;
        args.push_back(Argument::music(std::move(*music)));
        return args;
    }
    if (name == "tempo") {
        const Token* t = current();
        if (t && t->is<TokenKind::String>()) {
            const Token* next = peek(1);
            const bool durationFollows =
                next && (next->is<TokenKind::Number>() ||
                         (next->is<TokenKind::Command>() && next->get<TokenKind::Command>()->name == "breve"));
            if (!durationFollows) {
                args.push_back(Argument::string(t->get<TokenKind::String>()->text));
                consume();
                return args;
            }
        }
        args.push_back(Argument::tempo(parseTempo()));
        return args;
    }
    if (name == "tuplet") {
        const std::int64_t numerator = expectNumber();
        expect(TokenKind::slash(), "'/' in \\tuplet ratio");
        const std::int64_t denominator = expectNumber();
        args.push_back(Argument::fraction(numerator, denominator));
        if (currentIs<TokenKind::Number>()) {
            if (auto duration = parseDuration()) args.push_back(Argument::duration(std::move(*duration)));
        }
        args.push_back(Argument::music(parseMusicRecordingSpan(chordMode)));
        return args;
    }
    if (name == "partial") {
        auto duration = parseDuration();
        if (!duration) throw expected("a duration after \\partial");
        args.push_back(Argument::duration(std::move(*duration)));
        return args;
    }
    if (name == "lyricmode") {
        args.push_back(Argument::lyrics(parseLyricBlock()));
        return args;
    }
    if (name == "lyricsto") {
        args.push_back(Argument::string(expectString()));
        args.push_back(parseLyricsArgument());
        return args;
    }
    if (name == "addlyrics") {
        args.push_back(parseLyricsArgument());
        return args;
    }
    if (name == "transpose") {
        args.push_back(Argument::word(expectWord()));
        args.push_back(Argument::word(expectWord()));
        args.push_back(Argument::music(parseMusicRecordingSpan(chordMode)));
        return args;
    }
    if (name == "fixed") {
        args.push_back(Argument::word(expectWord()));
        args.push_back(Argument::music(parseMusicRecordingSpan(chordMode)));
        return args;
    }
    if (name == "footnote") {
        if (!currentIs<TokenKind::Scheme>()) args.push_back(parseFootnoteText());
        if (!currentIs<TokenKind::Scheme>()) throw expected("an offset such as #'(0 . 3) after \\footnote");
        args.push_back(Argument::scheme(current()->get<TokenKind::Scheme>()->text));
        consume();
        args.push_back(parseFootnoteText());
        args.push_back(Argument::music(parseMusicRecordingSpan(chordMode)));
        return args;
    }
    if (name == "change") {
        const Token* t = current();
        if (!t || !t->is<TokenKind::Word>() || t->get<TokenKind::Word>()->text != "Staff") {
            throw expected("Staff after \\change");
        }
        consume();
        expect(TokenKind::equals(), "'=' in \\change");
        args.push_back(Argument::word("Staff"));
        args.push_back(Argument::string(expectString()));
        return args;
    }
    if (name == "override" || name == "set") {
        args.push_back(Argument::word(parsePropertyPath(TokenKind::equals())));
        expect(TokenKind::equals(), "'=' in \\" + std::string(name));
        args.push_back(parsePropertyValue(name));
        return args;
    }

    for (ArgSpec spec : row->second) {
        if (spec == ArgSpec::optionalFraction) {
            const Token* next = peek(1);
            if (!currentIs<TokenKind::Number>() || !next || !next->is<TokenKind::Slash>()) continue;
        }
        args.push_back(readShape(spec, name, chordMode));
    }
    return args;
}

Argument ASTParser::readShape(ArgSpec spec, std::string_view name, bool chordMode) {
    const Token* t = current();
    switch (spec) {
    case ArgSpec::word:
        return Argument::word(expectWord());
    case ArgSpec::string:
        return Argument::string(expectString());
    case ArgSpec::number:
        return Argument::number(expectNumber());
    case ArgSpec::atom:
        if (t) {
            if (const auto* w = t->get<TokenKind::Word>()) { consume(); return Argument::word(w->text); }
            if (const auto* s = t->get<TokenKind::String>()) { consume(); return Argument::string(s->text); }
            if (const auto* n = t->get<TokenKind::Number>()) { consume(); return Argument::number(n->value); }
            if (const auto* s = t->get<TokenKind::Scheme>()) { consume(); return Argument::scheme(s->text); }
        }
        throw expected("a number, string, word or Scheme value");
    case ArgSpec::commandName:
        if (const auto* c = t ? t->get<TokenKind::Command>() : nullptr) {
            consume();
            return Argument::commandName(c->name);
        }
        throw expected("a \\command name");
    case ArgSpec::meter:
        return Argument::meter(parseMeter());
    case ArgSpec::tempo:
        return Argument::tempo(parseTempo());
    case ArgSpec::music: {
        ModeGuard guard(*this);
        bool musicChordMode = chordMode || name == "chordmode";
        if (name == "drummode") {
            drumMode = true;
        } else if (name == "figuremode") {
            drumMode = false;
            figureMode = true;
            musicChordMode = false;
        }
        return Argument::music(parseMusicRecordingSpan(musicChordMode));
    }
    case ArgSpec::assignments:
        return Argument::assignments(parseAssignmentBlock(name == "layout"));
    case ArgSpec::markup:
        return Argument::markup(parseMarkupRecordingSpan());
    case ArgSpec::fraction:
    case ArgSpec::optionalFraction: {
        const std::int64_t numerator = expectNumber();
        if (spec == ArgSpec::fraction) {
            expect(TokenKind::slash(), "'/' in \\" + std::string(name) + " ratio");
        } else {
            consume();  // the "/" seen before choosing this shape
        }
        const std::int64_t denominator = expectNumber();
        return Argument::fraction(numerator, denominator);
    }
    case ArgSpec::path:
        return Argument::word(parsePropertyPath(std::nullopt));
    case ArgSpec::value:
        return parsePropertyValue(name);
    case ArgSpec::markValue:
        if (t) {
            if (const auto* s = t->get<TokenKind::String>()) { consume(); return Argument::string(s->text); }
            if (currentIsCommand("default")) { consume(); return Argument::commandName("default"); }
            if (currentIsCommand("markup")) {
                consume();
                return Argument::markup(parseMarkupRecordingSpan());
            }
        }
        throw expected("a string, \\markup or \\default after \\" + std::string(name));
    case ArgSpec::scheme:
        if (const auto* s = t ? t->get<TokenKind::Scheme>() : nullptr) {
            consume();
            return Argument::scheme(s->text);
        }
        throw expected("a Scheme value such as #1 after \\" + std::string(name));
    }
    throw expected("an argument");
}

namespace {

// The text a token contributes to a property path, if it is a path piece.
std::optional<std::string> pathPiece(const Token& t) {
    if (const auto* w = t.get<TokenKind::Word>()) return w->text;
    if (const auto* n = t.get<TokenKind::Number>()) return std::to_string(n->value);
    if (t.is<TokenKind::Dot>()) return ".";
    if (t.is<TokenKind::Minus>()) return "-";
    if (t.is<TokenKind::Underscore>()) return "_";
    return std::nullopt;
}

} // namespace

std::string ASTParser::parsePropertyPath(const std::optional<Token::Kind>& stop) {
    std::string path;
    if (stop) {
        while (!atEnd() && current()->kind != *stop) {
            const Token& t = *current();
            if (auto piece = pathPiece(t)) {
                path += *piece;
            } else if (const auto* c = t.get<TokenKind::Command>()) {
                path += "\\" + c->name;
            } else {
                throw expected("'=' after the property path");
            }
            consume();
        }
        if (path.empty()) throw expected("a property path");
        return path;
    }
    const Token* t = current();
    auto first = t ? pathPiece(*t) : std::nullopt;
    if (!first) throw expected("a property path");
    path = *first;
    consume();
    while (const Token* next = current()) {
        if (!next->glued) break;
        auto piece = pathPiece(*next);
        if (!piece) break;
        path += *piece;
        consume();
    }
    return path;
}

Argument ASTParser::parsePropertyValue(std::string_view commandName) {
    if (const Token* t = current()) {
        if (const auto* w = t->get<TokenKind::Word>()) { consume(); return Argument::word(w->text); }
        if (const auto* s = t->get<TokenKind::String>()) { consume(); return Argument::string(s->text); }
        if (const auto* n = t->get<TokenKind::Number>()) { consume(); return Argument::number(n->value); }
        if (const auto* s = t->get<TokenKind::Scheme>()) { consume(); return Argument::scheme(s->text); }
        if (currentIsCommand("markup")) {
            consume();
            return Argument::markup(parseMarkupRecordingSpan());
        }
    }
    throw expected("a value in \\" + std::string(commandName));
}

Argument ASTParser::parseLyricsArgument() {
    if (currentIs<TokenKind::Lbrace>()) return Argument::lyrics(parseLyricBlock());
    return Argument::music(parseMusicRecordingSpan(false));
}

std::string ASTParser::parseLyricBlock() {
    expect(TokenKind::lbrace(), "'{' after \\lyricmode");
    std::string text;
    if (const Token* t = current(); t && t->is<TokenKind::LyricText>()) {
        text = t->get<TokenKind::LyricText>()->text;
        consume();
    }
    expect(TokenKind::rbrace(), "'}' closing the lyrics");
    return text;
}

VdTempo ASTParser::parseTempo() {
    VdTempo tempo;
    if (const Token* t = current(); t && t->is<TokenKind::String>()) {
        tempo.text = t->get<TokenKind::String>()->text;
        consume();
    }
    auto duration = parseDuration();
    if (!duration) throw expected("a duration in \\tempo");
    tempo.duration = std::move(*duration);
    expect(TokenKind::equals(), "'=' in \\tempo");
    tempo.perMinute = expectNumber();
    return tempo;
}

Argument ASTParser::parseFootnoteText() {
    if (const Token* t = current()) {
        if (const auto* s = t->get<TokenKind::String>()) {
            consume();
            return Argument::string(s->text);
        }
        if (currentIsCommand("markup")) {
            consume();
            return Argument::markup(parseMarkupRecordingSpan());
        }
    }
    throw expected("a string or \\markup in \\footnote");
}

VdMeter ASTParser::parseMeter() {
    VdMeter meter;
    const std::int64_t first = expectNumber();
    if (currentIs<TokenKind::Comma>()) {
        meter.groups.push_back(first);
        while (currentIs<TokenKind::Comma>()) {
            consume();
            meter.groups.push_back(expectNumber());
        }
        meter.numerator = expectNumber();
    } else {
        meter.numerator = first;
    }
    expect(TokenKind::slash(), "'/' in meter");
    meter.denominator = expectNumber();
    if (meter.denominator == 0) throw errorHere("Zero denominator in meter");
    return meter;
}

} // namespace ondrel::sketch
