#pragma once
// Ports: string and file input with line and column counting, string output,
// and the standard ports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::port {

using value::Value;

class Port : public value::Object {
public:
    enum class Sink { None, String, Fd };

    std::string name;          // display name ("standard output", a path ...)
    Value file_name = value::kFalse;
    bool input = false;
    bool output = false;
    bool open = true;

    // Input side.
    std::string in;
    std::size_t pos = 0;
    int in_fd = -1; // refills from this descriptor when the buffer runs out
    std::vector<std::int32_t> pushback;
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::uint32_t read_options = 0x3ffff;
    std::optional<std::error_code> io_error;

    // Output side.
    Sink sink = Sink::None;
    std::string out;
    int out_fd = -1;
    bool owns_fd = false; // close() also closes out_fd (pipes, files)

    std::string_view type_name() const override { return "port"; }
    void print(std::string& text, bool write) const override;

    // The next character without consuming it; -1 at the end.
    std::int32_t peek_char();
    // The next character, updating line and column; -1 at the end.
    std::int32_t read_char();
    void unread_char(std::int32_t c);
    // Skips spaces and tabs (keeping the counters right).
    void skip_spaces();

    void write(std::string_view s);
    void flush();
    void close();
    std::string buffer_contents() const { return out; }

private:
    bool fill();
    std::int32_t decode_at(std::size_t& p);
    void count(std::int32_t c);
};

Port* as_port(Value v);

Value open_input_string(std::string_view text, Value name = value::kFalse);
// An input port on the file, or 0 with a system error pending.
Value open_input_file(std::string_view path);
Value open_output_string();

struct StandardPorts {
    Value input;
    Value output;
    Value error;
};
StandardPorts standard_ports();

Value current_input_port();
Value current_output_port();
Value current_error_port();
Value set_current_output_port(Value p);

void flush_std();
void flush_all();

// An output port writing to fd through an 8192-byte buffer; closing the port
// closes fd. Flushed with every open output port.
Value open_output_fd(int fd, Value file_name);

// Applies printer to v with a fresh string port as current output; the text
// written, or none when the printer failed.
std::optional<std::string> print_with_printer(Value printer, Value v);

void register_primitives();
void register_format_primitives();

} // namespace kestrun_scheme::port
