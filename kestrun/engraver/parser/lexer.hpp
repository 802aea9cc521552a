#pragma once
// The lexer of ViruDaza input: a mode-driven scanner over a stack of open
// sources, with the lexical scopes in which identifiers are looked up and
// defined, the note-name tables, and a queue of tokens inserted ahead of
// the input. Embedded Scheme after "#" is read here; after "$" it is also
// evaluated here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser::lexer {

using kestrun_scheme::value::Value;

enum class LexerState : std::uint8_t {
    Initial = 0,
    Chords = 1,
    Figures = 2,
    Include = 3,
    Lyrics = 4,
    LongComment = 5,
    MainInput = 6,
    Markup = 7,
    Notes = 8,
    Quote = 9,
    CommandQuote = 10,
    SourceFileLine = 11,
    SourceFileName = 12,
    Version = 13,
};

// A token: the grammar's terminal code, its value (0 while a Scheme error
// is pending, the unspecified value when it carries nothing) and where it
// stands.
struct Token {
    std::uint16_t code = 0;
    Value value = kestrun_scheme::value::kUnspecified;
    input::Input location;
};

// How the further values of a multiple-values result are queued.
enum class ValuesPolicy { none, dollar, hash };

class VdLexer : public kestrun_scheme::value::Object {
public:
    std::vector<input::SourceFile*> include_stack;
    std::vector<std::size_t> position_stack;
    std::string main_input_name;
    std::vector<std::string> source_names;
    std::vector<LexerState> state_stack;
    std::string string_buffer;
    Value owner = kestrun_scheme::value::kFalse;
    Value scopes = kestrun_scheme::value::kNil;
    Value start_module = kestrun_scheme::value::kFalse;
    std::optional<input::Input> override_location;
    Value extra_tokens = kestrun_scheme::value::kNil;
    Value last_token_value = kestrun_scheme::value::kUnspecified;
    input::Input token_location;
    std::size_t main_input_level = 0;
    Value chord_modifier_table = kestrun_scheme::value::kFalse;
    Value pitch_name_stack = kestrun_scheme::value::kNil;
    input::Input previous_token_location;
    Value self = kestrun_scheme::value::kFalse;
    std::uint32_t error_flags = 0;
    LexerState state = LexerState::Initial;
    bool main_input = false;

    // A lexer for a parser: one fresh scope, note mode entered over Initial.
    static VdLexer* make(Value owner);
    // A lexer for a cloned parser, sharing the other's scopes, note-name
    // stack and chord modifiers; location (an Input) overrides the origins.
    static VdLexer* make_from(const VdLexer& other, Value owner, Value location);

    // The next token.
    Token lex();

    // ---- modes ----
    void push_initial_state();
    void push_lyric_state();
    void push_figuredbass_state();
    void push_markup_state();
    void push_note_state();
    void push_drum_state();
    // Enters chord mode with the given modifier table; pitchnames of (vd)
    // gives the note names.
    void push_chord_state(Value modifier_table);
    void pop_state();
    bool is_note_state() const { return state == LexerState::Notes; }
    bool is_chord_state() const { return state == LexerState::Chords; }
    bool is_lyric_state() const { return state == LexerState::Lyrics; }
    bool is_figure_state() const { return state == LexerState::Figures; }
    bool is_markup_state() const { return state == LexerState::Markup; }

    // ---- the extra token queue (last in, first out) ----
    void push_extra_token(const input::Input& where, std::uint16_t code, Value value);
    void push_markup_predicates(Value signature);

    // ---- diagnostics ----
    void lexer_error(std::string_view message);
    void lexer_warning(std::string_view message);

    // ---- identifiers and scopes ----
    std::optional<Value> lookup_identifier(std::string_view name) const;
    std::optional<Value> lookup_identifier_symbol(Value symbol) const;
    void set_identifier(Value path, Value value);
    void add_scope(Value module);
    Value remove_scope();
    // The classification of an identifier's value.
    std::optional<std::pair<std::uint16_t, Value>> try_special_identifiers(Value v);
    std::pair<std::uint16_t, Value> scan_scm_id(Value v);
    // Evaluates the form of an SCM_TOKEN read at location; 0 with a pending
    // quit.
    Value eval_scm_token(Value form, const input::Input& location);
    // The value of the embedded expression at location; 0 with a pending
    // quit. Further values of a multiple-values result are queued.
    Value evaluate_embedded(Value form, const input::Input& location, ValuesPolicy policy);

    // ---- note names ----
    void push_pitch_names(Value alist);
    // The note-name table at the head of the stack, #f when there is none.
    Value pitch_table() const;

    // ---- sources ----
    void new_input(std::string_view name);
    // Opens a source holding the text.
    void new_input_string(std::string_view name, std::string text, std::int64_t line_offset = 0);
    void start_main_input();
    bool has_source() const { return !include_stack.empty(); }
    std::size_t include_depth() const { return include_stack.size(); }

    // The location stamped on music taken from identifiers: the override
    // location when there is one, else the token location.
    input::Input origin_location() const;

    std::string_view type_name() const override { return "Vd_lexer"; }
    void print(std::string& out, bool write) const override;

private:
    struct Scan;
    friend struct Scan;
    void close_source();
    Value stamp_music(Value v) const;
};

VdLexer* as_lexer(Value v);

// The keyword code of a name written without its backslash, 0 when it is
// no keyword.
std::uint16_t keyword_code(std::string_view name);

} // namespace kestrun::parser::lexer
