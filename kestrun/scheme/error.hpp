#pragma once
// Failures travel as the word 0 plus the thread's pending error (key, args).

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::error {

using value::Value;

// The empty error outcome; converts to the failed word 0.
struct Thrown {
    constexpr operator Value() const { return value::kThrown; }
};

struct Pending {
    Value key = value::kFalse;
    Value args = value::kNil;
};
extern thread_local Pending PENDING;

std::pair<Value, Value> pending();
void set_pending(Value key, Value args);

Value subr_value(std::string_view subr);
Value position_value(std::int64_t pos);

Thrown wrong_type(std::string_view subr, std::int64_t pos, Value v);
Thrown wrong_type_expecting(std::string_view subr, std::int64_t pos, std::string_view expected, Value v);
Thrown wrong_type_no_subr(std::string_view expected, Value v);
Thrown wrong_type_to_apply(Value v);
Thrown out_of_range(std::string_view subr, std::int64_t pos, Value v);
Thrown out_of_range_value(std::string_view subr, Value v);
Thrown value_out_of_range(Value low, Value high, Value v);
Thrown wrong_num_args(Value procedure);
Thrown unbound_variable(Value symbol);
Thrown numerical_overflow(std::string_view subr);
Thrown misc(std::string_view subr, std::string_view message, const std::vector<Value>& args);
Thrown system(std::string_view subr, const std::error_code& err);
Thrown system_with_path(std::string_view subr, const std::error_code& err, std::string_view path);
Thrown raise(Value key, std::string_view subr, std::string_view message, Value format_args, Value rest);
Thrown syntax_violation(Value who, std::string_view message, Value form, Value subform);

// The message text of an error.
std::string describe(Value key, Value args);

} // namespace kestrun_scheme::error
