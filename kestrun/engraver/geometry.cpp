#include "engraver/geometry.hpp"

#include <cmath>

#include "scheme/number.hpp"

namespace kestrun::geometry {

namespace val = kestrun_scheme::value;
namespace num = kestrun_scheme::number;

namespace {

double real_or_zero(Value v) { return num::is_real(v) ? num::to_f64(v).value_or(0.0) : 0.0; }

Value real_pair(double a, double b) { return val::cons(Value::real(a), Value::real(b)); }

constexpr double DEGREES = 57.29577951308232;

double deg(double t) { return t * DEGREES; }

} // namespace

Interval Interval::from_value(Value v) {
    if (!v.is_pair()) return {};
    return {real_or_zero(val::car(v)), real_or_zero(val::cdr(v))};
}

Value Interval::to_value(const Interval& i) { return real_pair(i.low, i.high); }

Offset Offset::from_value(Value v) {
    if (!v.is_pair()) return {};
    return {real_or_zero(val::car(v)), real_or_zero(val::cdr(v))};
}

Value Offset::to_value(const Offset& o) { return real_pair(o.x, o.y); }

double Offset::angle_degrees(const Offset& o) {
    double x = o.x;
    double y = o.y;
    if (y < 0) {
        if (-y > 2 * x) {
            if (-x > -2 * y) return -180 + deg(std::atan2(-y, -x));
            if (-2 * x >= -y) return -135 + deg(std::atan2(x - y, -y - x));
            return -90 + deg(std::atan2(x, -y));
        }
        if (-2 * y < x) return deg(std::atan2(y, x));
        return -45 + deg(std::atan2(x + y, x - y));
    }
    if (y > 0) {
        if (y > 2 * x) {
            if (-x > 2 * y) return 180 - deg(std::atan2(y, -x));
            if (-2 * x >= y) return 135 - deg(std::atan2(x + y, y - x));
            return 90 - deg(std::atan2(x, y));
        }
        if (2 * y >= x) return 45 - deg(std::atan2(x - y, x + y));
        return deg(std::atan2(y, x));
    }
    return x < 0 ? 180 : 0;
}

Offset Offset::direction(const Offset& o) {
    if (std::isinf(o.x) && !std::isinf(o.y)) return {o.x > 0 ? 1.0 : -1.0, 0.0};
    if (std::isinf(o.y) && !std::isinf(o.x)) return {0.0, o.y > 0 ? 1.0 : -1.0};
    if (o.x == 0 && o.y == 0) return o;
    double s = 1.0 / std::hypot(o.x, o.y);
    return {o.x * s, o.y * s};
}

Drul<double> drul_from_value(Value v, Drul<double> dflt) {
    if (v.is_pair() && num::is_real(val::car(v)) && num::is_real(val::cdr(v)))
        return {num::to_f64(val::car(v)).value_or(0.0), num::to_f64(val::cdr(v)).value_or(0.0)};
    return dflt;
}

CosSin degrees_cos_sin(double a) {
    if (std::fabs(a) >= 360) a = std::fmod(a, 360);
    if (a <= -180) a += 360;
    else if (a > 180) a -= 360;
    constexpr double PI = 3.141592653589793;
    double c = a > 0 ? std::sin((90 - a) * PI / 180) : std::sin((90 + a) * PI / 180);
    double folded = a > 90 ? 180 - a : (a < -90 ? -180 - a : a);
    return {c, std::sin(folded * PI / 180)};
}

bool is_number_pair(Value v) { return v.is_pair() && num::is_number(val::car(v)) && num::is_number(val::cdr(v)); }

} // namespace kestrun::geometry
