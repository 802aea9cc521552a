#pragma once
// Real polynomials with double coefficients, lowest power first.

#include <cstdint>
#include <vector>

namespace kestrun::polynomial {

class Polynomial {
public:
    std::vector<double> coefs;

    Polynomial() = default;
    explicit Polynomial(std::vector<double> c) : coefs(std::move(c)) {}

    static Polynomial multiply(const Polynomial& a, const Polynomial& b);
    // p raised to the n-th power; n = 0 gives the constant 1.
    static Polynomial power(std::uint32_t n, const Polynomial& p);
    // Replaces the polynomial by its derivative (one coefficient shorter).
    void derivative();
    // The real roots for degrees 1 to 3 (after dropping negligible leading
    // coefficients), in the closed-form solvers' order; none otherwise.
    std::vector<double> solve() const;

    bool operator==(const Polynomial&) const = default;
};

} // namespace kestrun::polynomial
