#pragma once
// Musical time: a main part (whole notes) and a grace part that orders grace
// notes before the main time they lead to, both exact.

#include <compare>
#include <string>
#include <string_view>

#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::moment {

using kestrun_scheme::value::Value;
using rational::Rational;

struct Moment {
    Rational main;
    Rational grace;

    static constexpr std::string_view TYPE_NAME = "Moment";
    static constexpr bool EQUAL_BY_VALUE = true;

    constexpr Moment() = default;
    explicit Moment(Rational m, Rational g = Rational()) : main(m), grace(g) {}

    // -1, 0 or 1: the main parts decide, then the grace parts.
    static int compare(const Moment& a, const Moment& b);
    friend bool operator==(const Moment& a, const Moment& b) { return compare(a, b) == 0; }
    friend std::weak_ordering operator<=>(const Moment& a, const Moment& b) {
        int c = compare(a, b);
        return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }

    // Part by part.
    Moment& operator+=(const Moment& b);
    Moment& operator-=(const Moment& b);
    friend Moment operator+(Moment a, const Moment& b) { return a += b; }
    friend Moment operator-(Moment a, const Moment& b) { return a -= b; }

    // Whether either part is not zero.
    bool is_nonzero() const { return main.sign != 0 || grace.sign != 0; }

    // The main part, then "G" and the grace part when that is not zero: 1/4G-1/8.
    std::string to_string() const;
    // The object form: #<Mom 1/4G-1/8>.
    void print(std::string& out) const;
    // A new Scheme object holding a copy.
    static Value to_value(const Moment& m);
};

// a when a <= b, else b.
inline const Moment& min(const Moment& a, const Moment& b) { return Moment::compare(a, b) <= 0 ? a : b; }

// The moment inside a Scheme moment object, none for any other value.
Moment* as_moment(Value v);

void register_primitives();

} // namespace kestrun::moment
