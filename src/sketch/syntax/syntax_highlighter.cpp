#include "sketch/syntax/syntax_highlighter.hpp"

#include "sketch/values/note_name.hpp"
#include "sketch/syntax/kept_commands.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/text/unicode_text.hpp"

#include <array>
#include <exception>

namespace ondrel::sketch {

using TokenKind = Token::Kind;

namespace {

constexpr std::array<std::string_view, 27> roleNames = {
    "command", "formKeyword", "setting", "keyMode", "disallowedCommand", "unknownCommand",
    "variable", "assignment", "noteName", "quarterToneNoteName", "rest", "spacer", "duration",
    "tie", "barCheck", "chordQuality", "chordBass", "chordBrackets", "mark", "string", "number",
    "scheme", "dataComment", "plainComment", "punctuation", "lyricText", "error"};

const std::string* commandName(const Token& t) {
    const auto* c = t.get<TokenKind::Command>();
    return c ? &c->name : nullptr;
}

bool isCommand(const Token& t, std::string_view name) {
    const std::string* n = commandName(t);
    return n && *n == name;
}

bool isDirectionToken(const Token& t) { return t.is<TokenKind::Minus>() || t.is<TokenKind::Caret>() || t.is<TokenKind::Underscore>(); }

// The nine slur, beam, phrasing-slur and hairpin tokens.
bool isSpanMarkToken(const Token& t) {
    return t.is<TokenKind::SlurOpen>() || t.is<TokenKind::SlurClose>() || t.is<TokenKind::BeamOpen>() || t.is<TokenKind::BeamClose>() ||
           t.is<TokenKind::PhraseOpen>() || t.is<TokenKind::PhraseClose>() || t.is<TokenKind::Crescendo>() ||
           t.is<TokenKind::Decrescendo>() || t.is<TokenKind::SpanEnd>();
}

bool isKnownMarkCommand(const Token& t) {
    const std::string* n = commandName(t);
    return n && knownMarkNames().contains(*n);
}

// A word that reads as a note name once one trailing "?" or "!" is removed.
std::optional<NoteName::Components> noteNameOf(std::string_view word) {
    if (word.ends_with("?") || word.ends_with("!")) word.remove_suffix(1);
    return NoteName::parse(word);
}

bool isKnownCommand(const std::string& name) {
    return layoutCommandNames().contains(name) || SyntaxHighlighter::otherKnownCommands().contains(name) ||
           KeptCommands::shapes().contains(name) || voiceCommandNames().contains(name) ||
           EditorialCommands::switches().contains(name) || editorialWrapperNames().contains(name);
}

} // namespace

std::string_view rawValue(HighlightRole role) { return roleNames[static_cast<std::size_t>(role)]; }

template <>
std::optional<HighlightRole> fromRawValue<HighlightRole>(std::string_view text) {
    for (std::size_t i = 0; i < roleNames.size(); ++i) {
        if (roleNames[i] == text) return static_cast<HighlightRole>(i);
    }
    return std::nullopt;
}

template <>
std::vector<HighlightRole> allCases<HighlightRole>() {
    std::vector<HighlightRole> out;
    for (std::size_t i = 0; i < roleNames.size(); ++i) out.push_back(static_cast<HighlightRole>(i));
    return out;
}

const NameSet& SyntaxHighlighter::formKeywords() {
    static const NameSet set = {"repeat", "alternative", "volta", "sectionLabel", "section", "fine"};
    return set;
}

const NameSet& SyntaxHighlighter::settingCommands() {
    static const NameSet set = {"key", "time", "tempo", "clef", "partial"};
    return set;
}

const NameSet& SyntaxHighlighter::disallowedCommands() {
    static const NameSet set = {"transpose", "transposition", "fixed", "midi", "unfoldRepeats"};
    return set;
}

const NameSet& SyntaxHighlighter::otherKnownCommands() {
    static const NameSet set = {"relative", "lyricmode", "lyricsto", "addlyrics", "cadenzaOn", "cadenzaOff", "paper"};
    return set;
}

std::vector<SyntaxToken> SyntaxHighlighter::highlight(std::string_view text) {
    if (text.empty()) return {};
    try {
        return roles(Tokenizer::tokenize(text, Tokenizer::Options::editor()));
    } catch (const std::exception&) {
        return {SyntaxToken{HighlightRole::error, IntRange{0, static_cast<std::int64_t>(text::utf16Length(text))}}};
    }
}

NameSet SyntaxHighlighter::variableNames(const std::vector<Token>& tokens) {
    NameSet assigned;
    NameSet formPlayed;
    std::int64_t depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.is<TokenKind::Lbrace>() || t.is<TokenKind::LDouble>()) {
            ++depth;
        } else if (t.is<TokenKind::Rbrace>() || t.is<TokenKind::RDouble>()) {
            --depth;
        } else if (const auto* word = t.get<TokenKind::Word>()) {
            if (depth == 0 && i + 2 < tokens.size() && tokens[i + 1].is<TokenKind::Equals>() && word->text != "form" &&
                !isCommand(tokens[i + 2], "lyricmode")) {
                assigned.insert(word->text);
            }
        } else if (isCommand(t, "form") && i + 1 < tokens.size()) {
            if (const std::string* next = commandName(tokens[i + 1])) formPlayed.insert(*next);
        }
    }
    for (const auto& name : formPlayed) assigned.erase(name);
    return assigned;
}

bool SyntaxHighlighter::transposesVariable(std::size_t at, const std::vector<Token>& tokens,
                                           const NameSet& variables) {
    if (at + 3 >= tokens.size()) return false;
    if (!tokens[at + 1].is<TokenKind::Word>() || !tokens[at + 2].is<TokenKind::Word>()) return false;
    const std::string* name = commandName(tokens[at + 3]);
    return name && variables.contains(*name);
}

bool SyntaxHighlighter::isTremolo(std::size_t at, const std::vector<Token>& tokens) {
    if (at + 1 >= tokens.size()) return false;
    const Token& number = tokens[at + 1];
    const auto* n = number.get<TokenKind::Number>();
    if (!number.glued || !n) return false;
    if (n->value != 8 && n->value != 16 && n->value != 32 && n->value != 64 && n->value != 128) return false;
    if (at + 2 >= tokens.size()) return true;
    const Token& after = tokens[at + 2];
    return !after.glued || !after.is<TokenKind::Word>();
}

std::size_t SyntaxHighlighter::closingBrace(const std::vector<Token>& tokens, std::size_t from) {
    std::int64_t depth = 0;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].is<TokenKind::Lbrace>()) {
            ++depth;
        } else if (tokens[i].is<TokenKind::Rbrace>()) {
            if (--depth == 0) return i;
        }
    }
    return tokens.empty() ? 0 : tokens.size() - 1;
}

std::size_t SyntaxHighlighter::markEnd(std::size_t after, const std::vector<Token>& tokens) {
    std::size_t a = after;
    const std::size_t n = tokens.size();
    for (;;) {  // each pass handles one direction token; nested directions loop
        std::size_t i = a + 1;
        if (i >= n) return a;
        const Token& t = tokens[i];
        if (t.is<TokenKind::String>() || t.is<TokenKind::Number>()) return i;
        if (t.is<TokenKind::Minus>() || t.is<TokenKind::Plus>() || t.is<TokenKind::Caret>() || t.is<TokenKind::Underscore>() ||
            t.is<TokenKind::Bang>() || isSpanMarkToken(t) || t.is<TokenKind::Rangle>() || t.is<TokenKind::Dot>()) {
            return i;
        }
        const std::string* name = commandName(t);
        if (!name) return a;
        if (*name == "markup") {
            if (i + 1 < n && tokens[i + 1].is<TokenKind::Lbrace>()) return closingBrace(tokens, i + 1);
            return i;
        }
        if (*name == "parenthesize") {
            if (i + 1 < n && isDirectionToken(tokens[i + 1])) {
                a = i + 1;
                continue;
            }
            if (i + 1 < n && (isSpanMarkToken(tokens[i + 1]) || isKnownMarkCommand(tokens[i + 1]))) return i + 1;
            return i;
        }
        if (*name == "tweak") {
            while (i < n && isCommand(tokens[i], "tweak")) {
                i += 2;  // the tweak and its property
                while (i < n && tokens[i].glued) ++i;
                ++i;  // the value
            }
            if (i >= n) return n - 1;
            if (isDirectionToken(tokens[i])) {
                a = i;
                continue;
            }
            if (isSpanMarkToken(tokens[i]) || isKnownMarkCommand(tokens[i])) return i;
            return i - 1;
        }
        return i;
    }
}

std::vector<SyntaxToken> SyntaxHighlighter::lyricSpans(std::string_view text, std::int64_t start) {
    std::vector<SyntaxToken> out;
    const auto chars = text::characters(text);
    const std::size_t n = chars.size();
    auto offset = [&](std::size_t k) {
        return start + static_cast<std::int64_t>(k < n ? chars[k].utf16Offset : text::utf16Length(text));
    };
    auto is = [&](std::size_t k, char32_t c) {
        return k < n && chars[k].scalarLength == 1 && chars[k].firstScalar == c;
    };
    auto span = [&](HighlightRole role, std::size_t from, std::size_t to) {
        out.push_back(SyntaxToken{role, IntRange{offset(from), offset(to)}});
    };
    std::size_t k = 0;
    while (k < n) {
        if (text::isWhiteSpace(chars[k].firstScalar)) {
            ++k;
        } else if (is(k, U'"')) {
            std::size_t j = k + 1;
            while (j < n && !is(j, U'"')) j += is(j, U'\\') ? 2 : 1;
            j = j < n ? j + 1 : n;
            span(HighlightRole::string, k, j);
            k = j;
        } else if (is(k, U'%')) {
            std::size_t j = k + 1;
            if (is(j, U'{')) {
                ++j;
                while (j < n && !(is(j, U'%') && is(j + 1, U'}'))) ++j;
                j = j < n ? j + 2 : n;
            } else {
                while (j < n && !text::isLineBreak(chars[j].firstScalar)) ++j;
            }
            span(HighlightRole::plainComment, k, j);
            k = j;
        } else if (is(k, U'{') || is(k, U'}')) {
            span(HighlightRole::punctuation, k, k + 1);
            ++k;
        } else {
            std::size_t j = k;
            while (j < n && !text::isWhiteSpace(chars[j].firstScalar) && !is(j, U'{') && !is(j, U'}') &&
                   !is(j, U'"')) {
                ++j;
            }
            bool separators = true;
            for (std::size_t m = k; m < j; ++m) separators = separators && (is(m, U'-') || is(m, U'_'));
            bool command = j - k >= 2 && is(k, U'\\');
            for (std::size_t m = k + 1; command && m < j; ++m) {
                for (char32_t s : text::scalars(chars[m].in(text))) command = command && text::isLetter(s);
            }
            span(separators ? HighlightRole::punctuation : command ? HighlightRole::command : HighlightRole::lyricText, k, j);
            k = j;
        }
    }
    return out;
}

std::vector<SyntaxToken> SyntaxHighlighter::roles(const std::vector<Token>& tokens) {
    std::vector<SyntaxToken> out;
    const NameSet variables = variableNames(tokens);
    const std::size_t n = tokens.size();
    // About one span per token; a note with its duration makes two.
    out.reserve(n + n / 4);
    bool afterNote = false;
    bool scoreSeen = false;
    std::size_t r = 0;
    while (r < n) {
        const Token& t = tokens[r];
        if (const auto* lyric = t.get<TokenKind::LyricText>()) {
            auto spans = lyricSpans(lyric->text, t.utf16Range.lowerBound);
            out.insert(out.end(), spans.begin(), spans.end());
            afterNote = false;
            ++r;
            continue;
        }
        HighlightRole role = HighlightRole::punctuation;
        std::size_t v = r;
        bool durationMayFollow = false;

        if (t.is<TokenKind::String>()) role = HighlightRole::string;
        else if (t.is<TokenKind::Number>()) role = HighlightRole::number;
        else if (t.is<TokenKind::Scheme>()) role = HighlightRole::scheme;
        else if (t.is<TokenKind::Comment>()) role = HighlightRole::dataComment;
        else if (t.is<TokenKind::PlainComment>()) role = HighlightRole::plainComment;
        else if (t.is<TokenKind::Error>()) role = HighlightRole::error;
        else if (t.is<TokenKind::Langle>()) role = HighlightRole::chordBrackets;
        else if (t.is<TokenKind::Rangle>()) {
            role = HighlightRole::chordBrackets;
            durationMayFollow = true;
        } else if (t.is<TokenKind::Bar>()) role = HighlightRole::barCheck;
        else if (t.is<TokenKind::Equals>()) role = HighlightRole::assignment;
        else if (t.is<TokenKind::Tilde>()) role = HighlightRole::tie;
        else if (isSpanMarkToken(t)) role = HighlightRole::mark;
        else if (t.is<TokenKind::Slash>()) {
            const Token* next = r + 1 < n ? &tokens[r + 1] : nullptr;
            const auto* word = next ? next->get<TokenKind::Word>() : nullptr;
            if (next && next->glued && word && noteNameOf(word->text)) {
                role = HighlightRole::chordBass;
                v = r + 1;
            }
        } else if (t.is<TokenKind::Colon>()) {
            if (!t.glued) {
                role = HighlightRole::punctuation;
            } else if (isTremolo(r, tokens)) {
                role = HighlightRole::mark;
                v = r + 1;
            } else {
                role = HighlightRole::chordQuality;
                while (v + 1 < n) {
                    const Token& next = tokens[v + 1];
                    if (!next.glued) break;
                    if (!(next.is<TokenKind::Word>() || next.is<TokenKind::Number>() || next.is<TokenKind::Minus>() || next.is<TokenKind::Plus>() ||
                          next.is<TokenKind::Caret>() || next.is<TokenKind::Dot>())) {
                        break;
                    }
                    ++v;
                }
            }
        } else if (isDirectionToken(t)) {
            if (afterNote) {
                role = HighlightRole::mark;
                v = markEnd(r, tokens);
            }
        } else if (const auto* word = t.get<TokenKind::Word>()) {
            if (r + 1 < n && tokens[r + 1].is<TokenKind::Equals>()) {
                role = HighlightRole::variable;
            } else {
                durationMayFollow = true;
                if (word->text == "r" || word->text == "R") {
                    role = HighlightRole::rest;
                } else if (word->text == "s") {
                    role = HighlightRole::spacer;
                } else if (auto note = noteNameOf(word->text)) {
                    role = note->accidental % 2 != 0 ? HighlightRole::quarterToneNoteName : HighlightRole::noteName;
                } else {
                    role = HighlightRole::command;
                    durationMayFollow = false;
                }
            }
        } else if (const std::string* name = commandName(t)) {
            if (afterNote && knownMarkNames().contains(*name)) role = HighlightRole::mark;
            else if (*name == "score") {
                role = HighlightRole::command;
                scoreSeen = true;
            } else if (*name == "transpose" && transposesVariable(r, tokens, variables)) role = HighlightRole::command;
            else if (*name == "+") role = HighlightRole::punctuation;
            else if (*name == "breve") role = HighlightRole::duration;
            else if (r > 0 && isCommand(tokens[r - 1], "markup")) role = HighlightRole::command;
            else if (!scoreSeen && variables.contains(*name)) role = HighlightRole::variable;
            else if (keyModeCommandNames().contains(*name)) role = HighlightRole::keyMode;
            else if (formKeywords().contains(*name)) role = HighlightRole::formKeyword;
            else if (settingCommands().contains(*name)) role = HighlightRole::setting;
            else if (disallowedCommands().contains(*name)) role = HighlightRole::disallowedCommand;
            else if (isKnownCommand(*name)) role = HighlightRole::command;
            else role = HighlightRole::unknownCommand;
        }

        out.push_back(SyntaxToken{role, IntRange{t.utf16Range.lowerBound, tokens[v].utf16Range.upperBound}});
        r = v + 1;
        switch (role) {
        case HighlightRole::noteName:
        case HighlightRole::quarterToneNoteName:
        case HighlightRole::rest:
        case HighlightRole::spacer:
        case HighlightRole::duration:
        case HighlightRole::tie:
        case HighlightRole::chordQuality:
        case HighlightRole::chordBass:
        case HighlightRole::mark: afterNote = true; break;
        case HighlightRole::chordBrackets: afterNote = t.is<TokenKind::Rangle>(); break;
        default: afterNote = false;
        }
        if (durationMayFollow && r < n && tokens[r].glued &&
            (tokens[r].is<TokenKind::Number>() || isCommand(tokens[r], "breve"))) {
            std::size_t last = r;
            while (last + 1 < n && tokens[last + 1].glued) {
                const Token& next = tokens[last + 1];
                if (next.is<TokenKind::Dot>()) {
                    ++last;
                } else if (next.is<TokenKind::Star>() && last + 2 < n && tokens[last + 2].glued &&
                           tokens[last + 2].is<TokenKind::Number>()) {
                    last += 2;
                    if (last + 2 < n && tokens[last + 1].glued && tokens[last + 1].is<TokenKind::Slash>() &&
                        tokens[last + 2].glued && tokens[last + 2].is<TokenKind::Number>()) {
                        last += 2;
                    }
                } else {
                    break;
                }
            }
            out.push_back(SyntaxToken{HighlightRole::duration,
                                      IntRange{tokens[r].utf16Range.lowerBound, tokens[last].utf16Range.upperBound}});
            r = last + 1;
        }
    }
    return out;
}

} // namespace ondrel::sketch
