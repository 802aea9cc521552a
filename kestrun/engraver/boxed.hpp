#pragma once
// The one Scheme wrapper of the engraver's plain value types (moments,
// durations, springs): each Scheme object holds its own copy of the value.
// A value type T names itself with T::TYPE_NAME, prints its object form with
// T::print(out), and says with T::EQUAL_BY_VALUE whether equal? compares
// two copies by their values (through T's operator==) or never.

#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::boxed {

template <class T> class Boxed final : public kestrun_scheme::value::Object {
public:
    T value;

    explicit Boxed(const T& v) : value(v) {}

    std::string_view type_name() const override { return T::TYPE_NAME; }
    void print(std::string& out, bool) const override { value.print(out); }
    bool equal(kestrun_scheme::value::Value other) const override {
        if constexpr (T::EQUAL_BY_VALUE) {
            const auto* o = kestrun_scheme::value::as_foreign<Boxed<T>>(other);
            return o != nullptr && o->value == value;
        } else {
            return false;
        }
    }
};

// A new Scheme object holding a copy of the value.
template <class T> kestrun_scheme::value::Value box(const T& v) {
    return kestrun_scheme::value::make_foreign<Boxed<T>>(v);
}

// The value inside a Scheme object of that type, none for any other value.
template <class T> T* unbox(kestrun_scheme::value::Value v) {
    auto* b = kestrun_scheme::value::as_foreign<Boxed<T>>(v);
    return b == nullptr ? nullptr : &b->value;
}

} // namespace kestrun::boxed
