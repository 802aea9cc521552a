#pragma once
// Lengths, starts and relative octaves of compound music (sequential and
// simultaneous music, event chords, wrappers, octave checks, music computed
// by a procedure), and the Scheme callbacks that music descriptions install
// for them.

#include <optional>

#include "engraver/moment.hpp"
#include "engraver/prob.hpp"
#include "scheme/value.hpp"

namespace kestrun::music_sequence {

using kestrun_scheme::value::Value;
using moment::Moment;

// Over a list of music elements; none with an error pending from an
// element's callback. Elements that are not music are reported as
// programming errors.
std::optional<Moment> cumulative_length(Value list);
std::optional<Moment> maximum_length(Value list);
std::optional<Moment> minimum_start(Value list);
std::optional<Moment> first_start(Value list);

// The list that the music's "elements-callback" computes; 0 with an error
// pending.
Value calc_elements(const prob::Prob& music);
// The length of the music's "element", zero without one.
std::optional<Moment> element_length(const prob::Prob& music);

void register_primitives();

} // namespace kestrun::music_sequence
