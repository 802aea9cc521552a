#include "sketch/values/duration.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/values/model_error.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool isBase(std::int64_t value) {
    switch (value) {
    case 0: case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: return true;
    default: return false;
    }
}

constexpr std::int64_t maximumDots = 8;

} // namespace

std::optional<Duration> Duration::make(std::int64_t base, std::int64_t dots, std::vector<std::int64_t> multipliers) {
    if (!isBase(base) || dots < 0 || dots > maximumDots) {
        return std::nullopt;
    }
    for (std::int64_t m : multipliers) {
        if (m < 1) {
            return std::nullopt;
        }
    }
    return Duration{base, dots, std::move(multipliers)};
}

std::string Duration::text() const {
    std::string result = base == 0 ? std::string("\\breve") : std::to_string(base);
    result.append(static_cast<std::size_t>(std::max<std::int64_t>(dots, 0)), '.');
    for (std::int64_t m : multipliers) {
        result += "*" + std::to_string(m);
    }
    return result;
}

Fraction Duration::length() const {
    if (base < 0 || dots < 0 || dots > 61) {
        throw ModelError::invalidDuration(text());
    }
    Fraction result = base == 0 ? Fraction(2) : Fraction(1, base);
    if (dots > 0) {
        std::int64_t power = std::int64_t{1} << dots;
        result = result * Fraction(power * 2 - 1, power);
    }
    for (std::int64_t m : multipliers) {
        result = result * Fraction(m);
    }
    return result;
}

std::optional<Duration> Duration::exact(const Fraction& length, std::int64_t maxDots) {
    if (length <= Fraction::zero()) {
        return std::nullopt;
    }
    std::int64_t limit = std::clamp<std::int64_t>(maxDots, 0, maximumDots);
    for (std::int64_t dots = 0; dots <= limit; ++dots) {
        for (std::int64_t base : {1, 2, 4, 8, 16, 32, 64, 128}) {
            Duration candidate{base, dots, {}};
            if (candidate.length() == length) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::optional<Duration> Duration::fromLength(const Fraction& length) {
    if (auto plain = exact(length, 2)) {
        return plain;
    }
    if (length <= Fraction::zero() || length.denominator == 0 || !isBase(length.denominator) ||
        length.numerator > 64) {
        return std::nullopt;
    }
    return Duration{length.denominator, 0, {length.numerator}};
}

Duration Duration::filling(std::int64_t numerator, std::int64_t denominator) {
    if (numerator != denominator) {
        if (auto d = make(denominator, 0, {numerator})) {
            return *d;
        }
    }
    return whole();
}

std::optional<Duration> Duration::forBar(const Fraction& length, std::int64_t numerator, std::int64_t denominator) {
    if (denominator != 0 && length == Fraction(numerator, denominator)) {
        return filling(numerator, denominator);
    }
    return fromLength(length);
}

std::optional<std::int64_t> Duration::shorterBase() const {
    if (base == 0) {
        return 1;
    }
    if (base >= 128) {
        return std::nullopt;
    }
    return base * 2;
}

std::optional<Duration> Duration::shorter() const {
    auto next = shorterBase();
    if (!next) {
        return std::nullopt;
    }
    return make(*next);
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::Duration>::operator()(const ondrel::sketch::Duration& d) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, d.base);
    ondrel::sketch::hashInto(seed, d.dots);
    ondrel::sketch::hashInto(seed, d.multipliers);
    return seed;
}
