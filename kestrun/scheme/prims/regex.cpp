#include "scheme/prims/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <unordered_map>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/printer.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::prims::regex {

using namespace value;
using string::append_utf8;

Engine::~Engine() {
    if (match_data != nullptr) pcre2_match_data_free(match_data);
    if (code != nullptr) pcre2_code_free(code);
}

// ---- translation ----

namespace {

constexpr std::int64_t EXTENDED = 1;
constexpr std::int64_t ICASE = 2;
constexpr std::int64_t NEWLINE = 4;
constexpr std::int64_t NOTBOL = 1;
constexpr std::int64_t NOTEOL = 2;

// A branch of a reorder request: output span and literal count.
struct BranchRef {
    std::size_t start;
    std::size_t end;
    std::size_t count;
};
using Request = std::vector<BranchRef>;

struct Group {
    bool literal = true;
    std::size_t literal_count = 0;
    struct Branch {
        std::size_t start, end;
        bool literal;
        std::size_t count;
    };
    std::vector<Branch> finished;
    std::vector<Request> pending;
    std::vector<Request> collected;
    std::size_t opening = 0;
    std::size_t branch_start = 0;
};

struct Error {
    std::string text;
};

// Word characters as Unicode defines them for regular expressions (letters
// and other alphabetic characters, combining marks, decimal digits, connector
// punctuation and the joiners), so that a word boundary never falls between a
// letter and its accent. The engine's own \w and \b are narrower.
#define WORD_CHARS "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}"
const char WORD[] = "[" WORD_CHARS "]";
const char NON_WORD[] = "[^" WORD_CHARS "]";
const char WORD_START[] = "(?<![" WORD_CHARS "])(?=[" WORD_CHARS "])";
const char WORD_END[] = "(?<=[" WORD_CHARS "])(?![" WORD_CHARS "])";
const char WORD_BOUNDARY[] = "(?:(?<=[" WORD_CHARS "])(?![" WORD_CHARS "])|(?<![" WORD_CHARS "])(?=[" WORD_CHARS "]))";
const char NOT_WORD_BOUNDARY[] = "(?:(?<=[" WORD_CHARS "])(?=[" WORD_CHARS "])|(?<![" WORD_CHARS "])(?![" WORD_CHARS "]))";
#undef WORD_CHARS

class Translator {
public:
    Translator(std::string_view pattern, std::int64_t flags, bool sentinel)
        : p_(utf8::decode(pattern)), extended_((flags & EXTENDED) != 0), newline_((flags & NEWLINE) != 0),
          sentinel_(sentinel) {
        out_ = newline_ ? "(?m" : "(?s";
        if (flags & ICASE) out_ += 'i';
        out_ += ')';
        Group bottom;
        bottom.opening = out_.size();
        bottom.branch_start = out_.size();
        groups_.push_back(std::move(bottom));
    }

    Translation run() {
        while (pos_ < p_.size()) step();
        if (groups_.size() > 1) throw Error{"Unmatched ( or \\("};
        end_branch(groups_.back());
        Group& g = groups_.back();
        add_request(g);
        for (const Request& r : g.collected) reorder(r);
        Translation t;
        t.pattern = out_;
        t.uses_caret = caret_;
        t.uses_dollar = dollar_;
        t.uses_context = context_;
        return t;
    }

private:
    std::u32string p_;
    std::size_t pos_ = 0;
    std::string out_;
    bool extended_;
    bool newline_;
    bool sentinel_;
    bool repeatable_ = false;
    std::size_t atom_start_ = 0;
    bool repeated_ = false;
    bool caret_ = false;
    bool dollar_ = false;
    bool context_ = false;
    std::vector<Group> groups_;

    Group& cur() { return groups_.back(); }
    bool at(std::size_t i, char32_t c) const { return i < p_.size() && p_[i] == c; }

    void begin_atom(bool literal_char) {
        if (!literal_char) cur().literal = false;
        atom_start_ = out_.size();
        repeatable_ = true;
        repeated_ = false;
    }
    void drop_pending() { cur().pending.clear(); }
    void anchor(const char* text) {
        cur().literal = false;
        out_ += text;
        repeatable_ = false;
    }

    static bool needs_escape(char32_t c) {
        switch (c) {
        case '#': case '$': case '&': case '(': case ')': case '*': case '+': case '-': case '.':
        case '?': case '[': case '\\': case ']': case '^': case '{': case '|': case '}': case '~': return true;
        default: return false;
        }
    }

    void literal(char32_t c) {
        drop_pending();
        begin_atom(true);
        if (cur().literal) ++cur().literal_count;
        if (needs_escape(c)) out_ += '\\';
        append_utf8(out_, c);
    }

    void atom_text(const std::string& text) {
        drop_pending();
        begin_atom(false);
        out_ += text;
    }

    void repetition(const std::string& op) {
        if (!repeatable_) throw Error{"Invalid preceding regular expression"};
        if (!repeated_) {
            out_ += op;
            repeated_ = true;
        } else {
            if (!extended_) throw Error{"Invalid preceding regular expression"};
            out_.insert(atom_start_, "(?:");
            for (Request& r : cur().pending)
                for (BranchRef& b : r) {
                    if (b.start >= atom_start_) b.start += 3;
                    if (b.end >= atom_start_) b.end += 3;
                }
            out_ += ')';
            out_ += op;
        }
        cur().literal = false;
    }

    void end_branch(Group& g) {
        g.finished.push_back({g.branch_start, out_.size(), g.literal, g.literal_count});
        for (Request& r : g.pending) g.collected.push_back(std::move(r));
        g.pending.clear();
    }

    void add_request(Group& g) {
        if (g.finished.size() < 2) return;
        bool all_literal = true;
        bool ordered = true;
        for (std::size_t i = 0; i < g.finished.size(); ++i) {
            all_literal = all_literal && g.finished[i].literal;
            if (i > 0 && g.finished[i].count > g.finished[i - 1].count) ordered = false;
        }
        if (!all_literal || ordered) return;
        Request r;
        for (const auto& b : g.finished) r.push_back({b.start, b.end, b.count});
        g.collected.push_back(std::move(r));
    }

    void open_group() {
        cur().literal = false;
        drop_pending();
        Group g;
        g.opening = out_.size();
        out_ += '(';
        g.branch_start = out_.size();
        groups_.push_back(std::move(g));
        repeatable_ = false;
    }

    void alternation() {
        Group& g = cur();
        end_branch(g);
        out_ += '|';
        g.branch_start = out_.size();
        g.literal = true;
        g.literal_count = 0;
        repeatable_ = false;
    }

    void close_group() {
        Group g = std::move(groups_.back());
        groups_.pop_back();
        end_branch(g);
        add_request(g);
        out_ += ')';
        atom_start_ = g.opening;
        repeatable_ = true;
        repeated_ = false;
        cur().pending = std::move(g.collected);
    }

    std::uint32_t bound() {
        std::uint64_t v = 0;
        while (pos_ < p_.size() && p_[pos_] >= '0' && p_[pos_] <= '9') {
            v = v * 10 + (p_[pos_] - '0');
            if (v > 32767) throw Error{"Regular expression too big"};
            ++pos_;
        }
        return static_cast<std::uint32_t>(v);
    }

    void interval() {
        bool has_m = pos_ < p_.size() && p_[pos_] >= '0' && p_[pos_] <= '9';
        std::uint32_t m = has_m ? bound() : 0;
        bool comma = false, has_n = false;
        std::uint32_t n = 0;
        if (at(pos_, ',')) {
            comma = true;
            ++pos_;
            has_n = pos_ < p_.size() && p_[pos_] >= '0' && p_[pos_] <= '9';
            if (has_n) n = bound();
        }
        if (pos_ >= p_.size()) throw Error{"Unmatched \\{"};
        if (extended_) {
            if (p_[pos_] != '}') throw Error{"Invalid content of \\{\\}"};
            ++pos_;
        } else {
            if (p_[pos_] != '\\') throw Error{"Invalid content of \\{\\}"};
            if (pos_ + 1 >= p_.size()) throw Error{"Unmatched \\{"};
            if (p_[pos_ + 1] != '}') throw Error{"Invalid content of \\{\\}"};
            pos_ += 2;
        }
        std::string op;
        if (has_m && !comma) op = "{" + std::to_string(m) + "}";
        else if (has_m && comma && !has_n) op = "{" + std::to_string(m) + ",}";
        else if (has_m && has_n) {
            if (n < m) throw Error{"Invalid content of \\{\\}"};
            op = "{" + std::to_string(m) + "," + std::to_string(n) + "}";
        } else if (!has_m && has_n) op = "{0," + std::to_string(n) + "}";
        else if (!has_m && comma) op = "{0,}";
        else throw Error{"Invalid content of \\{\\}"};
        repetition(op);
    }

    static void bracket_char(std::string& text, char32_t c) {
        switch (c) {
        case '&': case '-': case '[': case '\\': case ']': case '^': case '~': text += '\\'; break;
        default: break;
        }
        append_utf8(text, c);
    }

    static const char* class_text(const std::u32string& name) {
        static const std::pair<const char32_t*, const char*> CLASSES[] = {
            {U"alpha", "\\p{Alphabetic}"},
            {U"digit", "0-9"},
            {U"alnum", "\\p{Alphabetic}\\p{Nd}"},
            {U"upper", "\\p{Uppercase}"},
            {U"lower", "\\p{Lowercase}"},
            {U"space", "\\s"},
            {U"blank", "\\t\\p{Zs}"},
            {U"punct", "\\p{P}\\p{S}"},
            {U"cntrl", "\\p{Cc}"},
            // Letters, marks, numbers, punctuation and symbols: every general
            // category but separators and others.
            {U"graph", "\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}"},
            {U"print", "\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Zs}"},
            {U"xdigit", "0-9A-Fa-f"},
        };
        for (const auto& [n, t] : CLASSES)
            if (name == n) return t;
        return nullptr;
    }

    // [. x .] or [= x =] starting at pos_ (on the '['); the character.
    char32_t collating() {
        char32_t kind = p_[pos_ + 1];
        std::size_t from = pos_ + 2;
        std::size_t term = std::u32string::npos;
        for (std::size_t i = from; i + 1 < p_.size(); ++i)
            if (p_[i] == kind && p_[i + 1] == ']') {
                term = i;
                break;
            }
        if (term == std::u32string::npos) throw Error{"Unmatched [, [^, [:, [., or [="};
        if (term - from != 1) throw Error{"Invalid collation character"};
        pos_ = term + 2;
        return p_[from];
    }

    void bracket() {
        const Error unmatched{"Unmatched [, [^, [:, [., or [="};
        std::string text = "[";
        if (pos_ >= p_.size()) throw unmatched;
        bool negated = false;
        if (p_[pos_] == '^') {
            negated = true;
            text += '^';
            ++pos_;
        }
        bool first = true;
        while (true) {
            if (pos_ >= p_.size()) throw unmatched;
            char32_t c = p_[pos_];
            if (c == ']' && !first) {
                ++pos_;
                break;
            }
            char32_t item;
            if (c == '[' && pos_ + 1 < p_.size() && (p_[pos_ + 1] == ':' || p_[pos_ + 1] == '.' || p_[pos_ + 1] == '=')) {
                if (p_[pos_ + 1] == ':') {
                    std::size_t from = pos_ + 2;
                    std::size_t term = std::u32string::npos;
                    for (std::size_t i = from; i + 1 < p_.size(); ++i)
                        if (p_[i] == ':' && p_[i + 1] == ']') {
                            term = i;
                            break;
                        }
                    if (term == std::u32string::npos) throw unmatched;
                    const char* t = class_text(p_.substr(from, term - from));
                    if (t == nullptr) throw Error{"Invalid character class name"};
                    text += t;
                    pos_ = term + 2;
                    first = false;
                    continue;
                }
                item = collating();
            } else if (c == '-' && !first && !at(pos_ + 1, ']')) {
                if (pos_ + 1 >= p_.size()) throw unmatched;
                throw Error{"Invalid range end"};
            } else {
                item = c;
                ++pos_;
            }
            first = false;
            if (at(pos_, '-') && pos_ + 1 < p_.size() && p_[pos_ + 1] != ']') {
                ++pos_;
                char32_t e;
                if (p_[pos_] == '[' && pos_ + 1 < p_.size() && (p_[pos_ + 1] == '.' || p_[pos_ + 1] == '=')) {
                    e = collating();
                } else if (p_[pos_] == '[' && at(pos_ + 1, ':')) {
                    throw Error{"Invalid range end"};
                } else {
                    e = p_[pos_++];
                }
                if (e < item) throw Error{"Invalid range end"};
                bracket_char(text, item);
                text += '-';
                bracket_char(text, e);
            } else {
                bracket_char(text, item);
            }
        }
        if (newline_ && negated) text += sentinel_ ? "\\n\\x00" : "\\n";
        text += ']';
        atom_text(text);
    }

    void dollar_anchor() {
        dollar_ = true;
        anchor(sentinel_ && !newline_ ? "[^\\s\\S]" : "$");
    }

    void step() {
        char32_t c = p_[pos_++];
        switch (c) {
        case '$':
            if (extended_ || pos_ == p_.size() || (at(pos_, '\\') && (at(pos_ + 1, '|') || at(pos_ + 1, ')'))))
                dollar_anchor();
            else literal(c);
            return;
        case '^':
            if (extended_ || out_.size() == cur().branch_start) {
                caret_ = true;
                anchor("^");
            } else {
                literal(c);
            }
            return;
        case '.': atom_text(sentinel_ && newline_ ? "[^\\n\\x00]" : "."); return;
        case '[': bracket(); return;
        case '(':
            if (extended_) open_group();
            else literal(c);
            return;
        case ')':
            if (extended_ && groups_.size() > 1) close_group();
            else literal(c);
            return;
        case '*':
            if (!extended_ && !repeatable_) literal(c);
            else repetition("*");
            return;
        case '+':
        case '?':
            if (extended_) repetition(std::string(1, static_cast<char>(c)));
            else literal(c);
            return;
        case '{':
            if (extended_) interval();
            else literal(c);
            return;
        case '|':
            if (extended_) alternation();
            else literal(c);
            return;
        case '\\': escape(); return;
        default: literal(c); return;
        }
    }

    void escape() {
        if (pos_ >= p_.size()) throw Error{"Trailing backslash"};
        char32_t x = p_[pos_++];
        switch (x) {
        case '(':
            if (extended_) literal(x);
            else open_group();
            return;
        case ')':
            if (extended_) literal(x);
            else if (groups_.size() > 1) close_group();
            else throw Error{"Unmatched ( or \\("};
            return;
        case '{':
            if (extended_) literal(x);
            else interval();
            return;
        case '|':
            if (extended_) literal(x);
            else alternation();
            return;
        case '+':
        case '?':
            if (extended_) literal(x);
            else repetition(std::string(1, static_cast<char>(x)));
            return;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            throw Error{"Back references are not supported"};
        case '<':
            context_ = true;
            anchor(WORD_START);
            return;
        case '>':
            context_ = true;
            anchor(WORD_END);
            return;
        case 'b':
            context_ = true;
            anchor(WORD_BOUNDARY);
            return;
        case 'B':
            context_ = true;
            anchor(NOT_WORD_BOUNDARY);
            return;
        case '`':
            context_ = true;
            anchor("\\A");
            return;
        case '\'': anchor("\\z"); return;
        case 'w': atom_text(WORD); return;
        case 'W': atom_text(NON_WORD); return;
        case 's': atom_text("\\s"); return;
        case 'S': atom_text("\\S"); return;
        default: literal(x); return;
        }
    }

    // Puts the branches of an alternation of plain words longest first.
    void reorder(const Request& r) {
        if (r.empty()) return;
        std::vector<std::pair<std::size_t, std::string>> texts;
        for (const BranchRef& b : r) texts.emplace_back(b.count, out_.substr(b.start, b.end - b.start));
        std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::string joined;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i) joined += '|';
            joined += texts[i].second;
        }
        out_.replace(r.front().start, r.back().end - r.front().start, joined);
    }
};

} // namespace

std::variant<Translation, std::string> translate_pattern(std::string_view pattern, std::int64_t flags, bool sentinel) {
    try {
        return Translator(pattern, flags, sentinel).run();
    } catch (const Error& e) {
        return e.text;
    }
}

std::variant<std::unique_ptr<Engine>, std::string> translate(std::string_view pattern, std::int64_t flags, bool sentinel,
                                                             Translation* info) {
    auto t = translate_pattern(pattern, flags, sentinel);
    if (auto* err = std::get_if<std::string>(&t)) return *err;
    Translation& tr = std::get<Translation>(t);
    int code = 0;
    PCRE2_SIZE offset = 0;
    // Newlines are LF only; "$" without newline mode matches only at the very
    // end, and "^" in newline mode also after a final newline.
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(tr.pattern.data()), tr.pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY |
                                       PCRE2_ALT_CIRCUMFLEX,
                                   &code, &offset, cc);
    pcre2_compile_context_free(cc);
    if (re == nullptr) {
        if (code == PCRE2_ERROR_PATTERN_TOO_LARGE || code == PCRE2_ERROR_PATTERN_TOO_COMPLICATED ||
            code == PCRE2_ERROR_QUANTIFIER_TOO_BIG || code == PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP)
            return std::string("Regular expression too big");
        return std::string("Invalid regular expression");
    }
    auto engine = std::make_unique<Engine>();
    engine->code = re;
    engine->match_data = pcre2_match_data_create_from_pattern(re, nullptr);
    pcre2_pattern_info(re, PCRE2_INFO_CAPTURECOUNT, &engine->groups);
    if (info != nullptr) *info = tr;
    return engine;
}

std::shared_ptr<Compiled> compile(std::string_view pattern, std::int64_t flags) {
    thread_local std::unordered_map<std::string, std::map<std::int64_t, std::shared_ptr<Compiled>>> cache;
    std::string key(pattern);
    auto it = cache.find(key);
    if (it != cache.end()) {
        auto f = it->second.find(flags);
        if (f != it->second.end()) return f->second;
    }
    Translation info;
    auto r = translate(pattern, flags, false, &info);
    if (auto* err = std::get_if<std::string>(&r)) {
        error::raise(KESTRUN_SYM("regular-expression-syntax"), "make-regexp", *err, kFalse,
                     Value::list({Value::str(pattern)}));
        return nullptr;
    }
    auto c = std::make_shared<Compiled>();
    c->pattern = key;
    c->flags = flags;
    c->regex = std::move(std::get<std::unique_ptr<Engine>>(r));
    c->uses_caret = info.uses_caret;
    c->uses_dollar = info.uses_dollar;
    c->uses_context = info.uses_context;
    if (it == cache.end() && cache.size() > 255) cache.clear();
    cache[key][flags] = c;
    return c;
}

namespace {
Engine* sentinel_variant(Compiled& c) {
    if (!c.sentinel_built) {
        c.sentinel_built = true;
        auto r = translate(c.pattern, c.flags, true);
        if (auto* e = std::get_if<std::unique_ptr<Engine>>(&r)) c.sentinel_variant = std::move(*e);
    }
    return c.sentinel_variant.get();
}

std::size_t chars(std::string_view s, bool ascii) { return ascii ? s.size() : string::char_len(s); }
} // namespace

void Regexp::print(std::string& out, bool) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(compiled.get())));
    out += "#<regexp ";
    out += buf;
    out += ">";
}

// ---- searching ----

std::optional<std::vector<GroupSpan>> search(std::string_view subr, Compiled& c, std::string_view text, bool ascii,
                                             std::int64_t start, std::size_t p, std::int64_t exec_flags, bool& failed) {
    failed = false;
    bool newline = (c.flags & NEWLINE) != 0;
    bool A = (exec_flags & NOTBOL) && c.uses_caret;
    bool D = (exec_flags & NOTEOL) && c.uses_dollar;
    bool E = D && newline;
    Engine* engine = c.regex.get();
    if (D) {
        if (Engine* s = sentinel_variant(c)) engine = s;
    }
    std::string built;
    std::string_view subject;
    std::size_t from = 0;
    std::int64_t correction = 0;
    if (!A && !E) {
        subject = text.substr(p);
        correction = static_cast<std::int64_t>(p);
    } else if (E || p == 0 || c.uses_context || (newline && text[p - 1] == '\n')) {
        if (A) built += '\0';
        built.append(text.substr(p));
        if (E) built += '\0';
        subject = built;
        from = A ? 1 : 0;
        correction = static_cast<std::int64_t>(p) - (A ? 1 : 0);
    } else {
        subject = text;
        from = p;
    }
    // A backtracking engine can take exponential time on some patterns; the
    // limits turn such a search into an error instead of a hang.
    struct ContextFree {
        void operator()(pcre2_match_context* mc) const { pcre2_match_context_free(mc); }
    };
    thread_local std::unique_ptr<pcre2_match_context, ContextFree> context = [] {
        pcre2_match_context* mc = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(mc, 5000000);
        pcre2_set_depth_limit(mc, 100000);
        return std::unique_ptr<pcre2_match_context, ContextFree>(mc);
    }();
    int rc = pcre2_match(engine->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0,
                         engine->match_data, context.get());
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) {
        failed = true;
        error::misc(subr, "regular expression match limit exceeded", {});
        return std::nullopt;
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(engine->match_data);
    std::vector<GroupSpan> spans(engine->groups + 1);
    auto fix = [&](PCRE2_SIZE x) {
        std::int64_t v = static_cast<std::int64_t>(x) + correction;
        return static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(v, 0),
                                                               static_cast<std::int64_t>(text.size())));
    };
    std::size_t m0 = fix(ov[0]);
    std::int64_t m0_chars = start + static_cast<std::int64_t>(chars(text.substr(p, m0 - std::min(m0, p)), ascii));
    auto pos_of = [&](std::size_t b) -> std::int64_t {
        if (b >= m0) return m0_chars + static_cast<std::int64_t>(chars(text.substr(m0, b - m0), ascii));
        return m0_chars - static_cast<std::int64_t>(chars(text.substr(b, m0 - b), ascii));
    };
    for (std::size_t g = 0; g < spans.size(); ++g) {
        if (g >= static_cast<std::size_t>(rc) || ov[2 * g] == PCRE2_UNSET) continue;
        GroupSpan& s = spans[g];
        s.matched = true;
        s.start_byte = fix(ov[2 * g]);
        s.end_byte = fix(ov[2 * g + 1]);
        s.start = pos_of(s.start_byte);
        s.end = pos_of(s.end_byte);
    }
    return spans;
}

Value make_match_vector(const std::vector<GroupSpan>& spans, Value string) {
    std::vector<Value> items;
    items.reserve(spans.size() + 1);
    items.push_back(string);
    for (const GroupSpan& s : spans) {
        if (s.matched) items.push_back(cons(Value::integer(s.start), Value::integer(s.end)));
        else items.push_back(cons(Value::fixnum(-1), Value::fixnum(-1)));
    }
    return Value::vector(std::move(items));
}

// ---- argument rules ----

namespace {

std::optional<std::int64_t> exact_int(Value v) {
    if (v.is_fixnum()) return v.fixnum_value();
    if (v.type_code() == REAL) {
        double d = v.as<Real>()->value;
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    }
    error::wrong_type_no_subr("exact integer", v);
    return std::nullopt;
}

std::optional<std::int64_t> start_index(Value v, std::int64_t n) {
    auto bad = [&]() -> std::optional<std::int64_t> {
        error::value_out_of_range(Value::fixnum(0), Value::integer(n), v);
        return std::nullopt;
    };
    if (v.type_code() == BIGNUM) return bad();
    auto k = exact_int(v);
    if (!k) return std::nullopt;
    if (*k < 0 || *k > n) return bad();
    return k;
}

std::shared_ptr<Compiled> as_regexp(Value v) {
    if (Regexp* r = as_foreign<Regexp>(v)) return r->compiled;
    if (is_string(v)) return compile(string_view_of(v), EXTENDED);
    error::wrong_type_expecting("make-regexp", 1, "string", v);
    return nullptr;
}

struct Span {
    bool error = false;
    bool took_part = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The element of group n (a[k] or group 0 when absent) of a match vector.
Span group_span(Value match, const Value* a, std::size_t n, std::size_t k) {
    Span s;
    s.error = true;
    std::int64_t group = 0;
    if (!string::absent(a, n, k)) {
        if (!a[k].is_fixnum()) {
            error::wrong_type("vector-ref", 2, a[k]);
            return s;
        }
        group = a[k].fixnum_value();
    }
    if (!is_vector(match)) {
        error::wrong_type_expecting("vector-ref", 1, "vector", match);
        return s;
    }
    Vector* v = match.as<Vector>();
    if (group + 1 < 0 || static_cast<std::uint64_t>(group + 1) >= v->len) {
        error::out_of_range("vector-ref", 2, Value::integer(group + 1));
        return s;
    }
    Value e = v->items[group + 1];
    if (!e.is_pair()) {
        error::wrong_type("car", 1, e);
        return s;
    }
    s.error = false;
    Value st = car(e), en = cdr(e);
    if (st.is_fixnum() && en.is_fixnum() && st.fixnum_value() >= 0 && en.fixnum_value() >= st.fixnum_value()) {
        s.took_part = true;
        s.start = st.fixnum_value();
        s.end = en.fixnum_value();
    }
    return s;
}

// The characters [start, end) of element 0 (to its end when end < 0).
std::optional<std::string> match_text(Value match, std::int64_t start, std::int64_t end) {
    Value s = match.as<Vector>()->items[0];
    if (!is_string(s)) {
        error::wrong_type_expecting("substring", 1, "string", s);
        return std::nullopt;
    }
    const Text& t = s.as<String>()->text;
    std::size_t n = t.length();
    std::size_t c0 = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(start, 0)), n);
    std::size_t c1 = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
    if (c1 < c0) c1 = c0;
    std::string out;
    t.append_utf8_range(c0, c1, out);
    return out;
}

Value p_make_regexp(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("make-regexp", 1, "string", a[0]);
    std::int64_t flags = EXTENDED;
    for (std::size_t i = 1; i < n; ++i) {
        auto f = exact_int(a[i]);
        if (!f) return error::Thrown{};
        if (*f == 0) flags &= ~EXTENDED;
        else flags |= *f;
    }
    auto c = compile(string_view_of(a[0]), flags);
    if (!c) return error::Thrown{};
    return make_foreign<Regexp>(std::move(c));
}

Value p_regexpp(const Value* a, std::size_t) { return Value::boolean(as_foreign<Regexp>(a[0]) != nullptr); }

Value exec(const char* subr, Compiled& c, Value str, const Value* a, std::size_t n, std::size_t start_at,
           std::int64_t flags) {
    Text& t = str.as<String>()->text;
    std::string_view text = t.view();
    bool ascii = t.is_ascii();
    std::int64_t len = static_cast<std::int64_t>(t.length());
    std::int64_t start = 0;
    if (!string::absent(a, n, start_at)) {
        auto s = start_index(a[start_at], len);
        if (!s) return error::Thrown{};
        start = *s;
    }
    bool failed = false;
    auto spans = search(subr, c, text, ascii, start, string::nth_offset(text, static_cast<std::size_t>(start), ascii),
                        flags, failed);
    if (failed) return error::Thrown{};
    if (!spans) return kFalse;
    return make_match_vector(*spans, str);
}

Value p_regexp_exec(const Value* a, std::size_t n) {
    Regexp* r = as_foreign<Regexp>(a[0]);
    if (r == nullptr) return error::wrong_type_expecting("regexp-exec", 1, "regexp", a[0]);
    if (!is_string(a[1])) return error::wrong_type_expecting("regexp-exec", 2, "string", a[1]);
    std::int64_t flags = 0;
    if (!string::absent(a, n, 3)) {
        auto f = exact_int(a[3]);
        if (!f) return error::Thrown{};
        flags = *f;
    }
    Compiled& c = *r->compiled;
    Text& t = a[1].as<String>()->text;
    bool memo = t.shared && (string::absent(a, n, 2) || (a[2].is_fixnum() && a[2].fixnum_value() >= 0));
    std::int64_t start = string::absent(a, n, 2) ? 0 : a[2].is_fixnum() ? a[2].fixnum_value() : -1;
    LastExec& last = c.last_exec;
    if (memo && last.valid && last.storage == t.data && last.length == t.len && last.wide == t.wide &&
        last.start == start && last.flags == flags)
        return last.matched ? make_match_vector(last.spans, a[1]) : kFalse;
    Value result = exec("regexp-exec", c, a[1], a, n, 2, flags);
    if (memo && !result.failed()) {
        last.valid = true;
        last.storage = t.data;
        last.length = t.len;
        last.wide = t.wide;
        last.start = start;
        last.flags = flags;
        last.matched = result != kFalse;
        last.spans.clear();
        if (last.matched) {
            Vector* v = result.as<Vector>();
            for (std::uint64_t i = 1; i < v->len; ++i) {
                GroupSpan g;
                Value e = v->items[i];
                g.matched = car(e).fixnum_value() >= 0;
                g.start = car(e).fixnum_value();
                g.end = cdr(e).fixnum_value();
                last.spans.push_back(g);
            }
        }
    }
    return result;
}

Value p_string_match(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("make-regexp", 1, "string", a[0]);
    auto c = compile(string_view_of(a[0]), EXTENDED);
    if (!c) return error::Thrown{};
    if (!is_string(a[1])) return error::wrong_type_expecting("regexp-exec", 2, "string", a[1]);
    return exec("string-match", *c, a[1], a, n, 2, 0);
}

// All accepted matches of c over text: empty matches right after a previous
// match are refused. False when the engine gave up.
bool all_matches(const char* subr, Compiled& c, std::string_view text, std::int64_t flags,
                 const std::function<bool(const std::vector<GroupSpan>&)>& take) {
    bool ascii = string::bytes_ascii(text);
    std::int64_t len = static_cast<std::int64_t>(string::char_count(text, ascii));
    std::int64_t start = 0;
    std::size_t start_byte = 0;
    bool abut = false;
    while (true) {
        bool failed = false;
        auto spans = search(subr, c, text, ascii, start, start_byte, flags | (start != 0 ? NOTBOL : 0), failed);
        if (failed) return false;
        if (!spans) return true;
        const GroupSpan& g0 = (*spans)[0];
        if (g0.start == g0.end && abut) {
            if (start == len) return true;
            ++start;
            start_byte += string::lead_len(static_cast<unsigned char>(text[start_byte]));
            abut = false;
            continue;
        }
        if (!take(*spans)) return false;
        start = g0.end;
        start_byte = g0.end_byte;
        abut = true;
    }
}

Value p_list_matches(const Value* a, std::size_t n) {
    auto c = as_regexp(a[0]);
    if (!c) return error::Thrown{};
    if (!is_string(a[1])) return error::wrong_type_expecting("regexp-exec", 2, "string", a[1]);
    std::int64_t flags = 0;
    if (!string::absent(a, n, 2)) {
        auto f = exact_int(a[2]);
        if (!f) return error::Thrown{};
        flags = *f;
    }
    std::vector<Value> out;
    if (!all_matches("list-matches", *c, string_view_of(a[1]), flags, [&](const std::vector<GroupSpan>& s) {
            out.push_back(make_match_vector(s, a[1]));
            return true;
        }))
        return error::Thrown{};
    return Value::list(out.data(), out.size());
}

Value p_fold_matches(const Value* a, std::size_t n) {
    auto c = as_regexp(a[0]);
    if (!c) return error::Thrown{};
    if (!is_string(a[1])) return error::wrong_type_expecting("regexp-exec", 2, "string", a[1]);
    std::int64_t flags = 0;
    if (!string::absent(a, n, 4)) {
        auto f = exact_int(a[4]);
        if (!f) return error::Thrown{};
        flags = *f;
    }
    std::string copy(string_view_of(a[1]));
    Value acc = a[2];
    if (!all_matches("fold-matches", *c, copy, flags, [&](const std::vector<GroupSpan>& s) {
            Value args[2] = {make_match_vector(s, a[1]), acc};
            acc = eval::apply(a[3], args, 2);
            return !acc.failed();
        }))
        return error::Thrown{};
    return acc;
}

Value p_regexp_matchp(const Value* a, std::size_t) {
    if (!is_vector(a[0])) return kFalse;
    Vector* v = a[0].as<Vector>();
    if (v->len == 0) return error::out_of_range("vector-ref", 2, Value::fixnum(0));
    if (!is_string(v->items[0])) return kFalse;
    auto integral = [](Value x) {
        if (x.is_fixnum() || x.type_code() == BIGNUM) return true;
        if (x.type_code() == REAL) {
            double d = x.as<Real>()->value;
            return std::isfinite(d) && d == std::floor(d);
        }
        return false;
    };
    for (std::uint64_t i = 1; i < v->len; ++i) {
        Value e = v->items[i];
        if (!e.is_pair() || !integral(car(e)) || !integral(cdr(e))) return kFalse;
    }
    return kTrue;
}

Value p_match_count(const Value* a, std::size_t) {
    if (!is_vector(a[0])) return error::wrong_type_expecting("vector-ref", 1, "vector", a[0]);
    return Value::integer(static_cast<std::int64_t>(a[0].as<Vector>()->len) - 1);
}

Value p_match_string(const Value* a, std::size_t) {
    if (!is_vector(a[0])) return error::wrong_type_expecting("vector-ref", 1, "vector", a[0]);
    Vector* v = a[0].as<Vector>();
    if (v->len == 0) return error::out_of_range("vector-ref", 2, Value::fixnum(0));
    return v->items[0];
}

template <int Which> Value p_match_part(const Value* a, std::size_t n) {
    Span s = group_span(a[0], a, n, 1);
    if (s.error) return error::Thrown{};
    if (!s.took_part) return kFalse;
    if (Which == 0) return Value::integer(s.start);
    if (Which == 1) return Value::integer(s.end);
    auto t = match_text(a[0], s.start, s.end);
    if (!t) return error::Thrown{};
    return Value::str(*t);
}

// The text before (prefix) or after group 0; none with the error pending.
std::optional<std::string> prefix_suffix(Value match, bool prefix) {
    Span s = group_span(match, nullptr, 0, 0);
    if (s.error) return std::nullopt;
    if (!s.took_part) {
        error::wrong_type("substring", prefix ? 3 : 2, kFalse);
        return std::nullopt;
    }
    return prefix ? match_text(match, 0, s.start) : match_text(match, s.end, -1);
}

Value p_match_prefix(const Value* a, std::size_t) {
    auto t = prefix_suffix(a[0], true);
    if (!t) return error::Thrown{};
    return Value::str(*t);
}

Value p_match_suffix(const Value* a, std::size_t) {
    auto t = prefix_suffix(a[0], false);
    if (!t) return error::Thrown{};
    return Value::str(*t);
}

Value p_regexp_quote(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("regexp-quote", 1, "string", a[0]);
    std::string out;
    for (char ch : string_view_of(a[0])) {
        switch (ch) {
        case '$': case '*': case '.': case '[': case '\\': case '^':
            out += '\\';
            out += ch;
            break;
        case '(': case ')': case '+': case '?': case '{': case '|': case '}':
            out += '[';
            out += ch;
            out += ']';
            break;
        default: out += ch; break;
        }
    }
    return Value::str(out);
}

// Where substituted text goes: a new string or a port.
struct Sink {
    port::Port* port = nullptr;
    std::string text;
    // False with the port's error pending.
    [[nodiscard]] bool write(std::string_view s) {
        if (port != nullptr) return port->write_str(s);
        text += s;
        return true;
    }
};

bool sink_arg(const char* subr, Value v, Sink& sink) {
    if (v == kFalse) return true;
    sink.port = port::as_port(v);
    if (sink.port == nullptr) {
        error::wrong_type(subr, 1, v);
        return false;
    }
    return true;
}

Value bad_item(Value item) {
    return error::misc("", "~A ~S", {KESTRUN_SYM("wrong-type-arg"), item});
}

// Writes group k of the match, or "#f" when it did not take part.
bool write_group(Sink& sink, Value match, Value k) {
    Span s = group_span(match, &k, 1, 0);
    if (s.error) return false;
    if (!s.took_part) return sink.write("#f");
    auto t = match_text(match, s.start, s.end);
    if (!t) return false;
    return sink.write(*t);
}

Value p_regexp_substitute(const Value* a, std::size_t n) {
    Sink sink;
    if (!sink_arg("regexp-substitute", a[0], sink)) return error::Thrown{};
    for (std::size_t i = 2; i < n; ++i) {
        Value item = a[i];
        if (is_string(item)) {
            if (!sink.write(string_view_of(item))) return error::Thrown{};
        } else if (item.is_fixnum()) {
            if (!write_group(sink, a[1], item)) return error::Thrown{};
        } else if (item == KESTRUN_SYM("pre") || item == KESTRUN_SYM("post")) {
            auto t = prefix_suffix(a[1], item == KESTRUN_SYM("pre"));
            if (!t || !sink.write(*t)) return error::Thrown{};
        } else {
            return bad_item(item);
        }
    }
    return a[0] == kFalse ? Value::str(sink.text) : kUnspecified;
}

struct Substitution {
    Sink& sink;
    std::string_view text;
    Value string;
    const Value* items;
    std::size_t count;
    std::vector<std::vector<GroupSpan>> matches;

    // Writes the substitution from match mi on, the text before it starting at prev.
    bool run(std::size_t mi, std::size_t prev) {
        while (true) {
            if (mi == matches.size()) return sink.write(text.substr(prev));
            const GroupSpan& g0 = matches[mi][0];
            Value match = make_match_vector(matches[mi], string);
            bool continued = false;
            for (std::size_t k = 0; k < count; ++k) {
                Value item = items[k];
                if (is_string(item)) {
                    if (!sink.write(string_view_of(item))) return false;
                } else if (item.is_fixnum()) {
                    if (!write_group(sink, match, item)) return false;
                } else if (Value::is_procedure(item)) {
                    Value r = eval::apply(item, &match, 1);
                    if (r.failed()) return false;
                    if (!sink.write(printer::display_string(r))) return false;
                } else if (item == KESTRUN_SYM("pre")) {
                    if (!sink.write(text.substr(prev, g0.start_byte - std::min(prev, g0.start_byte)))) return false;
                } else if (item == KESTRUN_SYM("post")) {
                    if (k + 1 == count) {
                        continued = true;
                        break;
                    }
                    if (!run(mi + 1, g0.end_byte)) return false;
                } else {
                    bad_item(item);
                    return false;
                }
            }
            if (!continued) return true;
            prev = g0.end_byte;
            ++mi;
        }
    }
};

Value p_regexp_substitute_global(const Value* a, std::size_t n) {
    Sink sink;
    if (!sink_arg("regexp-substitute/global", a[0], sink)) return error::Thrown{};
    auto c = as_regexp(a[1]);
    if (!c) return error::Thrown{};
    if (!is_string(a[2])) return error::wrong_type_expecting("regexp-exec", 2, "string", a[2]);
    std::string copy(string_view_of(a[2]));
    Substitution sub{sink, copy, a[2], a + 3, n - 3, {}};
    if (!all_matches("regexp-substitute/global", *c, copy, 0, [&](const std::vector<GroupSpan>& s) {
            sub.matches.push_back(s);
            return true;
        }))
        return error::Thrown{};
    if (!sub.run(0, 0)) return error::Thrown{};
    return a[0] == kFalse ? Value::str(sink.text) : kUnspecified;
}

void defvar(std::string_view name, Value v) {
    module::module_ensure_local_variable(module::core_module(), intern(name)).as<Variable>()->value = v;
}

} // namespace

void register_primitives() {
    defvar("regexp/basic", Value::fixnum(0));
    defvar("regexp/extended", Value::fixnum(1));
    defvar("regexp/icase", Value::fixnum(2));
    defvar("regexp/newline", Value::fixnum(4));
    defvar("regexp/notbol", Value::fixnum(1));
    defvar("regexp/noteol", Value::fixnum(2));
    using module::defprim;
    defprim("make-regexp", 1, 0, true, p_make_regexp);
    defprim("regexp?", 1, 0, false, p_regexpp);
    defprim("regexp-exec", 2, 2, false, p_regexp_exec);
    defprim("string-match", 2, 1, false, p_string_match);
    defprim("list-matches", 2, 1, false, p_list_matches);
    defprim("fold-matches", 4, 1, false, p_fold_matches);
    defprim("regexp-match?", 1, 0, false, p_regexp_matchp);
    defprim("match:count", 1, 0, false, p_match_count);
    defprim("match:string", 1, 0, false, p_match_string);
    defprim("match:start", 1, 1, false, p_match_part<0>);
    defprim("match:end", 1, 1, false, p_match_part<1>);
    defprim("match:substring", 1, 1, false, p_match_part<2>);
    defprim("match:prefix", 1, 0, false, p_match_prefix);
    defprim("match:suffix", 1, 0, false, p_match_suffix);
    defprim("regexp-quote", 1, 0, false, p_regexp_quote);
    defprim("regexp-substitute", 2, 0, true, p_regexp_substitute);
    defprim("regexp-substitute/global", 3, 0, true, p_regexp_substitute_global);
}

} // namespace kestrun_scheme::prims::regex
