#include "engraver/polynomial.hpp"

#include <cmath>

namespace kestrun::polynomial {

namespace {

constexpr double THIRD = 0.3333333333333333;

double cube_root(double x) {
    if (x > 0) return std::pow(x, THIRD);
    if (x < 0) return -std::pow(-x, THIRD);
    return 0;
}

std::vector<double> solve_quadratic(const std::vector<double>& c) {
    double p = c[1] / (2 * c[2]);
    double q = c[0] / c[2];
    double d = p * p - q;
    if (!(d > 0)) return {};
    double r = std::sqrt(d);
    return {r - p, -r - p};
}

std::vector<double> solve_cubic(const std::vector<double>& c) {
    double a2 = c[2] / c[3];
    double a1 = c[1] / c[3];
    double a0 = c[0] / c[3];
    double s = a2 * THIRD;
    double h = (a1 - a2 * a2 * THIRD) * THIRD;
    double k = (0.07407407407407407 * a2 * a2 * a2 - a1 * s + a0) * 0.5;
    double d = k * k + h * h * h;
    std::vector<double> roots;
    if (d < 0) {
        double phi = std::acos(-k / std::sqrt(-h * h * h)) * THIRD;
        double r = 2 * std::sqrt(-h);
        roots = {r * std::cos(phi), -r * std::cos(phi + 1.0471975511965976), -r * std::cos(phi - 1.0471975511965976)};
    } else if (d > 0 || std::isnan(d)) {
        double w = std::sqrt(d);
        roots = {cube_root(w - k) - cube_root(w + k)};
    } else if (k != 0 || std::isnan(k)) {
        double t = cube_root(-k);
        roots = {2 * t, -t};
    } else {
        roots = {0, 0, 0};
    }
    for (double& r : roots) r -= s;
    return roots;
}

} // namespace

Polynomial Polynomial::multiply(const Polynomial& a, const Polynomial& b) {
    if (a.coefs.empty() || b.coefs.empty()) return {};
    std::vector<double> out(a.coefs.size() + b.coefs.size() - 1);
    for (std::size_t i = 0; i < out.size(); ++i) {
        double sum = +0.0;
        for (std::size_t k = 0; k <= i && k < a.coefs.size(); ++k) {
            if (i - k < b.coefs.size()) sum += a.coefs[k] * b.coefs[i - k];
        }
        out[i] = sum;
    }
    return Polynomial(std::move(out));
}

Polynomial Polynomial::power(std::uint32_t n, const Polynomial& p) {
    Polynomial result({1.0});
    Polynomial base = p;
    while (n != 0) {
        if (n % 2 == 1) {
            result = multiply(result, base);
            --n;
        } else {
            base = multiply(base, base);
            n /= 2;
        }
    }
    return result;
}

void Polynomial::derivative() {
    if (coefs.empty()) return;
    for (std::size_t i = 1; i < coefs.size(); ++i) coefs[i - 1] = static_cast<double>(i) * coefs[i];
    coefs.pop_back();
}

std::vector<double> Polynomial::solve() const {
    std::vector<double> c = coefs;
    while (c.size() > 1) {
        double b = c.back();
        double a = c[c.size() - 2];
        if (b == 0 || std::fabs(a) * 1e-8 > std::fabs(b)) c.pop_back();
        else break;
    }
    switch (c.size()) {
    case 2: return {-c[0] / c[1]};
    case 3: return solve_quadratic(c);
    case 4: return solve_cubic(c);
    default: return {};
    }
}

} // namespace kestrun::polynomial
