#pragma once
// Every diagnostic of the engraver: progress lines, warnings, errors,
// programming errors and fatal errors, filtered by the log level and
// written to standard error; expected warnings, warnings as errors and
// once-only deprecation warnings. All state belongs to the calling thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrun::warn {

// The bit that each message carries.
inline constexpr std::uint32_t LOG_ERROR = 1;
inline constexpr std::uint32_t LOG_WARN = 2;
inline constexpr std::uint32_t LOG_BASIC = 4;
inline constexpr std::uint32_t LOG_PROGRESS = 8;
inline constexpr std::uint32_t LOG_INFO = 16;
inline constexpr std::uint32_t LOG_DEBUG = 256;

// The masks selected by the level names.
inline constexpr std::uint32_t LOGLEVEL_NONE = 0;
inline constexpr std::uint32_t LOGLEVEL_ERROR = 1;
inline constexpr std::uint32_t LOGLEVEL_WARN = 3;
inline constexpr std::uint32_t LOGLEVEL_BASIC = 7;
inline constexpr std::uint32_t LOGLEVEL_PROGRESS = 15;
inline constexpr std::uint32_t LOGLEVEL_INFO = 31;
inline constexpr std::uint32_t LOGLEVEL_DEBUG = 287;

std::uint32_t loglevel();
// Whether the current mask includes the message bit.
bool is_loglevel(std::uint32_t bit);
void set_loglevel(std::uint32_t mask);
// NONE, ERROR, WARN, BASIC, PROGRESS, INFO, DEBUG (prefixes, any case) or a
// decimal mask; anything else is reported and selects INFO.
void set_loglevel_by_name(std::string_view name);

bool warning_as_error();
void set_warning_as_error(bool on);

// The single writer: the location (when not empty), ": " and the text, on a
// fresh line when asked, if the mask includes the level bit.
void print_message(std::uint32_t level, std::string_view location, std::string_view text, bool fresh_line);

// The prefix, ": " and the message, cut below 1024 bytes on a character
// boundary, and a line feed.
std::string prefixed_line(std::string_view prefix, std::string_view message);

void warning(std::string_view message, std::string_view location = {});
void non_fatal_error(std::string_view message, std::string_view location = {});
void programming_error(std::string_view message, std::string_view location = {});
// Prints a fatal error, flushes every port and ends the process with status 1.
[[noreturn]] void error(std::string_view message, std::string_view location = {});
void print_fatal_error(std::string_view message, std::string_view location = {});

void expect_warning(std::string text);
// Whether an expected warning is a prefix of the message; the first such
// entry is used up.
bool is_expected(std::string_view message);
// Reports the expected warnings that never came, and forgets them.
void check_expected_warnings();
// True the first time the text is seen.
bool first_deprecation(std::string_view text);

// While one of these is alive, fatal diagnostics mark the run as failed
// instead of ending it; the last one to end ends the process then.
class WarningAsErrorExitDeferrer {
public:
    WarningAsErrorExitDeferrer();
    ~WarningAsErrorExitDeferrer();
    WarningAsErrorExitDeferrer(const WarningAsErrorExitDeferrer&) = delete;
    WarningAsErrorExitDeferrer& operator=(const WarningAsErrorExitDeferrer&) = delete;
};

// An operating-system error's text without its trailing error number.
std::string os_error_text(const std::error_code& error);

// Flushes the interpreter's ports and the C streams, then ends the process.
[[noreturn]] void exit_process(int status);

// The message primitives of the Scheme layer.
void define_primitives();

} // namespace kestrun::warn
