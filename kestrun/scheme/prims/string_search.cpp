// String searching, splitting, tokenizing and trimming, and the character
// matcher argument (a character, a char-set or a predicate).

#include <deque>
#include <string>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

std::optional<CharMatcher> matcher_arg(std::string_view subr, std::int64_t pos, Value v) {
    CharMatcher m;
    if (v.is_char()) {
        m.kind = CharMatcher::Kind::Char;
        m.ch = v.char_value();
        return m;
    }
    std::uint8_t code = v.type_code();
    if (code == CLOSURE || code == PRIMITIVE) {
        m.kind = CharMatcher::Kind::Pred;
        m.object = v;
        return m;
    }
    if (charset::CharSet* cs = charset::as_charset(v)) {
        m.kind = CharMatcher::Kind::Set;
        m.set = cs;
        return m;
    }
    if (code == FOREIGN && Value::is_procedure(v)) {
        m.kind = CharMatcher::Kind::Pred;
        m.object = v;
        return m;
    }
    error::wrong_type(subr, pos, v);
    return std::nullopt;
}

int matches(const CharMatcher& m, char32_t c) {
    switch (m.kind) {
    case CharMatcher::Kind::Char: return c == m.ch ? 1 : 0;
    case CharMatcher::Kind::Set: return m.set->contains(c) ? 1 : 0;
    case CharMatcher::Kind::Pred: {
        Value arg = Value::character(c);
        Value r = eval::apply(m.object, &arg, 1);
        if (r.failed()) return -1;
        return r.truthy() ? 1 : 0;
    }
    }
    return 0;
}

namespace {

// The bytes a matcher reads: a private copy when Scheme code runs per character.
struct Subject {
    std::string copy;
    std::string_view bytes;
    Subject(const Range& r, const CharMatcher& m) {
        if (m.kind == CharMatcher::Kind::Pred) {
            copy.assign(r.bytes());
            bytes = copy;
        } else {
            bytes = r.bytes();
        }
    }
};

// Byte offset of the first (or last) character whose satisfaction equals want;
// npos when none; error when a predicate failed.
struct Found {
    bool error = false;
    std::size_t offset = std::string_view::npos;
};

Found find_first(std::string_view s, const CharMatcher& m, bool want) {
    Found f;
    if (m.kind == CharMatcher::Kind::Char && want) {
        std::string seq;
        append_utf8(seq, m.ch);
        f.offset = s.find(seq);
        return f;
    }
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        int r = matches(m, decode_at(s, i, &len));
        if (r < 0) {
            f.error = true;
            return f;
        }
        if ((r == 1) == want) {
            f.offset = i;
            return f;
        }
        i += len;
    }
    return f;
}

Found find_last(std::string_view s, const CharMatcher& m, bool want) {
    Found f;
    if (m.kind == CharMatcher::Kind::Char && want) {
        std::string seq;
        append_utf8(seq, m.ch);
        f.offset = s.rfind(seq);
        return f;
    }
    for (std::size_t i = s.size(); i > 0;) {
        std::size_t start = 0;
        int r = matches(m, decode_before(s, i, &start));
        if (r < 0) {
            f.error = true;
            return f;
        }
        if ((r == 1) == want) {
            f.offset = start;
            return f;
        }
        i = start;
    }
    return f;
}

std::size_t chars_in(std::string_view s, std::size_t bytes, bool ascii) {
    return ascii ? bytes : char_len(s.substr(0, bytes));
}

Value search(const char* subr, bool from_right, bool want, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 0, 2);
    if (!r) return error::Thrown{};
    auto m = matcher_arg(subr, 2, a[1]);
    if (!m) return error::Thrown{};
    Subject s(*r, *m);
    Found f = from_right ? find_last(s.bytes, *m, want) : find_first(s.bytes, *m, want);
    if (f.error) return error::Thrown{};
    if (f.offset == std::string_view::npos) return kFalse;
    return Value::integer(static_cast<std::int64_t>(r->start + chars_in(s.bytes, f.offset, r->ascii)));
}

// Calls fn(c, satisfied) for every character; false when a predicate failed.
template <class F> bool each_match(std::string_view s, const CharMatcher& m, F&& fn) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        char32_t c = decode_at(s, i, &len);
        int r = matches(m, c);
        if (r < 0) return false;
        fn(i, len, r == 1);
        i += len;
    }
    return true;
}

// The matcher at a[1], or the standard set when it is left out.
std::optional<CharMatcher> matcher_or(const char* subr, const Value* a, std::size_t n, charset::CharSet* fallback) {
    if (absent(a, n, 1)) {
        CharMatcher m;
        m.kind = CharMatcher::Kind::Set;
        m.set = fallback;
        return m;
    }
    return matcher_arg(subr, 2, a[1]);
}

Value trim(const char* subr, bool left, bool right, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 0, 2);
    if (!r) return error::Thrown{};
    auto m = matcher_or(subr, a, n, charset::standard().whitespace);
    if (!m) return error::Thrown{};
    Subject s(*r, *m);
    std::size_t b0 = 0;
    std::size_t b1 = s.bytes.size();
    if (left) {
        Found f = find_first(s.bytes, *m, false);
        if (f.error) return error::Thrown{};
        if (f.offset == std::string_view::npos) return Value::str("");
        b0 = f.offset;
    }
    if (right) {
        Found f = find_last(s.bytes, *m, false);
        if (f.error) return error::Thrown{};
        if (f.offset == std::string_view::npos) return Value::str("");
        std::size_t len = lead_len(static_cast<unsigned char>(s.bytes[f.offset]));
        b1 = f.offset + len;
    }
    if (b1 < b0) b1 = b0;
    return Value::str(s.bytes.substr(b0, b1 - b0));
}

Value contains(const char* subr, bool ci, const Value* a, std::size_t n) {
    String* s1 = expect_string(subr, 1, a[0]);
    if (s1 == nullptr) return error::Thrown{};
    String* s2 = expect_string(subr, 2, a[1]);
    if (s2 == nullptr) return error::Thrown{};
    Range r1, r2;
    r1.string = a[0];
    r2.string = a[1];
    if (!range_args(s1->text, a, n, 2, r1)) return error::Thrown{};
    if (!range_args(s2->text, a, n, 4, r2)) return error::Thrown{};
    std::string_view hay = r1.bytes();
    std::string_view needle = r2.bytes();
    // Repeated searches in one large shared text are answered from the last
    // few results; shared texts never change, so an entry stays right.
    struct Entry {
        const void* first;
        std::uint64_t count;
        bool wide;
        std::string needle;
        Value result;
    };
    thread_local std::deque<Entry> recent;
    const Text& t1 = s1->text;
    std::size_t char_size = t1.wide ? 4 : 1;
    const void* first = static_cast<const char*>(t1.data) + r1.start * char_size;
    std::uint64_t count = r1.end - r1.start;
    bool cached = !ci && t1.shared && count * char_size >= 4096;
    if (cached) {
        for (const Entry& e : recent)
            if (e.first == first && e.count == count && e.wide == t1.wide && e.needle == needle) return e.result;
    }
    auto remember = [&](Value result) {
        if (!cached) return result;
        if (recent.size() == 8) recent.pop_front();
        recent.push_back({first, count, t1.wide, std::string(needle), result});
        return result;
    };
    std::string fh, fn;
    if (ci) {
        downcase_into(hay, fh);
        downcase_into(needle, fn);
        hay = fh;
        needle = fn;
    }
    std::size_t at = hay.find(needle);
    if (at == std::string_view::npos) return remember(kFalse);
    return remember(Value::integer(static_cast<std::int64_t>(r1.start + char_len(hay.substr(0, at)))));
}

} // namespace

Value p_string_index(const Value* a, std::size_t n) { return search("string-index", false, true, a, n); }
Value p_string_rindex(const Value* a, std::size_t n) { return search("string-rindex", true, true, a, n); }
Value p_string_index_right(const Value* a, std::size_t n) { return search("string-index-right", true, true, a, n); }
Value p_string_skip(const Value* a, std::size_t n) { return search("string-skip", false, false, a, n); }
Value p_string_skip_right(const Value* a, std::size_t n) { return search("string-skip-right", true, false, a, n); }

Value p_string_count(const Value* a, std::size_t n) {
    auto r = string_range_arg("string-count", a, n, 0, 2);
    if (!r) return error::Thrown{};
    auto m = matcher_arg("string-count", 2, a[1]);
    if (!m) return error::Thrown{};
    Subject s(*r, *m);
    std::int64_t count = 0;
    if (!each_match(s.bytes, *m, [&](std::size_t, std::size_t, bool yes) { count += yes ? 1 : 0; }))
        return error::Thrown{};
    return Value::integer(count);
}

Value p_string_split(const Value* a, std::size_t) {
    String* str = expect_string("string-split", 1, a[0]);
    if (str == nullptr) return error::Thrown{};
    auto m = matcher_arg("string-split", 2, a[1]);
    if (!m) return error::Thrown{};
    Range r;
    r.string = a[0];
    r.end = str->text.length();
    r.ascii = str->text.is_ascii();
    Subject s(r, *m);
    std::vector<Value> pieces;
    std::size_t piece_start = 0;
    if (!each_match(s.bytes, *m, [&](std::size_t i, std::size_t len, bool yes) {
            if (!yes) return;
            pieces.push_back(Value::str(s.bytes.substr(piece_start, i - piece_start)));
            piece_start = i + len;
        }))
        return error::Thrown{};
    pieces.push_back(Value::str(s.bytes.substr(piece_start)));
    return Value::list(pieces.data(), pieces.size());
}

Value p_string_tokenize(const Value* a, std::size_t n) {
    auto r = string_range_arg("string-tokenize", a, n, 0, 2);
    if (!r) return error::Thrown{};
    charset::CharSet* set = charset::standard().graphic;
    if (!absent(a, n, 1)) {
        set = charset::as_charset(a[1]);
        if (set == nullptr) return error::wrong_type("string-tokenize", 2, a[1]);
    }
    std::string_view b = r->bytes();
    std::vector<Value> tokens;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < b.size();) {
        std::size_t len = 0;
        bool member = set->contains(decode_at(b, i, &len));
        if (member && open == std::string_view::npos) open = i;
        if (!member && open != std::string_view::npos) {
            tokens.push_back(Value::str(b.substr(open, i - open)));
            open = std::string_view::npos;
        }
        i += len;
    }
    if (open != std::string_view::npos) tokens.push_back(Value::str(b.substr(open)));
    return Value::list(tokens.data(), tokens.size());
}

Value p_string_trim(const Value* a, std::size_t n) { return trim("string-trim", true, false, a, n); }
Value p_string_trim_right(const Value* a, std::size_t n) { return trim("string-trim-right", false, true, a, n); }
Value p_string_trim_both(const Value* a, std::size_t n) { return trim("string-trim-both", true, true, a, n); }

Value p_string_contains(const Value* a, std::size_t n) { return contains("string-contains", false, a, n); }
Value p_string_contains_ci(const Value* a, std::size_t n) { return contains("string-contains-ci", true, a, n); }

} // namespace kestrun_scheme::prims::string
