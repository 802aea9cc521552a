#pragma once
// What the grammar's actions build with: durations, chord steps and
// chords, post events attached to the music before them, music lists,
// syntax constructor calls under %location, checked function arguments,
// re-read tokens, headers, papers and output definitions. Each operation
// that needs the lexer takes it from the parser.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engraver/duration.hpp"
#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser {
class VdParser;
namespace driver {
struct Lookahead;
}
} // namespace kestrun::parser

namespace kestrun::output_def {
class OutputDef;
}

namespace kestrun::parser::support {

using kestrun_scheme::value::Value;
using input::Input;

// The location given to what the parse makes: the lexer's override
// location when one is set, else the location passed in.
Input effective_location(const VdParser& parser, const Input& where);

// ---- Scheme library look-ups ----

// A variable of module (vd) or of (vd vd-syntax-constructors); the
// undefined value while unbound.
Value vd_variable(std::string_view name);
Value syntax_constructor(std::string_view name);
// Applies a procedure; 0 with the error pending.
Value call(Value procedure, std::initializer_list<Value> args);
Value call_vd(std::string_view name, std::initializer_list<Value> args);
// A procedure of a library module ("srfi srfi-1"); the undefined value when
// the module or the binding is missing.
Value library_procedure(std::string_view module_name, std::string_view name);

// ---- headers and papers ----

Value get_header(VdParser& parser);
void init_papers(VdParser& parser);
void push_paper(VdParser& parser, Value def);
void pop_paper(VdParser& parser);
void set_paper(VdParser& parser, Value def);
output_def::OutputDef* get_paper(VdParser& parser);
output_def::OutputDef* default_output_def(VdParser& parser, std::string_view variable, std::string_view kind);
// The value of the first scope module that has a variable of that name,
// else the unbound value.
Value lookup_scope_variable(VdParser& parser, std::string_view name);

// ---- music ----

// A copy of the value with the effective location as its origin.
Value loc_on_copy(VdParser& parser, Value v, const Input& where);
// Music of the named type made by make-music at the effective location; 0
// with an error pending.
Value make_music_with_input(VdParser& parser, std::string_view name, const Input& where);
// The music a simple value stands for in the current mode, or the value.
Value make_music_from_simple(VdParser& parser, const Input& where, Value v);
// The duration of a length (an integer power of two or a duration), extra
// dots and an optional multiplier; none for an invalid length.
std::optional<duration::Duration> make_duration(Value length, std::int32_t dots, std::optional<Value> multiplier);
// The pitch of a chord step; 0 with an error pending.
Value make_chord_step(Value step, Value alteration);
// The note events of a chord; 0 with an error pending.
Value make_chord_elements(VdParser& parser, const Input& where, Value pitch, Value duration, Value modifiers);

Value post_event_cons(Value event, Value list);
// False when the events could not be attached.
bool add_post_events(Value music, Value events);
// A list kept in reverse turned into written order with post events
// attached to the music before them; 0 with an error pending.
Value reverse_music_list(VdParser& parser, const Input& where, Value list, bool wrap, bool allow_only_post_events);
// Two or more items of an embedded music expression; 0 with an error pending.
Value embedded_music_list(VdParser& parser, const Input& where, Value first, Value second, Value rest);

// ---- syntax constructors ----

Value lowlevel_make_syntax(VdParser& parser, const Input& where, Value constructor, std::initializer_list<Value> args);
Value lowlevel_make_syntax_list(VdParser& parser, const Input& where, Value constructor, const std::vector<Value>& args);
Value start_make_syntax(Value constructor, Value args);
Value finish_make_syntax(VdParser& parser, Value started, const Input& where, std::initializer_list<Value> further);

// ---- function arguments ----

// (argument . arguments) checked against the predicate; a failing
// argument is reported by argument-error and marks the list's tail with
// #f. 0 with an error pending.
Value check_scheme_arg(VdParser& parser, const Input& where, std::optional<Value> argument, Value arguments,
                       Value predicate, std::optional<Value> shown = std::nullopt);
// The value, a variant of it the predicate accepts, none, or 0 with an
// error pending.
std::optional<Value> try_word_variants(Value predicate, Value v);
std::optional<Value> try_string_variants(Value predicate, Value v);
// The key list (reversed) a value stands for; none when it stands for none;
// 0 with an error pending.
std::optional<Value> make_reverse_key_list(Value v);
bool is_regular_identifier(Value text, bool multiple);
// Yes or no; 0 with an error pending.
Value is_markup(Value v);

// ---- re-reading tokens ----

void my_backup(VdParser& parser, driver::Lookahead& la, std::uint16_t token, Value value, const Input& where);
void my_reparse(VdParser& parser, driver::Lookahead& la, const Input& where, Value predicate, std::uint16_t token,
                Value value);

void property_path_dot_warning(const Input& where, Value path);

// ---- lists ----

Value list_reverse(Value list, std::string_view subr = "reverse!");
Value reverse_onto(Value list, Value tail);
Value list_append(Value a, Value b);

} // namespace kestrun::parser::support
