#include "sketch/syntax/ast_parser.hpp"

#include "sketch/values/mark_text.hpp"

#include <span>

namespace ondrel::sketch {

using TokenKind = Token::Kind;
using PK = VdPostEvent::Kind;

namespace {

bool isSpanner(const Token& t) {
    return t.is<TokenKind::SlurOpen>() || t.is<TokenKind::SlurClose>() || t.is<TokenKind::BeamOpen>() ||
           t.is<TokenKind::BeamClose>() || t.is<TokenKind::PhraseOpen>() || t.is<TokenKind::PhraseClose>() ||
           t.is<TokenKind::Crescendo>() || t.is<TokenKind::Decrescendo>() || t.is<TokenKind::SpanEnd>();
}

bool isKnownMark(const Token& t) {
    const auto* c = t.get<TokenKind::Command>();
    return c && knownMarkNames().contains(c->name);
}

std::optional<VdPostEvent::Direction> directionOf(const Token& t) {
    if (t.is<TokenKind::Minus>()) return VdPostEvent::Direction::neutral;
    if (t.is<TokenKind::Caret>()) return VdPostEvent::Direction::up;
    if (t.is<TokenKind::Underscore>()) return VdPostEvent::Direction::down;
    return std::nullopt;
}

} // namespace

void ASTParser::finishPostEvent(std::vector<VdPostEvent>& out, std::int64_t start,
                                VdPostEvent::Direction direction, VdPostEvent::Kind kind,
                                bool parenthesised, bool tweaked) {
    VdPostEvent event;
    event.direction = direction;
    event.kind = std::move(kind);
    event.position = tokenAt(start).position();
    // The tokens' texts, one blank before every token that is not glued.
    for (std::int64_t i = start; i < pos; ++i) {
        if (i > start && !tokenAt(i).glued) event.text += ' ';
        event.text += tokenAt(i).kind.sourceText();
    }
    event.parenthesised = parenthesised;
    event.tweaked = tweaked;
    recordSpan(event.position, start);
    out.push_back(std::move(event));
}

std::pair<bool, std::vector<VdPostEvent>> ASTParser::parsePostEvents(bool allowTie) {
    bool tied = false;
    std::vector<VdPostEvent> events;
    while (!atEnd()) {
        const Token& t = *current();
        const std::int64_t start = pos;
        if (isKnownMark(t)) {
            consume();
            finishPostEvent(events, start, VdPostEvent::Direction::neutral,
                            PK::articulation(t.get<TokenKind::Command>()->name), false, false);
        } else if (t.is<TokenKind::Tilde>()) {
            if (!allowTie) break;
            consume();
            tied = true;
        } else if (auto direction = directionOf(t)) {
            const std::string directionText = t.kind.sourceText();
            consume();
            if (currentIsCommand("tweak")) {
                PK kind = parseTweakedMark();
                finishPostEvent(events, start, *direction, std::move(kind), false, true);
            } else if (currentIsCommand("parenthesize")) {
                consume();
                PK kind = parseParenthesizedMark();
                finishPostEvent(events, start, *direction, std::move(kind), true, false);
            } else {
                PK kind = parseDirectedPostEvent(directionText);
                finishPostEvent(events, start, *direction, std::move(kind), false, false);
            }
        } else if (isSpanner(t)) {
            consume();
            finishPostEvent(events, start, VdPostEvent::Direction::neutral,
                            PK::symbol(t.kind.sourceText()), false, false);
        } else {
            break;
        }
    }
    return {tied, std::move(events)};
}

VdPostEvent::Kind ASTParser::parseTweakedMark() {
    while (currentIsCommand("tweak")) {
        consume();
        parsePropertyPath(std::nullopt);
        const Token* v = current();
        if (v && (v->is<TokenKind::Word>() || v->is<TokenKind::String>() || v->is<TokenKind::Number>() || v->is<TokenKind::Scheme>())) {
            consume();
        } else if (currentIsCommand("markup")) {
            consume();
            parseMarkupRecordingSpan();
        } else {
            throw expected("a value in \\tweak");
        }
    }
    const Token* t = current();
    if (!t) throw expected("a mark after \\tweak");
    if (isKnownMark(*t)) {
        consume();
        return PK::articulation(t->get<TokenKind::Command>()->name);
    }
    if (isSpanner(*t)) {
        consume();
        return PK::symbol(t->kind.sourceText());
    }
    if (directionOf(*t)) {
        consume();
        return parseDirectedPostEvent(t->kind.sourceText());
    }
    throw expected("a mark after \\tweak");
}

VdPostEvent::Kind ASTParser::parseDirectedPostEvent(std::string_view direction) {
    const Token* t = current();
    if (t) {
        if (currentIsCommand("markup")) {
            consume();
            return PK::markup(parseMarkupRecordingSpan());
        }
        if (const auto* c = t->get<TokenKind::Command>()) {
            consume();
            return PK::articulation(c->name);
        }
        if (const auto* s = t->get<TokenKind::String>()) {
            consume();
            return PK::text(s->text);
        }
        if (const auto* n = t->get<TokenKind::Number>()) {
            consume();
            return PK::fingering(n->value);
        }
        if (t->is<TokenKind::Dot>()) {
            consume();
            return PK::staccato();
        }
        if (isSpanner(*t)) {
            consume();
            return PK::symbol(t->kind.sourceText());
        }
        if (t->is<TokenKind::Minus>() || t->is<TokenKind::Plus>() || t->is<TokenKind::Caret>() || t->is<TokenKind::Underscore>() ||
            t->is<TokenKind::Bang>() || t->is<TokenKind::Rangle>()) {
            consume();
            return PK::shorthand(t->kind.sourceText());
        }
    }
    throw expected("a post-event after '" + std::string(direction) + "'");
}

VdPostEvent::Kind ASTParser::parseParenthesizedMark() {
    const Token* t = current();
    if (t) {
        if (isKnownMark(*t)) {
            consume();
            return PK::articulation(t->get<TokenKind::Command>()->name);
        }
        if (directionOf(*t)) {
            consume();
            return parseDirectedPostEvent(t->kind.sourceText());
        }
        if (isSpanner(*t)) {
            consume();
            return PK::symbol(t->kind.sourceText());
        }
    }
    throw expected("a mark after \\parenthesize");
}

std::optional<std::int64_t> ASTParser::parseTremolo() {
    if (!currentIs<TokenKind::Colon>()) return std::nullopt;
    consume();
    if (const Token* t = current(); t && t->glued && t->is<TokenKind::Number>()) {
        consume();
        return t->get<TokenKind::Number>()->value;
    }
    return 0;
}

VdChordSymbol ASTParser::parseChordSymbol(const std::string& root, std::int64_t line,
                                          std::int64_t column) {
    auto readPitch = [](const std::string& word, std::int64_t l, std::int64_t c) {
        if (auto parsed = NoteName::parse(word)) {
            if (auto pitch = Pitch::fromComponents(*parsed)) return *pitch;
        }
        throw DialectSyntaxError(l, c, "Not a note name: '" + word + "'");
    };
    VdChordSymbol symbol;
    symbol.root = readPitch(root, line, column);
    symbol.rootSpelling = root;
    symbol.duration = parseDuration();
    if (currentIs<TokenKind::Colon>()) {
        consume();
        std::string quality;
        while (const Token* t = current()) {
            if (!t->glued) break;
            if (const auto* w = t->get<TokenKind::Word>()) quality += w->text;
            else if (const auto* n = t->get<TokenKind::Number>()) quality += std::to_string(n->value);
            else if (t->is<TokenKind::Dot>() || t->is<TokenKind::Minus>() || t->is<TokenKind::Plus>() || t->is<TokenKind::Caret>())
                quality += t->kind.sourceText();
            else break;
            consume();
        }
        symbol.quality = std::move(quality);
    }
    if (const Token* t = current(); t && t->is<TokenKind::Slash>() && t->glued) {
        consume();
        const VdPosition at = currentPosition();
        std::string bass = expectWord();
        symbol.bass = readPitch(bass, at.line, at.column);
        symbol.bassSpelling = std::move(bass);
    }
    symbol.postEvents = parsePostEvents(false).second;
    return symbol;
}

std::pair<Pitch, PitchDisplay::Accidental> ASTParser::readNoteWord(std::string_view word,
                                                                   std::int64_t line,
                                                                   std::int64_t column) const {
    auto accidental = PitchDisplay::Accidental::auto_;
    std::string_view name = word;
    if (word.ends_with("?")) {
        accidental = PitchDisplay::Accidental::cautionary;
        name.remove_suffix(1);
    } else if (word.ends_with("!")) {
        accidental = PitchDisplay::Accidental::forced;
        name.remove_suffix(1);
    }
    if (auto parsed = NoteName::parse(name)) {
        if (auto pitch = Pitch::fromComponents(*parsed)) return {*pitch, accidental};
    }
    throw DialectSyntaxError(line, column, "Not a note name: '" + std::string(name) + "'");
}

} // namespace ondrel::sketch
