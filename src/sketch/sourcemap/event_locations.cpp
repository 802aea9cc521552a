#include "sketch/sourcemap/event_locations.hpp"

#include "sketch/values/note_name.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>
#include <string>

namespace ondrel::sketch {

namespace {

using TokenKind = Token::Kind;

bool isDirectionSign(const Token& t) {
    return t.is<TokenKind::Minus>() || t.is<TokenKind::Caret>() || t.is<TokenKind::Underscore>();
}

bool isSpanToken(const Token& t) {
    return t.is<TokenKind::SlurOpen>() || t.is<TokenKind::SlurClose>() || t.is<TokenKind::BeamOpen>() ||
           t.is<TokenKind::BeamClose>() || t.is<TokenKind::PhraseOpen>() || t.is<TokenKind::PhraseClose>() ||
           t.is<TokenKind::Crescendo>() || t.is<TokenKind::Decrescendo>() || t.is<TokenKind::SpanEnd>();
}

bool isCommandNamed(const Token& t, std::string_view name) {
    const auto* c = t.get<TokenKind::Command>();
    return c != nullptr && c->name == name;
}

bool isMarkCommand(const Token& t) {
    const auto* c = t.get<TokenKind::Command>();
    return c != nullptr && knownMarkNames().contains(c->name);
}

const std::string* wordText(const Token& t) {
    const auto* w = t.get<TokenKind::Word>();
    return w != nullptr ? &w->text : nullptr;
}

// Tokens that may make up the markup of a footnote in front of an event.
bool isFootnoteMarkupToken(const Token& t) {
    if (t.is<TokenKind::String>() || t.is<TokenKind::Scheme>() || t.is<TokenKind::Lbrace>() || t.is<TokenKind::Rbrace>()) {
        return true;
    }
    const auto* c = t.get<TokenKind::Command>();
    if (c == nullptr) {
        return false;
    }
    static constexpr std::string_view names[] = {"markup", "column", "line",    "bold",
                                                 "italic", "justify", "wordwrap"};
    return std::find(std::begin(names), std::end(names), c->name) != std::end(names);
}

IntRange span(const Token& first, const Token& last) {
    return IntRange{first.utf16Range.lowerBound, last.utf16Range.upperBound};
}

// A written duration at k: a number, dots, then "*" multipliers with an optional "/n".
// Answers the range (none when no number stands at k) and the index after it.
std::pair<std::optional<IntRange>, std::size_t> readDuration(std::span<const Token> toks,
                                                             std::size_t k) {
    if (k >= toks.size() || !toks[k].is<TokenKind::Number>()) {
        return {std::nullopt, k};
    }
    const std::size_t start = k;
    std::size_t next = k + 1;
    while (next < toks.size() && toks[next].is<TokenKind::Dot>()) {
        ++next;
    }
    while (next < toks.size() && toks[next].is<TokenKind::Star>()) {
        ++next;
        if (next < toks.size() && toks[next].is<TokenKind::Number>()) {
            ++next;
            if (next < toks.size() && toks[next].is<TokenKind::Slash>()) {
                ++next;
                if (next < toks.size() && toks[next].is<TokenKind::Number>()) {
                    ++next;
                }
            }
        }
    }
    return {span(toks[start], toks[next - 1]), next};
}

} // namespace

bool isMapNoteName(std::string_view word) {
    const std::optional<NoteName::Components> c = NoteName::parse(word);
    return c && c->letter < 7 && c->accidental >= -4 && c->accidental <= 4;
}

std::optional<IntRange> tieRange(std::span<const Token> toks, std::size_t from) {
    for (std::size_t i = from; i < toks.size(); ++i) {
        if (toks[i].is<TokenKind::Tilde>()) {
            return toks[i].utf16Range;
        }
    }
    return std::nullopt;
}

std::size_t markupArgumentEnd(std::span<const Token> toks, std::size_t from) {
    std::size_t i = from;
    while (i < toks.size() && toks[i].is<TokenKind::Command>()) {
        ++i;
    }
    if (i >= toks.size()) {
        return toks.size();
    }
    if (!toks[i].is<TokenKind::Lbrace>()) {
        return i + 1;
    }
    std::size_t depth = 0;
    for (; i < toks.size(); ++i) {
        if (toks[i].is<TokenKind::Lbrace>()) {
            ++depth;
        } else if (toks[i].is<TokenKind::Rbrace>() && --depth == 0) {
            return i + 1;
        }
    }
    return toks.size();
}

std::optional<std::size_t> directionMarkEnd(std::span<const Token> toks, std::size_t index) {
    // A loop rather than recursion: "-\parenthesize -\parenthesize ..." may nest at will.
    for (std::size_t i = index;;) {
        if (i + 1 >= toks.size()) {
            return std::nullopt;
        }
        const Token& arg = toks[i + 1];
        if (arg.is<TokenKind::String>() || arg.is<TokenKind::Number>()) {
            return i + 2;
        }
        if (isCommandNamed(arg, "markup")) {
            return markupArgumentEnd(toks, i + 2);
        }
        if (isCommandNamed(arg, "parenthesize")) {
            if (i + 2 >= toks.size()) {
                return std::nullopt;
            }
            const Token& inner = toks[i + 2];
            if (isDirectionSign(inner)) {
                i += 2;
                continue;
            }
            if (isSpanToken(inner) || isMarkCommand(inner)) {
                return i + 3;
            }
            return std::nullopt;
        }
        if (arg.is<TokenKind::Command>()) {
            return i + 2;
        }
        if (arg.is<TokenKind::Rangle>() || arg.is<TokenKind::Dot>() || arg.is<TokenKind::Minus>() || arg.is<TokenKind::Plus>() ||
            arg.is<TokenKind::Caret>() || arg.is<TokenKind::Underscore>() || arg.is<TokenKind::Bang>() || isSpanToken(arg)) {
            return i + 2;
        }
        return std::nullopt;
    }
}

std::vector<IntRange> markRanges(std::span<const Token> toks, std::size_t from) {
    std::vector<IntRange> marks;
    for (std::size_t i = from; i < toks.size();) {
        const Token& t = toks[i];
        if (t.is<TokenKind::Tilde>()) {
            ++i;
        } else if (isMarkCommand(t) || isSpanToken(t)) {
            marks.push_back(t.utf16Range);
            ++i;
        } else if (isDirectionSign(t)) {
            const std::optional<std::size_t> end = directionMarkEnd(toks, i);
            if (!end) {
                break;
            }
            marks.push_back(span(t, toks[*end - 1]));
            i = *end;
        } else {
            break;
        }
    }
    return marks;
}

std::optional<IntRange> leadRange(const SpanIndex& spans, std::int64_t firstToken) {
    const std::vector<Token>& all = spans.tokens;
    if (firstToken < 0 || firstToken >= static_cast<std::int64_t>(all.size())) {
        return std::nullopt;
    }
    constexpr std::int64_t maxMarkupTokens = 40;
    std::int64_t start = firstToken;
    for (;;) {
        if (start > 0 && isCommandNamed(all[static_cast<std::size_t>(start - 1)], "parenthesize")) {
            --start;
            continue;
        }
        std::int64_t p = start - 1;
        std::int64_t taken = 0;
        while (p >= 0 && taken < maxMarkupTokens &&
               isFootnoteMarkupToken(all[static_cast<std::size_t>(p)])) {
            ++taken;
            --p;
        }
        if (taken > 0 && p >= 0 && isCommandNamed(all[static_cast<std::size_t>(p)], "footnote")) {
            start = p;
            continue;
        }
        break;
    }
    if (start == firstToken) {
        return std::nullopt;
    }
    return IntRange{all[static_cast<std::size_t>(start)].utf16Range.lowerBound,
                    all[static_cast<std::size_t>(firstToken)].utf16Range.lowerBound};
}

std::optional<EventMap> locateEvent(const SpanIndex& spans, std::int64_t index, EventShape shape,
                                    VdPosition position, std::optional<VdPosition> graceStart) {
    const std::optional<IntRange> t = spans.tokenRange(position);
    if (!t) {
        return std::nullopt;
    }
    const TokenRun toks = spans.tokenRun(*t);
    const std::optional<IntRange> extent = spans.textRange(*t);
    if (toks.empty() || !extent) {
        return std::nullopt;
    }

    EventMap e;
    e.index = index;
    e.kind = shape.kind;
    e.head = toks.front().utf16Range;

    // k: where the duration is read; afterDuration: where ties and marks are read.
    std::size_t k = 1;
    bool readsTie = false;
    switch (shape.kind) {
    case EventMap::Kind::note:
        e.pitches = {e.head};
        readsTie = true;
        break;
    case EventMap::Kind::noteChord: {
        readsTie = true;
        k = toks.size();
        std::vector<std::optional<IntRange>> ties;
        bool anyTie = false;
        for (std::size_t i = 1; i < toks.size(); ++i) {
            const Token& tok = toks[i];
            if (tok.is<TokenKind::Rangle>() && !(tok.glued && isDirectionSign(toks[i - 1]))) {
                e.head = span(toks.front(), tok);
                k = i + 1;
                break;
            }
            if (const std::string* w = wordText(tok)) {
                std::string_view name = *w;
                if (name.ends_with('?') || name.ends_with('!')) {
                    name.remove_suffix(1);
                }
                if (isMapNoteName(name)) {
                    e.pitches.push_back(tok.utf16Range);
                    ties.push_back(std::nullopt);
                }
            } else if (tok.is<TokenKind::Tilde>() && !ties.empty()) {
                ties.back() = tok.utf16Range;
                anyTie = true;
            }
        }
        if (anyTie) {
            e.pitchTies = std::move(ties);
        }
        break;
    }
    case EventMap::Kind::drums:
        readsTie = true;
        if (toks.front().is<TokenKind::Langle>()) {
            k = toks.size();
            for (std::size_t i = 1; i < toks.size(); ++i) {
                if (toks[i].is<TokenKind::Rangle>()) {
                    e.head = span(toks.front(), toks[i]);
                    k = i + 1;
                    break;
                }
                if (toks[i].is<TokenKind::Word>()) {
                    e.pitches.push_back(toks[i].utf16Range);
                }
            }
        } else {
            e.pitches = {e.head};
        }
        break;
    case EventMap::Kind::figure:
        k = toks.size();
        for (std::size_t i = 1; i < toks.size(); ++i) {
            if (toks[i].is<TokenKind::Rangle>()) {
                e.head = span(toks.front(), toks[i]);
                k = i + 1;
                break;
            }
        }
        break;
    case EventMap::Kind::chordSymbol:
    case EventMap::Kind::clef:
    case EventMap::Kind::rest:
    case EventMap::Kind::spacer:
        break;
    }

    if (shape.kind != EventMap::Kind::clef) {
        auto [duration, next] = readDuration(toks, k);
        e.duration = duration;
        if (shape.kind == EventMap::Kind::chordSymbol) {
            if (next < toks.size() && toks[next].is<TokenKind::Colon>()) {
                std::size_t last = next;
                while (last + 1 < toks.size() && toks[last + 1].glued &&
                       (toks[last + 1].is<TokenKind::Word>() || toks[last + 1].is<TokenKind::Number>() ||
                        toks[last + 1].is<TokenKind::Dot>() || toks[last + 1].is<TokenKind::Minus>() ||
                        toks[last + 1].is<TokenKind::Plus>() || toks[last + 1].is<TokenKind::Caret>())) {
                    ++last;
                }
                e.quality = span(toks[next], toks[last]);
                next = last + 1;
            }
            if (next < toks.size() && toks[next].is<TokenKind::Slash>() && toks[next].glued) {
                if (next + 1 < toks.size() && toks[next + 1].is<TokenKind::Word>()) {
                    e.bass = span(toks[next], toks[next + 1]);
                    next += 2;
                } else {
                    next += 1;
                }
            }
        }
        if (readsTie) {
            e.tie = tieRange(toks, next);
        }
        e.marks = markRanges(toks, next);
    }

    e.lead = leadRange(spans, t->lowerBound);
    e.range = IntRange{e.lead ? e.lead->lowerBound : extent->lowerBound, extent->upperBound};

    if (graceStart && shape.hasGrace) {
        if (const std::optional<IntRange> t2 = spans.tokenRange(*graceStart)) {
            if (const std::optional<IntRange> grace = spans.textRange(*t2)) {
                e.graceRange = grace;
                e.range.lowerBound = std::min(e.range.lowerBound, grace->lowerBound);
                for (const Token& g : spans.tokenRun(*t2)) {
                    if (const std::string* w = wordText(g); w != nullptr && isMapNoteName(*w)) {
                        e.gracePitches.push_back(g.utf16Range);
                    }
                }
            }
        }
    }
    e.inheritsDuration = !e.duration && shape.hasDuration;
    return e;
}

} // namespace ondrel::sketch
