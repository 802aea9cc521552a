#pragma once
// Multi-dimensional arrays over vector storage; vectors and strings serve as
// one-dimensional arrays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::array {

using value::Value;

// 0 is #t (untyped); then a, b, vu8, u8, s8, u16, s16, u32, s32, u64, s64, f32, f64.
enum class ElementType : std::uint8_t { any, a, b, vu8, u8, s8, u16, s16, u32, s32, u64, s64, f32, f64 };

struct Dim {
    std::int64_t lower = 0;
    std::int64_t upper = -1;
    std::int64_t stride = 1;
    std::int64_t extent() const { return upper - lower + 1; }
    bool operator==(const Dim&) const = default;
};

class Array : public value::Object {
public:
    std::vector<Dim> dims;
    std::int64_t offset = 0;
    Value storage; // always a vector
    ElementType element_type = ElementType::any;
    bool simple = false;

    std::string_view type_name() const override { return "array"; }
    void print(std::string& out, bool write) const override;
    bool equal(Value other) const override;
};

// What every array primitive sees of an array-like value.
struct ArrayView {
    enum class Kind { vector, string, bytevector } kind = Kind::vector;
    Value storage;
    std::int64_t offset = 0;
    std::vector<Dim> dims;
    ElementType element_type = ElementType::any;
};

std::optional<ArrayView> array_view(Value v);
// The element type of #t or a type symbol; raises for anything else.
std::optional<ElementType> parse_element_type(Value v);
// The value converted for storage in an array of the type, or the error word.
Value coerce_element(ElementType type, std::string_view subr, Value v);
// The body of list->typed-array (also used for array literals).
Value list_to_typed_array(Value type, Value shape, Value list);

// Binds the array primitives in the core module.
void register_primitives();

} // namespace kestrun_scheme::prims::array
