#include "scheme/prims/list.hpp"

#include "scheme/error.hpp"
#include "scheme/module.hpp"

namespace kestrun_scheme::prims::list {

using namespace value;

namespace {

Value prim_cons(const Value* a, std::size_t) { return cons(a[0], a[1]); }
Value prim_car(const Value* a, std::size_t) {
    if (!a[0].is_pair()) return error::wrong_type("car", 1, a[0]);
    return car(a[0]);
}
Value prim_cdr(const Value* a, std::size_t) {
    if (!a[0].is_pair()) return error::wrong_type("cdr", 1, a[0]);
    return cdr(a[0]);
}
Value prim_set_car(const Value* a, std::size_t) {
    if (!a[0].is_pair()) return error::wrong_type("set-car!", 1, a[0]);
    pair_of(a[0])->car = a[1];
    return kUnspecified;
}
Value prim_set_cdr(const Value* a, std::size_t) {
    if (!a[0].is_pair()) return error::wrong_type("set-cdr!", 1, a[0]);
    pair_of(a[0])->cdr = a[1];
    return kUnspecified;
}

template <int Path> Value cxr(const Value* a, const char* name) {
    // Path digits from the right: 1 = car, 2 = cdr.
    Value v = a[0];
    int p = Path;
    while (p != 0) {
        if (!v.is_pair()) return error::wrong_type(name, 1, a[0]);
        v = (p % 10 == 1) ? car(v) : cdr(v);
        p /= 10;
    }
    return v;
}
Value prim_caar(const Value* a, std::size_t) { return cxr<11>(a, "caar"); }
Value prim_cadr(const Value* a, std::size_t) { return cxr<12>(a, "cadr"); }
Value prim_cdar(const Value* a, std::size_t) { return cxr<21>(a, "cdar"); }
Value prim_cddr(const Value* a, std::size_t) { return cxr<22>(a, "cddr"); }
Value prim_caddr(const Value* a, std::size_t) { return cxr<122>(a, "caddr"); }

Value prim_list(const Value* a, std::size_t n) { return Value::list(a, n); }
Value prim_pairp(const Value* a, std::size_t) { return Value::boolean(a[0].is_pair()); }
Value prim_nullp(const Value* a, std::size_t) { return Value::boolean(a[0] == kNil); }
Value prim_listp(const Value* a, std::size_t) { return Value::boolean(Value::is_list(a[0])); }

Value prim_length(const Value* a, std::size_t) {
    auto [proper, n] = Value::list_len(a[0]);
    if (!proper) return error::wrong_type("length", 1, a[0]);
    return Value::fixnum(static_cast<std::int64_t>(n));
}

Value prim_append(const Value* a, std::size_t n) {
    if (n == 0) return kNil;
    Value result = a[n - 1];
    for (std::size_t i = n - 1; i > 0; --i) {
        auto items = Value::list_to_vec(a[i - 1]);
        if (!items) return error::wrong_type("append", static_cast<std::int64_t>(i), a[i - 1]);
        result = Value::list_with_tail(items->data(), items->size(), result);
    }
    return result;
}

Value prim_reverse(const Value* a, std::size_t) {
    Value r = kNil;
    Value l = a[0];
    if (!Value::is_list(l)) return error::wrong_type("reverse", 1, l);
    for (; l.is_pair(); l = cdr(l)) r = cons(car(l), r);
    return r;
}

Value prim_list_to_vector(const Value* a, std::size_t) {
    auto items = Value::list_to_vec(a[0]);
    if (!items) return error::wrong_type("list->vector", 1, a[0]);
    return Value::vector(std::move(*items));
}

Value prim_vector(const Value* a, std::size_t n) { return Value::vector(std::vector<Value>(a, a + n)); }
Value prim_vectorp(const Value* a, std::size_t) { return Value::boolean(is_vector(a[0])); }

Value prim_make_vector(const Value* a, std::size_t n) {
    if (!a[0].is_fixnum() || a[0].fixnum_value() < 0) return error::wrong_type("make-vector", 1, a[0]);
    Value fill = n > 1 ? a[1] : kUnspecified;
    return Value::vector(std::vector<Value>(static_cast<std::size_t>(a[0].fixnum_value()), fill));
}

Value prim_vector_length(const Value* a, std::size_t) {
    if (!is_vector(a[0])) return error::wrong_type("vector-length", 1, a[0]);
    return Value::fixnum(static_cast<std::int64_t>(a[0].as<Vector>()->len));
}

Value vector_index(const char* subr, const Value* a) {
    if (!is_vector(a[0])) return error::wrong_type(subr, 1, a[0]);
    if (!a[1].is_fixnum()) return error::wrong_type(subr, 2, a[1]);
    std::int64_t i = a[1].fixnum_value();
    if (i < 0 || static_cast<std::uint64_t>(i) >= a[0].as<Vector>()->len) return error::out_of_range(subr, 2, a[1]);
    return a[1];
}

Value prim_vector_ref(const Value* a, std::size_t) {
    if (vector_index("vector-ref", a).failed()) return kThrown;
    return a[0].as<Vector>()->items[a[1].fixnum_value()];
}

Value prim_vector_set(const Value* a, std::size_t) {
    if (vector_index("vector-set!", a).failed()) return kThrown;
    a[0].as<Vector>()->items[a[1].fixnum_value()] = a[2];
    return kUnspecified;
}

Value prim_vector_to_list(const Value* a, std::size_t) {
    if (!is_vector(a[0])) return error::wrong_type("vector->list", 1, a[0]);
    Vector* v = a[0].as<Vector>();
    return Value::list(v->items, v->len);
}

template <int Kind> Value member(const Value* a, const char* subr) {
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        Value x = car(l);
        bool hit = Kind == 0 ? x == a[0] : Kind == 1 ? eqv(x, a[0]) : equal(x, a[0]);
        if (hit) return l;
    }
    (void)subr;
    return kFalse;
}
Value prim_memq(const Value* a, std::size_t) { return member<0>(a, "memq"); }
Value prim_memv(const Value* a, std::size_t) { return member<1>(a, "memv"); }
Value prim_member(const Value* a, std::size_t) { return member<2>(a, "member"); }

template <int Kind> Value assoc(const Value* a) {
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        if (!e.is_pair()) continue;
        Value k = car(e);
        bool hit = Kind == 0 ? k == a[0] : Kind == 1 ? eqv(k, a[0]) : equal(k, a[0]);
        if (hit) return e;
    }
    return kFalse;
}
Value prim_assq(const Value* a, std::size_t) { return assoc<0>(a); }
Value prim_assv(const Value* a, std::size_t) { return assoc<1>(a); }
Value prim_assoc(const Value* a, std::size_t) { return assoc<2>(a); }

Value prim_make_variable(const Value* a, std::size_t) { return make_variable(a[0]); }
Value prim_variable_ref(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-ref", 1, a[0]);
    Value v = a[0].as<Variable>()->value;
    if (v == kUndefined) return error::misc("variable-ref", "Unbound variable: ~S", {a[0]});
    return v;
}
Value prim_variable_set(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-set!", 1, a[0]);
    a[0].as<Variable>()->value = a[1];
    return kUnspecified;
}

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("cons", 2, 0, false, prim_cons);
    defprim("car", 1, 0, false, prim_car);
    defprim("cdr", 1, 0, false, prim_cdr);
    defprim("set-car!", 2, 0, false, prim_set_car);
    defprim("set-cdr!", 2, 0, false, prim_set_cdr);
    defprim("caar", 1, 0, false, prim_caar);
    defprim("cadr", 1, 0, false, prim_cadr);
    defprim("cdar", 1, 0, false, prim_cdar);
    defprim("cddr", 1, 0, false, prim_cddr);
    defprim("caddr", 1, 0, false, prim_caddr);
    defprim("list", 0, 0, true, prim_list);
    defprim("pair?", 1, 0, false, prim_pairp);
    defprim("null?", 1, 0, false, prim_nullp);
    defprim("list?", 1, 0, false, prim_listp);
    defprim("length", 1, 0, false, prim_length);
    defprim("append", 0, 0, true, prim_append);
    defprim("reverse", 1, 0, false, prim_reverse);
    defprim("list->vector", 1, 0, false, prim_list_to_vector);
    defprim("vector", 0, 0, true, prim_vector);
    defprim("vector?", 1, 0, false, prim_vectorp);
    defprim("make-vector", 1, 1, false, prim_make_vector);
    defprim("vector-length", 1, 0, false, prim_vector_length);
    defprim("vector-ref", 2, 0, false, prim_vector_ref);
    defprim("vector-set!", 3, 0, false, prim_vector_set);
    defprim("vector->list", 1, 0, false, prim_vector_to_list);
    defprim("memq", 2, 0, false, prim_memq);
    defprim("memv", 2, 0, false, prim_memv);
    defprim("member", 2, 0, false, prim_member);
    defprim("assq", 2, 0, false, prim_assq);
    defprim("assv", 2, 0, false, prim_assv);
    defprim("assoc", 2, 0, false, prim_assoc);
    defprim("make-variable", 1, 0, false, prim_make_variable);
    defprim("variable-ref", 1, 0, false, prim_variable_ref);
    defprim("variable-set!", 2, 0, false, prim_variable_set);
}

} // namespace kestrun_scheme::prims::list
