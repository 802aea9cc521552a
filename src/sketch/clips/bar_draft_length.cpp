#include "sketch/clips/bar_draft_length.hpp"

namespace ondrel::sketch {

std::string BarDraftLength::lengthText(const Fraction& length) const {
    std::int64_t n = length.numerator;
    std::int64_t d = length.denominator;
    if (meter && meter->denominator > 0 && meter->denominator % d == 0) {
        n *= meter->denominator / d;
        d = meter->denominator;
    }
    return std::to_string(n) + "/" + std::to_string(d);
}

std::string BarDraftLength::message() const {
    return "Bar " + std::to_string(bar) + " holds " + lengthText(reached) + " of " + lengthText(expected) + ".";
}

} // namespace ondrel::sketch
