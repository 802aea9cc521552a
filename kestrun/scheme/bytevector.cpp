#include "scheme/bytevector.hpp"

#include <algorithm>
#include <new>
#include <optional>

#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::bytevector {

using namespace value;

void Bytevector::print(std::string& out, bool) const {
    out += u8_spelling ? "#u8(" : "#vu8(";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(bytes[i]);
    }
    out += ')';
}

bool Bytevector::equal(Value other) const {
    Bytevector* b = as_bytevector(other);
    return b != nullptr && b->bytes == bytes;
}

Value make(std::vector<std::uint8_t> bytes) {
    Value v = make_foreign<Bytevector>();
    as_bytevector(v)->bytes = std::move(bytes);
    return v;
}

Bytevector* as_bytevector(Value v) { return as_foreign<Bytevector>(v); }

namespace {

Bytevector* arg(std::string_view subr, std::int64_t pos, Value v) {
    Bytevector* b = as_bytevector(v);
    if (b == nullptr) error::wrong_type_expecting(subr, pos, "bytevector", v);
    return b;
}

bool is_byte(Value v) { return v.is_fixnum() && v.fixnum_value() >= 0 && v.fixnum_value() <= 255; }

std::uint8_t low_byte(Value v) { return v.is_fixnum() ? static_cast<std::uint8_t>(v.fixnum_value() & 0xff) : 0; }

// The index k when 0 <= k and k + width <= length.
std::optional<std::size_t> index_arg(const Bytevector* b, Value k, std::size_t width) {
    if (!k.is_fixnum() || k.fixnum_value() < 0) return std::nullopt;
    auto i = static_cast<std::uint64_t>(k.fixnum_value());
    if (i > b->bytes.size() || b->bytes.size() - i < width) return std::nullopt;
    return static_cast<std::size_t>(i);
}

Value bytevectorp(const Value* a, std::size_t) { return Value::boolean(as_bytevector(a[0]) != nullptr); }

Value make_bytevector(const Value* a, std::size_t n) {
    if (!a[0].is_fixnum() || a[0].fixnum_value() < 0) return error::wrong_type("make-bytevector", 1, a[0]);
    std::uint8_t fill = n > 1 ? low_byte(a[1]) : 0;
    try {
        return make(std::vector<std::uint8_t>(static_cast<std::size_t>(a[0].fixnum_value()), fill));
    } catch (const std::bad_alloc&) {
        return error::out_of_range("make-bytevector", 1, a[0]);
    } catch (const std::length_error&) {
        return error::out_of_range("make-bytevector", 1, a[0]);
    }
}

Value bytevector_of(const Value* a, std::size_t n) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_byte(a[i])) return error::wrong_type("bytevector", static_cast<std::int64_t>(i + 1), a[i]);
        bytes.push_back(static_cast<std::uint8_t>(a[i].fixnum_value()));
    }
    return make(std::move(bytes));
}

Value bytevector_length(const Value* a, std::size_t) {
    Bytevector* b = arg("bytevector-length", 1, a[0]);
    return b == nullptr ? kThrown : Value::fixnum(static_cast<std::int64_t>(b->bytes.size()));
}

Value u8_ref_common(std::string_view subr, const Value* a, bool is_signed) {
    Bytevector* b = arg(subr, 1, a[0]);
    if (b == nullptr) return kThrown;
    auto i = index_arg(b, a[1], 1);
    if (!i) return error::out_of_range(subr, 2, a[1]);
    std::uint8_t byte = b->bytes[*i];
    return Value::fixnum(is_signed ? static_cast<std::int8_t>(byte) : byte);
}

Value u8_ref(const Value* a, std::size_t) { return u8_ref_common("bytevector-u8-ref", a, false); }
Value s8_ref(const Value* a, std::size_t) { return u8_ref_common("bytevector-s8-ref", a, true); }

Value u8_set(const Value* a, std::size_t) {
    Bytevector* b = arg("bytevector-u8-set!", 1, a[0]);
    if (b == nullptr) return kThrown;
    auto i = index_arg(b, a[1], 1);
    if (!i) return error::out_of_range("bytevector-u8-set!", 2, a[1]);
    if (!is_byte(a[2])) return error::out_of_range("bytevector-u8-set!", 3, a[2]);
    b->bytes[*i] = static_cast<std::uint8_t>(a[2].fixnum_value());
    return kUnspecified;
}

Value to_u8_list(const Value* a, std::size_t) {
    Bytevector* b = arg("bytevector->u8-list", 1, a[0]);
    if (b == nullptr) return kThrown;
    std::vector<Value> items;
    for (std::uint8_t x : b->bytes) items.push_back(Value::fixnum(x));
    return Value::list(items.data(), items.size());
}

Value from_u8_list(const Value* a, std::size_t) {
    std::vector<std::uint8_t> bytes;
    for (Value l = a[0]; l.is_pair(); l = cdr(l)) {
        if (!is_byte(car(l))) return error::wrong_type("u8-list->bytevector", 1, a[0]);
        bytes.push_back(static_cast<std::uint8_t>(car(l).fixnum_value()));
    }
    return make(std::move(bytes));
}

Value copy(const Value* a, std::size_t n) {
    Bytevector* b = arg("bytevector-copy", 1, a[0]);
    if (b == nullptr) return kThrown;
    auto length = static_cast<std::int64_t>(b->bytes.size());
    std::int64_t start = n > 1 && a[1].is_fixnum() ? std::clamp<std::int64_t>(a[1].fixnum_value(), 0, length) : 0;
    std::int64_t end =
        n > 2 && a[2].is_fixnum() ? std::clamp<std::int64_t>(a[2].fixnum_value(), start, length) : length;
    return make(std::vector<std::uint8_t>(b->bytes.begin() + start, b->bytes.begin() + end));
}

Value append(const Value* a, std::size_t n) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < n; ++i) {
        Bytevector* b = arg("bytevector-append", static_cast<std::int64_t>(i + 1), a[i]);
        if (b == nullptr) return kThrown;
        bytes.insert(bytes.end(), b->bytes.begin(), b->bytes.end());
    }
    return make(std::move(bytes));
}

Value fill(const Value* a, std::size_t) {
    Bytevector* b = arg("bytevector-fill!", 1, a[0]);
    if (b == nullptr) return kThrown;
    std::fill(b->bytes.begin(), b->bytes.end(), low_byte(a[1]));
    return kUnspecified;
}

Value equalp(const Value* a, std::size_t) {
    Bytevector* x = arg("bytevector=?", 1, a[0]);
    if (x == nullptr) return kThrown;
    Bytevector* y = arg("bytevector=?", 2, a[1]);
    if (y == nullptr) return kThrown;
    return Value::boolean(x->bytes == y->bytes);
}

Value encode(std::string_view subr, Value s) {
    auto text = Value::as_string(s);
    if (!text) return error::wrong_type(subr, 1, s);
    return make(std::vector<std::uint8_t>(text->begin(), text->end()));
}

Value decode(std::string_view subr, Value v) {
    Bytevector* b = arg(subr, 1, v);
    if (b == nullptr) return kThrown;
    std::string_view raw(reinterpret_cast<const char*>(b->bytes.data()), b->bytes.size());
    return Value::string(utf8::repair(raw));
}

Value string_to_utf8(const Value* a, std::size_t) { return encode("string->utf8", a[0]); }
Value string_to_bytevector(const Value* a, std::size_t) { return encode("string->bytevector", a[0]); }
Value utf8_to_string(const Value* a, std::size_t) { return decode("utf8->string", a[0]); }
Value bytevector_to_string(const Value* a, std::size_t) { return decode("bytevector->string", a[0]); }

Value multi_byte_ref(std::string_view subr, const Value* a, std::size_t n, std::size_t width, bool is_signed) {
    Bytevector* b = arg(subr, 1, a[0]);
    if (b == nullptr) return kThrown;
    auto i = index_arg(b, a[1], width);
    if (!i) return error::out_of_range(subr, 2, a[1]);
    bool big = n > 2 && a[2] == intern("big");
    std::uint64_t x = 0;
    for (std::size_t k = 0; k < width; ++k) {
        std::size_t at = big ? *i + k : *i + width - 1 - k;
        x = (x << 8) | b->bytes[at];
    }
    if (is_signed && (x >> (8 * width - 1)) != 0) return Value::fixnum(static_cast<std::int64_t>(x) - (std::int64_t{1} << (8 * width)));
    return Value::fixnum(static_cast<std::int64_t>(x));
}

Value u16_ref(const Value* a, std::size_t n) { return multi_byte_ref("bytevector-u16-ref", a, n, 2, false); }
Value s16_ref(const Value* a, std::size_t n) { return multi_byte_ref("bytevector-s16-ref", a, n, 2, true); }
Value u32_ref(const Value* a, std::size_t n) { return multi_byte_ref("bytevector-u32-ref", a, n, 4, false); }
Value s32_ref(const Value* a, std::size_t n) { return multi_byte_ref("bytevector-s32-ref", a, n, 4, true); }
Value u16_native_ref(const Value* a, std::size_t) { return multi_byte_ref("bytevector-u16-native-ref", a, 2, 2, false); }
Value u32_native_ref(const Value* a, std::size_t) { return multi_byte_ref("bytevector-u32-native-ref", a, 2, 4, false); }

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("bytevector?", 1, 0, false, bytevectorp);
    defprim("make-bytevector", 1, 1, false, make_bytevector);
    defprim("bytevector", 0, 0, true, bytevector_of);
    defprim("bytevector-length", 1, 0, false, bytevector_length);
    defprim("bytevector-u8-ref", 2, 0, false, u8_ref);
    defprim("bytevector-s8-ref", 2, 0, false, s8_ref);
    defprim("bytevector-u8-set!", 3, 0, false, u8_set);
    defprim("bytevector->u8-list", 1, 0, false, to_u8_list);
    defprim("u8-list->bytevector", 1, 0, false, from_u8_list);
    defprim("bytevector-copy", 1, 2, false, copy);
    defprim("bytevector-append", 0, 0, true, append);
    defprim("bytevector-fill!", 2, 0, false, fill);
    defprim("bytevector=?", 2, 0, false, equalp);
    defprim("string->utf8", 1, 0, false, string_to_utf8);
    defprim("utf8->string", 1, 0, false, utf8_to_string);
    defprim("string->bytevector", 2, 1, false, string_to_bytevector);
    defprim("bytevector->string", 2, 1, false, bytevector_to_string);
    defprim("bytevector-u16-ref", 3, 0, false, u16_ref);
    defprim("bytevector-s16-ref", 3, 0, false, s16_ref);
    defprim("bytevector-u32-ref", 3, 0, false, u32_ref);
    defprim("bytevector-s32-ref", 3, 0, false, s32_ref);
    defprim("bytevector-u16-native-ref", 2, 0, false, u16_native_ref);
    defprim("bytevector-u32-native-ref", 2, 0, false, u32_native_ref);
}

} // namespace kestrun_scheme::bytevector
