#pragma once
// Written note values: a power-of-two base, augmentation dots and a
// rational scale factor, with their exact length in whole notes.

#include <cstdint>
#include <string>
#include <string_view>

#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::duration {

using kestrun_scheme::value::Value;
using rational::Rational;

struct Duration {
    // 0 whole, 1 half, 2 quarter ...; -1 breve, -2 longa, -3 maxima.
    std::int32_t log = 0;
    // Values below 1 mean no dots.
    std::int32_t dots = 0;
    Rational factor = Rational(1);

    static constexpr std::string_view TYPE_NAME = "Duration";
    static constexpr bool EQUAL_BY_VALUE = true;

    Duration() = default;
    Duration(std::int32_t l, std::int32_t d, Rational f = Rational(1)) : log(l), dots(d), factor(f) {}

    // 2^-log x (2 - 2^-dots) x factor; undefined when a part of it does not
    // fit in 64 bits.
    Rational length() const;
    // Same log and dots, the factor multiplied by r.
    Duration compressed(const Rational& r) const;
    // The longest plain (possibly dotted) value not longer than |r|, with
    // factor +-1; with scale, the factor makes the length exactly r. Lengths
    // below a 64th become a 64th with a factor.
    static Duration from_rational(const Rational& r, bool scale);

    // 4., 8*2/3, 2.., log = -1.
    std::string to_string() const;
    // The object form: #<Duration 4. >.
    void print(std::string& out) const;
    // A new Scheme object holding a copy.
    static Value to_value(const Duration& d);

    friend bool operator==(const Duration& a, const Duration& b) {
        return a.log == b.log && a.dots == b.dots && a.factor == b.factor;
    }
};

// The duration inside a Scheme duration object, none for any other value.
Duration* as_duration(Value v);

void register_primitives();

} // namespace kestrun::duration
