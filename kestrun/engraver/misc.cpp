#include "engraver/misc.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engraver/general.hpp"
#include "engraver/program_option.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"

namespace kestrun::misc {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

std::pair<double, double> minimise_least_squares(std::span<const std::pair<double, double>> points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : points) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    auto n = static_cast<double>(points.size());
    double d = n * sxx - sx * sx;
    if (!points.empty() && d != 0) {
        double slope = (n * sxy - sx * sy) / d;
        return {slope, (sy - sx * slope) / n};
    }
    warn::programming_error("minimise_least_squares ():  Nothing to minimise\n"
                            "This means that vertical spacing is triggered\n"
                            "before line breaking\n");
    return {0.0, points.empty() ? 0.0 : sy / n};
}

Value vd_assoc_get(Value key, Value alist, Value dflt) {
    if (!alist.is_pair() && alist != val::kNil) return err::wrong_type_expecting("vd:assoc-get", 2, "list", alist);
    for (Value l = alist; l.is_pair(); l = val::cdr(l)) {
        Value e = val::car(l);
        if (!e.is_pair()) {
            return err::raise(val::intern("wrong-type-arg"), "assq", "Wrong type argument in position ~A (expecting ~A): ~S",
                              Value::list({Value::fixnum(2), Value::str("association list"), alist}),
                              Value::list({alist}));
        }
        if (val::car(e) == key) return val::cdr(e);
    }
    return dflt;
}

Value program_option_name_set(std::string_view option) {
    Value v = program_option::get_program_option(option);
    std::string text(val::is_string(v) ? val::string_view_of(v) : std::string_view{});
    std::vector<std::string> names = general::split(text, ',');
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Value out = val::kNil;
    for (const auto& n : names) out = val::cons(Value::str(n), out);
    return out;
}

Value colour_list(double a, double b, double c) {
    return Value::list({Value::real(a), Value::real(b), Value::real(c), Value::real(1.0)});
}

Value list_copy_with_tail(Value list, Value tail) {
    auto items = Value::list_to_vec(list);
    if (!items) return tail;
    return Value::list_with_tail(items->data(), items->size(), tail);
}

void append_to_list_slot(Value& slot, Value value) {
    auto items = Value::list_to_vec(slot).value_or(std::vector<Value>{});
    items.push_back(value);
    slot = Value::list(items.data(), items.size());
}

} // namespace kestrun::misc
