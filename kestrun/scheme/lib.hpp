#pragma once
// The interpreter's entry points: its thread, start-up and error report.

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

namespace kestrun_scheme {

inline constexpr std::size_t SCHEME_STACK_SIZE = 0x80000000; // 2 GiB

// Builds the global environment on the calling thread (once per thread).
void init();

// Runs body on a new thread named "scheme" with a 2 GiB stack after init,
// and returns what body returned.
void run_on_scheme_thread(const std::function<void()>& body, std::size_t stack_size = SCHEME_STACK_SIZE);
template <class F> auto run(F&& body) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        run_on_scheme_thread([&] { body(); });
    } else {
        R result{};
        run_on_scheme_thread([&] { result = body(); });
        return result;
    }
}

// The message of the pending error with the load stack and the call stack;
// empties both stacks.
std::string report_error();

std::uint32_t process_id();
std::int32_t errno_of(const std::error_code& error);

} // namespace kestrun_scheme
