#include "scheme/prims/sort.hpp"

#include <cmath>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun_scheme::prims::sort {

using namespace value;

namespace {

using A = const Value*;
using N = std::size_t;

// 1 when less holds for (a b), 0 when not, -1 on error.
int is_less(Value less, Value a, Value b) {
    Value args[2] = {a, b};
    Value r = eval::apply(less, args, 2);
    if (r.failed()) return -1;
    return r.truthy() ? 1 : 0;
}

// The elements of a proper list, or none for a circular or improper one.
std::optional<std::vector<Value>> list_items(Value l) {
    auto [proper, n] = Value::list_len(l);
    if (!proper) return std::nullopt;
    std::vector<Value> items;
    items.reserve(n);
    for (; l.is_pair(); l = cdr(l)) items.push_back(car(l));
    return items;
}

// Writes sorted elements back into the list's own pairs, in order.
Value refill(Value l, const std::vector<Value>& items) {
    Value p = l;
    for (Value v : items) {
        pair_of(p)->car = v;
        p = cdr(p);
    }
    return l;
}

Value sort_list(std::string_view subr, Value l, Value less, bool in_place) {
    auto items = list_items(l);
    if (!items) return error::wrong_type(subr, 1, l);
    if (!merge_sort(items->data(), 0, items->size(), less)) return kThrown;
    if (in_place) return refill(l, *items);
    return Value::list(items->data(), items->size());
}

Value sort_vector(Value v, Value less, bool in_place) {
    Vector* vec = v.as<Vector>();
    if (in_place) {
        if (!merge_sort(vec->items, 0, vec->len, less)) return kThrown;
        return v;
    }
    std::vector<Value> items = vec->to_vec();
    if (!merge_sort(items.data(), 0, items.size(), less)) return kThrown;
    return Value::vector(std::move(items));
}

Value sort_any(std::string_view subr, Value items, Value less, bool in_place, bool array_error) {
    if (items == kNil) return kNil;
    if (is_vector(items)) return sort_vector(items, less, in_place);
    if (items.is_pair()) return sort_list(subr, items, less, in_place);
    if (array_error) return error::wrong_type_no_subr("array", items);
    return error::wrong_type(subr, 1, items);
}

Value p_sort_x(A a, N) { return sort_x(a[0], a[1]); }
Value p_sort(A a, N) { return sort_any("sort", a[0], a[1], false, false); }
Value p_stable_sort_x(A a, N) { return stable_sort_x(a[0], a[1]); }
Value p_stable_sort(A a, N) { return sort_any("stable-sort", a[0], a[1], false, true); }
Value p_sort_list_x(A a, N) {
    if (a[0] == kNil) return kNil;
    if (!a[0].is_pair()) return error::wrong_type("sort-list!", 1, a[0]);
    return sort_list("sort-list!", a[0], a[1], true);
}
Value p_sort_list(A a, N) {
    if (a[0] == kNil) return kNil;
    if (!a[0].is_pair()) return error::wrong_type("sort-list", 1, a[0]);
    return sort_list("sort-list", a[0], a[1], false);
}

std::optional<std::int64_t> position(Value v, std::int64_t pos) {
    if (auto k = number::to_i64(v)) return k;
    error::wrong_type_expecting("restricted-vector-sort!", pos, "exact integer", v);
    return std::nullopt;
}

Value p_restricted_vector_sort(A a, N) {
    auto s = position(a[2], 3);
    if (!s) return kThrown;
    auto e = position(a[3], 4);
    if (!e) return kThrown;
    if (!is_vector(a[0]))
        return error::raise(KESTRUN_SYM("wrong-type-arg"), "", "Wrong type (expecting ~A): ~S",
                            Value::list({Value::str("array"), a[0]}), Value::list({a[0]}));
    Vector* v = a[0].as<Vector>();
    if (*s < 0)
        return error::raise(KESTRUN_SYM("out-of-range"), "restricted-vector-sort!", "startpos ~s out of range of ~s",
                            Value::list({a[2], a[0]}), Value::list({a[2]}));
    if (*e > static_cast<std::int64_t>(v->len))
        return error::raise(KESTRUN_SYM("out-of-range"), "restricted-vector-sort!", "endpos ~s out of range of ~s",
                            Value::list({a[3], a[0]}), Value::list({a[3]}));
    if (*s >= *e) return kUnspecified;
    if (!merge_sort(v->items, static_cast<std::size_t>(*s), static_cast<std::size_t>(*e), a[1])) return kThrown;
    return kUnspecified;
}

} // namespace

bool merge_sort(Value* items, std::size_t low, std::size_t high, Value less) {
    std::size_t n = high - low;
    if (n < 2) return true;
    // Bottom-up merging: runs of width 1, 2, 4, ... between the array and a
    // scratch buffer. Taking the right element only when it is strictly less
    // keeps equal elements in order, and any less procedure keeps indices in bounds.
    std::vector<Value> scratch(n);
    Value* src = items + low;
    Value* dst = scratch.data();
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = std::min(lo + width, n);
            std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            std::size_t k = lo;
            while (i < mid && j < hi) {
                int r = is_less(less, src[j], src[i]);
                if (r < 0) {
                    // Leave a permutation of the elements behind.
                    while (i < mid) dst[k++] = src[i++];
                    while (j < hi) dst[k++] = src[j++];
                    for (std::size_t t = hi; t < n; ++t) dst[t] = src[t];
                    if (dst != items + low) std::copy(dst, dst + n, items + low);
                    return false;
                }
                dst[k++] = r ? src[j++] : src[i++];
            }
            while (i < mid) dst[k++] = src[i++];
            while (j < hi) dst[k++] = src[j++];
        }
        std::swap(src, dst);
    }
    if (src != items + low) std::copy(src, src + n, items + low);
    return true;
}

Value sort_x(Value items, Value less) { return sort_any("sort!", items, less, true, false); }
Value stable_sort_x(Value items, Value less) { return sort_any("stable-sort!", items, less, true, false); }

void register_primitives() {
    using module::defprim;
    defprim("sort!", 2, 0, false, p_sort_x);
    defprim("sort", 2, 0, false, p_sort);
    defprim("stable-sort!", 2, 0, false, p_stable_sort_x);
    defprim("stable-sort", 2, 0, false, p_stable_sort);
    defprim("sort-list!", 2, 0, false, p_sort_list_x);
    defprim("sort-list", 2, 0, false, p_sort_list);
    defprim("restricted-vector-sort!", 4, 0, false, p_restricted_vector_sort);
}

} // namespace kestrun_scheme::prims::sort
