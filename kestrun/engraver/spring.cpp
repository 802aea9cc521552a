#include "engraver/spring.hpp"

#include <algorithm>
#include <cmath>

#include "engraver/boxed.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::spring {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

namespace {

// Finite and not negative (negative zero is sane).
bool is_sane_length(double x) { return std::isfinite(x) && !(x < 0); }

constexpr const char* INSANE_DISTANCE = "insane spring distance requested, ignoring it";
constexpr const char* INSANE_MIN_DISTANCE = "insane spring min_distance requested, ignoring it";
constexpr const char* INSANE_CONSTANT = "insane spring constant";

} // namespace

Spring::Spring(double d, double m) {
    if (!is_sane_length(d)) {
        warn::programming_error(INSANE_DISTANCE);
        d = 1.0;
    }
    if (!is_sane_length(m)) {
        warn::programming_error(INSANE_MIN_DISTANCE);
        m = 1.0;
    }
    distance = d;
    min_distance = m;
    inverse_stretch_strength = distance;
    inverse_compress_strength = distance >= min_distance ? distance - min_distance : 0.0;
    update_blocking_force();
}

void Spring::update_blocking_force() {
    double s = min_distance > distance ? inverse_stretch_strength : inverse_compress_strength;
    blocking_force = s > 0 ? (min_distance - distance) / s : 0.0;
}

void Spring::set_ideal_distance(double d) {
    if (!is_sane_length(d)) {
        warn::programming_error(INSANE_DISTANCE);
        return;
    }
    distance = d;
    update_blocking_force();
}

void Spring::set_min_distance(double d) {
    if (!is_sane_length(d)) {
        warn::programming_error(INSANE_MIN_DISTANCE);
        return;
    }
    min_distance = d;
    update_blocking_force();
}

void Spring::ensure_min_distance(double d) {
    double larger = std::isnan(min_distance) || std::isnan(d) ? d : std::max(min_distance, d);
    set_min_distance(larger);
}

void Spring::set_inverse_stretch_strength(double s) {
    if (is_sane_length(s)) inverse_stretch_strength = s;
    else warn::programming_error(INSANE_CONSTANT);
    update_blocking_force();
}

void Spring::set_inverse_compress_strength(double s) {
    if (is_sane_length(s)) inverse_compress_strength = s;
    else warn::programming_error(INSANE_CONSTANT);
    update_blocking_force();
}

void Spring::print(std::string& out) const {
    out += "#<";
    out += TYPE_NAME;
    out += '>';
}

Value Spring::to_value(const Spring& s) { return boxed::box(s); }

Spring merge_springs(std::span<const Spring> springs) {
    double distances = 0;
    double stretches = 0;
    double compress_reciprocals = 0;
    double largest_min = 0.0;
    for (const Spring& s : springs) {
        distances += s.distance;
        stretches += s.inverse_stretch_strength;
        // A spring that does not compress makes the merged one rigid.
        compress_reciprocals += 1 / s.inverse_compress_strength;
        largest_min = std::max(largest_min, s.min_distance);
    }
    const auto n = static_cast<double>(springs.size());
    Spring merged(std::max(distances / n, largest_min + 0.3), largest_min);
    merged.set_inverse_stretch_strength(stretches / n);
    merged.set_inverse_compress_strength(1 / (compress_reciprocals / n));
    return merged;
}

Spring* as_spring(Value v) { return boxed::unbox<Spring>(v); }

// ---- Scheme primitives ----

namespace {

Value sp_springp(const Value* a, std::size_t) { return Value::boolean(as_spring(a[0]) != nullptr); }

Value sp_make_spring(const Value* a, std::size_t) {
    constexpr std::string_view id = "vd_make_spring";
    for (std::size_t i = 0; i < 2; ++i)
        if (!scm::assert_type(kestrun_scheme::number::is_number(a[i]), id, static_cast<std::int64_t>(i) + 1, a[i],
                              "number"))
            return err::Thrown{};
    std::optional<double> distance = scm::scm_to_double(a[0]);
    if (!distance) return err::Thrown{};
    std::optional<double> min_distance = scm::scm_to_double(a[1]);
    if (!min_distance) return err::Thrown{};
    return Spring::to_value(Spring(*distance, *min_distance));
}

// Changes the spring in place and answers a fresh copy of it.
Value set_strength(std::string_view identifier, const Value* a, void (Spring::*setter)(double)) {
    Spring* s = as_spring(a[0]);
    if (!scm::assert_type(s != nullptr, identifier, 1, a[0], "Spring")) return err::Thrown{};
    if (!scm::assert_type(kestrun_scheme::number::is_number(a[1]), identifier, 2, a[1], "number")) return err::Thrown{};
    std::optional<double> strength = scm::scm_to_double(a[1]);
    if (!strength) return err::Thrown{};
    (s->*setter)(*strength);
    return Spring::to_value(*s);
}

Value sp_set_compress(const Value* a, std::size_t) {
    return set_strength("vd_spring_set_inverse_compress_strength_x", a, &Spring::set_inverse_compress_strength);
}

Value sp_set_stretch(const Value* a, std::size_t) {
    return set_strength("vd_spring_set_inverse_stretch_strength_x", a, &Spring::set_inverse_stretch_strength);
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:spring?", 1, 0, false, sp_springp);
    defprim("vd:make-spring", 2, 0, false, sp_make_spring);
    defprim("vd:spring-set-inverse-compress-strength!", 2, 0, false, sp_set_compress);
    defprim("vd:spring-set-inverse-stretch-strength!", 2, 0, false, sp_set_stretch);
}

} // namespace kestrun::spring
