#include "scheme/prims/array.hpp"

#include <cmath>

#include "scheme/bytevector.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::prims::array {

using namespace value;

namespace {

using A = const Value*;
using N = std::size_t;

const char* const TYPE_NAMES[] = {"", "a", "b", "vu8", "u8", "s8", "u16", "s16", "u32", "s32", "u64", "s64", "f32", "f64"};

// ---- text storage: positions count characters ----

Value read_element(const ArrayView& v, std::int64_t pos) {
    if (v.kind == ArrayView::Kind::vector) return v.storage.as<Vector>()->items[pos];
    if (v.kind == ArrayView::Kind::bytevector)
        return Value::fixnum(bytevector::as_bytevector(v.storage)->bytes[static_cast<std::size_t>(pos)]);
    return Value::character(v.storage.as<String>()->text.at(static_cast<std::size_t>(pos)));
}

Value write_element(const ArrayView& v, std::string_view subr, std::int64_t pos, Value x) {
    Value c = coerce_element(v.element_type, subr, x);
    if (c.failed()) return c;
    if (v.kind == ArrayView::Kind::vector) {
        v.storage.as<Vector>()->items[pos] = c;
    } else if (v.kind == ArrayView::Kind::bytevector) {
        bytevector::as_bytevector(v.storage)->bytes[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(c.fixnum_value());
    } else {
        v.storage.as<String>()->text.set(static_cast<std::size_t>(pos), c.char_value());
    }
    return kUnspecified;
}

Value not_array(Value v) { return error::wrong_type_expecting("", 1, "array", v); }

Value misc_no_subr(std::string_view message, std::vector<Value> args) { return error::misc("", message, args); }

// ---- indices and bounds ----

std::optional<std::int64_t> check_index(const Dim& d, Value index) {
    if (!index.is_fixnum()) {
        error::wrong_type_expecting("", 1, "exact integer", index);
        return std::nullopt;
    }
    std::int64_t i = index.fixnum_value();
    if (i < d.lower || i > d.upper) {
        error::raise(KESTRUN_SYM("out-of-range"), "", "Value out of range ~S to ~S: ~S",
                     Value::list({Value::integer(d.lower), Value::integer(d.upper), index}), Value::list({index}));
        return std::nullopt;
    }
    return i;
}

std::optional<std::int64_t> element_position(const std::vector<Dim>& dims, std::int64_t offset, A idx, N n) {
    if (n != dims.size()) {
        misc_no_subr("wrong number of indices, expecting ~A", {Value::integer(static_cast<std::int64_t>(dims.size()))});
        return std::nullopt;
    }
    std::int64_t pos = offset;
    for (N k = 0; k < n; ++k) {
        auto i = check_index(dims[k], idx[k]);
        if (!i) return std::nullopt;
        pos += (*i - dims[k].lower) * dims[k].stride;
    }
    return pos;
}

std::optional<std::vector<Dim>> parse_bounds(A b, N n) {
    std::vector<Dim> dims;
    for (N i = 0; i < n; ++i) {
        Value v = b[i];
        if (v.is_fixnum()) {
            if (v.fixnum_value() < 0) {
                misc_no_subr("negative array dimension ~a", {v});
                return std::nullopt;
            }
            dims.push_back({0, v.fixnum_value() - 1, 1});
        } else if (number::is_number(v)) {
            error::wrong_type_expecting("", 1, "exact integer", v);
            return std::nullopt;
        } else {
            auto items = Value::list_to_vec(v);
            if (!items || items->size() != 2) {
                misc_no_subr("bad array bound ~a", {v});
                return std::nullopt;
            }
            for (Value e : *items) {
                if (!e.is_fixnum()) {
                    error::wrong_type_expecting("", 1, "exact integer", e);
                    return std::nullopt;
                }
            }
            std::int64_t lo = (*items)[0].fixnum_value();
            std::int64_t hi = (*items)[1].fixnum_value();
            if (hi < lo - 1) {
                misc_no_subr("bad array bound ~a", {v});
                return std::nullopt;
            }
            dims.push_back({lo, hi, 1});
        }
    }
    return dims;
}

// Row-major strides; the element count, or none with "array too large".
std::optional<std::int64_t> assign_strides(std::vector<Dim>& dims) {
    std::int64_t size = 1;
    for (N k = dims.size(); k > 0; --k) {
        Dim& d = dims[k - 1];
        d.stride = size;
        std::int64_t ext = std::max<std::int64_t>(d.extent(), 0);
        if (__builtin_mul_overflow(ext, size, &size) || size > (std::int64_t{1} << 40)) {
            misc_no_subr("array too large", {});
            return std::nullopt;
        }
    }
    return size;
}

bool empty(const std::vector<Dim>& dims) {
    for (const Dim& d : dims)
        if (d.extent() <= 0) return true;
    return false;
}

Value new_array(Value vec, ElementType type, std::int64_t offset, const std::vector<Dim>& dims) {
    Vector* v = vec.as<Vector>();
    bool simple = dims.size() == 1 && offset == 0 && dims[0].lower == 0 && dims[0].stride == 1 &&
                  dims[0].extent() == static_cast<std::int64_t>(v->len);
    if (type == ElementType::any && simple) return vec;
    Value a = make_foreign<Array>();
    Array* arr = as_foreign<Array>(a);
    arr->dims = dims;
    arr->offset = offset;
    arr->storage = vec;
    arr->element_type = type;
    arr->simple = simple;
    return a;
}

Value from_storage(std::vector<Value> elements, ElementType type, const std::vector<Dim>& dims) {
    if (type == ElementType::a && dims.size() == 1 && dims[0].lower == 0) {
        std::u32string text;
        for (Value c : elements) text.push_back(c.char_value());
        return Value::string_of(Text::from_chars(text.data(), text.size()));
    }
    return new_array(Value::vector(std::move(elements)), type, 0, dims);
}

Value default_fill(ElementType t) {
    switch (t) {
    case ElementType::any: return kUnspecified;
    case ElementType::a: return Value::character(0);
    case ElementType::b: return kFalse;
    case ElementType::f32:
    case ElementType::f64: return Value::real(0.0);
    default: return Value::fixnum(0);
    }
}

// Visits every index tuple in row-major order; fn gets the storage position
// of each view and answers false to stop.
template <class F> bool traverse(const std::vector<Dim>& shape, const std::vector<const ArrayView*>& views, F fn) {
    if (empty(shape)) return true;
    std::vector<std::int64_t> idx(shape.size());
    std::vector<std::int64_t> pos(views.size());
    for (N k = 0; k < shape.size(); ++k) idx[k] = shape[k].lower;
    for (N j = 0; j < views.size(); ++j) pos[j] = views[j]->offset;
    while (true) {
        if (!fn(pos, idx)) return false;
        N k = shape.size();
        while (true) {
            if (k == 0) return true;
            --k;
            if (idx[k] < shape[k].upper) {
                ++idx[k];
                for (N j = 0; j < views.size(); ++j) pos[j] += views[j]->dims[k].stride;
                break;
            }
            for (N j = 0; j < views.size(); ++j) pos[j] -= (shape[k].upper - shape[k].lower) * views[j]->dims[k].stride;
            idx[k] = shape[k].lower;
        }
    }
}

std::optional<ArrayView> view_arg(Value v) {
    auto view = array_view(v);
    if (!view) not_array(v);
    return view;
}

// ---- printing ----

void print_level(const Array& a, std::string& out, bool write, N k, std::int64_t pos) {
    out += '(';
    const Dim& d = a.dims[k];
    Vector* store = a.storage.as<Vector>();
    for (std::int64_t i = d.lower; i <= d.upper; ++i) {
        if (i != d.lower) out += ' ';
        std::int64_t p = pos + (i - d.lower) * d.stride;
        if (k + 1 == a.dims.size()) printer::print(store->items[p], out, write);
        else print_level(a, out, write, k + 1, p);
    }
    out += ')';
}

// ---- primitives ----

Value p_arrayp(A a, N) { return Value::boolean(array_view(a[0]).has_value()); }

Value make_filled(std::string_view subr, ElementType type, Value fill, A bounds, N n) {
    auto dims = parse_bounds(bounds, n);
    if (!dims) return kThrown;
    auto count = assign_strides(*dims);
    if (!count) return kThrown;
    if (fill == kUnspecified) {
        fill = default_fill(type);
    } else {
        fill = coerce_element(type, subr, fill);
        if (fill.failed()) return fill;
    }
    return from_storage(std::vector<Value>(static_cast<std::size_t>(*count), fill), type, *dims);
}

Value p_make_array(A a, N n) { return make_filled("make-array", ElementType::any, a[0], a + 1, n - 1); }
Value p_make_typed_array(A a, N n) {
    auto type = parse_element_type(a[0]);
    if (!type) return kThrown;
    return make_filled("make-typed-array", *type, a[1], a + 2, n - 2);
}

Value p_list_to_array(A a, N) { return list_to_typed_array(kTrue, a[0], a[1]); }
Value p_list_to_typed_array(A a, N) { return list_to_typed_array(a[0], a[1], a[2]); }

Value p_array_rank(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    return Value::fixnum(static_cast<std::int64_t>(v->dims.size()));
}

Value p_array_type(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    if (v->element_type == ElementType::any) return kTrue;
    return intern(TYPE_NAMES[static_cast<int>(v->element_type)]);
}

Value p_array_length(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    if (v->dims.empty()) return error::wrong_type_expecting("", 1, "array of nonzero rank", a[0]);
    return Value::integer(std::max<std::int64_t>(v->dims[0].extent(), 0));
}

Value p_array_dimensions(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    Value r = kNil;
    for (N k = v->dims.size(); k > 0; --k) {
        const Dim& d = v->dims[k - 1];
        r = cons(d.lower == 0 ? Value::integer(d.extent()) : Value::list({Value::integer(d.lower), Value::integer(d.upper)}), r);
    }
    return r;
}

Value p_array_shape(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    Value r = kNil;
    for (N k = v->dims.size(); k > 0; --k) {
        const Dim& d = v->dims[k - 1];
        r = cons(Value::list({Value::integer(d.lower), Value::integer(d.upper)}), r);
    }
    return r;
}

Value p_array_ref(A a, N n) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    auto pos = element_position(v->dims, v->offset, a + 1, n - 1);
    if (!pos) return kThrown;
    return read_element(*v, *pos);
}

Value p_array_set(A a, N n) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    auto pos = element_position(v->dims, v->offset, a + 2, n - 2);
    if (!pos) return kThrown;
    return write_element(*v, "array-set!", *pos, a[1]);
}

Value p_array_in_bounds(A a, N n) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    if (n - 1 < v->dims.size()) return error::wrong_num_args(Value::str("array-in-bounds?"));
    bool in = true;
    for (N k = 0; k < v->dims.size(); ++k) {
        if (!a[k + 1].is_fixnum()) return error::wrong_type_expecting("", 1, "exact integer", a[k + 1]);
        std::int64_t i = a[k + 1].fixnum_value();
        if (i < v->dims[k].lower || i > v->dims[k].upper) in = false;
    }
    return Value::boolean(in);
}

Value list_level(const ArrayView& v, N k, std::int64_t pos) {
    Value r = kNil;
    const Dim& d = v.dims[k];
    for (std::int64_t i = d.upper; i >= d.lower; --i) {
        std::int64_t p = pos + (i - d.lower) * d.stride;
        r = cons(k + 1 == v.dims.size() ? read_element(v, p) : list_level(v, k + 1, p), r);
    }
    return r;
}

Value p_array_to_list(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    if (v->dims.empty()) return read_element(*v, v->offset);
    return list_level(*v, 0, v->offset);
}

Value p_array_fill(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    Value fill = coerce_element(v->element_type, "array-fill!", a[1]);
    if (fill.failed()) return fill;
    Value err = kUnspecified;
    traverse(v->dims, {&*v}, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>&) {
        err = write_element(*v, "array-fill!", pos[0], fill);
        return !err.failed();
    });
    return err;
}

bool same_shape(const std::vector<Dim>& a, const std::vector<Dim>& b) {
    if (a.size() != b.size()) return false;
    for (N k = 0; k < a.size(); ++k)
        if (a[k].extent() != b[k].extent()) return false;
    return true;
}

Value p_array_copy_x(A a, N) {
    auto src = view_arg(a[0]);
    if (!src) return kThrown;
    auto dst = view_arg(a[1]);
    if (!dst) return kThrown;
    if (!same_shape(src->dims, dst->dims)) return error::misc("array-copy!", "array shape mismatch: ~S", {a[0]});
    Value err = kUnspecified;
    traverse(dst->dims, {&*src, &*dst}, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>&) {
        err = write_element(*dst, "array-copy!", pos[1], read_element(*src, pos[0]));
        return !err.failed();
    });
    return err;
}

Value p_array_copy(A a, N) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    std::vector<Dim> dims = v->dims;
    auto count = assign_strides(dims);
    if (!count) return kThrown;
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(*count));
    traverse(v->dims, {&*v}, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>&) {
        items.push_back(read_element(*v, pos[0]));
        return true;
    });
    items.resize(static_cast<std::size_t>(*count), default_fill(v->element_type));
    return from_storage(std::move(items), v->element_type, dims);
}

// Views of the further arrays of array-map! and array-for-each.
std::optional<std::vector<ArrayView>> gather(std::string_view subr, Value reference, A a, N n, const std::vector<Dim>& shape) {
    std::vector<ArrayView> out;
    for (N i = 0; i < n; ++i) {
        auto v = view_arg(a[i]);
        if (!v) return std::nullopt;
        if (!same_shape(v->dims, shape)) {
            error::misc(subr, "array shape mismatch: ~S", {reference});
            return std::nullopt;
        }
        out.push_back(std::move(*v));
    }
    return out;
}

Value p_array_map(A a, N n) {
    if (!Value::is_procedure(a[1])) return error::wrong_type_expecting("array-map!", 2, "procedure", a[1]);
    auto dst = view_arg(a[0]);
    if (!dst) return kThrown;
    auto srcs = gather("array-map!", a[0], a + 2, n - 2, dst->dims);
    if (!srcs) return kThrown;
    std::vector<const ArrayView*> views{&*dst};
    for (const ArrayView& s : *srcs) views.push_back(&s);
    std::vector<Value> args(srcs->size());
    Value err = kUnspecified;
    traverse(dst->dims, views, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>&) {
        for (N j = 0; j < srcs->size(); ++j) args[j] = read_element((*srcs)[j], pos[j + 1]);
        Value r = eval::apply(a[1], args.data(), args.size());
        if (r.failed()) {
            err = r;
            return false;
        }
        err = write_element(*dst, "array-map!", pos[0], r);
        return !err.failed();
    });
    return err;
}

Value p_array_for_each(A a, N n) {
    if (!Value::is_procedure(a[0])) return error::wrong_type_expecting("array-for-each", 1, "procedure", a[0]);
    auto first = view_arg(a[1]);
    if (!first) return kThrown;
    auto srcs = gather("array-for-each", a[1], a + 1, n - 1, first->dims);
    if (!srcs) return kThrown;
    std::vector<const ArrayView*> views;
    for (const ArrayView& s : *srcs) views.push_back(&s);
    std::vector<Value> args(srcs->size());
    Value err = kUnspecified;
    traverse(first->dims, views, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>&) {
        for (N j = 0; j < srcs->size(); ++j) args[j] = read_element((*srcs)[j], pos[j]);
        Value r = eval::apply(a[0], args.data(), args.size());
        if (r.failed()) err = r;
        return !r.failed();
    });
    return err;
}

Value p_array_index_map(A a, N) {
    if (!Value::is_procedure(a[1])) return error::wrong_type_expecting("array-index-map!", 2, "procedure", a[1]);
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    Value err = kUnspecified;
    traverse(v->dims, {&*v}, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>& idx) {
        std::vector<Value> args;
        for (std::int64_t i : idx) args.push_back(Value::integer(i));
        Value r = eval::apply(a[1], args.data(), args.size());
        if (r.failed()) {
            err = r;
            return false;
        }
        err = write_element(*v, "array-index-map!", pos[0], r);
        return !err.failed();
    });
    return err;
}

// A view as an Array value over the same storage (vectors only).
Value view_value(const ArrayView& v, std::int64_t offset, const std::vector<Dim>& dims) {
    return new_array(v.storage, v.element_type, offset, dims);
}

Value p_array_cell_ref(A a, N n) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    N k = n - 1;
    if (k == 0) return a[0];
    if (k > v->dims.size()) {
        return error::misc("array-cell-ref", "too many indices ~a for rank ~a",
                           {Value::list(a + 1, k), Value::integer(static_cast<std::int64_t>(v->dims.size()))});
    }
    std::int64_t pos = v->offset;
    for (N i = 0; i < k; ++i) {
        auto idx = check_index(v->dims[i], a[i + 1]);
        if (!idx) return kThrown;
        pos += (*idx - v->dims[i].lower) * v->dims[i].stride;
    }
    if (k == v->dims.size()) return read_element(*v, pos);
    if (v->kind != ArrayView::Kind::vector)
        return error::wrong_type_expecting("array-cell-ref", 1, "array backed by a vector", a[0]);
    return view_value(*v, pos, std::vector<Dim>(v->dims.begin() + static_cast<std::ptrdiff_t>(k), v->dims.end()));
}

// The old index tuple that the mapping gives for a new tuple.
std::optional<std::vector<Value>> mapped(Value f, const std::vector<std::int64_t>& idx) {
    std::vector<Value> args;
    for (std::int64_t i : idx) args.push_back(Value::integer(i));
    Value r = eval::apply(f, args.data(), args.size());
    if (r.failed()) return std::nullopt;
    auto items = Value::list_to_vec(r);
    if (!items) {
        error::wrong_type("make-shared-array", 2, r);
        return std::nullopt;
    }
    return items;
}

// The storage position of a mapped tuple; a tuple outside the old array is
// "mapping out of range".
std::optional<std::int64_t> mapped_position(const ArrayView& v, const std::vector<Value>& old) {
    if (old.size() == v.dims.size()) {
        for (N k = 0; k < old.size(); ++k) {
            Value i = old[k];
            if (i.is_fixnum() && (i.fixnum_value() < v.dims[k].lower || i.fixnum_value() > v.dims[k].upper)) {
                error::misc("make-shared-array", "mapping out of range", {});
                return std::nullopt;
            }
        }
    }
    return element_position(v.dims, v.offset, old.data(), old.size());
}

Value p_make_shared_array(A a, N n) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    if (v->kind != ArrayView::Kind::vector)
        return error::wrong_type_expecting("make-shared-array", 1, "array backed by a vector", a[0]);
    if (!Value::is_procedure(a[1])) return error::wrong_type_expecting("make-shared-array", 2, "procedure", a[1]);
    auto dims = parse_bounds(a + 2, n - 2);
    if (!dims) return kThrown;
    if (empty(*dims)) {
        auto count = assign_strides(*dims);
        if (!count) return kThrown;
        return new_array(Value::vector({}), v->element_type, 0, *dims);
    }
    std::vector<std::int64_t> base(dims->size());
    for (N k = 0; k < dims->size(); ++k) base[k] = (*dims)[k].lower;
    auto old = mapped(a[1], base);
    if (!old) return kThrown;
    auto offset = mapped_position(*v, *old);
    if (!offset) return kThrown;
    for (N k = 0; k < dims->size(); ++k) {
        Dim& d = (*dims)[k];
        if (d.upper == d.lower) {
            d.stride = 0;
            continue;
        }
        std::vector<std::int64_t> next = base;
        ++next[k];
        auto o = mapped(a[1], next);
        if (!o) return kThrown;
        auto p = mapped_position(*v, *o);
        if (!p) return kThrown;
        d.stride = *p - *offset;
        // The far corner must stay inside the storage as well.
        std::vector<std::int64_t> last = base;
        last[k] = d.upper;
        auto l = mapped(a[1], last);
        if (!l) return kThrown;
        auto lp = mapped_position(*v, *l);
        if (!lp) return kThrown;
    }
    return view_value(*v, *offset, *dims);
}

Value p_transpose_array(A a, N n) {
    auto v = view_arg(a[0]);
    if (!v) return kThrown;
    N rank = v->dims.size();
    if (rank <= 1 && n == 1 + rank) {
        for (N i = 1; i < n; ++i)
            if (a[i] != Value::fixnum(0)) return error::out_of_range("transpose-array", 2, a[i]);
        return a[0];
    }
    if (n - 1 != rank) return error::wrong_num_args(Value::str("transpose-array"));
    if (v->kind != ArrayView::Kind::vector)
        return error::wrong_type_expecting("transpose-array", 1, "array backed by a vector", a[0]);
    std::int64_t new_rank = 0;
    for (N i = 1; i < n; ++i) {
        if (!a[i].is_fixnum()) return error::wrong_type_expecting("", 1, "exact integer", a[i]);
        if (a[i].fixnum_value() < 0 || a[i].fixnum_value() >= static_cast<std::int64_t>(rank))
            return error::out_of_range("transpose-array", 2, a[i]);
        new_rank = std::max(new_rank, a[i].fixnum_value() + 1);
    }
    std::vector<Dim> dims(static_cast<std::size_t>(new_rank));
    std::vector<bool> seen(dims.size(), false);
    for (N i = 0; i < rank; ++i) {
        N axis = static_cast<N>(a[i + 1].fixnum_value());
        const Dim& d = v->dims[i];
        if (!seen[axis]) {
            dims[axis] = d;
            seen[axis] = true;
        } else {
            // Two old axes on one new axis: the diagonal.
            dims[axis].lower = std::max(dims[axis].lower, d.lower);
            dims[axis].upper = std::min(dims[axis].upper, d.upper);
            dims[axis].stride += d.stride;
        }
    }
    for (bool s : seen)
        if (!s) return error::misc("transpose-array", "bad argument list", {});
    return view_value(*v, v->offset, dims);
}

// ---- list->typed-array ----

Value fill_from_lists(ElementType type, const std::vector<Dim>& dims, N k, std::int64_t pos, Value list,
                      std::vector<Value>& store) {
    if (k == dims.size()) {
        Value c = coerce_element(type, "list->typed-array", list);
        if (c.failed()) return c;
        store[static_cast<std::size_t>(pos)] = c;
        return kUnspecified;
    }
    std::int64_t n = std::max<std::int64_t>(dims[k].extent(), 0);
    Value l = list;
    for (std::int64_t i = 0; i < n; ++i) {
        if (!l.is_pair())
            return misc_no_subr("too few elements for array dimension ~a, need ~a",
                                {Value::integer(static_cast<std::int64_t>(k)), Value::integer(n)});
        Value r = fill_from_lists(type, dims, k + 1, pos + i * dims[k].stride, car(l), store);
        if (r.failed()) return r;
        l = cdr(l);
    }
    if (l != kNil)
        return misc_no_subr("too many elements for array dimension ~a, want ~a",
                            {Value::integer(static_cast<std::int64_t>(k)), Value::integer(n)});
    return kUnspecified;
}

} // namespace

void Array::print(std::string& out, bool write) const {
    if (simple && element_type == ElementType::b) {
        out += "#*";
        Vector* v = storage.as<Vector>();
        for (std::uint64_t i = 0; i < v->len; ++i) out += v->items[i].truthy() ? '1' : '0';
        return;
    }
    out += '#';
    if (!simple) out += std::to_string(dims.size());
    if (element_type != ElementType::any) out += TYPE_NAMES[static_cast<int>(element_type)];
    bool lowers = false;
    for (const Dim& d : dims) lowers = lowers || d.lower != 0;
    bool lengths = false;
    bool seen_empty = false;
    for (const Dim& d : dims) {
        if (seen_empty && d.extent() > 0) lengths = true;
        if (d.extent() <= 0) seen_empty = true;
    }
    for (const Dim& d : dims) {
        if (lowers) out += "@" + std::to_string(d.lower);
        if (lengths) out += ":" + std::to_string(std::max<std::int64_t>(d.extent(), 0));
    }
    if (dims.empty()) {
        out += '(';
        printer::print(storage.as<Vector>()->items[offset], out, write);
        out += ')';
        return;
    }
    if (dims[0].extent() <= 0) {
        out += "()";
        return;
    }
    // An empty later dimension prints as empty lists inside the first.
    if (empty(dims)) {
        out += '(';
        for (std::int64_t i = 0; i < dims[0].extent(); ++i) out += i ? " ()" : "()";
        out += ')';
        return;
    }
    print_level(*this, out, write, 0, offset);
}

bool Array::equal(Value other) const {
    Array* b = as_foreign<Array>(other);
    if (b == nullptr || b->dims.size() != dims.size() || b->element_type != element_type) return false;
    for (N k = 0; k < dims.size(); ++k)
        if (dims[k].lower != b->dims[k].lower || dims[k].upper != b->dims[k].upper) return false;
    ArrayView va{ArrayView::Kind::vector, storage, offset, dims, element_type};
    ArrayView vb{ArrayView::Kind::vector, b->storage, b->offset, b->dims, b->element_type};
    bool same = true;
    traverse(dims, {&va, &vb}, [&](const std::vector<std::int64_t>& pos, const std::vector<std::int64_t>&) {
        same = value::equal(read_element(va, pos[0]), read_element(vb, pos[1]));
        return same;
    });
    return same;
}

std::optional<ArrayView> array_view(Value v) {
    if (is_vector(v)) {
        std::int64_t n = static_cast<std::int64_t>(v.as<Vector>()->len);
        return ArrayView{ArrayView::Kind::vector, v, 0, {{0, n - 1, 1}}, ElementType::any};
    }
    if (is_string(v)) {
        std::int64_t n = static_cast<std::int64_t>(v.as<String>()->text.length());
        return ArrayView{ArrayView::Kind::string, v, 0, {{0, n - 1, 1}}, ElementType::a};
    }
    if (auto* b = bytevector::as_bytevector(v)) {
        std::int64_t n = static_cast<std::int64_t>(b->bytes.size());
        return ArrayView{ArrayView::Kind::bytevector, v, 0, {{0, n - 1, 1}}, ElementType::vu8};
    }
    if (Array* a = as_foreign<Array>(v)) return ArrayView{ArrayView::Kind::vector, a->storage, a->offset, a->dims, a->element_type};
    return std::nullopt;
}

std::optional<ElementType> parse_element_type(Value v) {
    if (v == kTrue) return ElementType::any;
    if (is_symbol(v)) {
        for (int i = 1; i < 14; ++i)
            if (symbol_name(v) == TYPE_NAMES[i]) return static_cast<ElementType>(i);
    }
    error::wrong_type_expecting("make-generalized-vector", 1, "array type", v);
    return std::nullopt;
}

Value coerce_element(ElementType type, std::string_view subr, Value v) {
    switch (type) {
    case ElementType::any: return v;
    case ElementType::a: return v.is_char() ? v : error::wrong_type_expecting(subr, 2, "character", v);
    case ElementType::b: return Value::boolean(v.truthy());
    case ElementType::f32:
    case ElementType::f64: {
        auto d = number::to_f64(v);
        if (!d) return error::wrong_type_expecting(subr, 2, "real", v);
        return Value::real(type == ElementType::f32 ? static_cast<double>(static_cast<float>(*d)) : *d);
    }
    default: break;
    }
    auto z = number::as_big(v);
    if (!z) return error::wrong_type_expecting(subr, 2, "exact integer", v);
    static const struct {
        const char* lo;
        const char* hi;
    } RANGES[] = {{"0", "255"}, {"0", "255"}, {"-128", "127"}, {"0", "65535"}, {"-32768", "32767"},
                  {"0", "4294967295"}, {"-2147483648", "2147483647"}, {"0", "18446744073709551615"},
                  {"-9223372036854775808", "9223372036854775807"}};
    auto& r = RANGES[static_cast<int>(type) - static_cast<int>(ElementType::vu8)];
    if (*z < mpz_class(r.lo) || *z > mpz_class(r.hi)) return error::out_of_range(subr, 2, v);
    return v;
}

Value list_to_typed_array(Value type_value, Value shape, Value list) {
    auto type = parse_element_type(type_value);
    if (!type) return kThrown;
    std::vector<Value> bounds;
    if (shape.is_fixnum() && shape.fixnum_value() >= 0) {
        Value level = list;
        for (std::int64_t k = 0; k < shape.fixnum_value(); ++k) {
            auto [proper, len] = Value::list_len(level);
            if (!proper) return error::wrong_type("length", 1, level);
            bounds.push_back(Value::integer(static_cast<std::int64_t>(len)));
            if (k + 1 < shape.fixnum_value() && level != kNil) {
                if (!level.is_pair()) return error::wrong_type("car", 1, level);
                level = car(level);
            }
        }
    } else if (number::is_number(shape)) {
        return error::out_of_range("list->typed-array", 2, shape);
    } else {
        auto entries = Value::list_to_vec(shape);
        if (!entries || entries->empty()) return error::wrong_type("list->typed-array", 2, shape);
        Value level = list;
        for (N k = 0; k < entries->size(); ++k) {
            Value e = (*entries)[k];
            if (e.is_fixnum()) {
                auto [proper, len] = Value::list_len(level);
                if (!proper) return error::wrong_type("length", 1, level);
                bounds.push_back(Value::list({e, Value::integer(e.fixnum_value() + static_cast<std::int64_t>(len) - 1)}));
            } else {
                bounds.push_back(e);
            }
            if (k + 1 < entries->size()) {
                if (!level.is_pair()) return error::wrong_type("car", 1, level);
                level = car(level);
            }
        }
    }
    auto dims = parse_bounds(bounds.data(), bounds.size());
    if (!dims) return kThrown;
    auto count = assign_strides(*dims);
    if (!count) return kThrown;
    std::vector<Value> store(static_cast<std::size_t>(*count), kUnspecified);
    Value r = fill_from_lists(*type, *dims, 0, 0, list, store);
    if (r.failed()) return r;
    return from_storage(std::move(store), *type, *dims);
}

void register_primitives() {
    using module::defprim;
    defprim("array?", 1, 0, false, p_arrayp);
    defprim("make-array", 1, 0, true, p_make_array);
    defprim("make-typed-array", 2, 0, true, p_make_typed_array);
    defprim("list->array", 2, 0, false, p_list_to_array);
    defprim("list->typed-array", 3, 0, false, p_list_to_typed_array);
    defprim("array-rank", 1, 0, false, p_array_rank);
    defprim("array-type", 1, 0, false, p_array_type);
    defprim("array-length", 1, 0, false, p_array_length);
    defprim("array-dimensions", 1, 0, false, p_array_dimensions);
    defprim("array-shape", 1, 0, false, p_array_shape);
    defprim("array-ref", 1, 0, true, p_array_ref);
    defprim("array-set!", 2, 0, true, p_array_set);
    defprim("array-in-bounds?", 1, 0, true, p_array_in_bounds);
    defprim("array->list", 1, 0, false, p_array_to_list);
    defprim("array-fill!", 2, 0, false, p_array_fill);
    defprim("array-copy!", 2, 0, false, p_array_copy_x);
    defprim("array-copy", 1, 0, false, p_array_copy);
    defprim("array-map!", 2, 0, true, p_array_map);
    defprim("array-for-each", 2, 0, true, p_array_for_each);
    defprim("array-index-map!", 2, 0, false, p_array_index_map);
    defprim("array-cell-ref", 1, 0, true, p_array_cell_ref);
    defprim("make-shared-array", 2, 0, true, p_make_shared_array);
    defprim("transpose-array", 1, 0, true, p_transpose_array);
}

} // namespace kestrun_scheme::prims::array
