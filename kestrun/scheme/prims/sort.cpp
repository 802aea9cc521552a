#include "scheme/prims/sort.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"

namespace kestrun_scheme::prims::sort {

using namespace value;

namespace {

using A = const Value*;
using N = std::size_t;

// 1 when less holds for (a b), 0 when not, -1 on error.
int sort_less(Value less, Value a, Value b) {
    Value args[2] = {a, b};
    Value r = eval::apply(less, args, 2);
    if (r.failed()) return -1;
    return r.truthy() ? 1 : 0;
}

Value buggy_less() { return error::misc("", "buggy less predicate used when sorting", {}); }

// The length of a list argument by the two-speed walk; none for a circular
// list or one that meets anything but a pair or '().
std::optional<std::size_t> counted_length(Value l) {
    if (l == kNil) return 0;
    std::size_t n = 0;
    Value fast = l;
    Value slow = l;
    while (true) {
        if (fast == kNil) return n;
        if (!fast.is_pair()) return std::nullopt;
        Value next = cdr(fast);
        if (next == kNil) return n + 1;
        if (!next.is_pair()) return std::nullopt;
        fast = cdr(next);
        slow = cdr(slow);
        n += 2;
        if (fast == slow) return std::nullopt;
    }
}

// The pair at the cursor, which the count promised; a less procedure that cut
// the list may have taken it away.
bool take_pair(Value& cursor, Value& pair) {
    if (!cursor.is_pair()) {
        error::misc("", "list changed while it was sorted", {});
        return false;
    }
    pair = cursor;
    cursor = cdr(cursor);
    return true;
}

Value sort_list_body(std::string_view subr, Value l, Value less, bool copy) {
    auto n = counted_length(l);
    if (!n) return error::wrong_type(subr, 1, l);
    Value cursor = copy ? copy_list(l) : l;
    return list_merge_sort(cursor, less, *n);
}

Value quicksort_vector(Value v, Value less) {
    Vector* vec = v.as<Vector>();
    if (vec->len == 0) return v;
    if (!quicksort_range(vec->items, less, 0, static_cast<std::int64_t>(vec->len) - 1)) return kThrown;
    return v;
}

Value merge_sort_vector(Value v, Value less) {
    Vector* vec = v.as<Vector>();
    if (vec->len == 0) return v;
    std::vector<Value> scratch(vec->len, kUndefined);
    if (!vector_merge_sort(vec->items, scratch.data(), less, 0, static_cast<std::int64_t>(vec->len) - 1)) return kThrown;
    return v;
}

Value fresh_copy(Value v) { return Value::vector(v.as<Vector>()->to_vec()); }

Value p_sort_x(A a, N) { return sort_x(a[0], a[1]); }
Value p_stable_sort_x(A a, N) { return stable_sort_x(a[0], a[1]); }

Value p_sort(A a, N) {
    if (a[0] == kNil) return kNil;
    if (a[0].is_pair()) return sort_list_body("sort", a[0], a[1], true);
    if (is_vector(a[0])) return quicksort_vector(fresh_copy(a[0]), a[1]);
    return error::wrong_type("sort", 1, a[0]);
}

Value p_stable_sort(A a, N) {
    if (a[0] == kNil) return kNil;
    if (a[0].is_pair()) return sort_list_body("stable-sort", a[0], a[1], true);
    if (is_vector(a[0])) return merge_sort_vector(fresh_copy(a[0]), a[1]);
    return error::wrong_type_no_subr("array", a[0]);
}

Value p_sort_list_x(A a, N) {
    if (a[0] == kNil) return kNil;
    if (!a[0].is_pair()) return error::wrong_type("sort-list!", 1, a[0]);
    return sort_list_body("sort-list!", a[0], a[1], false);
}

Value p_sort_list(A a, N) {
    if (a[0] == kNil) return kNil;
    if (!a[0].is_pair()) return error::wrong_type("sort-list", 1, a[0]);
    return sort_list_body("sort-list", a[0], a[1], true);
}

// A position of restricted-vector-sort!: a fixnum, or an integral flonum of
// magnitude below 9e18.
std::optional<std::int64_t> sort_position(Value v, std::int64_t pos) {
    if (v.is_fixnum()) return v.fixnum_value();
    if (v.type_code() == REAL) {
        double d = v.as<Real>()->value;
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    }
    error::wrong_type_expecting("restricted-vector-sort!", pos, "exact integer", v);
    return std::nullopt;
}

Value p_restricted_vector_sort(A a, N) {
    auto s = sort_position(a[2], 3);
    if (!s) return kThrown;
    auto e = sort_position(a[3], 4);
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
    if (!quicksort_range(v->items, a[1], *s, *e - 1)) return kThrown;
    return kUnspecified;
}

} // namespace

Value copy_list(Value list) {
    auto items = Value::list_to_vec(list);
    if (!items) return kNil;
    return Value::list(items->data(), items->size());
}

Value list_merge_sort(Value& cursor, Value less, std::size_t n) {
    if (n == 0) return kNil;
    if (n == 1) {
        Value p;
        if (!take_pair(cursor, p)) return kThrown;
        pair_of(p)->cdr = kNil;
        return p;
    }
    if (n == 2) {
        Value p;
        Value r;
        if (!take_pair(cursor, p) || !take_pair(cursor, r)) return kThrown;
        pair_of(r)->cdr = kNil;
        int lt = sort_less(less, car(r), car(p));
        if (lt < 0) return kThrown;
        if (lt == 1) std::swap(pair_of(p)->car, pair_of(r)->car);
        return p;
    }
    std::size_t h = n / 2;
    Value a = list_merge_sort(cursor, less, h);
    if (a.failed()) return a;
    Value b = list_merge_sort(cursor, less, n - h);
    if (b.failed()) return b;
    if (a == kNil) return b;
    if (b == kNil) return a;
    std::size_t na = h;
    std::size_t nb = n - h;
    // Ties take a's element: the sort is stable.
    auto take = [&](bool from_b) {
        Value p = from_b ? b : a;
        if (from_b) {
            b = cdr(b);
            --nb;
        } else {
            a = cdr(a);
            --na;
        }
        return p;
    };
    int lt = sort_less(less, car(b), car(a));
    if (lt < 0) return kThrown;
    Value head = take(lt == 1);
    Value last = head;
    // The pair checks guard against a less procedure that changed the runs.
    while (na > 0 && nb > 0 && a.is_pair() && b.is_pair()) {
        lt = sort_less(less, car(b), car(a));
        if (lt < 0) return kThrown;
        Value p = take(lt == 1);
        pair_of(last)->cdr = p;
        last = p;
    }
    pair_of(last)->cdr = na > 0 ? a : b;
    return head;
}

bool vector_merge_sort(Value* v, Value* scratch, Value less, std::int64_t low, std::int64_t high) {
    if (high <= low) return true;
    std::int64_t mid = low + (high - low) / 2;
    if (!vector_merge_sort(v, scratch, less, low, mid)) return false;
    if (!vector_merge_sort(v, scratch, less, mid + 1, high)) return false;
    std::int64_t i = low;
    std::int64_t j = mid + 1;
    std::int64_t k = low;
    while (i <= mid && j <= high) {
        int lt = sort_less(less, v[j], v[i]);
        if (lt < 0) return false;
        scratch[k++] = lt == 1 ? v[j++] : v[i++];
    }
    while (i <= mid) scratch[k++] = v[i++];
    while (j <= high) scratch[k++] = v[j++];
    for (std::int64_t t = low; t <= high; ++t) v[t] = scratch[t];
    return true;
}

bool quicksort_range(Value* v, Value less, std::int64_t lo0, std::int64_t hi0) {
    // Partitions of five or fewer elements are left for the insertion pass.
    constexpr std::int64_t SMALL = 4;
    if (hi0 - lo0 + 1 >= 5) {
        std::int64_t lo = lo0;
        std::int64_t hi = hi0;
        // Pending ranges; the larger side is pushed, so the stack stays within
        // about log2 of the length.
        std::vector<std::pair<std::int64_t, std::int64_t>> pending;
        while (true) {
            std::int64_t mid = lo + (hi - lo) / 2;
            int lt = sort_less(less, v[mid], v[lo]);
            if (lt < 0) return false;
            if (lt == 1) std::swap(v[mid], v[lo]);
            lt = sort_less(less, v[hi], v[mid]);
            if (lt < 0) return false;
            if (lt == 1) {
                std::swap(v[hi], v[mid]);
                lt = sort_less(less, v[mid], v[lo]);
                if (lt < 0) return false;
                if (lt == 1) std::swap(v[mid], v[lo]);
            }
            Value pivot = v[mid];
            std::int64_t left = lo + 1;
            std::int64_t right = hi - 1;
            do {
                while (true) {
                    lt = sort_less(less, v[left], pivot);
                    if (lt < 0) return false;
                    if (lt == 0) break;
                    if (++left > hi) {
                        buggy_less();
                        return false;
                    }
                }
                while (true) {
                    lt = sort_less(less, pivot, v[right]);
                    if (lt < 0) return false;
                    if (lt == 0) break;
                    if (--right < lo) {
                        buggy_less();
                        return false;
                    }
                }
                if (left < right) {
                    std::swap(v[left], v[right]);
                    ++left;
                    --right;
                } else if (left == right) {
                    ++left;
                    --right;
                    break;
                }
            } while (left <= right);
            bool small_left = right - lo <= SMALL;
            bool small_right = hi - left <= SMALL;
            if (small_left && small_right) {
                if (pending.empty()) break;
                lo = pending.back().first;
                hi = pending.back().second;
                pending.pop_back();
            } else if (small_left) {
                lo = left;
            } else if (small_right) {
                hi = right;
            } else if (right - lo > hi - left) {
                pending.emplace_back(lo, right);
                lo = left;
            } else {
                pending.emplace_back(left, hi);
                hi = right;
            }
        }
    }
    // The least of the first five goes first: after the partitions it is the
    // least of the range, and it stops the insertion pass below.
    std::int64_t least = lo0;
    std::int64_t first_end = hi0 < lo0 + SMALL ? hi0 : lo0 + SMALL;
    for (std::int64_t run = lo0 + 1; run <= first_end; ++run) {
        int lt = sort_less(less, v[run], v[least]);
        if (lt < 0) return false;
        if (lt == 1) least = run;
    }
    if (least != lo0) std::swap(v[least], v[lo0]);
    for (std::int64_t run = lo0 + 2; run <= hi0; ++run) {
        std::int64_t tmp = run - 1;
        while (true) {
            int lt = sort_less(less, v[run], v[tmp]);
            if (lt < 0) return false;
            if (lt == 0) break;
            if (tmp == lo0) {
                buggy_less();
                return false;
            }
            --tmp;
        }
        ++tmp;
        if (tmp < run) {
            Value moving = v[run];
            for (std::int64_t k = run; k > tmp; --k) v[k] = v[k - 1];
            v[tmp] = moving;
        }
    }
    return true;
}

Value sort_x(Value items, Value less) {
    if (items == kNil) return kNil;
    if (items.is_pair()) return sort_list_body("sort!", items, less, false);
    if (is_vector(items)) return quicksort_vector(items, less);
    return error::wrong_type("sort!", 1, items);
}

Value stable_sort_x(Value items, Value less) {
    if (items == kNil) return kNil;
    if (items.is_pair()) return sort_list_body("stable-sort!", items, less, false);
    if (is_vector(items)) return merge_sort_vector(items, less);
    return error::wrong_type("stable-sort!", 1, items);
}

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
