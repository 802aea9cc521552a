#pragma once
// format and simple-format: the directive engine, its per-call state and
// output operations, and the simple message formatter behind error texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::port {
class Port;
}

namespace kestrun_scheme::format {

using value::Value;

enum class Modifier { None, Colon, At, ColonAt };
enum class CaseMode { None, Downcase, CapitalizeWords, CapitalizeFirst, Upcase, Copy };

inline bool has_colon(Modifier m) { return m == Modifier::Colon || m == Modifier::ColonAt; }
inline bool has_at(Modifier m) { return m == Modifier::At || m == Modifier::ColonAt; }

// The decimal digits of one number as the floating-point directives lay it out.
struct NumberBuffer {
    static constexpr std::int64_t MAX_DIGITS = 400;
    static constexpr std::int64_t MAX_EXPONENT_DIGITS = 10;
    char32_t digits[MAX_DIGITS] = {};
    std::int64_t count = 0;
    std::int64_t point = 0;
    bool positive = true;
    char32_t exponent[MAX_EXPONENT_DIGITS] = {};
    std::int64_t exponent_count = 0;
    bool exponent_positive = true;
};

// The state of one format call, shared by its nested runs.
struct FormatState {
    std::u32string control;
    std::vector<Value> args;
    NumberBuffer number;
    std::string text;               // the output for destination #f
    port::Port* port = nullptr;     // the output port otherwise
    Value destination = value::kFalse;
    std::int64_t column = 0;
    std::size_t pos = 0;
    std::size_t error_arg_pos = 0;
    bool flush = false;
    bool read_proof = false;
    CaseMode case_mode = CaseMode::None;
};

// The format primitive: the result (#t or a string), or 0 with an error pending.
Value format_to(Value destination, Value control, const Value* args, std::size_t n);

// ~A / ~a (display), ~S / ~s (write), ~% (line feed), ~~ (tilde); none for
// any other directive, a missing argument or a lone final tilde. Never raises.
std::optional<std::string> simple_format(std::string_view message, const std::vector<Value>& args);
// The same directives, raising the simple-format errors; none with an error pending.
std::optional<std::string> simple_format_string(std::string_view message, const Value* args, std::size_t n);
// Writes into text, or into port when it is given; false with an error pending.
bool simple_format_write(std::string* text, port::Port* port, std::string_view message, const Value* args,
                         std::size_t n);

// Output operations of a format call; false with an error pending.
bool out_str(FormatState& s, std::string_view text);
bool out_char(FormatState& s, char32_t c);
bool out_chars(FormatState& s, std::u32string_view chars);
bool out_fill(FormatState& s, std::int64_t count, char32_t c);
std::string convert_case(CaseMode mode, std::string_view text);

// Reports a format error to the current error port and raises misc-error
// "error in format"; always the failed word.
Value format_error(FormatState& s, std::string_view message, const std::vector<Value>& args);

// ---- for the number directives ----

// A parameter checked as the engine checks named parameters: the default when
// absent or #f; a format error when it is negative and a name is given.
std::optional<Value> param(FormatState& s, const std::vector<Value>& params, std::size_t i, Value dflt,
                           const char* name);
std::optional<std::int64_t> param_to_int(Value v);
std::optional<char32_t> param_to_char(Value v);

// Integer directives: ~D ~B ~O ~X and ~R; false with an error pending.
bool padded_integer(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params, Value radix);
std::optional<std::string> english_number(FormatState& s, Value arg, bool ordinal);
std::optional<std::string> roman_numeral(FormatState& s, Value arg, bool old_style);

// Floating-point directives ~F ~E ~G ~$ ~I and the localized ~H.
bool fixed_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params);
bool exponential_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params);
bool general_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params);
bool dollar_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params);
bool complex_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params);
bool localized_number(FormatState& s, Modifier m, Value arg, Value locale, const std::vector<Value>& params);
std::optional<std::string> locale_number_text(Value number, std::optional<std::int64_t> decimals);

void register_primitives();

} // namespace kestrun_scheme::format
