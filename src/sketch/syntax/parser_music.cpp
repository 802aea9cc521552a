#include "sketch/syntax/ast_parser.hpp"

namespace ondrel::sketch {

using K = Token::Kind;
using MusicKind = VdMusic::Kind;

VdMusic ASTParser::parseMusic(bool chordMode) {
    if (atEnd()) throw errorHere("Expected music, found end of file");
    Nesting nesting(*this);
    const Token& t = *current();
    const VdPosition at = t.position();
    auto node = [&](MusicKind kind) { return VdMusic{std::move(kind), at, false}; };

    if (const auto* command = t.get<K::Command>()) {
        std::string name = command->name;
        consume();
        if (name == "new") return node(parseNewContext(chordMode));
        if (commandShapes().contains(name)) {
            auto args = parseCommandArguments(name, chordMode);
            return node(MusicKind::command(std::move(name), std::move(args)));
        }
        if (const Token* next = current(); next && next->glued && next->is<K::Number>()) {
            name += std::to_string(next->get<K::Number>()->value);
            consume();
        }
        return node(MusicKind::variable(std::move(name)));
    }
    if (const auto* word = t.get<K::Word>()) {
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
    if (const auto* scheme = t.get<K::Scheme>()) {
        std::string text = scheme->text;
        consume();
        return node(MusicKind::scheme(std::move(text)));
    }
    if (t.is<K::Lbrace>()) {
        consume();
        return node(MusicKind::sequential(parseMusicList(K::rbrace(), at, chordMode)));
    }
    if (t.is<K::LDouble>()) {
        consume();
        return node(MusicKind::simultaneous(parseMusicList(K::rDouble(), at, chordMode)));
    }
    if (t.is<K::Langle>()) {
        if (drumMode) return node(MusicKind::drum(parseDrumChord()));
        if (figureMode) return node(MusicKind::figure(parseFigureGroup()));
        return node(MusicKind::chord(parseNoteChord()));
    }
    if (t.is<K::Bar>()) {
        consume();
        return node(MusicKind::barCheck());
    }
    if (t.is<K::VoiceSeparator>()) {
        consume();
        return node(MusicKind::voiceSeparator());
    }
    throw errorHere("Expected music, found " + describe(&t));
}

std::vector<VdMusic> ASTParser::parseMusicList(const Token::Kind& closing, VdPosition openedAt,
                                               bool chordMode) {
    std::vector<VdMusic> out;
    while (!atEnd()) {
        if (current()->kind == closing) {
            consume();
            return out;
        }
        out.push_back(parseMusicRecordingSpan(chordMode));
    }
    throw DialectSyntaxError(openedAt.line, openedAt.column,
                             closing.is<K::Rbrace>() ? "Unclosed '{'" : "Unclosed '<<'");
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
        const std::string& text = word.get<K::Word>()->text;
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
        if (t.is<K::Rangle>()) {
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
            if (!currentIs<K::Word>()) throw expected("a note name or '>'");
            readPitch(true);
        } else if (t.is<K::Word>()) {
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
        if (const auto* word = t.get<K::Word>()) {
            drum.names.push_back(word->text);
            consume();
        } else if (t.is<K::Rangle>()) {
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
        if (t.is<K::Rangle>()) {
            consume();
            figure.duration = parseDuration();
            std::tie(figure.tied, figure.postEvents) = parsePostEvents(true);
            return figure;
        }
        std::optional<std::string> piece;
        if (const auto* n = t.get<K::Number>()) {
            piece = std::to_string(n->value);
        } else if (const auto* c = t.get<K::Command>(); c && c->name == "+") {
            piece = "\\+";
        } else if (const auto* w = t.get<K::Word>();
                   w && !w->text.empty() && w->text.find_first_not_of("!?") == std::string::npos) {
            piece = w->text;
        } else if (t.is<K::Slash>() || t.is<K::Minus>() || t.is<K::Plus>() || t.is<K::Underscore>() ||
                   t.is<K::Bang>() || t.is<K::BeamOpen>() || t.is<K::BeamClose>() ||
                   t.is<K::SpanEnd>() || t.is<K::VoiceSeparator>()) {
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
    if (currentIs<K::Equals>()) {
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
        Argument lyrics = currentIs<K::Lbrace>() ? Argument::lyrics(parseLyricBlock())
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
    if (const auto* n = t->get<K::Number>()) {
        duration.base = n->value;
    } else if (currentIsCommand("breve")) {
        duration.base = -1;
    } else {
        return std::nullopt;
    }
    consume();
    while (currentIs<K::Dot>()) {
        consume();
        ++duration.dots;
    }
    while (currentIs<K::Star>()) {
        consume();
        const std::int64_t numerator = expectNumber();
        std::int64_t denominator = 1;
        if (currentIs<K::Slash>()) {
            consume();
            denominator = expectNumber();
            if (denominator == 0) throw errorHere("Zero denominator in duration multiplier");
        }
        duration.multipliers.push_back(VdFraction{numerator, denominator});
    }
    return duration;
}

} // namespace ondrel::sketch
