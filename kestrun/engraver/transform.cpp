#include "engraver/transform.hpp"

#include <cstdio>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::transform {

namespace val = kestrun_scheme::value;
namespace num = kestrun_scheme::number;
namespace err = kestrun_scheme::error;

namespace {

class TransformObject : public val::Object {
public:
    Transform transform;
    explicit TransformObject(const Transform& t) : transform(t) {}

    std::string_view type_name() const override { return "Transform"; }
    void print(std::string& out, bool) const override {
        const Transform& t = transform;
        char text[256];
        std::snprintf(text, sizeof text, "#<Transform [[%.6f %.6f %.6f] [%.6f %.6f %.6f]]>", t.xx, t.xy, t.x0, t.yx,
                      t.yy, t.y0);
        out += text;
    }
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

bool is_real_pair(Value v) { return v.is_pair() && num::is_real(val::car(v)) && num::is_real(val::cdr(v)); }

// A real read as a double; one with no double value counts as 0.
double transform_real(Value v) { return num::to_f64(v).value_or(0.0); }

// The parts of a complex number; a real has imaginary part 0.
Offset complex_parts(Value v) {
    if (v.type_code() == val::COMPLEX) return {v.as<val::Complex>()->re, v.as<val::Complex>()->im};
    return {transform_real(v), 0};
}

std::optional<Value> TransformObject::apply(Value self, const Value* args, std::size_t n) {
    if (n != 1) return err::wrong_num_args(self);
    Value v = args[0];
    if (auto other = Transform::from_value(v)) return transform.compose(*other).to_value();
    if (num::is_number(v)) {
        Offset p = transform.map_point(complex_parts(v));
        Value parts[2] = {Value::real(p.x), Value::real(p.y)};
        return kestrun_scheme::eval::apply(kestrun_scheme::module::core_ref("make-rectangular"), parts, 2);
    }
    if (is_real_pair(v)) return Offset::to_value(transform.map_point(Offset::from_value(v)));
    return err::wrong_type_expecting("vd:call", 1, "pair of reals", v);
}

bool given_transform_arg(const Value* a, std::size_t n, std::size_t i) { return i < n && a[i] != val::kUndefined; }

Value p_transformp(const Value* a, std::size_t) { return Value::boolean(Transform::from_value(a[0]).has_value()); }

Value p_make_transform(const Value* a, std::size_t n) {
    if (!given_transform_arg(a, n, 0)) return Transform::identity().to_value();
    double f[6] = {0, 0, 0, 0, 0, 0};
    std::size_t count = given_transform_arg(a, n, 4) ? 6 : 4;
    for (std::size_t i = 0; i < count; ++i) {
        Value v = i < n ? a[i] : val::kUndefined;
        if (!num::is_real(v))
            return err::wrong_type_expecting("vd:make-transform", static_cast<std::int64_t>(i + 1), "real number", v);
        f[i] = transform_real(v);
    }
    return Transform{f[0], f[2], f[1], f[3], f[4], f[5]}.to_value();
}

Value p_make_scaling(const Value* a, std::size_t n) {
    if (given_transform_arg(a, n, 1)) {
        for (std::size_t i = 0; i < 2; ++i)
            if (!num::is_real(a[i]))
                return err::wrong_type_expecting("vd:make-scaling", static_cast<std::int64_t>(i + 1), "real number", a[i]);
        return Transform{transform_real(a[0]), 0, 0, transform_real(a[1]), 0, 0}.to_value();
    }
    Value v = a[0];
    if (v.is_pair()) {
        if (!is_real_pair(v)) return err::wrong_type_expecting("vd:make-scaling", 1, "pair of reals", v);
        return Transform{transform_real(val::car(v)), 0, 0, transform_real(val::cdr(v)), 0, 0}.to_value();
    }
    if (!num::is_number(v)) return err::wrong_type_expecting("vd:make-scaling", 1, "number", v);
    Offset c = complex_parts(v);
    return Transform{c.x, c.y, -c.y, c.x, 0, 0}.to_value();
}

Value p_make_rotation(const Value* a, std::size_t n) {
    if (!num::is_real(a[0])) return err::wrong_type_expecting("vd:make-rotation", 1, "real number", a[0]);
    Offset centre{0, 0};
    if (given_transform_arg(a, n, 1)) {
        if (!is_real_pair(a[1])) return err::wrong_type_expecting("vd:make-rotation", 2, "pair of reals", a[1]);
        centre = Offset::from_value(a[1]);
    }
    return Transform::rotation(transform_real(a[0]), centre.x, centre.y).to_value();
}

Value p_make_translation(const Value* a, std::size_t n) {
    if (given_transform_arg(a, n, 1)) {
        for (std::size_t i = 0; i < 2; ++i)
            if (!num::is_real(a[i]))
                return err::wrong_type_expecting("vd:make-translation", static_cast<std::int64_t>(i + 1), "real number",
                                                 a[i]);
        return Transform{1, 0, 0, 1, transform_real(a[0]), transform_real(a[1])}.to_value();
    }
    Value v = a[0];
    Offset o;
    if (num::is_number(v)) o = complex_parts(v);
    else if (is_real_pair(v)) o = Offset::from_value(v);
    else return err::wrong_type_expecting("vd:make-translation", 1, "pair of reals", v);
    return Transform{1, 0, 0, 1, o.x, o.y}.to_value();
}

Value p_transform_to_list(const Value* a, std::size_t) {
    auto t = Transform::from_value(a[0]);
    if (!t) return err::wrong_type_expecting("vd:transform->list", 1, "Transform", a[0]);
    return Value::list({Value::real(t->xx), Value::real(t->yx), Value::real(t->xy), Value::real(t->yy),
                        Value::real(t->x0), Value::real(t->y0)});
}

} // namespace

Transform Transform::rotation(double degrees, double x, double y) {
    geometry::CosSin cs = geometry::degrees_cos_sin(degrees);
    return {cs.cos, -cs.sin, cs.sin, cs.cos, x - cs.cos * x + cs.sin * y, y - cs.sin * x - cs.cos * y};
}

Offset Transform::map_point(Offset p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }

Transform Transform::compose(const Transform& o) const {
    return {xx * o.xx + xy * o.yx,       xx * o.xy + xy * o.yy,       yx * o.xx + yy * o.yx,
            yx * o.xy + yy * o.yy,       xx * o.x0 + xy * o.y0 + x0,  yx * o.x0 + yy * o.y0 + y0};
}

Transform& Transform::rotate(double degrees, double x, double y) {
    geometry::CosSin cs = geometry::degrees_cos_sin(degrees);
    const double c = cs.cos;
    const double s = cs.sin;
    const double tx = x - c * x + s * y;
    const double ty = y - s * x - c * y;
    const Transform old = *this;
    xx = c * old.xx + s * old.xy;
    xy = c * old.xy - s * old.xx;
    yx = c * old.yx + s * old.yy;
    yy = c * old.yy - s * old.yx;
    x0 = old.xx * tx + old.xy * ty + old.x0;
    y0 = old.yx * tx + old.yy * ty + old.y0;
    return *this;
}

Value Transform::to_value() const { return val::make_foreign<TransformObject>(*this); }

std::optional<Transform> Transform::from_value(Value v) {
    auto* o = val::as_foreign<TransformObject>(v);
    if (o == nullptr) return std::nullopt;
    return o->transform;
}

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:transform?", 1, 0, false, p_transformp);
    defprim("vd:make-transform", 0, 6, false, p_make_transform);
    defprim("vd:make-scaling", 1, 1, false, p_make_scaling);
    defprim("vd:make-rotation", 1, 1, false, p_make_rotation);
    defprim("vd:make-translation", 1, 1, false, p_make_translation);
    defprim("vd:transform->list", 1, 0, false, p_transform_to_list);
}

} // namespace kestrun::transform
