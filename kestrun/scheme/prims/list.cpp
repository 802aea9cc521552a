#include "scheme/prims/list.hpp"

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/printer.hpp"
#include "scheme/prims.hpp"

namespace kestrun_scheme::prims::list {

using namespace value;

namespace {

using A = const Value*;
using N = std::size_t;

Value call(Value f, std::initializer_list<Value> args) { return eval::apply(f, args.begin(), args.size()); }

bool absent(A a, N n, N i) { return n <= i || a[i] == kUndefined; }

Value key_wrong_type() { return KESTRUN_SYM("wrong-type-arg"); }

Value expecting_procedure(std::string_view subr, std::int64_t pos, Value v) {
    return error::wrong_type_expecting(subr, pos, "procedure", v);
}

Value circular(std::string_view subr, Value v) {
    return error::misc(subr, "Circular structure in position 1: ~S", {v});
}

Value two_values(Value a, Value b) {
    Value vs[2] = {a, b};
    return make_values(vs, 2);
}

// The end of a two-speed walk: the non-pair reached (or kFalse with circular set).
struct Walk {
    bool circular = false;
    Value end = kNil;
    std::size_t count = 0;
    Value last_pair = kNil;
};

Walk walk(Value l) {
    Walk w;
    Value fast = l;
    Value slow = l;
    while (true) {
        if (!fast.is_pair()) break;
        w.last_pair = fast;
        fast = cdr(fast);
        ++w.count;
        if (!fast.is_pair()) break;
        w.last_pair = fast;
        fast = cdr(fast);
        ++w.count;
        slow = cdr(slow);
        if (fast == slow) {
            w.circular = true;
            return w;
        }
    }
    w.end = fast;
    return w;
}

bool proper(Value l) {
    Walk w = walk(l);
    return !w.circular && w.end == kNil;
}

// Walks that make no cycle test of their own refuse a circular list up front,
// so that they neither hang nor fill the heap.
bool circular_refused(std::string_view subr, std::int64_t pos, Value l) {
    if (!l.is_pair() || !walk(l).circular) return false;
    error::wrong_type(subr, pos, l);
    return true;
}

// True (with an error pending) when every one of the lists is circular.
bool all_circular(std::string_view subr, const Value* lists, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j)
        if (!lists[j].is_pair() || !walk(lists[j]).circular) return false;
    error::raise(KESTRUN_SYM("wrong-type-arg"), subr, "Args do not contain a proper (finite) list: ~S",
                 Value::list({Value::list(lists, n)}), kFalse);
    return true;
}

// Builds a list front to back.
struct Builder {
    Value head = kNil;
    Value tail = kNil;
    void push(Value v) {
        Value p = cons(v, kNil);
        if (head == kNil) head = p;
        else pair_of(tail)->cdr = p;
        tail = p;
    }
    Value finish(Value rest = kNil) {
        if (head == kNil) return rest;
        pair_of(tail)->cdr = rest;
        return head;
    }
};

bool identity_kind(Value v) {
    if (v.is_fixnum() || v.is_char()) return true;
    if (v == kTrue || v == kFalse || v == kNil || v == kUnspecified || v == kEof) return true;
    return is_symbol(v) || is_keyword(v);
}

struct CoreEq {
    Value eq;
    Value eqv;
    Value equal;
};
const CoreEq& core_eq() {
    thread_local CoreEq c{kFalse, kFalse, kFalse};
    if (c.eq == kFalse) c = {module::core_ref("eq?"), module::core_ref("eqv?"), module::core_ref("equal?")};
    return c;
}

// ---- pairs ----

Value p_cons(A a, N) { return cons(a[0], a[1]); }
Value p_car(A a, N) {
    if (!a[0].is_pair())
        return error::raise(key_wrong_type(), "car", "Wrong type argument in position 1 (expecting pair): ~S",
                            Value::list({a[0]}), Value::list({a[0]}));
    return car(a[0]);
}
Value p_cdr(A a, N) {
    if (!a[0].is_pair())
        return error::raise(key_wrong_type(), "cdr", "Wrong type argument in position 1 (expecting pair): ~S",
                            Value::list({a[0]}), Value::list({a[0]}));
    return cdr(a[0]);
}
Value p_set_car(A a, N) {
    if (!a[0].is_pair()) return error::wrong_type("set-car!", 1, a[0]);
    pair_of(a[0])->car = a[1];
    return kUnspecified;
}
Value p_set_cdr(A a, N) {
    if (!a[0].is_pair()) return error::wrong_type("set-cdr!", 1, a[0]);
    pair_of(a[0])->cdr = a[1];
    return kUnspecified;
}

template <std::size_t L> struct Path {
    char text[L];
    constexpr Path(const char (&s)[L]) {
        for (std::size_t i = 0; i < L; ++i) text[i] = s[i];
    }
};

// One function per accessor; the path is fixed at compile time.
template <Path P> Value p_cxr(A a, N) {
    std::string_view name(P.text, sizeof(P.text) - 1);
    return cxr(name.substr(1, name.size() - 2), name, a[0]);
}

// ---- construction ----

Value p_pairp(A a, N) { return Value::boolean(a[0].is_pair()); }
Value p_nullp(A a, N) { return Value::boolean(a[0] == kNil); }
Value p_listp(A a, N) { return Value::boolean(Value::is_list(a[0])); }
Value p_list(A a, N n) { return Value::list(a, n); }
Value p_cons_star(A a, N n) { return Value::list_with_tail(a, n - 1, a[n - 1]); }

Value p_make_list(A a, N n) {
    if (!a[0].is_fixnum()) return error::wrong_type("make-list", 1, a[0]);
    if (a[0].fixnum_value() < 0) return error::out_of_range("make-list", 1, a[0]);
    Value fill = absent(a, n, 1) ? kNil : a[1];
    Value r = kNil;
    for (std::int64_t i = 0; i < a[0].fixnum_value(); ++i) r = cons(fill, r);
    return r;
}

Value p_length(A a, N) {
    Walk w = walk(a[0]);
    if (w.circular || w.end != kNil) return error::wrong_type("length", 1, a[0]);
    return Value::integer(static_cast<std::int64_t>(w.count));
}

Value p_append(A a, N n) {
    if (n == 0) return kNil;
    Builder b;
    for (N i = 0; i + 1 < n; ++i) {
        if (circular_refused("append", static_cast<std::int64_t>(i + 1), a[i])) return kThrown;
        Value l = a[i];
        for (; l.is_pair(); l = cdr(l)) b.push(car(l));
        if (l != kNil) return error::wrong_type("append", static_cast<std::int64_t>(i + 1), a[i]);
    }
    return b.finish(a[n - 1]);
}

Value p_append_x(A a, N n) { return append_in_place(a, n); }

Value p_reverse(A a, N) {
    if (circular_refused("reverse", 1, a[0])) return kThrown;
    Value r = kNil;
    Value l = a[0];
    for (; l.is_pair(); l = cdr(l)) r = cons(car(l), r);
    if (l != kNil) return error::wrong_type("reverse", 1, a[0]);
    return r;
}

Value p_reverse_x(A a, N n) {
    Value tail = absent(a, n, 1) ? kNil : a[1];
    if (!proper(a[0])) return error::wrong_type("reverse!", 1, a[0]);
    Value prev = tail;
    Value l = a[0];
    while (l.is_pair()) {
        Value next = cdr(l);
        pair_of(l)->cdr = prev;
        prev = l;
        l = next;
    }
    return prev;
}

// ---- indexing ----

Value p_list_ref(A a, N) {
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::wrong_type("list-ref", 2, a[1]);
    Value l = a[0];
    for (std::int64_t k = a[1].fixnum_value(); k > 0; --k) {
        if (!l.is_pair()) return error::out_of_range("list-ref", 2, a[1]);
        l = cdr(l);
    }
    if (!l.is_pair()) return error::out_of_range("list-ref", 2, a[1]);
    return car(l);
}

// A fixnum count at position 2: wrong-type when not a fixnum, out-of-range when negative.
bool count_arg(std::string_view subr, Value k, std::int64_t pos = 2) {
    if (!k.is_fixnum()) {
        error::wrong_type(subr, pos, k);
        return false;
    }
    if (k.fixnum_value() < 0) {
        error::out_of_range(subr, pos, k);
        return false;
    }
    return true;
}

Value p_list_set(A a, N) {
    if (!count_arg("list-set!", a[1])) return kThrown;
    Value l = a[0];
    for (std::int64_t k = a[1].fixnum_value(); k > 0 && l.is_pair(); --k) l = cdr(l);
    if (l == kNil) return error::out_of_range("list-set!", 2, a[1]);
    if (!l.is_pair()) return error::wrong_type("list-set!", 1, a[0]);
    pair_of(l)->car = a[2];
    return a[2];
}

// The pair `count` places into the list (a[0], a[1]), or the thrown or failed word.
Value list_tail(const char* who, A a) {
    if (!count_arg(who, a[1])) return kThrown;
    Value lead = a[0];
    for (std::int64_t k = a[1].fixnum_value(); k > 0; --k) {
        if (!lead.is_pair()) return error::wrong_type(who, 1, a[0]);
        lead = cdr(lead);
    }
    return lead;
}

Value p_list_tail(A a, N) { return list_tail("list-tail", a); }

Value p_list_head(A a, N) {
    if (!count_arg("list-head", a[1])) return kThrown;
    Builder b;
    Value l = a[0];
    for (std::int64_t k = a[1].fixnum_value(); k > 0; --k) {
        if (!l.is_pair()) return error::wrong_type("list-head", 1, a[0]);
        b.push(car(l));
        l = cdr(l);
    }
    return b.finish();
}

Value p_list_copy(A a, N) {
    if (circular_refused("list-copy", 1, a[0])) return kThrown;
    Builder b;
    Value l = a[0];
    for (; l.is_pair(); l = cdr(l)) b.push(car(l));
    return b.finish(l);
}

Value p_last_pair(A a, N) {
    if (a[0] == kNil) return kNil;
    if (!a[0].is_pair()) return error::wrong_type("last-pair", 1, a[0]);
    Walk w = walk(a[0]);
    if (w.circular) return circular("last-pair", a[0]);
    return w.last_pair;
}

// ---- membership and deletion ----

// Membership without a procedure: the whole list is reported on a bad end.
Value find_member(std::string_view subr, Value x, Value list, const Equality& e) {
    if (circular_refused(subr, 2, list)) return kThrown;
    Value l = list;
    if (e.mode == Mode::Procedure) {
        if (l == kNil) return kFalse;
        for (; l != kNil; l = cdr(l)) {
            if (!l.is_pair()) return error::wrong_type(subr, 2, l);
            int m = same(e, x, car(l));
            if (m < 0) return kThrown;
            if (m) return l;
        }
        return kFalse;
    }
    bool by_word = e.mode == Mode::Identity || identity_kind(x);
    for (; l.is_pair(); l = cdr(l)) {
        Value y = car(l);
        bool hit = by_word ? y == x : (e.mode == Mode::Eqv ? eqv(y, x) : equal(y, x));
        if (hit) return l;
    }
    if (l != kNil) return error::wrong_type(subr, 2, list);
    return kFalse;
}

Value p_memq(A a, N) { return find_member("memq", a[0], a[1], {Mode::Identity, kFalse}); }
Value p_memv(A a, N) { return find_member("memv", a[0], a[1], {Mode::Eqv, kFalse}); }
Value p_member(A a, N n) {
    if (!absent(a, n, 2) && !Value::is_procedure(a[2])) return expecting_procedure("member", 3, a[2]);
    return find_member("member", a[0], a[1], equality_of(absent(a, n, 2) ? nullptr : &a[2]));
}

Value copy_delete(std::string_view subr, Value x, Value list, const Equality& e) {
    if (list == kNil) return kNil;
    if (!list.is_pair() || circular_refused(subr, 2, list)) return error::wrong_type(subr, 2, list);
    Builder b;
    Value l = list;
    for (; l.is_pair(); l = cdr(l)) {
        int m = same(e, x, car(l));
        if (m < 0) return kThrown;
        if (!m) b.push(car(l));
    }
    if (l != kNil) return error::wrong_type(subr, 2, list);
    return b.finish();
}
Value p_delq(A a, N) { return copy_delete("delq", a[0], a[1], {Mode::Identity, kFalse}); }
Value p_delv(A a, N) { return copy_delete("delv", a[0], a[1], {Mode::Eqv, kFalse}); }

// Unlinks matching pairs in place; the result is the first kept pair.
Value delete_in_place(Value x, Value list, const Equality& e, Value& end) {
    Value head = list;
    Value prev = kNil;
    Value l = list;
    while (l.is_pair()) {
        int m = same(e, x, car(l));
        if (m < 0) return kThrown;
        Value next = cdr(l);
        if (m) {
            if (prev == kNil) head = next;
            else pair_of(prev)->cdr = next;
        } else {
            prev = l;
        }
        l = next;
    }
    end = l;
    return head;
}

Value p_delq_x(A a, N) {
    if (!a[1].is_pair()) return a[1];
    if (circular_refused("delq!", 2, a[1])) return kThrown;
    Value end;
    return delete_in_place(a[0], a[1], {Mode::Identity, kFalse}, end);
}

Value p_delete(A a, N n) {
    Equality e = equality_of(absent(a, n, 2) ? nullptr : &a[2]);
    Value l = a[1];
    if (l == kNil) return kNil;
    if (circular_refused("delete", 2, l)) return kThrown;
    // Copy only the run before each match; the tail after the last match is shared.
    Builder b;
    Value run = l;
    while (l != kNil) {
        if (!l.is_pair()) return error::wrong_type("delete", 2, l);
        int m = same(e, a[0], car(l));
        if (m < 0) return kThrown;
        if (m) {
            for (Value r = run; r != l; r = cdr(r)) b.push(car(r));
            run = cdr(l);
        }
        l = cdr(l);
    }
    return b.finish(run);
}

Value p_delete_x(A a, N n) {
    Equality e = equality_of(absent(a, n, 2) ? nullptr : &a[2]);
    if (a[1] == kNil) return kNil;
    if (!a[1].is_pair() || circular_refused("delete!", 2, a[1])) return error::wrong_type("delete!", 2, a[1]);
    Value end;
    Value r = delete_in_place(a[0], a[1], e, end);
    if (r.failed()) return r;
    if (end != kNil) return error::wrong_type("delete!", 2, a[1]);
    return r;
}

Value p_filter(A a, N) {
    if (!Value::is_procedure(a[0])) return expecting_procedure("filter", 1, a[0]);
    if (circular_refused("filter", 2, a[1])) return kThrown;
    Builder b;
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        Value r = call(a[0], {car(l)});
        if (r.failed()) return r;
        if (r.truthy()) b.push(car(l));
    }
    if (l != kNil) return error::wrong_type("filter", 2, a[1]);
    return b.finish();
}

// Keeps (keep = true) or unlinks the pairs whose element satisfies pred.
Value filter_in_place(Value pred, Value list, bool keep) {
    Value head = kNil;
    Value prev = kNil;
    for (Value l = list; l.is_pair();) {
        Value r = call(pred, {car(l)});
        if (r.failed()) return r;
        Value next = cdr(l);
        if (r.truthy() == keep) {
            if (prev == kNil) head = l;
            else pair_of(prev)->cdr = l;
            prev = l;
        }
        l = next;
    }
    if (prev != kNil) pair_of(prev)->cdr = kNil;
    return head;
}

Value p_filter_x(A a, N) {
    if (!Value::is_procedure(a[0])) return expecting_procedure("filter!", 1, a[0]);
    if (!proper(a[1])) return error::wrong_type("filter!", 2, a[1]);
    return filter_in_place(a[0], a[1], true);
}

Value p_iota(A a, N n) {
    Value count = a[0];
    std::int64_t k;
    bool inexact = false;
    if (count.is_fixnum() && count.fixnum_value() >= 0) {
        k = count.fixnum_value();
    } else if (count.type_code() == REAL && std::trunc(count.as<Real>()->value) == count.as<Real>()->value &&
               std::fabs(count.as<Real>()->value) < 9e18 && !(count.as<Real>()->value < 0)) {
        k = static_cast<std::int64_t>(count.as<Real>()->value);
        inexact = true;
    } else {
        error::set_pending(key_wrong_type(), Value::list({count}));
        return kThrown;
    }
    if (k == 0) return kNil;
    Value start = absent(a, n, 1) ? Value::fixnum(0) : a[1];
    Value step = absent(a, n, 2) ? Value::fixnum(1) : a[2];
    Value r = kNil;
    for (std::int64_t i = k - 1; i >= 0; --i) {
        Value idx = inexact ? Value::real(static_cast<double>(i)) : Value::integer(i);
        Value p = number::mul(idx, step);
        if (p.failed()) return p;
        Value s = number::add(start, p);
        if (s.failed()) return s;
        r = cons(s, r);
    }
    return r;
}

// ---- map and for-each ----

// Applies proc across the lists; collect gathers the answers.
Value map_lists(std::string_view subr, A a, N n, bool collect) {
    Value proc = a[0];
    if (!Value::is_procedure(proc)) return expecting_procedure(subr, 1, proc);
    Builder b;
    if (n == 2) {
        if (circular_refused(subr, 2, a[1])) return kThrown;
        Value l = a[1];
        for (; l.is_pair(); l = cdr(l)) {
            Value r = call(proc, {car(l)});
            if (r.failed()) return r;
            if (collect) b.push(r);
        }
        if (l != kNil) return error::wrong_type(subr, 2, a[1]);
        return collect ? b.finish() : kUnspecified;
    }
    std::int64_t len = shortest_length(subr, a + 1, n - 1);
    if (len < 0) return kThrown;
    std::vector<Value> cursors(a + 1, a + n);
    std::vector<Value> args(n - 1);
    for (std::int64_t i = 0; i < len; ++i) {
        for (N j = 0; j < cursors.size(); ++j) {
            // A procedure may have shortened a list since it was measured.
            if (!cursors[j].is_pair()) return collect ? b.finish() : kUnspecified;
            args[j] = car(cursors[j]);
            cursors[j] = cdr(cursors[j]);
        }
        Value r = eval::apply(proc, args.data(), args.size());
        if (r.failed()) return r;
        if (collect) b.push(r);
    }
    return collect ? b.finish() : kUnspecified;
}
Value p_map(A a, N n) { return map_lists("map", a, n, true); }
Value p_for_each(A a, N n) { return map_lists("for-each", a, n, false); }

// ---- selectors and list kinds ----

Value p_xcons(A a, N) { return cons(a[1], a[0]); }
Value p_car_cdr(A a, N) {
    if (!a[0].is_pair()) return error::wrong_type("car", 1, a[0]);
    return two_values(car(a[0]), cdr(a[0]));
}

template <int K> Value nth(A a, const char* name) {
    Value l = a[0];
    for (int i = 0; i < K; ++i) {
        if (!l.is_pair()) return error::wrong_type(name, 1, l);
        l = cdr(l);
    }
    if (!l.is_pair()) return error::wrong_type(name, 1, l);
    return car(l);
}
Value p_first(A a, N) { return nth<0>(a, "first"); }
Value p_second(A a, N) { return nth<1>(a, "second"); }
Value p_third(A a, N) { return nth<2>(a, "third"); }
Value p_fourth(A a, N) { return nth<3>(a, "fourth"); }
Value p_fifth(A a, N) { return nth<4>(a, "fifth"); }
Value p_sixth(A a, N) { return nth<5>(a, "sixth"); }
Value p_seventh(A a, N) { return nth<6>(a, "seventh"); }
Value p_eighth(A a, N) { return nth<7>(a, "eighth"); }
Value p_ninth(A a, N) { return nth<8>(a, "ninth"); }
Value p_tenth(A a, N) { return nth<9>(a, "tenth"); }

Value p_last(A a, N) {
    if (!a[0].is_pair()) return error::wrong_type("last", 1, a[0]);
    Walk w = walk(a[0]);
    if (w.circular) return circular("last", a[0]);
    return car(w.last_pair);
}

// A count by the integral rule: a fixnum, or an integral flonum below 9e18.
std::optional<std::int64_t> integral_count(std::string_view subr, Value v, std::int64_t pos) {
    if (auto k = number::to_i64(v)) return k;
    error::wrong_type(subr, pos, v);
    return std::nullopt;
}

Value p_list_tabulate(A a, N) {
    auto k = integral_count("list-tabulate", a[0], 1);
    if (!k) return kThrown;
    if (*k < 0) return error::wrong_type("list-tabulate", 1, a[0]);
    Value r = kNil;
    for (std::int64_t i = *k - 1; i >= 0; --i) {
        Value v = call(a[1], {Value::integer(i)});
        if (v.failed()) return v;
        r = cons(v, r);
    }
    return r;
}

Value p_circular_list(A a, N n) {
    Value l = Value::list(a, n);
    Value last = l;
    while (cdr(last).is_pair()) last = cdr(last);
    pair_of(last)->cdr = l;
    return l;
}

Value p_length_plus(A a, N) {
    Walk w = walk(a[0]);
    if (w.circular) return kFalse;
    if (w.end != kNil) return error::wrong_type("length+", 1, a[0]);
    return Value::integer(static_cast<std::int64_t>(w.count));
}
Value p_proper_listp(A a, N) { return Value::boolean(proper(a[0])); }
Value p_circular_listp(A a, N) { return Value::boolean(walk(a[0]).circular); }
Value p_dotted_listp(A a, N) {
    Walk w = walk(a[0]);
    return Value::boolean(!w.circular && w.end != kNil);
}
Value p_not_pairp(A a, N) { return Value::boolean(!a[0].is_pair()); }
Value p_null_listp(A a, N) {
    Walk w = walk(a[0]);
    if (w.circular) return kFalse;
    if (w.end != kNil)
        return error::raise(KESTRUN_SYM("misc-error"), "", "~A", Value::list({Value::str("not a proper list in null-list?")}),
                            kFalse);
    return Value::boolean(a[0] == kNil);
}

Value p_list_eq(A a, N n) {
    if (!Value::is_procedure(a[0])) return expecting_procedure("list=", 1, a[0]);
    Equality e = equality_of(&a[0]);
    for (N i = 1; i + 1 < n; ++i) {
        Value x = a[i];
        Value y = a[i + 1];
        while (x != kNil) {
            if (y == kNil) return kFalse;
            if (!x.is_pair()) return error::wrong_type("car", 1, x);
            if (!y.is_pair()) return error::wrong_type("car", 1, y);
            int m = same(e, car(x), car(y));
            if (m < 0) return kThrown;
            if (!m) return kFalse;
            x = cdr(x);
            y = cdr(y);
        }
        if (y != kNil) return kFalse;
    }
    return kTrue;
}

// ---- taking and dropping ----

Value p_take_right(A a, N) {
    Value lead = list_tail("take-right", a);
    if (lead.failed()) return lead;
    Value lag = a[0];
    while (lead.is_pair()) {
        lead = cdr(lead);
        lag = cdr(lag);
    }
    return lag;
}

Value p_drop_right(A a, N) {
    Value lead = list_tail("drop-right", a);
    if (lead.failed()) return lead;
    Builder b;
    Value lag = a[0];
    while (lead.is_pair()) {
        b.push(car(lag));
        lead = cdr(lead);
        lag = cdr(lag);
    }
    return b.finish();
}

Value p_take_x(A a, N) {
    if (!count_arg("take!", a[1])) return kThrown;
    std::int64_t k = a[1].fixnum_value();
    if (k == 0) return kNil;
    Value l = a[0];
    for (std::int64_t i = 1; i < k; ++i) {
        if (!l.is_pair()) return error::wrong_type("take!", 1, a[0]);
        l = cdr(l);
    }
    if (!l.is_pair()) return error::wrong_type("take!", 1, l);
    pair_of(l)->cdr = kNil;
    return a[0];
}

Value p_drop_right_x(A a, N) {
    Value lead = list_tail("drop-right!", a);
    if (lead.failed()) return lead;
    if (lead == kNil) return kNil;
    if (!lead.is_pair()) return error::wrong_type("drop-right!", 1, lead);
    Value probe = cdr(lead);
    Value lag = a[0];
    while (probe != kNil) {
        if (!probe.is_pair()) return error::wrong_type("drop-right!", 1, probe);
        probe = cdr(probe);
        lag = cdr(lag);
    }
    pair_of(lag)->cdr = kNil;
    return a[0];
}

Value split_at(A a, bool in_place) {
    const char* subr = in_place ? "split-at!" : "split-at";
    auto k = integral_count(subr, a[1], 2);
    if (!k) return kThrown;
    if (*k < 0) return error::out_of_range(subr, 2, a[1]);
    if (*k == 0) return two_values(kNil, a[0]);
    Builder b;
    Value l = a[0];
    Value last = kNil;
    for (std::int64_t i = 0; i < *k; ++i) {
        if (!l.is_pair()) return error::wrong_type(subr, 1, l);
        if (!in_place) b.push(car(l));
        last = l;
        l = cdr(l);
    }
    if (in_place) {
        pair_of(last)->cdr = kNil;
        return two_values(a[0], l);
    }
    return two_values(b.finish(), l);
}
Value p_split_at(A a, N) { return split_at(a, false); }
Value p_split_at_x(A a, N) { return split_at(a, true); }

// The prefix of elements for which pred answers want; in place cuts the list.
// Answers (prefix . rest) as two values, or the prefix alone when only_prefix.
Value prefix_split(std::string_view subr, Value pred, Value list, bool want, bool in_place, int shape) {
    Builder b;
    Value l = list;
    Value last = kNil;
    for (; l.is_pair(); l = cdr(l)) {
        Value r = call(pred, {car(l)});
        if (r.failed()) return r;
        if (r.truthy() != want) break;
        if (!in_place) b.push(car(l));
        last = l;
    }
    (void)subr;
    Value prefix;
    if (in_place) {
        if (last == kNil) {
            prefix = kNil;
        } else {
            pair_of(last)->cdr = kNil;
            prefix = list;
        }
    } else {
        prefix = b.finish();
    }
    if (shape == 0) return prefix;
    if (shape == 1) return l;
    return two_values(prefix, l);
}
Value p_take_while(A a, N) { return prefix_split("take-while", a[0], a[1], true, false, 0); }
Value p_take_while_x(A a, N) { return prefix_split("take-while!", a[0], a[1], true, true, 0); }
Value p_drop_while(A a, N) { return prefix_split("drop-while", a[0], a[1], true, false, 1); }
Value p_span(A a, N) { return prefix_split("span", a[0], a[1], true, false, 2); }
Value p_break(A a, N) { return prefix_split("break", a[0], a[1], false, false, 2); }
Value p_span_x(A a, N) { return prefix_split("span!", a[0], a[1], true, true, 2); }
Value p_break_x(A a, N) { return prefix_split("break!", a[0], a[1], false, true, 2); }

Value p_partition(A a, N) {
    Builder yes;
    Builder no;
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        Value r = call(a[0], {car(l)});
        if (r.failed()) return r;
        (r.truthy() ? yes : no).push(car(l));
    }
    return two_values(yes.finish(), no.finish());
}

Value p_partition_x(A a, N) {
    Value yes_head = kNil, yes_tail = kNil, no_head = kNil, no_tail = kNil;
    for (Value l = a[1]; l.is_pair();) {
        Value r = call(a[0], {car(l)});
        if (r.failed()) return r;
        Value next = cdr(l);
        Value& head = r.truthy() ? yes_head : no_head;
        Value& tail = r.truthy() ? yes_tail : no_tail;
        if (head == kNil) head = l;
        else pair_of(tail)->cdr = l;
        tail = l;
        l = next;
    }
    if (yes_tail != kNil) pair_of(yes_tail)->cdr = kNil;
    if (no_tail != kNil) pair_of(no_tail)->cdr = kNil;
    return two_values(yes_head, no_head);
}

Value p_remove(A a, N) {
    // The tail after the last removed element is shared.
    Builder b;
    Value run = a[1];
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        Value r = call(a[0], {car(l)});
        if (r.failed()) return r;
        if (r.truthy()) {
            for (Value x = run; x != l; x = cdr(x)) b.push(car(x));
            run = cdr(l);
        }
    }
    return b.finish(run);
}
Value p_remove_x(A a, N) { return filter_in_place(a[0], a[1], false); }

// The seen set of the delete-duplicates forms.
struct Seen {
    Equality e;
    std::unordered_set<std::uint64_t> words;
    std::vector<Value> kept;
    // 1 duplicate, 0 new (now recorded), -1 error.
    int test(Value x) {
        if (e.mode == Mode::Identity || (e.mode != Mode::Procedure && identity_kind(x)))
            return words.insert(x.bits).second ? 0 : 1;
        for (Value s : kept) {
            int m = same(e, s, x);
            if (m != 0) return m;
        }
        kept.push_back(x);
        return 0;
    }
};

Value p_delete_duplicates(A a, N n) {
    Seen seen{equality_of(absent(a, n, 1) ? nullptr : &a[1]), {}, {}};
    Builder b;
    Value run = a[0];
    Value l = a[0];
    for (; l.is_pair(); l = cdr(l)) {
        int d = seen.test(car(l));
        if (d < 0) return kThrown;
        if (d) {
            for (Value x = run; x != l; x = cdr(x)) b.push(car(x));
            run = cdr(l);
        }
    }
    if (l != kNil) return error::wrong_type("delete-duplicates", 1, a[0]);
    return b.finish(run);
}

Value p_delete_duplicates_x(A a, N n) {
    Seen seen{equality_of(absent(a, n, 1) ? nullptr : &a[1]), {}, {}};
    Value head = a[0];
    Value prev = kNil;
    Value l = a[0];
    while (l.is_pair()) {
        int d = seen.test(car(l));
        if (d < 0) return kThrown;
        Value next = cdr(l);
        if (d) pair_of(prev)->cdr = next;
        else prev = l;
        l = next;
    }
    if (l != kNil) return error::wrong_type("delete-duplicates!", 1, a[0]);
    return head;
}

Value p_find(A a, N) {
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        Value r = call(a[0], {car(l)});
        if (r.failed()) return r;
        if (r.truthy()) return car(l);
    }
    return kFalse;
}
Value p_find_tail(A a, N) {
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        Value r = call(a[0], {car(l)});
        if (r.failed()) return r;
        if (r.truthy()) return l;
    }
    return kFalse;
}

// The lockstep walk: each step ends the walk when any cursor is '(), else
// takes every cursor's car in argument order (a cursor that is no pair is
// wrong-type-arg at its list's position, first_pos for the first list) and
// moves it on before fn runs. fn gets the cars and the step's index; an
// answer other than kTailCall stops the walk. Lists that are all circular
// are refused up front rather than walked for ever.
template <class F> Value across(std::string_view subr, A lists, N n, F fn, std::int64_t first_pos = 2) {
    if (all_circular(subr, lists, n)) return kThrown;
    std::vector<Value> cursors(lists, lists + n);
    std::vector<Value> args(n);
    for (std::int64_t i = 0;; ++i) {
        for (Value c : cursors)
            if (c == kNil) return kTailCall;
        for (N j = 0; j < n; ++j) {
            if (!cursors[j].is_pair()) return error::wrong_type(subr, first_pos + static_cast<std::int64_t>(j), cursors[j]);
            args[j] = car(cursors[j]);
            cursors[j] = cdr(cursors[j]);
        }
        Value r = fn(args, i);
        if (r.bits != kTailCall.bits) return r;
    }
}

Value p_any(A a, N n) {
    Value r = across("any", a + 1, n - 1, [&](std::vector<Value>& args, std::int64_t) {
        Value v = eval::apply(a[0], args.data(), args.size());
        if (v.failed() || v.truthy()) return v;
        return kTailCall;
    });
    return r == kTailCall ? kFalse : r;
}

Value p_every(A a, N n) {
    Value last = kTrue;
    Value r = across("every", a + 1, n - 1, [&](std::vector<Value>& args, std::int64_t) {
        Value v = eval::apply(a[0], args.data(), args.size());
        if (v.failed() || !v.truthy()) return v;
        last = v;
        return kTailCall;
    });
    return r == kTailCall ? last : r;
}

Value p_list_index(A a, N n) {
    Value r = across("list-index", a + 1, n - 1, [&](std::vector<Value>& args, std::int64_t i) {
        Value v = eval::apply(a[0], args.data(), args.size());
        if (v.failed()) return v;
        if (v.truthy()) return Value::integer(i);
        return kTailCall;
    });
    return r == kTailCall ? kFalse : r;
}

Value p_count(A a, N n) {
    std::int64_t c = 0;
    Value r = across("count", a + 1, n - 1, [&](std::vector<Value>& args, std::int64_t) {
        Value v = eval::apply(a[0], args.data(), args.size());
        if (v.failed()) return v;
        if (v.truthy()) ++c;
        return kTailCall;
    });
    return r == kTailCall ? Value::integer(c) : r;
}

// ---- folding, mapping and zipping ----

bool procedure_arg(std::string_view subr, std::int64_t pos, Value v) {
    if (Value::is_procedure(v)) return true;
    expecting_procedure(subr, pos, v);
    return false;
}

// The one-list fold of kons from acc over list, which must be proper.
Value fold_one(std::string_view subr, Value kons, Value acc, Value list, std::int64_t pos) {
    if (!proper(list)) return error::wrong_type(subr, pos, list);
    for (Value l = list; l.is_pair(); l = cdr(l)) {
        acc = call(kons, {car(l), acc});
        if (acc.failed()) return acc;
    }
    return acc;
}

Value p_fold(A a, N n) {
    if (!procedure_arg("fold", 1, a[0])) return kThrown;
    if (n == 3) return fold_one("fold", a[0], a[1], a[2], 3);
    Value acc = a[1];
    if (n == 4) {
        std::int64_t len = shortest_length("fold", a + 2, 2, 3);
        if (len < 0) return kThrown;
        Value x = a[2];
        Value y = a[3];
        // The pair checks guard against a kons that shortened a list.
        for (std::int64_t i = 0; i < len && x.is_pair() && y.is_pair(); ++i) {
            acc = call(a[0], {car(x), car(y), acc});
            if (acc.failed()) return acc;
            x = cdr(x);
            y = cdr(y);
        }
        return acc;
    }
    Value r = across("fold", a + 2, n - 2, [&](std::vector<Value>& args, std::int64_t) {
        args.push_back(acc);
        Value v = eval::apply(a[0], args.data(), args.size());
        args.pop_back();
        if (v.failed()) return v;
        acc = v;
        return kTailCall;
    }, 3);
    return r == kTailCall ? acc : r;
}

Value p_fold_right(A a, N n) {
    if (!procedure_arg("fold-right", 1, a[0])) return kThrown;
    std::vector<std::vector<Value>> lists;
    std::size_t shortest = SIZE_MAX;
    for (N j = 2; j < n; ++j) {
        auto items = Value::list_to_vec(a[j]);
        if (!items) return error::wrong_type_expecting("fold-right", static_cast<std::int64_t>(j + 1), "list", a[j]);
        shortest = std::min(shortest, items->size());
        lists.push_back(std::move(*items));
    }
    // Several lists are aligned at their ends.
    Value acc = a[1];
    std::vector<Value> args(lists.size() + 1);
    for (std::size_t i = 1; i <= shortest; ++i) {
        for (std::size_t j = 0; j < lists.size(); ++j) args[j] = lists[j][lists[j].size() - i];
        args.back() = acc;
        acc = eval::apply(a[0], args.data(), args.size());
        if (acc.failed()) return acc;
    }
    return acc;
}

// One step of the pair folds: true with the next cursors, false when a
// cursor is '() (the walk is over) or, with failed set and an error pending,
// when a cursor is no pair.
bool pair_step(const std::vector<Value>& cursors, std::vector<Value>& next, bool& failed) {
    failed = false;
    for (Value c : cursors)
        if (c == kNil) return false;
    next.resize(cursors.size());
    for (std::size_t j = 0; j < cursors.size(); ++j) {
        if (!cursors[j].is_pair()) {
            error::wrong_type("cdr", 1, cursors[j]);
            failed = true;
            return false;
        }
        next[j] = cdr(cursors[j]);
    }
    return true;
}

Value p_pair_fold(A a, N n) {
    if (!procedure_arg("pair-fold", 1, a[0])) return kThrown;
    if (all_circular("pair-fold", a + 2, n - 2)) return kThrown;
    Value acc = a[1];
    std::vector<Value> cursors(a + 2, a + n);
    std::vector<Value> next;
    std::vector<Value> args(n - 1);
    bool failed = false;
    // The next cdrs are read before kons runs, so kons may change them.
    while (pair_step(cursors, next, failed)) {
        for (N j = 0; j < cursors.size(); ++j) args[j] = cursors[j];
        args[n - 2] = acc;
        acc = eval::apply(a[0], args.data(), args.size());
        if (acc.failed()) return acc;
        cursors.swap(next);
    }
    return failed ? kThrown : acc;
}

Value p_pair_fold_right(A a, N n) {
    if (!procedure_arg("pair-fold-right", 1, a[0])) return kThrown;
    if (all_circular("pair-fold-right", a + 2, n - 2)) return kThrown;
    std::vector<std::vector<Value>> steps;
    std::vector<Value> cursors(a + 2, a + n);
    std::vector<Value> next;
    bool failed = false;
    while (pair_step(cursors, next, failed)) {
        steps.push_back(cursors);
        cursors.swap(next);
    }
    if (failed) return kThrown;
    Value acc = a[1];
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        it->push_back(acc);
        acc = eval::apply(a[0], it->data(), it->size());
        if (acc.failed()) return acc;
    }
    return acc;
}

Value p_reduce(A a, N) {
    if (!procedure_arg("reduce", 1, a[0])) return kThrown;
    if (a[2] == kNil) return a[1];
    if (!a[2].is_pair()) return error::wrong_type("reduce", 3, a[2]);
    return fold_one("fold", a[0], car(a[2]), cdr(a[2]), 3);
}

Value p_reduce_right(A a, N) {
    if (!procedure_arg("reduce-right", 1, a[0])) return kThrown;
    if (a[2] == kNil) return a[1];
    auto items = Value::list_to_vec(a[2]);
    if (!items) return error::wrong_type_expecting("reduce-right", 3, "list", a[2]);
    Value acc = items->back();
    for (std::size_t i = items->size() - 1; i > 0; --i) {
        acc = call(a[0], {(*items)[i - 1], acc});
        if (acc.failed()) return acc;
    }
    return acc;
}

// The successor runs before the mapper at each step of both unfolds.
Value p_unfold(A a, N n) {
    const char* subr = "unfold";
    if (!procedure_arg(subr, 1, a[0]) || !procedure_arg(subr, 2, a[1]) || !procedure_arg(subr, 3, a[2])) return kThrown;
    bool tail_gen = !absent(a, n, 4);
    if (tail_gen && !procedure_arg(subr, 5, a[4])) return kThrown;
    Builder b;
    Value seed = a[3];
    while (true) {
        Value stop = call(a[0], {seed});
        if (stop.failed()) return stop;
        if (stop.truthy()) break;
        Value next = call(a[2], {seed});
        if (next.failed()) return next;
        Value v = call(a[1], {seed});
        if (v.failed()) return v;
        b.push(v);
        seed = next;
    }
    Value tail = kNil;
    if (tail_gen) {
        tail = call(a[4], {seed});
        if (tail.failed()) return tail;
    }
    return b.finish(tail);
}

Value p_unfold_right(A a, N n) {
    const char* subr = "unfold-right";
    if (!procedure_arg(subr, 1, a[0]) || !procedure_arg(subr, 2, a[1]) || !procedure_arg(subr, 3, a[2])) return kThrown;
    Value acc = absent(a, n, 4) ? kNil : a[4];
    Value seed = a[3];
    while (true) {
        Value stop = call(a[0], {seed});
        if (stop.failed()) return stop;
        if (stop.truthy()) return acc;
        Value next = call(a[2], {seed});
        if (next.failed()) return next;
        Value v = call(a[1], {seed});
        if (v.failed()) return v;
        acc = cons(v, acc);
        seed = next;
    }
}

// The results of f over the lists of an append-map form, in order.
std::optional<std::vector<Value>> mapped_results(std::string_view subr, A a, N n) {
    if (!procedure_arg(subr, 1, a[0])) return std::nullopt;
    std::vector<Value> out;
    if (n == 2) {
        Value l = a[1];
        for (; l.is_pair(); l = cdr(l)) {
            Value r = call(a[0], {car(l)});
            if (r.failed()) return std::nullopt;
            out.push_back(r);
        }
        if (l != kNil) {
            error::wrong_type(subr, 2, a[1]);
            return std::nullopt;
        }
        return out;
    }
    std::int64_t len = shortest_length(subr, a + 1, n - 1);
    if (len < 0) return std::nullopt;
    std::vector<Value> cursors(a + 1, a + n);
    std::vector<Value> args(n - 1);
    for (std::int64_t i = 0; i < len; ++i) {
        for (N j = 0; j < cursors.size(); ++j) {
            if (!cursors[j].is_pair()) return out;
            args[j] = car(cursors[j]);
            cursors[j] = cdr(cursors[j]);
        }
        Value r = eval::apply(a[0], args.data(), args.size());
        if (r.failed()) return std::nullopt;
        out.push_back(r);
    }
    return out;
}

Value p_append_map(A a, N n) {
    auto parts = mapped_results("append-map", a, n);
    if (!parts) return kThrown;
    return p_append(parts->data(), parts->size());
}

Value p_append_map_x(A a, N n) {
    auto parts = mapped_results("append-map!", a, n);
    if (!parts) return kThrown;
    return append_in_place(parts->data(), parts->size());
}

Value p_filter_map(A a, N n) {
    if (!procedure_arg("filter-map", 1, a[0])) return kThrown;
    Builder b;
    if (n == 2) {
        Value l = a[1];
        for (; l != kNil; l = cdr(l)) {
            if (!l.is_pair()) return error::wrong_type("filter-map", 2, l);
            Value r = call(a[0], {car(l)});
            if (r.failed()) return r;
            if (r.truthy()) b.push(r);
        }
        return b.finish();
    }
    Value r = across("filter-map", a + 1, n - 1, [&](std::vector<Value>& args, std::int64_t) {
        Value v = eval::apply(a[0], args.data(), args.size());
        if (v.failed()) return v;
        if (v.truthy()) b.push(v);
        return kTailCall;
    });
    return r == kTailCall ? b.finish() : r;
}

Value p_pair_for_each(A a, N n) {
    if (!procedure_arg("pair-for-each", 1, a[0])) return kThrown;
    if (all_circular("pair-for-each", a + 1, n - 1)) return kThrown;
    std::vector<Value> cursors(a + 1, a + n);
    while (true) {
        for (Value c : cursors)
            if (c == kNil) return kUnspecified;
        Value r = eval::apply(a[0], cursors.data(), cursors.size());
        if (r.failed()) return r;
        // The cdrs are read after f ran: a cdr that f changed is followed.
        for (N j = 0; j < cursors.size(); ++j) {
            if (!cursors[j].is_pair()) return error::wrong_type("pair-for-each", static_cast<std::int64_t>(j + 2), cursors[j]);
            cursors[j] = cdr(cursors[j]);
        }
    }
}

Value p_concatenate(A a, N) {
    auto parts = Value::list_to_vec(a[0]);
    if (!parts) return error::wrong_type_expecting("concatenate", 1, "list", a[0]);
    return p_append(parts->data(), parts->size());
}
Value p_concatenate_x(A a, N) {
    auto parts = Value::list_to_vec(a[0]);
    if (!parts) return error::wrong_type_expecting("concatenate!", 1, "list", a[0]);
    return append_in_place(parts->data(), parts->size());
}

Value p_append_reverse(A a, N) {
    if (!proper(a[0])) return error::wrong_type("append-reverse", 1, a[0]);
    Value r = a[1];
    for (Value l = a[0]; l.is_pair(); l = cdr(l)) r = cons(car(l), r);
    return r;
}
Value p_append_reverse_x(A a, N) {
    if (!proper(a[0])) return error::wrong_type("append-reverse!", 1, a[0]);
    Value prev = a[1];
    Value l = a[0];
    while (l.is_pair()) {
        Value next = cdr(l);
        pair_of(l)->cdr = prev;
        prev = l;
        l = next;
    }
    return prev;
}

Value p_zip(A a, N n) {
    Builder b;
    Value r = across("zip", a, n, [&](std::vector<Value>& args, std::int64_t) {
        b.push(Value::list(args.data(), args.size()));
        return kTailCall;
    }, 1);
    return r == kTailCall ? b.finish() : r;
}

template <int K> Value unzip(A a) {
    static const char* const NAMES[] = {"unzip1", "unzip2", "unzip3", "unzip4", "unzip5"};
    const char* subr = NAMES[K - 1];
    auto items = Value::list_to_vec(a[0]);
    if (!items) return error::wrong_type_expecting(subr, 1, "list", a[0]);
    Builder parts[K];
    for (Value e : *items) {
        for (int k = 0; k < K; ++k) {
            if (!e.is_pair()) return error::wrong_type(subr, 1, e);
            parts[k].push(car(e));
            if (k + 1 < K) e = cdr(e);
        }
    }
    if (K == 1) return parts[0].finish();
    Value vs[K];
    for (int k = 0; k < K; ++k) vs[k] = parts[k].finish();
    return make_values(vs, K);
}
Value p_unzip1(A a, N) { return unzip<1>(a); }
Value p_unzip2(A a, N) { return unzip<2>(a); }
Value p_unzip3(A a, N) { return unzip<3>(a); }
Value p_unzip4(A a, N) { return unzip<4>(a); }
Value p_unzip5(A a, N) { return unzip<5>(a); }

// ---- list sets ----

// The equality of an lset primitive: = must pass the procedure test, under
// the primitive's own name.
std::optional<Equality> lset_equality(std::string_view subr, A a) {
    if (!Value::is_procedure(a[0])) {
        expecting_procedure(subr, 1, a[0]);
        return std::nullopt;
    }
    return equality_of(&a[0]);
}

// 1 when x is a member of list (find_member), 0 when not, -1 on error.
int lset_member(std::string_view subr, Value x, Value list, const Equality& e) {
    Value r = find_member(subr, x, list, e);
    if (r.failed()) return -1;
    return r == kFalse ? 0 : 1;
}

// The non-pair that ends a walk early: an error at position 2 with that tail.
Value lset_bad_tail(std::string_view subr, Value tail) { return error::wrong_type(subr, 2, tail); }

Value p_lset_adjoin(A a, N n) {
    auto e = lset_equality("lset-adjoin", a);
    if (!e) return kThrown;
    Value r = a[1];
    for (N i = 2; i < n; ++i) {
        Value elt = a[i];
        int m = 0;
        if (e->mode == Mode::Procedure) {
            // Each element x of the result so far is tried as (= x elt).
            Value l = r;
            for (; l.is_pair() && m == 0; l = cdr(l)) m = same(*e, car(l), elt);
            if (m == 0 && l != kNil) return lset_bad_tail("lset-adjoin", l);
        } else {
            m = lset_member("lset-adjoin", elt, r, *e);
        }
        if (m < 0) return kThrown;
        if (m == 0) r = cons(elt, r);
    }
    return r;
}

// 1 when some element x of list satisfies (= x y), walking list to its end.
int lset_holds_any(std::string_view subr, const Equality& e, Value list, Value y) {
    Value l = list;
    for (; l.is_pair(); l = cdr(l)) {
        int m = same(e, car(l), y);
        if (m != 0) return m;
    }
    if (l != kNil) {
        lset_bad_tail(subr, l);
        return -1;
    }
    return 0;
}

Value lset_union(std::string_view name, std::string_view subr, A a, N n) {
    auto e = lset_equality(name, a);
    if (!e) return kThrown;
    Value r = kNil;
    for (N i = 1; i < n; ++i) {
        Value list = a[i];
        if (list == kNil || list == r) continue;
        if (r == kNil) {
            r = list;
            continue;
        }
        if (!proper(list)) return error::wrong_type(subr, 2, list);
        for (Value l = list; l.is_pair(); l = cdr(l)) {
            Value x = car(l);
            int m = e->mode == Mode::Procedure ? lset_holds_any(subr, *e, r, x) : lset_member(subr, x, r, *e);
            if (m < 0) return kThrown;
            if (m == 0) r = cons(x, r);
        }
    }
    return r;
}
Value p_lset_union(A a, N n) { return lset_union("lset-union", "lset-union", a, n); }
Value p_lset_union_x(A a, N n) { return lset_union("lset-union!", "lset-union", a, n); }

// 1 when x is a member of at least one of the lists a[2..n), in order.
int lset_in_any(std::string_view subr, const Equality& e, A a, N n, Value x) {
    for (N i = 2; i < n; ++i) {
        int m = lset_member(subr, x, a[i], e);
        if (m != 0) return m;
    }
    return 0;
}

Value lset_intersection(std::string_view name, A a, N n) {
    const char* subr = "lset-intersection";
    auto e = lset_equality(name, a);
    if (!e) return kThrown;
    Builder b;
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        Value x = car(l);
        bool keep = true;
        for (N i = 2; i < n && keep; ++i) {
            int m = lset_member(subr, x, a[i], *e);
            if (m < 0) return kThrown;
            keep = m == 1;
        }
        if (keep) b.push(x);
    }
    if (l != kNil) return lset_bad_tail(subr, l);
    return b.finish();
}
Value p_lset_intersection(A a, N n) { return lset_intersection("lset-intersection", a, n); }
Value p_lset_intersection_x(A a, N n) { return lset_intersection("lset-intersection!", a, n); }

Value p_lset_difference(A a, N n) {
    const char* subr = "lset-difference";
    auto e = lset_equality(subr, a);
    if (!e) return kThrown;
    if (n == 2 || a[1] == kNil) return a[1];
    // Kept elements before the last removed one are copied; the rest is shared.
    Builder b;
    Value run = a[1];
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        int m = lset_in_any(subr, *e, a, n, car(l));
        if (m < 0) return kThrown;
        if (m == 1) {
            for (Value y = run; y != l; y = cdr(y)) b.push(car(y));
            run = cdr(l);
        }
    }
    if (l != kNil) return lset_bad_tail(subr, l);
    return b.finish(run);
}

Value p_lset_difference_x(A a, N n) {
    const char* subr = "lset-difference!";
    auto e = lset_equality(subr, a);
    if (!e) return kThrown;
    if (n == 2 || a[1] == kNil) return a[1];
    if (!a[1].is_pair()) return lset_bad_tail(subr, a[1]);
    Value head = kNil;
    Value kept = kNil;
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        int m = lset_in_any(subr, *e, a, n, car(l));
        if (m < 0) return kThrown;
        if (m == 1) {
            if (kept == kNil) head = cdr(l);
            else pair_of(kept)->cdr = cdr(l);
        } else {
            if (kept == kNil) head = l;
            kept = l;
        }
    }
    if (l != kNil) return error::wrong_type(subr, 2, a[1]);
    return head;
}

Value lset_xor(std::string_view name, A a, N n) {
    const char* subr = "lset-xor";
    auto e = lset_equality(name, a);
    if (!e) return kThrown;
    Value r = kNil;
    for (N i = 1; i < n; ++i) {
        Value list = a[i];
        Builder b;
        Value l = list;
        for (; l.is_pair(); l = cdr(l)) {
            int m = lset_member(subr, car(l), r, *e);
            if (m < 0) return kThrown;
            if (m == 0) b.push(car(l));
        }
        if (l != kNil) return lset_bad_tail(subr, l);
        for (Value y = r; y.is_pair(); y = cdr(y)) {
            int m = lset_member(subr, car(y), list, *e);
            if (m < 0) return kThrown;
            if (m == 0) b.push(car(y));
        }
        r = b.finish();
    }
    return r;
}
Value p_lset_xor(A a, N n) { return lset_xor("lset-xor", a, n); }
Value p_lset_xor_x(A a, N n) { return lset_xor("lset-xor!", a, n); }

// 1 when every element of from is a member of to, 0 when not, -1 on error.
// Procedure calls are always (= x y) with x from the earlier list.
int lset_contained(std::string_view subr, const Equality& e, Value from, Value to, bool from_is_earlier) {
    Value l = from;
    for (; l.is_pair(); l = cdr(l)) {
        int m;
        if (e.mode != Mode::Procedure) {
            m = lset_member(subr, car(l), to, e);
        } else {
            m = 0;
            Value t = to;
            for (; t.is_pair() && m == 0; t = cdr(t))
                m = from_is_earlier ? same(e, car(l), car(t)) : same(e, car(t), car(l));
            if (m == 0 && t != kNil) {
                lset_bad_tail(subr, t);
                return -1;
            }
        }
        if (m <= 0) return m;
    }
    if (l != kNil) {
        lset_bad_tail(subr, l);
        return -1;
    }
    return 1;
}

Value lset_compare(std::string_view subr, A a, N n, bool both) {
    auto e = lset_equality(subr, a);
    if (!e) return kThrown;
    for (N i = 1; i + 1 < n; ++i) {
        Value earlier = a[i];
        Value later = a[i + 1];
        if (earlier == kNil) {
            if (!both || later == kNil) continue;
            if (later.is_pair()) return kFalse;
            return lset_bad_tail(subr, later);
        }
        int m = lset_contained(subr, *e, earlier, later, true);
        if (m < 0) return kThrown;
        if (m == 0) return kFalse;
        if (both) {
            m = lset_contained(subr, *e, later, earlier, false);
            if (m < 0) return kThrown;
            if (m == 0) return kFalse;
        }
    }
    return kTrue;
}
Value p_lset_le(A a, N n) { return lset_compare("lset<=", a, n, false); }
Value p_lset_eq(A a, N n) { return lset_compare("lset=", a, n, true); }

Value lset_diff_intersection(std::string_view name, A a, N n) {
    auto e = lset_equality(name, a);
    if (!e) return kThrown;
    Builder diff;
    Builder inter;
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        int m = lset_in_any("member", *e, a, n, car(l));
        if (m < 0) return kThrown;
        (m == 1 ? inter : diff).push(car(l));
    }
    if (l != kNil) return error::wrong_type("car", 1, l);
    return two_values(diff.finish(), inter.finish());
}
Value p_lset_diff_intersection(A a, N n) { return lset_diff_intersection("lset-diff+intersection", a, n); }
Value p_lset_diff_intersection_x(A a, N n) { return lset_diff_intersection("lset-diff+intersection!", a, n); }

// ---- association lists ----

Value assoc_search(std::string_view subr, Value key, Value alist, const Equality& e) {
    bool by_word = e.mode == Mode::Identity || (e.mode != Mode::Procedure && identity_kind(key));
    Value l = alist;
    for (; l.is_pair(); l = cdr(l)) {
        Value entry = car(l);
        if (!entry.is_pair()) {
            if (e.mode == Mode::Procedure) return error::wrong_type(subr, 2, entry);
            return error::wrong_type_expecting(subr, 2, "association list", alist);
        }
        Value k = car(entry);
        int m;
        if (e.mode == Mode::Procedure) m = same(e, key, k);
        else m = by_word ? k == key : (e.mode == Mode::Eqv ? eqv(k, key) : equal(k, key));
        if (m < 0) return kThrown;
        if (m) return entry;
    }
    if (l != kNil && (e.mode == Mode::Identity || e.mode == Mode::Eqv))
        return error::wrong_type_expecting(subr, 2, "association list", alist);
    return kFalse;
}

Value p_assq(A a, N) { return assoc_search("assq", a[0], a[1], {Mode::Identity, kFalse}); }
Value p_assv(A a, N) { return assoc_search("assv", a[0], a[1], {Mode::Eqv, kFalse}); }
Value p_assoc(A a, N n) {
    if (!absent(a, n, 2) && !Value::is_procedure(a[2])) return expecting_procedure("assoc", 3, a[2]);
    return assoc_search("assoc", a[0], a[1], equality_of(absent(a, n, 2) ? nullptr : &a[2]));
}
Value p_acons(A a, N) { return cons(cons(a[0], a[1]), a[2]); }

// The entry of key in an alist by a plain walk that skips non-pair entries.
Value alist_entry(Value alist, Value key, Mode mode) {
    for (Value l = alist; l.is_pair(); l = cdr(l)) {
        Value entry = car(l);
        if (!entry.is_pair()) continue;
        Value k = car(entry);
        bool hit = mode == Mode::Identity ? k == key : mode == Mode::Eqv ? eqv(k, key) : equal(k, key);
        if (hit) return entry;
    }
    return kFalse;
}

template <Mode M> Value alist_ref(A a, N) {
    Value e = alist_entry(a[0], a[1], M);
    return e == kFalse ? kFalse : cdr(e);
}
template <Mode M> Value alist_set(A a, N) {
    Value e = alist_entry(a[0], a[1], M);
    if (e == kFalse) return cons(cons(a[1], a[2]), a[0]);
    pair_of(e)->cdr = a[2];
    return a[0];
}
template <Mode M> Value alist_remove(A a, N) {
    Value prev = kNil;
    for (Value l = a[0]; l.is_pair(); l = cdr(l)) {
        Value entry = car(l);
        if (entry.is_pair()) {
            Value k = car(entry);
            bool hit = M == Mode::Identity ? k == a[1] : M == Mode::Eqv ? eqv(k, a[1]) : equal(k, a[1]);
            if (hit) {
                if (prev == kNil) return cdr(l);
                pair_of(prev)->cdr = cdr(l);
                return a[0];
            }
        }
        prev = l;
    }
    return a[0];
}

Value p_alist_copy(A a, N) {
    Builder b;
    Value l = a[0];
    for (; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        if (!e.is_pair()) return error::wrong_type("alist-copy", 1, e);
        b.push(cons(car(e), cdr(e)));
    }
    if (l != kNil) return error::wrong_type("alist-copy", 1, l);
    return b.finish();
}

Value p_alist_delete(A a, N n) {
    if (!absent(a, n, 2) && !Value::is_procedure(a[2])) return expecting_procedure("alist-delete", 3, a[2]);
    Equality e = equality_of(absent(a, n, 2) ? nullptr : &a[2]);
    Builder b;
    Value l = a[1];
    for (; l.is_pair(); l = cdr(l)) {
        Value entry = car(l);
        if (!entry.is_pair()) return error::wrong_type("alist-delete", 2, entry);
        int m = same(e, a[0], car(entry));
        if (m < 0) return kThrown;
        if (!m) b.push(entry);
    }
    if (l != kNil) return error::wrong_type("alist-delete", 2, l);
    return b.finish();
}

Value find_rassoc(std::string_view subr, Value key, Value alist, const Equality& e) {
    for (Value l = alist; l != kNil; l = cdr(l)) {
        if (!l.is_pair()) return error::wrong_type(subr, 2, l);
        Value entry = car(l);
        if (!entry.is_pair()) return error::wrong_type(subr, 2, entry);
        int m = same(e, key, cdr(entry));
        if (m < 0) return kThrown;
        if (m) return entry;
    }
    return kFalse;
}
Value p_rassq(A a, N) { return find_rassoc("rassq", a[0], a[1], {Mode::Identity, kFalse}); }
Value p_rassv(A a, N) { return find_rassoc("rassv", a[0], a[1], {Mode::Eqv, kFalse}); }
Value p_rassoc(A a, N n) {
    if (!absent(a, n, 2) && !Value::is_procedure(a[2])) return expecting_procedure("rassoc", 3, a[2]);
    return find_rassoc("rassoc", a[0], a[1], equality_of(absent(a, n, 2) ? nullptr : &a[2]));
}

// ---- vectors ----

Vector* vector_arg(std::string_view subr, std::int64_t pos, Value v) {
    if (is_vector(v)) return v.as<Vector>();
    std::string msg = "Wrong type argument in position " + std::to_string(pos) + " (expecting vector): ~S";
    error::raise(key_wrong_type(), subr, msg, Value::list({v}), Value::list({v}));
    return nullptr;
}

Value p_vectorp(A a, N) { return Value::boolean(is_vector(a[0])); }
Value p_vector(A a, N n) { return Value::vector(std::vector<Value>(a, a + n)); }
// The most elements one vector may hold (a store of 2 GiB): a larger request
// is refused with an error rather than ending the process when the heap
// cannot have it.
constexpr std::uint64_t MAX_VECTOR_LENGTH = std::uint64_t{1} << 28;

// A fresh vector of len slots, filled by the caller; the error word when the
// store would be too large to have.
Value fresh_vector(std::string_view subr, std::uint64_t len, Value culprit) {
    if (len > MAX_VECTOR_LENGTH) return error::out_of_range(subr, 1, culprit);
    Vector* vec = static_cast<Vector*>(heap::alloc(sizeof(Vector)));
    vec->header = VECTOR;
    vec->len = len;
    vec->items = heap::alloc_array<Value>(len);
    return Value::from_ptr(vec);
}

Value p_make_vector(A a, N n) {
    if (!a[0].is_fixnum() || a[0].fixnum_value() < 0) return error::wrong_type("make-vector", 1, a[0]);
    Value fill = absent(a, n, 1) ? kUnspecified : a[1];
    Value v = fresh_vector("make-vector", static_cast<std::uint64_t>(a[0].fixnum_value()), a[0]);
    if (v.failed()) return v;
    Vector* vec = v.as<Vector>();
    for (std::uint64_t i = 0; i < vec->len; ++i) vec->items[i] = fill;
    return v;
}
Value p_vector_length(A a, N) {
    Vector* v = vector_arg("vector-length", 1, a[0]);
    if (v == nullptr) return kThrown;
    return Value::fixnum(static_cast<std::int64_t>(v->len));
}

bool index_ok(std::string_view subr, Vector* v, Value k) {
    if (!k.is_fixnum()) {
        error::wrong_type(subr, 2, k);
        return false;
    }
    if (k.fixnum_value() < 0 || static_cast<std::uint64_t>(k.fixnum_value()) >= v->len) {
        error::out_of_range(subr, 2, k);
        return false;
    }
    return true;
}

Value p_vector_ref(A a, N) {
    Vector* v = vector_arg("vector-ref", 1, a[0]);
    if (v == nullptr) return kThrown;
    Value k = a[1];
    if (!k.is_fixnum()) return error::wrong_type("vector-ref", 2, k);
    if (k.fixnum_value() < 0 || static_cast<std::uint64_t>(k.fixnum_value()) >= v->len)
        return error::raise(KESTRUN_SYM("out-of-range"), "vector-ref", "Argument 2 out of range: ~S", Value::list({k}),
                            Value::list({k}));
    return v->items[k.fixnum_value()];
}
Value p_vector_set(A a, N) {
    Vector* v = vector_arg("vector-set!", 1, a[0]);
    if (v == nullptr || !index_ok("vector-set!", v, a[1])) return kThrown;
    v->items[a[1].fixnum_value()] = a[2];
    return kUnspecified;
}

// An optional position a[i] from 0 to bound: absent gives the default.
bool range_arg(std::string_view subr, A a, N n, N i, std::uint64_t bound, std::uint64_t dflt, std::uint64_t& out) {
    if (absent(a, n, i)) {
        out = dflt;
        return true;
    }
    if (!a[i].is_fixnum()) {
        error::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), "exact integer", a[i]);
        return false;
    }
    std::int64_t k = a[i].fixnum_value();
    if (k < 0 || static_cast<std::uint64_t>(k) > bound) {
        error::out_of_range(subr, static_cast<std::int64_t>(i + 1), a[i]);
        return false;
    }
    out = static_cast<std::uint64_t>(k);
    return true;
}

// start and end at a[1] and a[2], each from 0 to the length; an empty range
// when start is not below end.
bool vector_range(std::string_view subr, Vector* v, A a, N n, std::uint64_t& s, std::uint64_t& e) {
    if (!range_arg(subr, a, n, 1, v->len, 0, s) || !range_arg(subr, a, n, 2, v->len, v->len, e)) return false;
    if (e < s) e = s;
    return true;
}

Value p_vector_to_list(A a, N n) {
    Vector* v = vector_arg("vector->list", 1, a[0]);
    if (v == nullptr) return kThrown;
    std::uint64_t s, e;
    if (!vector_range("vector->list", v, a, n, s, e)) return kThrown;
    return Value::list(v->items + s, e - s);
}

Value p_list_to_vector(A a, N) {
    if (!proper(a[0])) return error::wrong_type_expecting("list->vector", 1, "list", a[0]);
    return Value::vector(*Value::list_to_vec(a[0]));
}

Value p_vector_fill(A a, N) {
    Vector* v = vector_arg("vector-fill!", 1, a[0]);
    if (v == nullptr) return kThrown;
    for (std::uint64_t i = 0; i < v->len; ++i) v->items[i] = a[1];
    return kUnspecified;
}

Value p_vector_copy(A a, N n) {
    Vector* v = vector_arg("vector-copy", 1, a[0]);
    if (v == nullptr) return kThrown;
    std::uint64_t s, e;
    if (!vector_range("vector-copy", v, a, n, s, e)) return kThrown;
    Value out = fresh_vector("vector-copy", e - s, a[0]);
    for (std::uint64_t i = s; i < e; ++i) out.as<Vector>()->items[i - s] = v->items[i];
    return out;
}

Value p_vector_copy_x(A a, N n) {
    const char* subr = "vector-copy!";
    Vector* to = vector_arg(subr, 1, a[0]);
    if (to == nullptr) return kThrown;
    Vector* from = vector_arg(subr, 3, a[2]);
    if (from == nullptr) return kThrown;
    std::uint64_t at, s, e;
    if (!range_arg(subr, a, n, 1, to->len, 0, at)) return kThrown;
    if (!range_arg(subr, a, n, 4, from->len, from->len, e)) return kThrown;
    if (!range_arg(subr, a, n, 3, e, 0, s)) return kThrown;
    if (e - s > to->len - at) return error::out_of_range(subr, 2, a[1]);
    // Within one vector a copy to a higher position runs from the top down,
    // so overlapping ranges come out as if copied through a temporary.
    if (to == from && at > s) {
        for (std::uint64_t i = e - s; i > 0; --i) to->items[at + i - 1] = from->items[s + i - 1];
    } else {
        for (std::uint64_t i = 0; i < e - s; ++i) to->items[at + i] = from->items[s + i];
    }
    return kUnspecified;
}

Value p_vector_move_left(A a, N) {
    const char* subr = "vector-move-left!";
    Vector* v1 = vector_arg(subr, 1, a[0]);
    if (v1 == nullptr) return kThrown;
    Vector* v2 = vector_arg(subr, 4, a[3]);
    if (v2 == nullptr) return kThrown;
    std::uint64_t s1, e1, s2;
    if (!range_arg(subr, a, 5, 2, v1->len, 0, e1)) return kThrown;
    if (!range_arg(subr, a, 5, 1, e1, 0, s1)) return kThrown;
    if (!range_arg(subr, a, 5, 4, v2->len, 0, s2)) return kThrown;
    if (e1 - s1 > v2->len - s2) return error::out_of_range(subr, 5, a[4]);
    // Always lowest first, also within one vector.
    for (std::uint64_t i = 0; i < e1 - s1; ++i) v2->items[s2 + i] = v1->items[s1 + i];
    return kUnspecified;
}

Value p_vector_append(A a, N n) {
    std::uint64_t total = 0;
    for (N i = 0; i < n; ++i) {
        if (!is_vector(a[i])) return error::misc("vector-append", "Wrong type argument (expecting vector): ~S", {a[i]});
        total += a[i].as<Vector>()->len;
    }
    Value out = fresh_vector("vector-append", total, Value::integer(static_cast<std::int64_t>(total)));
    if (out.failed()) return out;
    Value* dst = out.as<Vector>()->items;
    for (N i = 0; i < n; ++i) {
        Vector* v = a[i].as<Vector>();
        for (std::uint64_t k = 0; k < v->len; ++k) *dst++ = v->items[k];
    }
    return out;
}

Value vector_walk(std::string_view subr, A a, N n, bool collect) {
    std::vector<Vector*> vs;
    for (N i = 1; i < n; ++i) {
        Vector* v = vector_arg(subr, static_cast<std::int64_t>(i + 1), a[i]);
        if (v == nullptr) return kThrown;
        vs.push_back(v);
    }
    for (Vector* v : vs)
        if (v->len != vs[0]->len) return error::misc(subr, "Vectors of uneven length: ~S", {Value::list(a + 1, n - 1)});
    std::uint64_t len = vs[0]->len;
    std::vector<Value> out;
    std::vector<Value> args(vs.size());
    for (std::uint64_t k = 0; k < len; ++k) {
        for (N j = 0; j < vs.size(); ++j) args[j] = k < vs[j]->len ? vs[j]->items[k] : kUnspecified;
        Value r = eval::apply(a[0], args.data(), args.size());
        if (r.failed()) return r;
        if (collect) out.push_back(r);
    }
    return collect ? Value::vector(std::move(out)) : kUnspecified;
}
Value p_vector_map(A a, N n) { return vector_walk("vector-map", a, n, true); }
Value p_vector_for_each(A a, N n) { return vector_walk("vector-for-each", a, n, false); }

Value p_vector_binary_search(A a, N n) {
    const char* subr = "vector-binary-search";
    if (!is_vector(a[0])) return error::misc(subr, "Wrong type argument (expecting vector): ~S", {a[0]});
    if (!Value::is_procedure(a[2])) return error::misc(subr, "Wrong type argument (expecting procedure): ~S", {a[2]});
    Vector* v = a[0].as<Vector>();
    std::int64_t len = static_cast<std::int64_t>(v->len);
    std::int64_t hi = len;
    if (!absent(a, n, 4)) {
        if (!a[4].is_fixnum() || a[4].fixnum_value() < 0 || a[4].fixnum_value() > len)
            return error::misc(subr, "Invalid vector index: ~S", {a[4]});
        hi = a[4].fixnum_value();
    }
    std::int64_t lo = 0;
    if (!absent(a, n, 3)) {
        if (!a[3].is_fixnum() || a[3].fixnum_value() < 0 || a[3].fixnum_value() > hi)
            return error::misc(subr, "Invalid vector index: ~S", {a[3]});
        lo = a[3].fixnum_value();
    }
    while (lo < hi) {
        std::int64_t mid = lo + (hi - lo) / 2;
        Value c = call(a[2], {v->items[mid], a[1]});
        if (c.failed()) return c;
        // The sign of a real result decides; NaN and anything else is refused.
        int sign;
        if (c.is_fixnum()) {
            sign = c.fixnum_value() > 0 ? 1 : c.fixnum_value() < 0 ? -1 : 0;
        } else if (c.type_code() == REAL) {
            double d = c.as<Real>()->value;
            if (d != d) return error::wrong_type(subr, 3, c);
            sign = d > 0 ? 1 : d < 0 ? -1 : 0;
        } else if (c.type_code() == BIGNUM || c.type_code() == RATIO) {
            auto s = number::sign(c);
            if (!s) return error::wrong_type(subr, 3, c);
            sign = *s;
        } else {
            return error::wrong_type(subr, 3, c);
        }
        if (sign == 0) return Value::fixnum(mid);
        if (sign < 0) lo = mid + 1;
        else hi = mid;
    }
    return kFalse;
}

// ---- merging ----

Value p_merge(A a, N) { return merge_lists("merge", a[0], a[1], a[2], false); }
Value p_merge_x(A a, N) { return merge_lists("merge!", a[0], a[1], a[2], true); }

Value p_sortedp(A a, N) {
    std::vector<Value> items;
    if (is_vector(a[0])) {
        items = a[0].as<Vector>()->to_vec();
    } else if (a[0] == kNil || a[0].is_pair()) {
        Walk w = walk(a[0]);
        if (w.circular || w.end != kNil) return error::out_of_range("sorted?", 1, a[0]);
        items = *Value::list_to_vec(a[0]);
    } else {
        return error::wrong_type_no_subr("array", a[0]);
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
        Value r = call(a[1], {items[i], items[i - 1]});
        if (r.failed()) return r;
        if (r.truthy()) return kFalse;
    }
    return kTrue;
}

// ---- combinators ----

Value p_to_bool(A a, N) { return Value::boolean(a[0].truthy()); }
Value p_and_then(A a, N) {
    if (!a[0].truthy()) return kFalse;
    return call(a[1], {a[0]});
}
Value p_const(A a, N) {
    Value v = a[0];
    return make_native("const", [v](const Value*, std::size_t) { return v; });
}
Value p_negate(A a, N) {
    Value f = a[0];
    return make_native("negate", [f](const Value* args, std::size_t n) {
        Value r = eval::apply(f, args, n);
        if (r.failed()) return r;
        return Value::boolean(!r.truthy());
    });
}
Value p_compose(A a, N n) {
    if (n == 1) return a[0];
    std::vector<Value> fs(a, a + n);
    return make_native("compose", [fs](const Value* args, std::size_t k) {
        Value r = eval::apply(fs.back(), args, k);
        for (std::size_t i = fs.size() - 1; i > 0 && !r.failed(); --i) {
            // Multiple values from the inner procedure spread into the next one.
            if (r.type_code() == VALUES) {
                Values* vs = r.as<Values>();
                r = eval::apply(fs[i - 1], vs->items, vs->count);
            } else {
                r = eval::apply(fs[i - 1], &r, 1);
            }
        }
        return r;
    });
}
Value p_symbol(A a, N n) {
    std::string name;
    for (N i = 0; i < n; ++i) {
        if (!a[i].is_char()) return error::wrong_type_expecting("symbol", static_cast<std::int64_t>(i + 1), "character", a[i]);
        printer::append_utf8(name, a[i].char_value());
    }
    return intern(name);
}
Value p_self_evaluatingp(A a, N) {
    Value v = a[0];
    if (v == kNil || v == kUndefined || v.is_pair() || is_symbol(v)) return kFalse;
    switch (v.type_code()) {
    case VARIABLE:
    case VALUES: return kFalse;
    case FOREIGN: return Value::boolean(port::as_port(v) == nullptr);
    default: return kTrue;
    }
}
Value p_make_variable(A a, N) { return make_variable(a[0]); }
Value p_variable_ref(A a, N) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-ref", 1, a[0]);
    Value v = a[0].as<Variable>()->value;
    if (v == kUndefined) return error::misc("variable-ref", "Unbound variable: ~S", {a[0]});
    return v;
}
Value p_variable_set(A a, N) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-set!", 1, a[0]);
    a[0].as<Variable>()->value = a[1];
    return kUnspecified;
}

Value p_nan(A, N) { return Value::real(std::nan("")); }
Value p_inf(A, N) { return Value::real(HUGE_VAL); }

} // namespace

Equality equality_of(const Value* eq) {
    if (eq == nullptr || *eq == kUndefined) return {Mode::Equal, kFalse};
    const CoreEq& c = core_eq();
    if (*eq == c.equal) return {Mode::Equal, kFalse};
    if (*eq == c.eq) return {Mode::Identity, kFalse};
    if (*eq == c.eqv) return {Mode::Eqv, kFalse};
    return {Mode::Procedure, *eq};
}

int same(const Equality& e, Value a, Value b) {
    switch (e.mode) {
    case Mode::Identity: return a == b ? 1 : 0;
    case Mode::Eqv: return eqv(a, b) ? 1 : 0;
    case Mode::Equal: return equal(a, b) ? 1 : 0;
    case Mode::Procedure: {
        Value r = call(e.procedure, {a, b});
        if (r.failed()) return -1;
        return r.truthy() ? 1 : 0;
    }
    }
    return 0;
}

Value cxr(std::string_view path, std::string_view name, Value v) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (!v.is_pair())
            return error::raise(key_wrong_type(), name, "Wrong type (expecting ~A): ~S",
                                Value::list({Value::str("pair"), v}), Value::list({v}));
        v = path[i - 1] == 'a' ? car(v) : cdr(v);
    }
    return v;
}

std::int64_t shortest_length(std::string_view subr, const Value* lists, std::size_t n, std::int64_t first_pos) {
    std::int64_t best = -1;
    for (std::size_t j = 0; j < n; ++j) {
        Walk w = walk(lists[j]);
        if (w.circular) continue;
        if (w.end != kNil) {
            error::wrong_type(subr, first_pos + static_cast<std::int64_t>(j), lists[j]);
            return -1;
        }
        if (best < 0 || static_cast<std::int64_t>(w.count) < best) best = static_cast<std::int64_t>(w.count);
    }
    if (best < 0) {
        error::raise(key_wrong_type(), subr, "Args do not contain a proper (finite) list: ~S",
                     Value::list({Value::list(lists, n)}), kFalse);
        return -1;
    }
    return best;
}

Value append_in_place(const Value* args, std::size_t n) {
    Value result = kNil;
    Value last = kNil;
    for (std::size_t k = 0; k < n; ++k) {
        Value lk = args[k];
        if (last != kNil) pair_of(last)->cdr = lk;
        else result = lk;
        if (k + 1 < n && lk != kNil) {
            if (!lk.is_pair()) return error::wrong_type("append!", static_cast<std::int64_t>(k + 1), lk);
            Walk w = walk(lk);
            if (w.circular) return circular("append!", lk);
            if (w.end != kNil) return error::wrong_type("append!", static_cast<std::int64_t>(k + 1), lk);
            last = w.last_pair;
        }
    }
    return result;
}

Value merge_lists(std::string_view subr, Value a, Value b, Value less, bool in_place) {
    if (a == kNil) return b;
    if (b == kNil) return a;
    if (!proper(a)) return error::wrong_type(subr, 1, a);
    if (!proper(b)) return error::wrong_type(subr, 2, b);
    Value head = kNil;
    Value tail = kNil;
    auto link = [&](Value pair_or_item, bool is_pair) {
        Value p = is_pair ? pair_or_item : cons(pair_or_item, kNil);
        if (head == kNil) head = p;
        else pair_of(tail)->cdr = p;
        tail = p;
    };
    while (a.is_pair() && b.is_pair()) {
        // b goes first only when it is strictly less, which keeps the merge stable.
        Value r = call(less, {car(b), car(a)});
        if (r.failed()) return r;
        if (r.truthy()) {
            Value next = cdr(b);
            link(in_place ? b : car(b), in_place);
            b = next;
        } else {
            Value next = cdr(a);
            link(in_place ? a : car(a), in_place);
            a = next;
        }
    }
    pair_of(tail)->cdr = a.is_pair() ? a : b;
    return head;
}

void register_primitives() {
    using module::defprim;
    defprim("cons", 2, 0, false, p_cons);
    defprim("car", 1, 0, false, p_car);
    defprim("cdr", 1, 0, false, p_cdr);
    defprim("set-car!", 2, 0, false, p_set_car);
    defprim("set-cdr!", 2, 0, false, p_set_cdr);
    defprim("caar", 1, 0, false, p_cxr<"caar">);
    defprim("cadr", 1, 0, false, p_cxr<"cadr">);
    defprim("cdar", 1, 0, false, p_cxr<"cdar">);
    defprim("cddr", 1, 0, false, p_cxr<"cddr">);
    defprim("caaar", 1, 0, false, p_cxr<"caaar">);
    defprim("caadr", 1, 0, false, p_cxr<"caadr">);
    defprim("cadar", 1, 0, false, p_cxr<"cadar">);
    defprim("caddr", 1, 0, false, p_cxr<"caddr">);
    defprim("cdaar", 1, 0, false, p_cxr<"cdaar">);
    defprim("cdadr", 1, 0, false, p_cxr<"cdadr">);
    defprim("cddar", 1, 0, false, p_cxr<"cddar">);
    defprim("cdddr", 1, 0, false, p_cxr<"cdddr">);
    defprim("caaaar", 1, 0, false, p_cxr<"caaaar">);
    defprim("caaadr", 1, 0, false, p_cxr<"caaadr">);
    defprim("caadar", 1, 0, false, p_cxr<"caadar">);
    defprim("caaddr", 1, 0, false, p_cxr<"caaddr">);
    defprim("cadaar", 1, 0, false, p_cxr<"cadaar">);
    defprim("cadadr", 1, 0, false, p_cxr<"cadadr">);
    defprim("caddar", 1, 0, false, p_cxr<"caddar">);
    defprim("cadddr", 1, 0, false, p_cxr<"cadddr">);
    defprim("cdaaar", 1, 0, false, p_cxr<"cdaaar">);
    defprim("cdaadr", 1, 0, false, p_cxr<"cdaadr">);
    defprim("cdadar", 1, 0, false, p_cxr<"cdadar">);
    defprim("cdaddr", 1, 0, false, p_cxr<"cdaddr">);
    defprim("cddaar", 1, 0, false, p_cxr<"cddaar">);
    defprim("cddadr", 1, 0, false, p_cxr<"cddadr">);
    defprim("cdddar", 1, 0, false, p_cxr<"cdddar">);
    defprim("cddddr", 1, 0, false, p_cxr<"cddddr">);
    defprim("pair?", 1, 0, false, p_pairp);
    defprim("null?", 1, 0, false, p_nullp);
    defprim("list?", 1, 0, false, p_listp);
    defprim("list", 0, 0, true, p_list);
    defprim("cons*", 1, 0, true, p_cons_star);
    defprim("make-list", 1, 1, false, p_make_list);
    defprim("length", 1, 0, false, p_length);
    defprim("append", 0, 0, true, p_append);
    defprim("append!", 0, 0, true, p_append_x);
    defprim("reverse", 1, 0, false, p_reverse);
    defprim("reverse!", 1, 1, false, p_reverse_x);
    defprim("list-ref", 2, 0, false, p_list_ref);
    defprim("list-set!", 3, 0, false, p_list_set);
    defprim("list-tail", 2, 0, false, p_list_tail);
    defprim("list-head", 2, 0, false, p_list_head);
    defprim("list-copy", 1, 0, false, p_list_copy);
    defprim("last-pair", 1, 0, false, p_last_pair);
    defprim("memq", 2, 0, false, p_memq);
    defprim("memv", 2, 0, false, p_memv);
    defprim("member", 2, 1, false, p_member);
    defprim("delq", 2, 0, false, p_delq);
    defprim("delv", 2, 0, false, p_delv);
    defprim("delq!", 2, 0, false, p_delq_x);
    defprim("delete", 2, 1, false, p_delete);
    defprim("delete!", 2, 1, false, p_delete_x);
    defprim("filter", 2, 0, false, p_filter);
    defprim("filter!", 2, 0, false, p_filter_x);
    defprim("iota", 1, 2, false, p_iota);
    defprim("map", 2, 0, true, p_map);
    defprim("map-in-order", 2, 0, true, p_map);
    defprim("map!", 2, 0, true, p_map);
    defprim("for-each", 2, 0, true, p_for_each);
    defprim("xcons", 2, 0, false, p_xcons);
    defprim("first", 1, 0, false, p_first);
    defprim("car+cdr", 1, 0, false, p_car_cdr);
    defprim("second", 1, 0, false, p_second);
    defprim("third", 1, 0, false, p_third);
    defprim("fourth", 1, 0, false, p_fourth);
    defprim("fifth", 1, 0, false, p_fifth);
    defprim("sixth", 1, 0, false, p_sixth);
    defprim("seventh", 1, 0, false, p_seventh);
    defprim("eighth", 1, 0, false, p_eighth);
    defprim("ninth", 1, 0, false, p_ninth);
    defprim("tenth", 1, 0, false, p_tenth);
    defprim("last", 1, 0, false, p_last);
    defprim("list-tabulate", 2, 0, false, p_list_tabulate);
    defprim("circular-list", 1, 0, true, p_circular_list);
    defprim("length+", 1, 0, false, p_length_plus);
    defprim("proper-list?", 1, 0, false, p_proper_listp);
    defprim("circular-list?", 1, 0, false, p_circular_listp);
    defprim("dotted-list?", 1, 0, false, p_dotted_listp);
    defprim("not-pair?", 1, 0, false, p_not_pairp);
    defprim("null-list?", 1, 0, false, p_null_listp);
    defprim("list=", 1, 0, true, p_list_eq);
    defprim("take", 2, 0, false, p_list_head);
    defprim("drop", 2, 0, false, p_list_tail);
    defprim("take-right", 2, 0, false, p_take_right);
    defprim("drop-right", 2, 0, false, p_drop_right);
    defprim("take!", 2, 0, false, p_take_x);
    defprim("drop-right!", 2, 0, false, p_drop_right_x);
    defprim("split-at", 2, 0, false, p_split_at);
    defprim("split-at!", 2, 0, false, p_split_at_x);
    defprim("take-while!", 2, 0, false, p_take_while_x);
    defprim("take-while", 2, 0, false, p_take_while);
    defprim("drop-while", 2, 0, false, p_drop_while);
    defprim("span", 2, 0, false, p_span);
    defprim("break", 2, 0, false, p_break);
    defprim("span!", 2, 0, false, p_span_x);
    defprim("break!", 2, 0, false, p_break_x);
    defprim("partition", 2, 0, false, p_partition);
    defprim("partition!", 2, 0, false, p_partition_x);
    defprim("remove", 2, 0, false, p_remove);
    defprim("remove!", 2, 0, false, p_remove_x);
    defprim("delete-duplicates", 1, 1, false, p_delete_duplicates);
    defprim("delete-duplicates!", 1, 1, false, p_delete_duplicates_x);
    defprim("find", 2, 0, false, p_find);
    defprim("find-tail", 2, 0, false, p_find_tail);
    defprim("any", 2, 0, true, p_any);
    defprim("every", 2, 0, true, p_every);
    defprim("list-index", 2, 0, true, p_list_index);
    defprim("count", 2, 0, true, p_count);
    defprim("fold", 3, 0, true, p_fold);
    defprim("fold-right", 3, 0, true, p_fold_right);
    defprim("pair-fold", 3, 0, true, p_pair_fold);
    defprim("pair-fold-right", 3, 0, true, p_pair_fold_right);
    defprim("reduce", 3, 0, false, p_reduce);
    defprim("reduce-right", 3, 0, false, p_reduce_right);
    defprim("unfold", 4, 1, false, p_unfold);
    defprim("unfold-right", 4, 1, false, p_unfold_right);
    defprim("append-map", 2, 0, true, p_append_map);
    defprim("append-map!", 2, 0, true, p_append_map_x);
    defprim("filter-map", 2, 0, true, p_filter_map);
    defprim("pair-for-each", 2, 0, true, p_pair_for_each);
    defprim("concatenate", 1, 0, false, p_concatenate);
    defprim("concatenate!", 1, 0, false, p_concatenate_x);
    defprim("append-reverse", 2, 0, false, p_append_reverse);
    defprim("append-reverse!", 2, 0, false, p_append_reverse_x);
    defprim("zip", 1, 0, true, p_zip);
    defprim("unzip1", 1, 0, false, p_unzip1);
    defprim("unzip2", 1, 0, false, p_unzip2);
    defprim("unzip3", 1, 0, false, p_unzip3);
    defprim("unzip4", 1, 0, false, p_unzip4);
    defprim("unzip5", 1, 0, false, p_unzip5);
    defprim("lset-adjoin", 2, 0, true, p_lset_adjoin);
    defprim("lset-union", 1, 0, true, p_lset_union);
    defprim("lset-intersection", 2, 0, true, p_lset_intersection);
    defprim("lset-difference", 2, 0, true, p_lset_difference);
    defprim("lset-difference!", 2, 0, true, p_lset_difference_x);
    defprim("lset-xor", 1, 0, true, p_lset_xor);
    defprim("lset<=", 1, 0, true, p_lset_le);
    defprim("lset=", 1, 0, true, p_lset_eq);
    defprim("lset-diff+intersection", 2, 0, true, p_lset_diff_intersection);
    defprim("lset-union!", 1, 0, true, p_lset_union_x);
    defprim("lset-intersection!", 2, 0, true, p_lset_intersection_x);
    defprim("lset-xor!", 1, 0, true, p_lset_xor_x);
    defprim("lset-diff+intersection!", 2, 0, true, p_lset_diff_intersection_x);
    defprim("assq", 2, 0, false, p_assq);
    defprim("assv", 2, 0, false, p_assv);
    defprim("assoc", 2, 1, false, p_assoc);
    defprim("acons", 3, 0, false, p_acons);
    defprim("alist-cons", 3, 0, false, p_acons);
    defprim("assq-ref", 2, 0, false, alist_ref<Mode::Identity>);
    defprim("assv-ref", 2, 0, false, alist_ref<Mode::Eqv>);
    defprim("assoc-ref", 2, 0, false, alist_ref<Mode::Equal>);
    defprim("assq-set!", 3, 0, false, alist_set<Mode::Identity>);
    defprim("assv-set!", 3, 0, false, alist_set<Mode::Eqv>);
    defprim("assoc-set!", 3, 0, false, alist_set<Mode::Equal>);
    defprim("assq-remove!", 2, 0, false, alist_remove<Mode::Identity>);
    defprim("assv-remove!", 2, 0, false, alist_remove<Mode::Eqv>);
    defprim("assoc-remove!", 2, 0, false, alist_remove<Mode::Equal>);
    defprim("alist-copy", 1, 0, false, p_alist_copy);
    defprim("alist-delete", 2, 1, false, p_alist_delete);
    defprim("alist-delete!", 2, 1, false, p_alist_delete);
    defprim("rassq", 2, 0, false, p_rassq);
    defprim("rassv", 2, 0, false, p_rassv);
    defprim("rassoc", 2, 1, false, p_rassoc);
    defprim("vector?", 1, 0, false, p_vectorp);
    defprim("vector", 0, 0, true, p_vector);
    defprim("make-vector", 1, 1, false, p_make_vector);
    defprim("vector-length", 1, 0, false, p_vector_length);
    defprim("vector-ref", 2, 0, false, p_vector_ref);
    defprim("vector-set!", 3, 0, false, p_vector_set);
    defprim("vector->list", 1, 2, false, p_vector_to_list);
    defprim("list->vector", 1, 0, false, p_list_to_vector);
    defprim("vector-fill!", 2, 0, false, p_vector_fill);
    defprim("vector-copy", 1, 2, false, p_vector_copy);
    defprim("vector-copy!", 3, 2, false, p_vector_copy_x);
    defprim("vector-move-left!", 5, 0, false, p_vector_move_left);
    defprim("vector-append", 0, 0, true, p_vector_append);
    defprim("vector-map", 2, 0, true, p_vector_map);
    defprim("vector-for-each", 2, 0, true, p_vector_for_each);
    defprim("vector-binary-search", 3, 2, false, p_vector_binary_search);
    defprim("merge", 3, 0, false, p_merge);
    defprim("merge!", 3, 0, false, p_merge_x);
    defprim("sorted?", 2, 0, false, p_sortedp);
    defprim("->bool", 1, 0, false, p_to_bool);
    defprim("and=>", 2, 0, false, p_and_then);
    defprim("const", 1, 0, false, p_const);
    defprim("negate", 1, 0, false, p_negate);
    defprim("compose", 1, 0, true, p_compose);
    defprim("symbol", 0, 0, true, p_symbol);
    defprim("self-evaluating?", 1, 0, false, p_self_evaluatingp);
    defprim("nan", 0, 0, false, p_nan);
    defprim("inf", 0, 0, false, p_inf);
    // Variables are core objects that are registered with the lists.
    defprim("make-variable", 1, 0, false, p_make_variable);
    defprim("variable-ref", 1, 0, false, p_variable_ref);
    defprim("variable-set!", 2, 0, false, p_variable_set);
}

} // namespace kestrun_scheme::prims::list
