#include "sketch/syntax/ast_parser.hpp"

namespace ondrel::sketch {

using TokenKind = Token::Kind;
using MusicKind = VdMusic::Kind;

VdMusic ASTParser::parseMusic(bool chordMode) {
    if (atEnd()) throw errorHere("Expected music, found end of file");
    Nesting nesting(*this);
    const Token& t = *current();
    const VdPosition at = t.position();
    auto node = [&](MusicKind kind) { return VdMusic{std::move(kind), at, false}; };

    if (const auto* command = t.get<TokenKind::Command>()) {
        std::string name = command->name;
        consume();
        if (name == "new") return node(parseNewContext(chordMode));
        if (commandShapes().contains(name)) {
            auto args = parseCommandArguments(name, chordMode);
            return node(MusicKind::command(std::move(name), std::move(args)));
        }
        if (const Token* next = current(); next && next->glued && next->is<TokenKind::Number>()) {
            name += std::to_string(next->get<TokenKind::Number>()->value);
            consume();
        }
        return node(MusicKind::variable(std::move(name)));
    }
    if (const auto* word = t.get<TokenKind::Word>()) {
        const std::string text = word->text;
        if (text == "R") {
            consume();
            return node(MusicKind::multiRest(parseDuration()));
        }
        if (text == "r" || text == "s") {
            consume();
            auto duration = parseDuration();
            auto postEvents = parsePostEvents(false).second;
            return node(text == "r" ? MusicKind::rest(std::move(duration), std::move(postEvents))
                                    : MusicKind::spacer(std::move(duration), std::move(postEvents)));
        }
        if (drumMode) {
            consume();
            VdDrumEvent drum;
            drum.names = {text};
            drum.duration = parseDuration();
            drum.tremolo = parseTremolo();
            std::tie(drum.tied, drum.postEvents) = parsePostEvents(true);
            return node(MusicKind::drum(std::move(drum)));
        }
        if (figureMode) {
            throw errorHere("Expected a figure group such as <6 4>, a rest or a spacer, found '" +
                            text + "'");
        }
        consume();
        if (chordMode) return node(MusicKind::chordSymbol(parseChordSymbol(text, t.line, t.column)));
        VdNote note;
        std::tie(note.pitch, note.accidental) = readNoteWord(text, t.line, t.column);
        note.spelling = text;
        note.duration = parseDuration();
        note.tremolo = parseTremolo();
        std::tie(note.tied, note.postEvents) = parsePostEvents(true);
        return node(MusicKind::note(std::move(note)));
    }
    if (const auto* scheme = t.get<TokenKind::Scheme>()) {
        std::string text = scheme->text;
        consume();
        return node(MusicKind::scheme(std::move(text)));
    }
    if (t.is<TokenKind::Lbrace>()) {
        consume();
        return node(MusicKind::sequential(parseMusicList(TokenKind::rbrace(), at, chordMode)));
    }
    if (t.is<TokenKind::LDouble>()) {
        consume();
        return node(MusicKind::simultaneous(parseMusicList(TokenKind::rDouble(), at, chordMode)));
    }
    if (t.is<TokenKind::Langle>()) {
        if (drumMode) return node(MusicKind::drum(parseDrumChord()));
        if (figureMode) return node(MusicKind::figure(parseFigureGroup()));
        return node(MusicKind::chord(parseNoteChord()));
    }
    if (t.is<TokenKind::Bar>()) {
        consume();
        return node(MusicKind::barCheck());
    }
    if (t.is<TokenKind::VoiceSeparator>()) {
        consume();
        return node(MusicKind::voiceSeparator());
    }
    throw errorHere("Expected music, found " + describe(&t));
}

std::vector<VdMusic> ASTParser::parseMusicList(const Token::Kind& closing, VdPosition openedAt,
                                               bool chordMode) {
    // The list's items stand at the end of listItems_ from `first` on; an inner list read
    // meanwhile takes its own items off before this one adds the next.
    const std::size_t first = listItems_.size();
    struct Drop {
        std::vector<VdMusic>& items;
        std::size_t first;
        ~Drop() { items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.end()); }
    } drop{listItems_, first};
    const std::size_t closingCase = closing.value.index();
    while (!atEnd()) {
        if (current()->kind.value.index() == closingCase) {
            consume();
            return std::vector<VdMusic>(std::make_move_iterator(listItems_.begin() + static_cast<std::ptrdiff_t>(first)),
                                        std::make_move_iterator(listItems_.end()));
        }
        VdMusic item = parseMusicRecordingSpan(chordMode);
        listItems_.push_back(std::move(item));
    }
    throw DialectSyntaxError(openedAt.line, openedAt.column,
                             closing.is<TokenKind::Rbrace>() ? "Unclosed '{'" : "Unclosed '<<'");
}

VdNoteChord ASTParser::parseNoteChord() {
    const VdPosition open = currentPosition();
    consume();
    VdNoteChord chord;
    auto readPitch = [&](bool parenthesised) {
        const Token& word = *current();
        const std::int64_t start = pos;
        consume();
        VdChordPitch pitch;
        const std::string& text = word.get<TokenKind::Word>()->text;
        std::tie(pitch.pitch, pitch.accidental) = readNoteWord(text, word.line, word.column);
        pitch.spelling = text;
        pitch.position = word.position();
        pitch.parenthesised = parenthesised;
        recordSpan(pitch.position, start);
        std::tie(pitch.tied, pitch.postEvents) = parsePostEvents(true);
        chord.pitches.push_back(std::move(pitch));
    };
    while (!atEnd()) {
        const Token& t = *current();
        if (t.is<TokenKind::Rangle>()) {
            consume();
            if (chord.pitches.empty()) throw DialectSyntaxError(open.line, open.column, "Empty chord");
            chord.duration = parseDuration();
            chord.tremolo = parseTremolo();
            std::tie(chord.tied, chord.postEvents) = parsePostEvents(true);
            return chord;
        }
        if (currentIsCommand("parenthesize")) {
            consume();
            if (atEnd()) throw DialectSyntaxError(open.line, open.column, "Unclosed '<'");
            if (!currentIs<TokenKind::Word>()) throw expected("a note name or '>'");
            readPitch(true);
        } else if (t.is<TokenKind::Word>()) {
            readPitch(false);
        } else {
            throw expected("a note name or '>'");
        }
    }
    throw DialectSyntaxError(open.line, open.column, "Unclosed '<'");
}

VdDrumEvent ASTParser::parseDrumChord() {
    const VdPosition open = currentPosition();
    consume();
    VdDrumEvent drum;
    while (!atEnd()) {
        const Token& t = *current();
        if (const auto* word = t.get<TokenKind::Word>()) {
            drum.names.push_back(word->text);
            consume();
        } else if (t.is<TokenKind::Rangle>()) {
            consume();
            if (drum.names.empty()) throw DialectSyntaxError(open.line, open.column, "Empty chord");
            drum.duration = parseDuration();
            drum.tremolo = parseTremolo();
            std::tie(drum.tied, drum.postEvents) = parsePostEvents(true);
            return drum;
        } else {
            throw expected("a drum name or '>'");
        }
    }
    throw DialectSyntaxError(open.line, open.column, "Unclosed '<'");
}

VdFigureEvent ASTParser::parseFigureGroup() {
    const VdPosition open = currentPosition();
    consume();
    VdFigureEvent figure;
    bool first = true;
    while (!atEnd()) {
        const Token& t = *current();
        if (t.is<TokenKind::Rangle>()) {
            consume();
            figure.duration = parseDuration();
            std::tie(figure.tied, figure.postEvents) = parsePostEvents(true);
            return figure;
        }
        std::optional<std::string> piece;
        if (const auto* n = t.get<TokenKind::Number>()) {
            piece = std::to_string(n->value);
        } else if (const auto* c = t.get<TokenKind::Command>(); c && c->name == "+") {
            piece = "\\+";
        } else if (const auto* w = t.get<TokenKind::Word>();
                   w && !w->text.empty() && w->text.find_first_not_of("!?") == std::string::npos) {
            piece = w->text;
        } else if (t.is<TokenKind::Slash>() || t.is<TokenKind::Minus>() || t.is<TokenKind::Plus>() || t.is<TokenKind::Underscore>() ||
                   t.is<TokenKind::Bang>() || t.is<TokenKind::BeamOpen>() || t.is<TokenKind::BeamClose>() ||
                   t.is<TokenKind::SpanEnd>() || t.is<TokenKind::VoiceSeparator>()) {
            piece = t.kind.sourceText();
        }
        if (!piece) throw expected("a figure or '>'");
        if (!first && !t.glued) figure.text += ' ';
        figure.text += *piece;
        first = false;
        consume();
    }
    throw DialectSyntaxError(open.line, open.column, "Unclosed '<'");
}

VdMusic::Kind ASTParser::parseNewContext(bool chordMode) {
    std::vector<Argument> args;
    args.push_back(Argument::word(expectWord()));
    if (currentIs<TokenKind::Equals>()) {
        consume();
        args.push_back(Argument::string(expectString()));
    }
    if (currentIsCommand("with")) {
        const VdPosition with = currentPosition();
        consume();
        auto withArgs = parseCommandArguments("with", chordMode);
        args.push_back(Argument::music(VdMusic{MusicKind::command("with", std::move(withArgs)), with, false}));
    }
    VdMusic music = parseMusicRecordingSpan(chordMode);
    int wraps = 0;
    while (currentIsCommand("addlyrics")) {
        // Each \addlyrics wraps the music once more, so it counts as one level of nesting.
        ++wraps;
        Nesting deeper(*this, wraps);
        const VdPosition at = currentPosition();
        const std::int64_t start = pos;
        consume();
        Argument lyrics = currentIs<TokenKind::Lbrace>() ? Argument::lyrics(parseLyricBlock())
                                                 : Argument::music(parseMusicRecordingSpan(false));
        std::vector<Argument> wrapped;
        wrapped.push_back(Argument::music(std::move(music)));
        wrapped.push_back(std::move(lyrics));
        music = VdMusic{MusicKind::command("addlyrics", std::move(wrapped)), at, false};
        recordSpan(at, start);
    }
    args.push_back(Argument::music(std::move(music)));
    return MusicKind::command("new", std::move(args));
}

std::optional<VdDuration> ASTParser::parseDuration() {
    const Token* t = current();
    if (!t) return std::nullopt;
    VdDuration duration;
    if (const auto* n = t->get<TokenKind::Number>()) {
        duration.base = n->value;
    } else if (currentIsCommand("breve")) {
        duration.base = -1;
    } else {
        return std::nullopt;
    }
    consume();
    while (currentIs<TokenKind::Dot>()) {
        consume();
        ++duration.dots;
    }
    while (currentIs<TokenKind::Star>()) {
        consume();
        const std::int64_t numerator = expectNumber();
        std::int64_t denominator = 1;
        if (currentIs<TokenKind::Slash>()) {
            consume();
            denominator = expectNumber();
            if (denominator == 0) throw errorHere("Zero denominator in duration multiplier");
        }
        duration.multipliers.push_back(VdFraction{numerator, denominator});
    }
    return duration;
}

} // namespace ondrel::sketch
