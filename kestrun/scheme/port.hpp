#pragma once
// Ports: a complete input buffer with line and column counting, an output
// sink (standard streams, buffered files and pipes, string buffers, void and
// soft ports), the thread's current ports, and the port primitives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::port {

using value::Value;

enum class Encoding { Utf8, Latin1 };

// "UTF-8" or "ISO-8859-1".
std::string_view encoding_name(Encoding e);
// Only ASCII letters and digits of the name count, case ignored; "ascii",
// "latin1", "binary", "usascii" and "iso88591" give Latin1, anything else Utf8.
Encoding encoding_from_name(std::string_view name);

// Where written bytes go.
struct Sink {
    enum class Kind { None, Stdout, Stderr, File, Pipe, Buffer, Void, Soft };
    static constexpr std::size_t BUFFER_SIZE = 8192;

    Kind kind = Kind::None;
    int fd = -1;            // File, Pipe: the descriptor written to
    std::string bytes;      // File, Pipe: pending bytes; Buffer: everything collected
    Value procs[3] = {value::kFalse, value::kFalse, value::kFalse}; // Soft: vector elements 0-2

    static Sink none() { return {}; }
    static Sink of(Kind k) {
        Sink s;
        s.kind = k;
        return s;
    }
    // A File or Pipe sink over the descriptor.
    static Sink writer(Kind k, int fd) {
        Sink s = of(k);
        s.fd = fd;
        return s;
    }
};

// The input buffer of a port: none, text the caller keeps alive, or owned bytes.
struct InputBuffer {
    enum class Kind { None, Borrowed, Owned };
    Kind kind = Kind::None;
    std::string_view borrowed;
    std::string owned;

    static InputBuffer none() { return {}; }
    static InputBuffer own(std::string bytes) {
        InputBuffer b;
        b.kind = Kind::Owned;
        b.owned = std::move(bytes);
        return b;
    }
    static InputBuffer borrow(std::string_view text) {
        InputBuffer b;
        b.kind = Kind::Borrowed;
        b.borrowed = text;
        return b;
    }
    std::string_view view() const { return kind == Kind::Owned ? std::string_view(owned) : borrowed; }
};

// One decoded character and its width in bytes; none only for empty bytes.
std::optional<std::pair<char32_t, std::size_t>> decode_char(Encoding enc, std::string_view bytes);

class Port : public value::Object {
public:
    Sink sink;
    std::optional<std::pair<Value, Value>> deferred_error; // (key, args) of a failed soft read
    InputBuffer in;
    std::uint64_t pos = 0;
    Value file_name = value::kFalse;
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::int64_t out_column = 0;
    Value self = value::kFalse;
    std::optional<Value> soft_reader;
    std::uint32_t read_options = 0x3ffff;
    bool closed = false;
    Encoding encoding = Encoding::Utf8;
    int output_busy = 0; // set while a write is under way

    // Makes the port object, records self, and lists File and Pipe ports
    // among the thread's file-backed ports.
    static Value into_value(InputBuffer input, Sink sink, Value file_name);
    // When the interpreter thread ends, a file or pipe still open gets its
    // buffered bytes and is closed, so nothing written is lost.
    ~Port() override;

    std::string_view type_name() const override { return "port"; }
    void print(std::string& text, bool write) const override;

    bool has_input() const { return in.kind != InputBuffer::Kind::None; }
    bool has_output() const { return sink.kind != Sink::Kind::None; }
    std::string_view input() const { return in.view(); }

    // Characters as code points; -1 for none (end of input).
    std::int32_t read_char();
    std::int32_t peek_char();
    void unread_char(std::int32_t c);
    // Skips blanks and tabs, counting columns (a fast path for the reader).
    void skip_spaces();
    // Everything not yet read; the port is then at its end.
    std::string rest();
    // The buffered input not yet read (a soft port's reader is not asked).
    std::string drain();
    // Asks a soft port's reader for a character when the buffer is exhausted.
    void fill_soft();

    // Encodes the text for the port and writes it; false with an error pending.
    bool write_str(std::string_view text);
    bool write(std::string_view text) { return write_str(text); }
    // Writes raw bytes, moving the output column; false with an error pending.
    bool write_bytes(std::string_view bytes);
    void flush();
    void close();
    std::uint64_t position() const;
    // The text collected by a Buffer sink; none for other sinks.
    std::optional<std::string> buffer_contents() const;

    // Runs of plain ASCII for the reader: token characters up to a delimiter
    // (brackets and braces as the caller's options ask), or string-literal
    // characters up to a backslash or the terminator. Appended to out when given.
    void scan_token_run(std::string* out, bool bracket_delimiters, bool brace_delimiters);
    void scan_string_run(std::string* out, char32_t terminator);

private:
    void count_in(char32_t c);
    std::string& owned_input();
};

Port* as_port(Value v);

// Reads up to the next line feed, which is consumed and not returned; none at the end.
std::optional<std::string> read_line(Port& p);

// ---- opening ----
Value open_input_string(std::string_view text, Value name = value::kFalse);
Value open_output_string();
// An input port holding the whole file, or 0 with system-error "open-file".
Value open_input_file(std::string_view path);
// An output port with a File sink, or 0 with system-error "open-file".
Value open_output_file(std::string_view path, bool append);
// open(2)-style flags and mode; 0 with system-error "open-fdes".
Value open_with_flags(std::string_view path, std::int64_t flags, std::int64_t mode);
// An input port over text the caller keeps alive.
Value open_input_static(std::string_view text, Value file_name);

// ---- current ports ----
struct StandardPorts {
    Value input;
    Value output;
    Value error;
};
StandardPorts standard_ports();

// The current input port; the standard input is read whole the first time.
Value current_input_port();
Value current_output_port();
Value current_error_port();
Value current_warning_port();
// Each returns the port that was current before.
Value set_current_input_port(Value p);
Value set_current_output_port(Value p);
Value set_current_error_port(Value p);

// The port at index i, or the current port when it is missing, undefined or
// (for output) #t; 0 with wrong-type-arg when it has no such side.
Value output_port_arg(std::string_view subr, const Value* args, std::size_t n, std::size_t i);
Value input_port_arg(std::string_view subr, const Value* args, std::size_t n, std::size_t i);
// Applies every #:encoding "name" pair among the arguments to the port.
void apply_encoding_keyword(Value port, const Value* args, std::size_t n);
// Calls proc with arg while a fresh string port is the current output port;
// the text written, or none with the procedure's error pending.
std::optional<std::string> capture_output(Value proc, Value arg);
std::optional<std::string> print_with_printer(Value printer, Value v);

void flush_std();
void flush_all();

// An output port writing to fd (a pipe's or a fresh file's) through a buffer;
// closing the port closes fd.
Value open_output_fd(int fd, Value file_name);
std::string io_error_text(const std::error_code& error);

void register_primitives();
void register_format_primitives();

} // namespace kestrun_scheme::port
