#include "engraver/stencil_integral.hpp"

#include "scheme/error.hpp"
#include "scheme/number.hpp"

namespace kestrun::stencil_integral {

namespace val = kestrun_scheme::value;

namespace {

// Reads out.size() numbers from the list; the rest after the last one read,
// or none with the error pending.
std::optional<Value> read_leading_reals(Value list, double* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!list.is_pair()) {
            kestrun_scheme::error::wrong_type("car", 1, list);
            return std::nullopt;
        }
        Value head = val::car(list);
        out[i] = kestrun_scheme::number::is_real(head) ? kestrun_scheme::number::to_f64(head).value_or(0.0) : 0.0;
        list = val::cdr(list);
    }
    return list;
}

} // namespace

template <std::size_t N> std::optional<std::array<double, N>> read_reals(Value list) {
    std::array<double, N> out{};
    if (!read_leading_reals(list, out.data(), N)) return std::nullopt;
    return out;
}

template <std::size_t N> std::optional<std::pair<std::array<double, N>, Value>> read_reals_and_rest(Value list) {
    std::array<double, N> out{};
    auto rest = read_leading_reals(list, out.data(), N);
    if (!rest) return std::nullopt;
    return std::make_pair(out, *rest);
}

template std::optional<std::array<double, 2>> read_reals<2>(Value);
template std::optional<std::array<double, 3>> read_reals<3>(Value);
template std::optional<std::pair<std::array<double, 5>, Value>> read_reals_and_rest<5>(Value);

} // namespace kestrun::stencil_integral
