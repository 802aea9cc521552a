#pragma once
// Pitches counted as steps of a scale, with an octave and an alteration in
// whole tones, and the scales they are counted in.

#include <cstdint>
#include <string>
#include <vector>

#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::pitch {

using kestrun_scheme::value::Value;
using rational::Rational;

// The tone of each step of an octave, counted upward from step 0. One
// octave is always 6 whole tones. Never changes once made.
class Scale : public kestrun_scheme::value::Object {
public:
    std::vector<Rational> steps;
    mutable bool warned_empty = false;

    Scale() = default;
    explicit Scale(std::vector<Rational> s) : steps(std::move(s)) {}

    std::int32_t step_count() const { return static_cast<std::int32_t>(steps.size()); }
    Rational tones_at_step(std::int32_t step, std::int32_t octave) const;

    std::string_view type_name() const override { return "Scale"; }
    void print(std::string& out, bool write) const override;
    bool equal(Value other) const override;
};

// The seven-step scale used when the Scheme layer sets none.
const Scale& builtin_scale();
// The scale of new pitches: default-global-scale of module (vd) when it
// holds a scale with steps, else the built-in one.
const Scale& default_scale();

class Pitch : public kestrun_scheme::value::Object {
public:
    std::int32_t octave = 0;
    std::int32_t notename = 0;
    Rational alteration;
    const Scale* scale = nullptr;

    Pitch() : scale(&builtin_scale()) {}
    // A normalised pitch in the scale in force.
    Pitch(std::int32_t octave, std::int32_t notename, Rational alteration);
    Pitch(const Pitch&) = default;
    Pitch& operator=(const Pitch&) = default;

    Rational tones() const;
    Pitch transposed(const Pitch& delta) const;
    std::int32_t rounded_semitone_pitch() const;
    std::int32_t rounded_quartertone_pitch() const;
    // Octave times the scale's step count plus the note name (32-bit, wrapping).
    std::int32_t steps() const;
    // A new Scheme object holding a copy.
    Value to_value() const;
    // The note letter, the alteration suffix and the octave marks: fis'.
    std::string to_string() const;

    std::string_view type_name() const override { return "Pitch"; }
    void print(std::string& out, bool write) const override;
    bool equal(Value other) const override;

private:
    void normalize();
};

// The pitch d such that from transposed by d gives to.
Pitch pitch_interval(const Pitch& from, const Pitch& to);

Pitch* as_pitch(Value v);
Scale* as_scale(Value v);

void register_pitch_primitives();

} // namespace kestrun::pitch
