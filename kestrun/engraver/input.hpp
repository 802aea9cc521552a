#pragma once
// Source texts and spans in them: the places that diagnostics about the
// music input name and quote.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun::input {

using kestrun_scheme::value::Value;

// Line, characters from the line start (0-based), column with tab stops
// every 8 (0-based) and bytes from the line start.
struct PositionCounts {
    std::int64_t line = 0;
    std::size_t chars = 0;
    std::size_t column = 0;
    std::size_t byte_offset = 0;
    bool operator==(const PositionCounts&) const = default;
};

// The text of one input file or string, with an index of its line ends.
// Lives on the interpreter heap and is never freed.
class SourceFile : public kestrun_scheme::value::Object {
public:
    std::string name;
    std::string data;                  // not necessarily valid UTF-8
    std::vector<std::size_t> newlines; // offsets of every "\n", ascending
    std::int64_t line_offset = 0;
    Value self = kestrun_scheme::value::kFalse;

    // Reads the file ("-" is standard input); an unreadable file gives
    // empty text after a warning.
    static SourceFile* open(std::string_view name);
    static SourceFile* from_data(std::string_view name, std::string bytes);

    PositionCounts get_counts(std::size_t position) const;
    // The line up to the position, a line break, and under it the rest of
    // the line indented to the position's column.
    std::string quote_input(std::size_t position) const;

    std::string_view type_name() const override { return "Source_file"; }
    void print(std::string& out, bool write) const override;

private:
    // The line holding the position (moved back one byte at the very end).
    std::pair<std::size_t, std::size_t> line_bounds(std::size_t position) const;
};

// A span of a source text; the origin of music objects, events and grobs.
class Input : public kestrun_scheme::value::Object {
public:
    SourceFile* source = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;

    Input() = default;
    Input(SourceFile* s, std::size_t from, std::size_t to) : source(s), start(from), end(to) {}
    Input(const Input&) = default;
    Input& operator=(const Input&) = default;

    std::int64_t line_number() const;
    // "file:line:column" (column 1-based), or " (position unknown)".
    std::string location_string() const;

    void message(std::string_view text) const;
    void debug_output(std::string_view text) const;
    void warning(std::string_view text) const;
    void non_fatal_error(std::string_view text) const;
    void programming_error(std::string_view text) const;
    [[noreturn]] void error(std::string_view text) const;

    // A new Scheme object holding a copy.
    Value to_value() const;

    std::string_view type_name() const override { return "Input"; }
    void print(std::string& out, bool write) const override;
    bool equal(Value other) const override;

private:
    // The message followed by the quoted context, and the location.
    std::pair<std::string, std::string> compose(std::string_view text) const;
};

Input* as_input(Value v);
SourceFile* as_source_file(Value v);

// The whole file, or its first limit bytes; empty text after a warning
// when it cannot be read.
std::string gulp_file(std::string_view name, std::optional<std::size_t> limit = std::nullopt);

void define_primitives();

} // namespace kestrun::input
