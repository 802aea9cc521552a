#pragma once
// The parser object that runs one parse of music input: it owns the lexer
// while it parses, carries the parse's default duration and tremolo type
// and its error flags, and is what the Scheme side sees as %parser.

#include <cstdint>
#include <string>
#include <string_view>

#include "engraver/duration.hpp"
#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser {

using kestrun_scheme::value::Value;

namespace lexer {
class VdLexer;
}

// The outcome of one run of the parse loop.
enum class RunResult : std::uint8_t {
    abandoned = 0, // a syntax error the grammar could not recover from
    accepted = 1,
    failed = 2, // a Scheme error is pending
};

class VdParser : public kestrun_scheme::value::Object {
public:
    duration::Duration default_duration{2, 0};
    std::string output_name;
    lexer::VdLexer* lexer = nullptr;
    Value closures = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;
    std::int32_t default_tremolo_type = 8;
    std::int32_t error_flags = 0;

    // A fresh parser with a new lexer.
    static VdParser* make();

    // Reads the file (through the init file when main_input_name names the
    // real input); true when a run ended with a Scheme error pending.
    bool parse_file(std::string_view file, std::string_view main_input_name, std::string_view output);
    VdParser* clone_parser(Value closures, Value location) const;
    bool parse_string(std::string_view text);
    void include_string(std::string_view text);
    // The value of one embedded music expression in the text; the undefined
    // value when there is none, 0 with the error pending.
    Value parse_string_expression(std::string_view text, std::string_view file_name, std::int64_t line);

    // Runs the parse loop once with %parser bound; the value the run hands
    // back through its result slot goes to handed_back.
    RunResult run(Value* handed_back = nullptr);

    std::string_view type_name() const override { return "Vd_parser"; }
    void print(std::string& out, bool write) const override;
};

VdParser* as_parser(Value v);

// The output base name for an input file: the run's output name when one
// was given, else the input name without its extension (and without its
// directory under the program option strip-output-dir).
std::string output_name_for(std::string_view input_name);

// The vd:parse-file, vd:parser-... primitives and their kin.
void define_primitives();

} // namespace kestrun::parser
