#pragma once
// Property objects: music expressions, stream events and plain typed
// property bags share one representation, two association lists of
// properties (mutable ones searched first, then the immutable ones given at
// creation) with a kind that decides copying and a few kind-specific
// operations: music has length, start and relative-octave behaviour and
// turns into stream events. Transposition and relative octaves are in
// prob_transpose.cpp, the Scheme primitives in prob_scheme.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engraver/input.hpp"
#include "engraver/moment.hpp"
#include "engraver/pitch.hpp"
#include "scheme/value.hpp"

namespace kestrun::prob {

using kestrun_scheme::value::Value;
using moment::Moment;
using pitch::Pitch;

class Prob : public kestrun_scheme::value::Object {
public:
    enum Kind : std::uint8_t { plain = 0, music = 1, stream_event = 2 };

    // Music, Stream_event, or for a plain Prob the value it was made with.
    Value type;
    Value mutable_properties = kestrun_scheme::value::kNil;
    Value immutable_properties = kestrun_scheme::value::kNil;
    // Music only: procedures of the music that give its length and start.
    Value length_callback = kestrun_scheme::value::kNil;
    Value start_callback = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;
    Kind kind = plain;

    Prob(Value t, Value immutable, Kind k) : type(t), immutable_properties(immutable), kind(k) {}

    // A new plain Prob; its Scheme value is its self.
    static Prob* make(Value type, Value immutable);
    // A new music Prob over the initial alist (kept, not copied).
    static Prob* new_music(Value init);
    // A new stream event whose immutable alist is (class . c) in front of props.
    static Prob* new_stream_event(Value class_value, Value props);

    // The value stored under the symbol (mutable first), or '() when absent.
    Value get_property(Value symbol) const;
    // Replaces the value in the mutable pair of the symbol, or adds a pair
    // in front of the mutable alist.
    void set_property(Value symbol, Value value);

    bool is_mus_type(std::string_view type_name) const;
    bool is_music_type(Value symbol) const;
    bool in_event_class(Value symbol) const;
    // The "name" property when it is a symbol, else the kind name.
    std::string name() const;

    // The "origin" location when it holds one.
    const input::Input* origin() const;
    void set_spot(const input::Input& where);
    void warning(std::string_view message) const;
    void programming_error(std::string_view message) const;

    // Length and start; none with an error pending from a callback.
    std::optional<Moment> get_length() const;
    std::optional<Moment> start_mom() const;

    // A new Prob sharing the immutable alist, with the mutable alist copied
    // by the copier of the kind; its Scheme value.
    Value clone_prob() const;
    // The stream event of this music; 0 with an error pending.
    Value to_event() const;

    // Copies the transposable immutable properties into the mutable alist.
    void make_transposable();
    // Transposes the pitches of the mutable properties, nested music
    // included; false with an error pending.
    bool transpose(const Pitch& interval);
    // Gives the music's pitches their octaves relative to the previous one;
    // the last pitch, or none with an error pending.
    std::optional<Pitch> to_relative_octave(const Pitch& last);

    std::string_view type_name() const override { return "Prob"; }
    void print(std::string& out, bool write) const override;
    bool equal(Value other) const override;
};

// The Prob inside a Scheme value, none for any other value.
Prob* as_prob(Value v);
// Only Probs of that kind.
Prob* as_music(Value v);
Prob* as_stream_event(Value v);

// The kind's name: Prob, Music or Stream_event.
std::string_view kind_name(Prob::Kind k);

// The music inside the value, or none with wrong-type-arg ("Music") named
// after the identifier.
Prob* music_arg(std::string_view identifier, std::int64_t position, Value v);

// Music of that type made by the Scheme library's make-music; 0 with an
// error pending.
Value make_music_by_name(std::string_view name);

// Copies of values: lists and vectors (plain Probs), lists and music
// (music), pairs and stream events (stream events); everything else shared.
Value deep_copy(Value v);
Value music_deep_copy(Value v);
Value event_deep_copy(Value v);

// Sets "origin" on every music in the value (a music or a list of them).
void set_origin(Value v, Value origin);

// Warns about a second event for a slot that holds one, unless both are equal.
void warn_reassign_event_ptr(const Prob& stored, const Prob& incoming);

// The written pitch q placed after the previous pitch: the octave that
// keeps it nearest to the previous one (a tie goes down), counted from q's
// own octave plus one.
Pitch relative_placement(const Pitch& written, const Pitch& previous);

// A key signature alist transposed by the interval; 0 with an error pending.
Value transpose_key_alist(Value alist, const Pitch& interval);

// The Scheme primitives of music and events, and vd:prob-property and
// vd:music-property as procedures with setter.
void register_primitives();

} // namespace kestrun::prob
