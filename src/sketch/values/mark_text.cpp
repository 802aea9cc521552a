#include "sketch/values/mark_text.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace ondrel::sketch {

namespace {

// The text cut into whole characters (extended grapheme clusters). Mark texts are
// short; plain ASCII without carriage returns needs no segmentation at all.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    bool simple = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    if (simple) {
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> utGuard(ut, &utext_close);
    UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> biGuard(bi, &ubrk_close);
    ubrk_setUText(bi, ut, &status);
    if (U_FAILURE(status)) {
        // Cannot segment: fall back to one character per byte so nothing is lost.
        for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
        return out;
    }
    int32_t start = ubrk_first(bi);
    for (int32_t end = ubrk_next(bi); end != UBRK_DONE; start = end, end = ubrk_next(bi)) {
        out.push_back(text.substr(static_cast<std::size_t>(start),
                                  static_cast<std::size_t>(end - start)));
    }
    return out;
}

// A mark text seen as whole characters, with byte offsets back into the text.
class Chars {
public:
    explicit Chars(std::string_view text) : text_(text), chars_(characters(text)) {}

    std::size_t size() const { return chars_.size(); }
    bool empty() const { return chars_.empty(); }
    std::string_view operator[](std::size_t i) const { return chars_[i]; }
    bool is(std::size_t i, std::string_view c) const { return i < chars_.size() && chars_[i] == c; }

    // Byte offset of character i (the text's size at or past the end).
    std::size_t offset(std::size_t i) const {
        if (i >= chars_.size()) return text_.size();
        return static_cast<std::size_t>(chars_[i].data() - text_.data());
    }
    std::string_view from(std::size_t i) const { return text_.substr(offset(i)); }
    std::string_view range(std::size_t i, std::size_t j) const {
        return text_.substr(offset(i), offset(j) - offset(i));
    }

    // Whether the characters starting at i spell out the ASCII word.
    bool startsWith(std::size_t i, std::string_view word) const {
        if (i + word.size() > chars_.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (chars_[i + k] != word.substr(k, 1)) return false;
        }
        return true;
    }
    std::size_t skipSpaces(std::size_t i) const {
        while (is(i, " ")) ++i;
        return i;
    }
    std::optional<std::size_t> find(std::size_t i, std::string_view c) const {
        for (; i < chars_.size(); ++i) {
            if (chars_[i] == c) return i;
        }
        return std::nullopt;
    }

private:
    std::string_view text_;
    std::vector<std::string_view> chars_;
};

bool isDirectionText(std::string_view c) { return c == "-" || c == "^" || c == "_"; }

NameSet makeSet(std::initializer_list<const char*> names) {
    NameSet set;
    for (const char* n : names) set.emplace(n);
    return set;
}

// Rebuilds a mark from its outer direction d and the inner text r left after the
// removed prefixes: an inner "^" or "_" wins, an inner "-" takes the outer direction,
// and a neutral outer direction adds nothing.
std::string mergeDirection(std::string_view d, std::string_view r) {
    Chars rc(r);
    if (rc.size() >= 2 && isDirectionText(rc[0])) {
        if (rc[0] != "-" || d == "-") return std::string(r);
        return std::string(d) + std::string(rc.from(1));
    }
    if (d == "-") return std::string(r);
    return std::string(d) + std::string(r);
}

std::optional<std::size_t> valueEndIndex(const Chars& v, std::size_t start) {
    if (start >= v.size()) return std::nullopt;
    if (v[start] == "\"") {
        auto close = v.find(start + 1, "\"");
        if (!close) return std::nullopt;
        return *close + 1;
    }
    if (v[start] == "#") {
        std::size_t i = start;
        while (v.is(i, "#") || v.is(i, "'") || v.is(i, "`")) ++i;
        if (i >= v.size()) return i;
        if (v[i] == "(") {
            long depth = 0;
            for (std::size_t k = i; k < v.size(); ++k) {
                if (v[k] == "(") ++depth;
                else if (v[k] == ")") --depth;
                if (depth == 0) return k + 1;
            }
            return std::nullopt;
        }
        auto space = v.find(i, " ");
        return space ? *space : v.size();
    }
    auto space = v.find(start, " ");
    return space ? *space : v.size();
}

} // namespace

const NameSet& dynamicMarkNames() {
    static const NameSet set = makeSet({"ppppp", "pppp", "ppp", "pp", "p", "mp", "mf", "f", "ff",
                                        "fff", "ffff", "fffff", "fp", "sf", "sff", "sp", "spp",
                                        "sfz", "rfz", "n"});
    return set;
}

const NameSet& hairpinWords() {
    static const NameSet set =
        makeSet({"cresc", "decresc", "dim", "endcresc", "enddecresc", "enddim"});
    return set;
}

const NameSet& hairpinEndWords() {
    static const NameSet set = makeSet({"endcresc", "enddecresc", "enddim"});
    return set;
}

const NameSet& articulationMarkNames() {
    static const NameSet set = makeSet(
        {"staccato", "staccatissimo", "tenuto", "accent", "marcato", "portato", "espressivo",
         "fermata", "shortfermata", "longfermata", "verylongfermata", "trill", "prall",
         "prallprall", "mordent", "turn", "reverseturn", "upprall", "downprall", "upmordent",
         "downmordent", "prallmordent", "lineprall", "prallup", "pralldown", "upbow", "downbow",
         "open", "stopped", "flageolet", "snappizzicato", "thumb", "segno", "coda", "varcoda"});
    return set;
}

const NameSet& spannerMarkNames() {
    static const NameSet set = makeSet(
        {"glissando", "arpeggio", "startTrillSpan", "stopTrillSpan", "startTextSpan",
         "stopTextSpan", "sustainOn", "sustainOff", "sostenutoOn", "sostenutoOff", "unaCorda",
         "treCorde", "laissezVibrer", "repeatTie"});
    return set;
}

const NameSet& knownMarkNames() {
    static const NameSet set = [] {
        NameSet all;
        for (const NameSet* part : {&dynamicMarkNames(), &hairpinWords(), &articulationMarkNames(),
                                    &spannerMarkNames()}) {
            all.insert(part->begin(), part->end());
        }
        all.emplace("breathe");
        return all;
    }();
    return set;
}

const NameSet& spanMarkTokens() {
    static const NameSet set = makeSet({"(", ")", "\\(", "\\)", "[", "]", "\\<", "\\>", "\\!"});
    return set;
}

std::optional<std::size_t> markValueEnd(std::string_view v) {
    Chars chars(v);
    auto end = valueEndIndex(chars, 0);
    if (!end) return std::nullopt;
    return chars.offset(*end);
}

std::optional<MarkTweaks> splitMarkTweaks(std::string_view mark) {
    // Most marks carry no tweak: then there is nothing to cut into characters.
    if (mark.find("\\tweak") == std::string_view::npos) return std::nullopt;
    Chars t(mark);
    if (t.empty() || !isDirectionText(t[0])) return std::nullopt;
    const std::string_view d = t[0];
    std::size_t body = 1;
    MarkTweaks result;
    while (t.startsWith(body, "\\tweak")) {
        std::size_t after = body + 6;
        if (!t.is(after, " ")) break;
        std::size_t nameStart = t.skipSpaces(after);
        auto nameEnd = t.find(nameStart, " ");
        if (!nameEnd) return std::nullopt;
        std::size_t valueStart = t.skipSpaces(*nameEnd);
        auto valueEnd = valueEndIndex(t, valueStart);
        if (!valueEnd) return std::nullopt;
        result.tweaks.push_back("\\tweak " + std::string(t.range(nameStart, *nameEnd)) + " " +
                                std::string(t.range(valueStart, *valueEnd)));
        body = t.skipSpaces(*valueEnd);
    }
    if (result.tweaks.empty() || body >= t.size()) return std::nullopt;
    result.rest = mergeDirection(d, t.from(body));
    return result;
}

MarkWithoutTweaks markWithoutTweaks(std::string_view mark) {
    if (mark.find("\\tweak") == std::string_view::npos && mark.find("\\parenthesize") == std::string_view::npos) {
        return {std::string(mark), false};
    }
    if (auto split = splitMarkTweaks(mark)) return {std::move(split->rest), false};
    Chars t(mark);
    if (!t.empty() && isDirectionText(t[0]) && t.startsWith(1, "\\parenthesize")) {
        std::size_t after = 14;
        if (t.is(after, " ")) {
            std::size_t inner = t.skipSpaces(after);
            if (inner < t.size()) return {mergeDirection(t[0], t.from(inner)), true};
        }
    }
    return {std::string(mark), false};
}

std::string parenthesizedMark(std::string_view mark) {
    Chars t(mark);
    if (t.size() >= 2 && (t[0] == "^" || t[0] == "_")) {
        std::string_view r = t.from(1);
        if (t[1] == "\\" || spanMarkTokens().contains(r)) {
            return std::string(t[0]) + "\\parenthesize " + std::string(r);
        }
    }
    return "-\\parenthesize " + std::string(mark);
}

std::optional<std::string> markName(std::string_view mark) {
    MarkWithoutTweaks bare = markWithoutTweaks(mark);
    if ((bare.parenthesized || splitMarkTweaks(mark)) && spanMarkTokens().contains(bare.text)) {
        return bare.text;
    }
    Chars r(bare.text);
    if (r.size() >= 2 && isDirectionText(r[0]) && spanMarkTokens().contains(r.from(1))) {
        return std::string(r.from(1));
    }
    return std::nullopt;
}

bool markIsHidden(std::string_view mark) {
    auto split = splitMarkTweaks(mark);
    if (!split) return false;
    return std::any_of(split->tweaks.begin(), split->tweaks.end(), [](const std::string& tweak) {
        return tweak.starts_with("\\tweak stencil ") && tweak.ends_with(" ##f");
    });
}

} // namespace ondrel::sketch
