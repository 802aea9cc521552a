#include "sketch/performance/tempo_curve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrel::sketch {

bool TempoCurve::changes() const { return std::fabs(to - from) > 1e-9; }

double TempoCurve::seconds() const {
    if (beats <= 0) return 0;
    if (!changes()) return 240 / from * (beats * 0.25);
    const double ratio = ((to - from) * beats / beats + from) / from;
    return beats * 60 * naturalLog(ratio) / (to - from);
}

double TempoCurve::seconds(double atBeat) const {
    if (atBeat <= 0) return 0;
    if (!changes()) return 240 / from * (atBeat * 0.25);
    double result = 0;
    if (beats > 0) {
        const double reached = std::min(atBeat, beats);
        result = naturalLog((reached * (to - from) / beats + from) / from) * (beats * 60) / (to - from);
    }
    if (atBeat > beats) result += (atBeat - beats) * 60 / to;
    return result;
}

double TempoCurve::tempo(double atBeat) const {
    if (beats > 0) return from + (to - from) * std::clamp(atBeat, 0.0, beats) / beats;
    return from;
}

double TempoCurve::beat(double atSeconds) const {
    if (atSeconds <= 0) return 0;
    if (!changes()) return atSeconds * from / 60;
    if (beats <= 0) return beats + to * atSeconds / 60;
    const double rampSeconds = naturalLog(to / from) * 60 * beats / (to - from);
    if (atSeconds >= rampSeconds) return beats + to * (atSeconds - rampSeconds) / 60;
    return beats * (exponential(atSeconds * (to - from) / (60 * beats)) * from - from) / (to - from);
}

double naturalLog(double x) {
    if (x == 0) return -std::numeric_limits<double>::infinity();
    if (x < 0 || std::isinf(x) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    int exponent = 0;
    // frexp gives a significand in [0.5, 1); the series wants it in [1, 2).
    double significand = std::frexp(x, &exponent) * 2;
    exponent -= 1;
    if (significand > 1.4142135623730951) {
        exponent += 1;
        significand /= 2;
    }
    const double z = (significand - 1) / (significand + 1);
    const double zz = z * z;
    double power = z;
    double sum = 0;
    for (int k = 0; k < 40; ++k) {
        sum += power / (2 * k + 1);
        power *= zz;
    }
    return exponent * 0.6931471805599453 + 2 * sum;
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

double exponential(double x) {
    if (std::isinf(x)) return x > 0 ? x : 0;
    if (std::isnan(x)) return 0;
    const double ln2 = 0.6931471805599453;
    const double k = std::round(x / ln2); // halves away from zero
    const double r = x - ln2 * k;
    double term = 1;
    double sum = 0;
    for (int n = 0; n < 30; ++n) {
        sum += term;
        term *= r / (n + 1);
    }
    // k is far beyond any exponent a double can take long before it leaves the int range.
    const double clamped = std::clamp(k, -4000.0, 4000.0);
    return std::ldexp(sum, static_cast<int>(clamped));
}

} // namespace ondrel::sketch
