#include "engraver/parser/lexer.hpp"

#include <array>
#include <charconv>
#include <iostream>

#include "engraver/parser.hpp"
#include "engraver/parser/parse_scm.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/pitch.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/vd_module.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::parser::lexer {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace err = kestrun_scheme::error;
namespace tok = kestrun::parser::tables;
using input::Input;
using input::SourceFile;

namespace {

struct KeywordRow {
    std::string_view name;
    std::uint16_t code;
};

constexpr std::array<KeywordRow, 45> KEYWORDS = {{
    {"accepts", 3},     {"addlyrics", 4},    {"alias", 5},         {"alternative", 6}, {"book", 7},
    {"bookpart", 8},    {"change", 9},       {"chordmode", 10},    {"chords", 11},     {"consists", 12},
    {"context", 13},    {"default", 14},     {"defaultchild", 15}, {"denies", 16},     {"description", 17},
    {"drummode", 18},   {"drums", 19},       {"etc", 20},          {"figuremode", 21}, {"figures", 22},
    {"header", 23},     {"layout", 25},      {"lyricmode", 26},    {"lyrics", 27},     {"lyricsto", 28},
    {"markup", 29},     {"markuplist", 30},  {"midi", 31},         {"name", 32},       {"new", 49},
    {"notemode", 33},   {"override", 34},    {"paper", 35},        {"remove", 36},     {"repeat", 37},
    {"rest", 38},       {"revert", 39},      {"score", 40},        {"sequential", 42}, {"set", 43},
    {"simultaneous", 44}, {"tempo", 45},     {"type", 46},         {"unset", 47},      {"with", 48},
}};

bool is_letter_byte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 128; }
bool is_digit_byte(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_white_byte(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_single_char_token(unsigned char c) {
    return std::string_view("-+*/=<>{}!?_^',.:").find(static_cast<char>(c)) != std::string_view::npos;
}

// The number a run of decimal digits stands for; 0 when it cannot be read.
Value integer_of_digits(std::string_view digits) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc() && end == digits.data() + digits.size()) return Value::integer(n);
    mpz_class big;
    if (big.set_str(std::string(digits), 10) != 0) return Value::fixnum(0);
    return kestrun_scheme::number::from_mpz(big);
}

Value real_of_text(std::string_view text) {
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    (void)end;
    if (ec != std::errc()) d = 0;
    return Value::real(d);
}

// The byte length of the UTF-8 sequence that starts with b (1 for a byte
// that starts none).
std::size_t utf8_sequence_length(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

} // namespace

std::uint16_t keyword_code(std::string_view name) {
    for (const KeywordRow& row : KEYWORDS)
        if (row.name.size() == name.size() && row.name == name) return row.code;
    return 0;
}

VdLexer* as_lexer(Value v) { return val::as_foreign<VdLexer>(v); }

// ---- the scanner ----

struct VdLexer::Scan {
    VdLexer& lx;

    SourceFile& src() { return *lx.include_stack.back(); }
    std::size_t& pos() { return lx.position_stack.back(); }
    std::string_view rest() {
        const std::string& d = src().data;
        return std::string_view(d).substr(std::min(pos(), d.size()));
    }
    int at(std::size_t i) {
        std::string_view r = rest();
        return i < r.size() ? static_cast<unsigned char>(r[i]) : -1;
    }
    void advance(std::size_t n) {
        lx.token_location = Input(&src(), pos(), pos() + n);
        pos() += n;
    }
    Token make(std::uint16_t code, Value value) { return Token{code, value, lx.token_location}; }
    Token unspecified(std::uint16_t code) { return make(code, val::kUnspecified); }

    void push(LexerState s) {
        lx.state_stack.push_back(lx.state);
        lx.state = s;
    }

    // The token text as UTF-8; each invalid sequence is warned about at
    // its own place and replaced.
    std::string text_of(std::string_view bytes, std::size_t from) {
        std::string repaired = kestrun_scheme::utf8::repair(bytes);
        if (repaired == bytes) return repaired;
        std::size_t i = 0;
        while (i < bytes.size()) {
            std::size_t n = std::min(utf8_sequence_length(static_cast<unsigned char>(bytes[i])), bytes.size() - i);
            std::string_view piece = bytes.substr(i, n);
            if (kestrun_scheme::utf8::repair(piece) != piece) {
                Input(&src(), from + i, from + i + 1).warning("non-UTF-8 input");
                n = 1;
            }
            i += n;
        }
        return repaired;
    }

    // A word: a letter (or high byte), then letters with single "-" or "_"
    // between them. Its length, 0 when none starts at i.
    std::size_t word_length(std::size_t i) {
        std::string_view r = rest();
        if (i >= r.size() || !is_letter_byte(static_cast<unsigned char>(r[i]))) return 0;
        std::size_t j = i + 1;
        for (;;) {
            while (j < r.size() && is_letter_byte(static_cast<unsigned char>(r[j]))) ++j;
            if (j + 1 < r.size() && (r[j] == '-' || r[j] == '_') && is_letter_byte(static_cast<unsigned char>(r[j + 1]))) {
                j += 2;
                continue;
            }
            break;
        }
        return j - i;
    }

    std::size_t digits_length(std::size_t i) {
        std::string_view r = rest();
        std::size_t j = i;
        while (j < r.size() && is_digit_byte(static_cast<unsigned char>(r[j]))) ++j;
        return j - i;
    }

    // ---- the common rules ----

    // Embedded Scheme after "#" (dollar false) or "$" (dollar true). A
    // token, or none when nothing is produced.
    std::optional<Token> embedded(bool dollar) {
        advance(1);
        Input hash = lx.token_location;
        VdParser* parser = as_parser(lx.owner);
        auto [form, used] = parse_scm::parse_embedded_scheme(Input(&src(), pos(), pos()), parser);
        pos() = std::max(pos(), used.end);
        lx.token_location = hash;
        if (!dollar) {
            if (form == val::kUndefined) lx.error_flags = 1;
            return make(tok::SCM_TOKEN, form);
        }
        Value v = lx.evaluate_embedded(form, hash, ValuesPolicy::dollar);
        if (v.failed()) return make(tok::SCM_TOKEN, val::kThrown);
        if (lx.state == LexerState::Markup && Value::is_procedure(v)) {
            Value sig_proc = KESTRUN_VD_VAR("markup-command-signature");
            Value sig = kestrun_scheme::eval::apply(sig_proc, &v, 1);
            if (sig.failed()) return make(tok::MARKUP_FUNCTION, val::kThrown);
            if (sig.truthy()) {
                Value is_list = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("markup-list-function?"), &v, 1);
                if (is_list.failed()) return make(tok::MARKUP_FUNCTION, val::kThrown);
                lx.push_markup_predicates(sig);
                return make(is_list.truthy() ? tok::MARKUP_LIST_FUNCTION : tok::MARKUP_FUNCTION, v);
            }
        }
        auto [code, value] = lx.scan_scm_id(v);
        if (value == val::kUnspecified) return std::nullopt;
        return make(code, value);
    }

    // ---- escaped words ----

    // \word in music, lyric and markup modes, and backslash-quoted names:
    // a directive (none), a keyword, an identifier or an unknown command.
    std::optional<Token> escaped_word(std::string_view word, bool directives) {
        if (directives) {
            if (word == "include") {
                push(LexerState::Include);
                return std::nullopt;
            }
            if (word == "version" || word == "sourcefilename" || word == "sourcefileline") {
                std::size_t n = 0;
                while (is_white_byte(static_cast<unsigned char>(at(n)))) ++n;
                if (n > 0) pos() += n;
                push(word == "version" ? LexerState::Version
                                       : word == "sourcefilename" ? LexerState::SourceFileName : LexerState::SourceFileLine);
                return std::nullopt;
            }
            if (word == "maininput") {
                if (lx.main_input) {
                    lx.lexer_error("\\maininput not allowed outside init files");
                } else {
                    LexerState current = lx.state;
                    lx.start_main_input();
                    lx.main_input_level = lx.include_depth();
                    lx.main_input = true;
                    lx.state_stack.push_back(current);
                    lx.state_stack.push_back(LexerState::MainInput);
                    lx.state = current;
                }
                return std::nullopt;
            }
        }
        if (std::uint16_t code = keyword_code(word)) return unspecified(code);
        if (std::optional<Value> v = lx.lookup_identifier(word)) {
            auto [code, value] = lx.scan_scm_id(lx.stamp_music(*v));
            return make(code, value);
        }
        lx.lexer_error("unknown command: `\\" + std::string(word) + "'");
        return make(tok::STRING, Value::str(word));
    }

    Token shorthand(std::string_view text) {
        if (std::optional<Value> v = lx.lookup_identifier(text)) {
            auto [code, value] = lx.scan_scm_id(lx.stamp_music(*v));
            return make(code, value);
        }
        lx.lexer_error("undefined character or shorthand: " + std::string(text));
        return make(tok::STRING, Value::str(text));
    }

    Token invalid_character() {
        std::size_t n = utf8_sequence_length(static_cast<unsigned char>(at(0)));
        std::size_t have = rest().size();
        if (n > have) n = have;
        std::string text = kestrun_scheme::utf8::repair(rest().substr(0, n));
        advance(n);
        lx.lexer_error("invalid character: `" + text + "'");
        return unspecified(tok::INVALID_TOKEN);
    }

    // A backslash in music and lyric modes (at(0) is the backslash).
    std::optional<Token> backslash(bool numbers) {
        if (std::size_t w = word_length(1)) {
            std::string word(rest().substr(1, w));
            advance(1 + w);
            return escaped_word(word, true);
        }
        if (at(1) == '"') {
            advance(2);
            push(LexerState::CommandQuote);
            lx.string_buffer.clear();
            return std::nullopt;
        }
        if (numbers && is_digit_byte(static_cast<unsigned char>(at(1)))) {
            std::size_t d = digits_length(1);
            Value n = integer_of_digits(rest().substr(1, d));
            advance(1 + d);
            return make(tok::E_UNSIGNED, n);
        }
        std::size_t len = (at(1) < 0 || at(1) == '\n') ? 1 : 2;
        std::string text(rest().substr(0, len));
        advance(len);
        return shorthand(text);
    }

    // FRACTION, REAL or UNSIGNED at the start; none when no number starts.
    std::optional<Token> number(bool initial, bool reals) {
        std::size_t d = digits_length(0);
        if (d > 0 && at(d) == '/' && is_digit_byte(static_cast<unsigned char>(at(d + 1)))) {
            std::size_t e = digits_length(d + 1);
            Value num = integer_of_digits(rest().substr(0, d));
            Value den = integer_of_digits(rest().substr(d + 1, e));
            advance(d + 1 + e);
            return make(tok::FRACTION, val::cons(num, den));
        }
        std::size_t real = 0;
        if (initial) {
            std::size_t i = at(0) == '-' ? 1 : 0;
            std::size_t id = digits_length(i);
            if (id > 0 && at(i + id) == '.') real = i + id + 1 + digits_length(i + id + 1);
            else if (id > 0 && i == 1) real = i + id;
            else if (id == 0 && at(i) == '.' && digits_length(i + 1) > 0) real = i + 1 + digits_length(i + 1);
        } else if (reals && d > 0 && at(d) == '.' && digits_length(d + 1) > 0) {
            real = d + 1 + digits_length(d + 1);
        }
        if (real > 0) {
            std::string text(rest().substr(0, real));
            advance(real);
            return make(tok::REAL, real_of_text(text));
        }
        if (d > 0) {
            Value n = integer_of_digits(rest().substr(0, d));
            advance(d);
            return make(tok::UNSIGNED, n);
        }
        return std::nullopt;
    }

    // ---- the states ----

    std::optional<Token> music_mode() {
        LexerState s = lx.state;
        int c = at(0);
        if (c == '<' || c == '>') {
            if (s == LexerState::Figures) {
                advance(1);
                return unspecified(c == '<' ? tok::FIGURE_OPEN : tok::FIGURE_CLOSE);
            }
            if (at(1) == c) {
                advance(2);
                return unspecified(c == '<' ? tok::DOUBLE_ANGLE_OPEN : tok::DOUBLE_ANGLE_CLOSE);
            }
            advance(1);
            return unspecified(c == '<' ? tok::ANGLE_OPEN : tok::ANGLE_CLOSE);
        }
        if (s == LexerState::Figures) {
            auto alteration_char = [](int b) { return b == '!' || b == '+' || b == '-'; };
            if (alteration_char(c)) {
                std::size_t n = 1;
                while (alteration_char(at(n)) || is_white_byte(static_cast<unsigned char>(std::max(at(n), 0)))) ++n;
                std::string text = text_of(rest().substr(0, n), pos());
                advance(n);
                return make(tok::FIGURE_ALTERATION_EXPR, Value::str(text));
            }
            if (c == '[') {
                std::size_t n = 1;
                while (at(n) >= 0 && is_white_byte(static_cast<unsigned char>(at(n)))) ++n;
                if (alteration_char(at(n))) {
                    std::size_t m = n;
                    while (alteration_char(at(m)) || (at(m) >= 0 && is_white_byte(static_cast<unsigned char>(at(m))))) ++m;
                    if (at(m) == ']') {
                        std::string text = text_of(rest().substr(0, m + 1), pos());
                        advance(m + 1);
                        return make(tok::FIGURE_ALTERATION_EXPR, Value::str(text));
                    }
                }
                advance(1);
                return unspecified(tok::CHAR_LBRACKET);
            }
            if (c == ']') {
                advance(1);
                return unspecified(tok::CHAR_RBRACKET);
            }
            if (c == '_') {
                advance(1);
                return unspecified(tok::FIGURE_SPACE);
            }
            if (c == '\\' && (at(1) == '+' || at(1) == '!' || at(1) == '\\')) {
                int d = at(1);
                advance(2);
                return unspecified(d == '+' ? tok::E_PLUS : d == '!' ? tok::E_EXCLAMATION : tok::E_BACKSLASH);
            }
        }
        if (std::size_t w = word_length(0)) {
            std::string word = text_of(rest().substr(0, w), pos());
            advance(w);
            if (s != LexerState::Initial && w == 1) {
                if (word == "R") return unspecified(tok::MULTI_MEASURE_REST);
                if (word == "q") return unspecified(tok::CHORD_REPETITION);
                if (word == "r" || word == "s") return make(tok::RESTNAME, Value::str(word));
            }
            if (s == LexerState::Notes || s == LexerState::Chords) {
                Value sym = val::intern(word);
                Value table = lx.pitch_table();
                if (table != val::kFalse) {
                    if (std::optional<Value> hit = kestrun_scheme::hashtable::table_ref(table, sym, 0)) {
                        Value found = *hit;
                        if (val::is_symbol(found)) return make(tok::DRUM_PITCH, found);
                        if (pitch::as_pitch(found) != nullptr)
                            return make(s == LexerState::Notes ? tok::NOTENAME_PITCH : tok::TONICNAME_PITCH, found);
                        return make(tok::SYMBOL, Value::str(word));
                    }
                }
                if (s == LexerState::Chords && lx.chord_modifier_table != val::kFalse) {
                    if (std::optional<Value> hit =
                            kestrun_scheme::hashtable::table_ref(lx.chord_modifier_table, sym, 0))
                        return make(tok::CHORD_MODIFIER, *hit);
                }
            }
            return make(tok::SYMBOL, Value::str(word));
        }
        if (c == '\\') return backslash(s == LexerState::Figures || s == LexerState::Notes);
        if (std::optional<Token> n = number(s == LexerState::Initial, s == LexerState::Figures || s == LexerState::Notes))
            return n;
        if (s == LexerState::Chords) {
            if (c == '-') {
                advance(1);
                return unspecified(tok::CHORD_MINUS);
            }
            if (c == '/' && at(1) == '+') {
                advance(2);
                return unspecified(tok::CHORD_BASS);
            }
            if (c == '/') {
                advance(1);
                return unspecified(tok::CHORD_SLASH);
            }
            if (c == ':') {
                advance(1);
                return unspecified(tok::CHORD_COLON);
            }
            if (c == '^') {
                advance(1);
                return unspecified(tok::CHORD_CARET);
            }
        }
        if (is_single_char_token(static_cast<unsigned char>(c))) {
            advance(1);
            return unspecified(tok::char_token(static_cast<unsigned char>(c)));
        }
        std::string text(rest().substr(0, 1));
        advance(1);
        return shorthand(text);
    }

    std::optional<Token> lyric_mode() {
        int c = at(0);
        if (c == '*' || c == '.' || c == '=' || c == '{' || c == '}') {
            advance(1);
            return unspecified(tok::char_token(static_cast<unsigned char>(c)));
        }
        if (c == '|') {
            advance(1);
            return shorthand("|");
        }
        if (is_digit_byte(static_cast<unsigned char>(c))) return number(false, true);
        if (c == '\\') return backslash(false);
        std::size_t n = 0;
        for (;;) {
            int b = at(n);
            if (b < 0 || is_white_byte(static_cast<unsigned char>(b)) || b == '"' || b == '#' || b == '$' ||
                is_digit_byte(static_cast<unsigned char>(b)) || b == '\\' || b == '{' || b == '}')
                break;
            ++n;
        }
        if (n == 0) return invalid_character();
        std::string word = text_of(rest().substr(0, n), pos());
        advance(n);
        if (word == "<<") return unspecified(tok::DOUBLE_ANGLE_OPEN);
        if (word == ">>") return unspecified(tok::DOUBLE_ANGLE_CLOSE);
        if (word == "__") return unspecified(tok::EXTENDER);
        if (word == "--") return unspecified(tok::HYPHEN);
        for (char& ch : word)
            if (ch == '_') ch = ' ';
        return make(tok::SYMBOL, Value::str(word));
    }

    std::optional<Token> markup_mode() {
        int c = at(0);
        if (c == '{' || c == '}') {
            advance(1);
            return unspecified(tok::char_token(static_cast<unsigned char>(c)));
        }
        if (c == '\\') {
            if (at(1) == '"') {
                advance(2);
                push(LexerState::CommandQuote);
                lx.string_buffer.clear();
                return std::nullopt;
            }
            std::size_t w = word_length(1);
            if (w == 0) return invalid_character();
            std::string word(rest().substr(1, w));
            advance(1 + w);
            if (word == "score-lines") return unspecified(tok::SCORELINES);
            if (word == "score") return unspecified(tok::SCORE);
            Value name = Value::str(word);
            for (int pass = 0; pass < 2; ++pass) {
                Value lookup =
                    pass == 0 ? KESTRUN_VD_VAR("lookup-markup-command") : KESTRUN_VD_VAR("lookup-markup-list-command");
                if (!Value::is_procedure(lookup)) continue;
                Value found = kestrun_scheme::eval::apply(lookup, &name, 1);
                if (found.failed()) return make(tok::MARKUP_FUNCTION, val::kThrown);
                if (found.is_pair()) {
                    lx.push_markup_predicates(val::cdr(found));
                    return make(pass == 0 ? tok::MARKUP_FUNCTION : tok::MARKUP_LIST_FUNCTION, val::car(found));
                }
            }
            return escaped_word(word, false);
        }
        std::size_t n = 0;
        for (;;) {
            int b = at(n);
            if (b < 0 || is_white_byte(static_cast<unsigned char>(b)) || b == '"' || b == '#' || b == '$' || b == '\\' ||
                b == '{' || b == '}')
                break;
            ++n;
        }
        std::string text = text_of(rest().substr(0, n), pos());
        advance(n);
        return make(tok::SYMBOL, Value::str(text));
    }

    std::optional<Token> include_mode() {
        int c = at(0);
        if (c == '"') {
            std::size_t close = rest().find('"', 1);
            if (close == std::string_view::npos) {
                advance(rest().size());
                lx.lexer_error("end quote missing");
                lx.pop_state();
                return std::nullopt;
            }
            std::string name = text_of(rest().substr(1, close - 1), pos() + 1);
            advance(close + 1);
            lx.pop_state();
            lx.new_input(name);
            return std::nullopt;
        }
        if (c == '\\') {
            std::size_t w = word_length(1);
            if (w == 0) return invalid_character();
            std::string word(rest().substr(1, w));
            advance(1 + w);
            std::optional<Value> v = lx.lookup_identifier(word);
            if (v && val::is_string(*v)) {
                lx.pop_state();
                lx.new_input(val::string_view_of(*v));
                return std::nullopt;
            }
            lx.lexer_error("wrong or undefined identifier: `" + word + "'");
            if (v) {
                std::cerr << "This value was found in the table: " << kestrun_scheme::printer::display_string(*v)
                          << "\n";
            }
            return std::nullopt;
        }
        if (c == '#' || c == '$') {
            advance(1);
            Input hash = lx.token_location;
            auto [form, used] = parse_scm::parse_embedded_scheme(Input(&src(), pos(), pos()), as_parser(lx.owner));
            pos() = std::max(pos(), used.end);
            lx.token_location = hash;
            Value v = lx.evaluate_embedded(form, hash, ValuesPolicy::none);
            if (v.failed()) return make(tok::SCM_TOKEN, val::kThrown);
            if (val::is_string(v)) {
                lx.pop_state();
                lx.new_input(val::string_view_of(v));
                return std::nullopt;
            }
            lx.lexer_error("string expected after \\include");
            std::cerr << "This value was found instead: " << kestrun_scheme::printer::display_string(v) << "\n";
            return std::nullopt;
        }
        return invalid_character();
    }

    // The common rules; none when scanning goes on.
    std::optional<Token> common() {
        LexerState s = lx.state;
        int c = at(0);
        if (is_white_byte(static_cast<unsigned char>(c))) {
            std::size_t n = 0;
            while (at(n) >= 0 && is_white_byte(static_cast<unsigned char>(at(n)))) ++n;
            if (s == LexerState::Figures && (at(n) == '!' || at(n) == '+' || at(n) == '-')) {
                std::size_t m = n;
                while (at(m) == '!' || at(m) == '+' || at(m) == '-' ||
                       (at(m) >= 0 && is_white_byte(static_cast<unsigned char>(at(m)))))
                    ++m;
                std::string text = text_of(rest().substr(0, m), pos());
                advance(m);
                return make(tok::FIGURE_ALTERATION_EXPR, Value::str(text));
            }
            advance(n);
            return std::nullopt;
        }
        if (c == '%') {
            if (at(1) == '{') {
                advance(2);
                push(LexerState::LongComment);
                return std::nullopt;
            }
            std::size_t n = 1;
            while (at(n) >= 0 && at(n) != '\n' && at(n) != '\r') ++n;
            if (at(n) >= 0) ++n;
            advance(n);
            return std::nullopt;
        }
        if (s == LexerState::Include) return include_mode();
        if (s != LexerState::Markup && c == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
            std::size_t here = pos();
            advance(3);
            if (here != 0) lx.lexer_warning("stray UTF-8 BOM encountered");
            warn::print_message(warn::LOG_DEBUG, {}, "Skipping UTF-8 BOM", true);
            return std::nullopt;
        }
        if (c == '"') {
            advance(1);
            push(LexerState::Quote);
            lx.string_buffer.clear();
            return std::nullopt;
        }
        if (c == '#' || c == '$') {
            std::optional<Token> t = embedded(c == '$');
            if (!t) return std::nullopt;
            return t;
        }
        switch (s) {
        case LexerState::Lyrics: return lyric_mode();
        case LexerState::Markup: return markup_mode();
        default: return music_mode();
        }
    }

    std::optional<Token> long_comment() {
        std::size_t n = 0;
        while (at(n) == '%') ++n;
        if (n > 0 && at(n) == '}') {
            advance(n + 1);
            lx.pop_state();
            return std::nullopt;
        }
        std::size_t m = n;
        while (at(m) >= 0 && at(m) != '%' && at(m) != '}') ++m;
        advance(std::max<std::size_t>(m, 1));
        return std::nullopt;
    }

    std::optional<Token> quote() {
        int c = at(0);
        if (c == '\\') {
            int d = at(1);
            if (d == '"' || d == '\'' || d == '\\') {
                lx.string_buffer += static_cast<char>(d);
                advance(2);
            } else if (d == 'n') {
                lx.string_buffer += '\n';
                advance(2);
            } else if (d == 't') {
                lx.string_buffer += '\t';
                advance(2);
            } else {
                lx.string_buffer += '\\';
                advance(1);
            }
            return std::nullopt;
        }
        if (c == '"') {
            advance(1);
            std::string text = std::move(lx.string_buffer);
            lx.string_buffer.clear();
            LexerState was = lx.state;
            lx.pop_state();
            if (was == LexerState::Quote) return make(tok::STRING, Value::str(text));
            return escaped_word(text, false);
        }
        std::size_t n = 0;
        while (at(n) >= 0 && at(n) != '\\' && at(n) != '"' && at(n) != '\r') ++n;
        lx.string_buffer += text_of(rest().substr(0, n), pos());
        advance(n);
        return std::nullopt;
    }

    // A quoted text after \sourcefilename or \version; none when missing.
    std::optional<std::string> quoted_argument(std::string_view directive) {
        if (at(0) != '"') {
            advance(1);
            lx.lexer_error("quoted string expected after \\" + std::string(directive));
            return std::nullopt;
        }
        std::size_t close = rest().find('"', 1);
        if (close == std::string_view::npos) {
            advance(rest().size());
            lx.lexer_error("end quote missing");
            return std::nullopt;
        }
        std::string text = text_of(rest().substr(1, close - 1), pos() + 1);
        advance(close + 1);
        return text;
    }

    std::optional<Token> directive_state() {
        switch (lx.state) {
        case LexerState::SourceFileLine: {
            std::size_t i = at(0) == '-' ? 1 : 0;
            std::size_t d = digits_length(i);
            if (d == 0) {
                advance(1);
                lx.lexer_error("integer expected after \\sourcefileline");
            } else {
                std::int64_t n = 0;
                auto [end, ec] = std::from_chars(rest().data(), rest().data() + i + d, n);
                (void)end;
                if (ec != std::errc()) n = 0;
                std::size_t here = pos();
                advance(i + d);
                input::PositionCounts counts = src().get_counts(here);
                src().line_offset += n - counts.line;
            }
            lx.pop_state();
            return std::nullopt;
        }
        case LexerState::SourceFileName: {
            std::optional<std::string> name = quoted_argument("sourcefilename");
            lx.pop_state();
            if (name) {
                warn::print_message(warn::LOG_INFO, {}, "Renaming input to: `" + *name + "'", true);
                if (lx.scopes.is_pair())
                    mod::module_define(val::car(lx.scopes), val::intern("input-file-name"), Value::str(*name));
            }
            return std::nullopt;
        }
        case LexerState::Version: {
            std::optional<std::string> text = quoted_argument("version");
            lx.pop_state();
            if (!text) return std::nullopt;
            Value arg = Value::str(*text);
            Value result = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("parse-and-check-version"), &arg, 1);
            if (result.failed()) return make(tok::VERSION_ERROR, val::kThrown);
            if (lx.main_input && lx.include_depth() == lx.main_input_level && lx.scopes.is_pair()) {
                Value outer = lx.scopes;
                while (val::cdr(outer).is_pair()) outer = val::cdr(outer);
                mod::module_define(val::car(outer), val::intern("version-seen"), result == val::kFalse ? val::kTrue : result);
            }
            if (result == val::kFalse) return unspecified(tok::VERSION_ERROR);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }

    // Closes every source above the main input level: the main input ends.
    Token main_input_state() {
        advance(1);
        while (lx.include_depth() > lx.main_input_level) lx.close_source();
        return unspecified(tok::END_OF_INPUT);
    }

    // The end of the innermost source; a token when the run ends here.
    std::optional<Token> end_of_source() {
        if (lx.state == LexerState::Quote || lx.state == LexerState::CommandQuote) {
            lx.lexer_error("EOF found inside string");
            lx.pop_state();
            return std::nullopt;
        }
        if (lx.state == LexerState::LongComment) {
            lx.lexer_error("EOF found inside a comment");
            lx.pop_state();
            return std::nullopt;
        }
        if (lx.main_input && lx.include_depth() > lx.main_input_level) {
            lx.close_source();
            return std::nullopt;
        }
        if (lx.main_input) {
            lx.main_input = false;
            lx.main_input_level = 0;
            if ((lx.state == LexerState::Notes || lx.state == LexerState::Chords) && lx.pitch_name_stack.is_pair())
                lx.pitch_name_stack = val::cdr(lx.pitch_name_stack);
            if (lx.state != LexerState::MainInput) {
                if (!lx.state_stack.empty()) {
                    lx.state = lx.state_stack.back();
                    lx.state_stack.pop_back();
                }
                if (lx.state != LexerState::MainInput) {
                    lx.lexer_error("Unfinished main input");
                    while (lx.state != LexerState::MainInput && !lx.state_stack.empty()) {
                        lx.state = lx.state_stack.back();
                        lx.state_stack.pop_back();
                    }
                }
            }
            lx.extra_tokens = val::kNil;
            if (!lx.state_stack.empty()) {
                lx.state = lx.state_stack.back();
                lx.state_stack.pop_back();
            }
            if (lx.has_source()) lx.close_source();
            return unspecified(tok::END_OF_INPUT);
        }
        lx.close_source();
        if (lx.has_source()) return std::nullopt;
        return unspecified(tok::END_OF_INPUT);
    }

    Token next() {
        for (;;) {
            if (lx.include_stack.empty()) return unspecified(tok::END_OF_INPUT);
            if (pos() >= src().data.size()) {
                if (std::optional<Token> t = end_of_source()) return *t;
                continue;
            }
            if (at(0) == '\r') {
                advance(1);
                continue;
            }
            std::optional<Token> t;
            switch (lx.state) {
            case LexerState::LongComment: t = long_comment(); break;
            case LexerState::MainInput: return main_input_state();
            case LexerState::Quote:
            case LexerState::CommandQuote: t = quote(); break;
            case LexerState::SourceFileLine:
            case LexerState::SourceFileName:
            case LexerState::Version: t = directive_state(); break;
            default: t = common(); break;
            }
            if (t) return *t;
        }
    }
};

// ---- construction ----

VdLexer* VdLexer::make(Value owner) {
    Value v = val::make_foreign<VdLexer>();
    VdLexer* lx = as_lexer(v);
    lx->self = v;
    lx->owner = owner;
    lx->state = LexerState::Initial;
    lx->add_scope(vd_module::make_module());
    lx->push_note_state();
    lx->chord_modifier_table = kestrun_scheme::hashtable::make_table();
    return lx;
}

VdLexer* VdLexer::make_from(const VdLexer& other, Value owner, Value location) {
    Value v = val::make_foreign<VdLexer>();
    VdLexer* lx = as_lexer(v);
    lx->self = v;
    lx->owner = owner;
    lx->chord_modifier_table = other.chord_modifier_table;
    lx->pitch_name_stack = other.pitch_name_stack;
    lx->scopes = other.scopes;
    lx->start_module = other.start_module;
    lx->main_input = other.main_input;
    if (Input* where = input::as_input(location)) lx->override_location = *where;
    lx->push_note_state();
    return lx;
}

Token VdLexer::lex() {
    if (extra_tokens.is_pair()) {
        Value entry = val::car(extra_tokens);
        extra_tokens = val::cdr(extra_tokens);
        if (Input* where = input::as_input(val::car(entry))) token_location = *where;
        Value code_value = val::cdr(entry);
        last_token_value = val::cdr(code_value);
        return Token{static_cast<std::uint16_t>(val::car(code_value).fixnum_value()), val::cdr(code_value), token_location};
    }
    previous_token_location = token_location;
    Scan scan{*this};
    return scan.next();
}

// ---- modes ----

void VdLexer::push_initial_state() {
    state_stack.push_back(state);
    state = LexerState::Initial;
}
void VdLexer::push_lyric_state() {
    state_stack.push_back(state);
    state = LexerState::Lyrics;
}
void VdLexer::push_figuredbass_state() {
    state_stack.push_back(state);
    state = LexerState::Figures;
}
void VdLexer::push_markup_state() {
    state_stack.push_back(state);
    state = LexerState::Markup;
}

void VdLexer::push_note_state() {
    Value names = KESTRUN_VD_VAR("pitchnames");
    push_pitch_names(names == val::kUndefined ? val::kNil : names);
    state_stack.push_back(state);
    state = LexerState::Notes;
}

void VdLexer::push_drum_state() {
    std::optional<Value> names = lookup_identifier("drumPitchNames");
    push_pitch_names(names ? *names : val::kNil);
    state_stack.push_back(state);
    state = LexerState::Notes;
}

void VdLexer::push_chord_state(Value modifier_table) {
    chord_modifier_table = modifier_table;
    Value names = KESTRUN_VD_VAR("pitchnames");
    push_pitch_names(names == val::kUndefined ? val::kNil : names);
    state_stack.push_back(state);
    state = LexerState::Chords;
}

void VdLexer::pop_state() {
    if (state == LexerState::Notes || state == LexerState::Chords) {
        if (pitch_name_stack.is_pair()) pitch_name_stack = val::cdr(pitch_name_stack);
    }
    if (state == LexerState::MainInput) return;
    if (!state_stack.empty()) {
        state = state_stack.back();
        state_stack.pop_back();
    }
}

// ---- the extra queue ----

void VdLexer::push_extra_token(const Input& where, std::uint16_t code, Value value) {
    extra_tokens = val::cons(val::cons(where.to_value(), val::cons(Value::fixnum(code), value)), extra_tokens);
}

void VdLexer::push_markup_predicates(Value signature) {
    push_extra_token(token_location, tok::EXPECT_NO_MORE_ARGS, val::kUnspecified);
    Value markup_p = KESTRUN_VD_VAR("markup?");
    Value markup_list_p = KESTRUN_VD_VAR("markup-list?");
    for (Value l = signature; l.is_pair(); l = val::cdr(l)) {
        Value pred = val::car(l);
        if (pred == markup_p) push_extra_token(token_location, tok::EXPECT_MARKUP, val::kUnspecified);
        else if (pred == markup_list_p) push_extra_token(token_location, tok::EXPECT_MARKUP_LIST, val::kUnspecified);
        else push_extra_token(token_location, tok::EXPECT_SCM, pred);
    }
}

// ---- diagnostics ----

void VdLexer::lexer_error(std::string_view message) {
    if (has_source()) {
        error_flags |= 1;
        token_location.non_fatal_error(message);
    } else {
        warn::non_fatal_error(message, std::string(message) + ":EOF");
    }
}

void VdLexer::lexer_warning(std::string_view message) {
    if (has_source()) token_location.warning(message);
    else warn::warning(message, std::string(message) + ":EOF");
}

Input VdLexer::origin_location() const { return override_location ? *override_location : token_location; }

Value VdLexer::stamp_music(Value v) const {
    if (prob::Prob* m = prob::as_music(v)) m->set_spot(origin_location());
    return v;
}

void VdLexer::print(std::string& out, bool) const {
    out += "#<Vd_lexer ";
    out += kestrun_scheme::printer::display_string(scopes);
    out += " >";
}

} // namespace kestrun::parser::lexer
