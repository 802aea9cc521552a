#pragma once
// The Scheme value word and the heap objects it points to.

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <typeinfo>
#include <string>
#include <string_view>
#include <vector>

#include <gmp.h>

namespace kestrun_scheme::compile {
struct Lambda;
}

namespace kestrun_scheme::value {

struct Text;

// One 64-bit word: fixnum (odd), heap object (000), pair (010) or immediate (100).
struct Value {
    std::uint64_t bits = 0;

    constexpr Value() = default;
    constexpr explicit Value(std::uint64_t b) : bits(b) {}
    constexpr bool operator==(const Value&) const = default;

    // A failed word: an error is pending.
    constexpr bool failed() const { return bits == 0; }
    constexpr bool is_fixnum() const { return (bits & 1) != 0; }
    constexpr bool is_heap() const { return bits != 0 && (bits & 7) == 0; }
    constexpr bool is_pair() const { return (bits & 7) == 2; }
    constexpr bool is_immediate() const { return (bits & 7) == 4; }
    constexpr bool is_char() const { return (bits & 0xff) == 0x34; }
    constexpr bool truthy() const { return bits != 4; }

    static constexpr std::int64_t FIXNUM_MIN = -(std::int64_t{1} << 62);
    static constexpr std::int64_t FIXNUM_MAX = (std::int64_t{1} << 62) - 1;
    static constexpr bool fits_fixnum(std::int64_t n) { return n >= FIXNUM_MIN && n <= FIXNUM_MAX; }
    static constexpr Value fixnum(std::int64_t n) {
        return Value((static_cast<std::uint64_t>(n) << 1) | 1);
    }
    constexpr std::int64_t fixnum_value() const { return static_cast<std::int64_t>(bits) >> 1; }
    static constexpr Value boolean(bool b) { return Value(b ? 12 : 4); }
    static Value character(char32_t c) { return Value(static_cast<std::uint64_t>(c) * 256 + 52); }
    char32_t char_value() const;

    // The heap type code (1-13) of a heap object, 0 for other words.
    std::uint8_t type_code() const {
        return is_heap() ? static_cast<std::uint8_t>(*reinterpret_cast<const std::uint64_t*>(bits) & 0xff) : 0;
    }
    template <class T> T* as() const { return reinterpret_cast<T*>(bits); }
    template <class T> static Value from_ptr(T* p) { return Value(reinterpret_cast<std::uint64_t>(p)); }

    // Integers of any size: a fixnum in range, else a bignum.
    static Value integer(std::int64_t n);
    static Value list(const Value* items, std::size_t n);
    static Value list(std::initializer_list<Value> items) { return list(items.begin(), items.size()); }
    static Value list_with_tail(const Value* items, std::size_t n, Value tail);
    static std::optional<std::vector<Value>> list_to_vec(Value v);
    // (proper, count)
    static std::pair<bool, std::size_t> list_len(Value v);
    static bool is_list(Value v);
    static bool is_procedure(Value v);
    // A string from UTF-8 text.
    static Value str(std::string_view text);
    static Value string(std::string text);
    // A string holding the text.
    static Value string_of(Text text);
    static std::optional<std::string> as_string(Value v);
    static std::optional<char32_t> as_char(Value v);
    static Value vector(std::vector<Value> items);
    static Value real(double d);
};

inline constexpr Value kFalse{4};
inline constexpr Value kTrue{12};
inline constexpr Value kNil{20};
inline constexpr Value kUnspecified{28};
inline constexpr Value kUndefined{36};
inline constexpr Value kEof{44};
inline constexpr Value kTailCall{60};
inline constexpr Value kThrown{0};

enum Code : std::uint8_t {
    SYMBOL = 1, STRING = 2, REAL = 3, BIGNUM = 4, RATIO = 5, COMPLEX = 6, VECTOR = 7,
    CLOSURE = 8, PRIMITIVE = 9, VARIABLE = 10, KEYWORD = 11, VALUES = 12, FOREIGN = 13,
};

[[noreturn]] void fatal(const char* what);

// ---- pairs ----
struct Pair {
    Value car;
    Value cdr;
};
inline Pair* pair_of(Value v) { return reinterpret_cast<Pair*>(v.bits - 2); }
inline Value car(Value v) { return pair_of(v)->car; }
inline Value cdr(Value v) { return pair_of(v)->cdr; }
Value cons(Value a, Value d);

// ---- text ----

// The characters of a string, each reached in constant time. Text whose
// characters are all ASCII is kept one byte per character (its bytes are then
// its UTF-8 too); any other text four bytes per character. UTF-8 is made only
// at the edges: from_utf8 on the way in, view() on the way out (rendered once
// after each change and kept).
struct Text {
    void* data = nullptr;
    std::uint64_t len = 0; // characters
    std::uint64_t cap = 0; // characters the storage holds; 0 while it is shared
    bool wide = false;
    // The storage is also another string's: it is copied before any change.
    bool shared = false;
    // The UTF-8 of a wide text, or null when it is not made yet.
    mutable const char* utf8 = nullptr;
    mutable std::uint64_t utf8_len = 0;

    // From UTF-8; ill-formed sequences become U+FFFD.
    static Text from_utf8(std::string_view s);
    // One byte per character when every character is ASCII.
    static Text from_chars(const char32_t* cs, std::size_t n);
    // n copies of c.
    static Text filled(std::size_t n, char32_t c);

    std::size_t length() const { return len; }
    // True for the one-byte form, whose positions are byte offsets of its UTF-8.
    bool is_ascii() const { return !wide; }
    const char* bytes() const { return static_cast<const char*>(data); }
    const char32_t* chars() const { return static_cast<const char32_t*>(data); }
    char32_t at(std::size_t i) const {
        return wide ? chars()[i] : static_cast<char32_t>(static_cast<unsigned char>(bytes()[i]));
    }
    // The UTF-8 of the whole text.
    std::string_view view() const;
    // Appends the UTF-8 of the characters [from, to).
    void append_utf8_range(std::size_t from, std::size_t to, std::string& out) const;

    // A text of the characters [from, to) that shares this storage; both
    // copy it before they change.
    Text share(std::size_t from, std::size_t to);
    // A text of the characters [from, to) in fresh storage.
    Text copy(std::size_t from, std::size_t to) const;
    // Makes the storage this text's own (copying a shared one) and returns it.
    Text& to_mut();

    void set(std::size_t i, char32_t c);
    // Replaces the characters [first, end) with those of with.
    void replace(std::size_t first, std::size_t end, const Text& with);
    void assign(std::string_view utf8);
    bool operator==(const Text& o) const;
    // Code-point order: negative, 0 or positive.
    int compare(const Text& o) const;
};

// ---- heap objects ----
struct Symbol {
    std::uint64_t header;
    const char* name;
    std::uint64_t len;
    bool interned;
    std::string_view text() const { return {name, len}; }
};
struct String {
    std::uint64_t header;
    std::int64_t borrow;
    Text text;
};
struct Real {
    std::uint64_t header;
    double value;
};
// A bignum: GMP limbs inline; size is negative for negative numbers.
struct Bignum {
    std::uint64_t header;
    std::int64_t size;
    mp_limb_t limbs[1];
};
// An exact rational in lowest terms; numerator and denominator are integers.
struct Ratio {
    std::uint64_t header;
    Value num;
    Value den;
};
struct Complex {
    std::uint64_t header;
    double re;
    double im;
};
struct Vector {
    std::uint64_t header;
    Value* items;
    std::uint64_t len;
    std::vector<Value> to_vec() const { return {items, items + len}; }
};
struct Closure {
    std::uint64_t header;
    compile::Lambda* lambda;
    Value* captures;
};
using PrimFn = Value (*)(const Value* args, std::size_t n);
struct Primitive {
    std::uint64_t header;
    const char* name;
    std::uint64_t name_len;
    PrimFn fn;
    Value properties;
    std::uint16_t required;
    std::uint16_t optional;
    bool rest;
    // Non-zero for the few primitives whose common case the evaluator
    // computes in place (eval::FastOp).
    std::uint8_t fast;
    std::string_view name_text() const { return {name, name_len}; }
};
struct Variable {
    std::uint64_t header;
    Value value;
};
struct Keyword {
    std::uint64_t header;
    Value symbol;
};
struct Values {
    std::uint64_t header;
    Value* items;
    std::uint64_t count;
};

// The interface through which native types appear as Scheme values.
class Object {
public:
    virtual ~Object() = default;
    virtual std::string_view type_name() const = 0;
    virtual void print(std::string& out, bool write) const;
    virtual bool equal(Value other) const;
    // Absent: not applicable. A present 0 word: an error is pending.
    virtual std::optional<Value> apply(Value self, const Value* args, std::size_t n);
    virtual bool is_procedure() const;
};

// 128-bit identity of a native type.
struct TypeId {
    std::uint64_t hi;
    std::uint64_t lo;
    bool operator==(const TypeId&) const = default;
};

// One static record per native type.
struct ForeignDescriptor {
    TypeId id;
    const char* debug_name;
};

struct Foreign {
    std::uint64_t header;
    const ForeignDescriptor* descriptor;
    // The payload (an Object) follows.
    Object* object() { return reinterpret_cast<Object*>(reinterpret_cast<std::byte*>(this) + sizeof(Foreign)); }
};

TypeId next_type_id(const char* name);

// Every native type T that appears as a foreign object names its descriptor
// through foreign_descriptor<T>().
template <class T> const ForeignDescriptor& foreign_descriptor() {
    static const ForeignDescriptor d{next_type_id(typeid(T).name()), typeid(T).name()};
    return d;
}

void register_foreign_cleanup(Object* obj);

template <class T, class... Args> Value make_foreign(Args&&... args);

template <class T> T* as_foreign(Value v) {
    if (v.type_code() != FOREIGN) return nullptr;
    Foreign* f = v.as<Foreign>();
    if (f->descriptor->id != foreign_descriptor<T>().id) return nullptr;
    return static_cast<T*>(f->object());
}

// ---- the view ----
struct View {
    enum Kind : std::uint8_t {
        Fixnum, Bool, Null, Unspecified, Undefined, Eof, Char, PairK, SymbolK, KeywordK, StringK,
        RealK, Big, RatioK, ComplexK, VectorK, ClosureK, PrimitiveK, VariableK, ValuesK, ForeignK,
    };
    Kind kind;
    std::int64_t fixnum = 0;
    bool boolean = false;
    char32_t ch = 0;
    double real = 0;
    void* ptr = nullptr;
    Object* object = nullptr;
};
View view(Value v);

// ---- symbols, keywords ----
Value intern(std::string_view name);
Value intern_keyword(Value symbol);
Value keyword_str(std::string_view name);
Value make_uninterned(std::string_view name);
Value gensym(std::string_view prefix);
inline bool is_symbol(Value v) { return v.type_code() == SYMBOL; }
inline bool is_keyword(Value v) { return v.type_code() == KEYWORD; }
inline bool is_string(Value v) { return v.type_code() == STRING; }
inline bool is_vector(Value v) { return v.type_code() == VECTOR; }
inline std::string_view symbol_name(Value v) { return v.as<Symbol>()->text(); }
inline Value keyword_symbol(Value v) { return v.as<Keyword>()->symbol; }
// The UTF-8 of a string.
std::string_view string_view_of(Value s);

// A per-use-site symbol cache: the symbol, interned on first use.
struct SymbolCache {
    std::uint64_t bits = 0;
};
Value cached(SymbolCache& cache, std::string_view name);
// Declares a per-thread cache for a fixed name and reads it.
#define KESTRUN_SYM(name_literal)                                                                  \
    ([]() -> ::kestrun_scheme::value::Value {                                                      \
        thread_local ::kestrun_scheme::value::SymbolCache CACHE;                                   \
        return ::kestrun_scheme::value::cached(CACHE, name_literal);                               \
    }())

// #f when absent, else the integer (a bignum outside the fixnum range).
inline Value value_from_optional_i64(std::optional<std::int64_t> n) {
    return n ? Value::integer(*n) : kFalse;
}

// ---- other constructors ----
Value make_variable(Value v);
Value make_values(const Value* items, std::size_t n);
// A values object reduced to one value.
inline Value single(Value v) {
    if (v.type_code() != VALUES) return v;
    Values* vs = v.as<Values>();
    return vs->count == 0 ? kUnspecified : vs->items[0];
}
Value make_primitive(std::string_view name, std::uint16_t req, std::uint16_t opt, bool rest, PrimFn fn);
Value make_closure(compile::Lambda* lambda, Value* captures);

// ---- equivalence ----
bool eqv(Value a, Value b);
bool equal(Value a, Value b);

// ---- foreign construction ----
void* alloc_foreign_block(std::size_t payload);
template <class T, class... Args> Value make_foreign(Args&&... args) {
    static_assert(alignof(T) <= 8);
    void* block = alloc_foreign_block(sizeof(T));
    Foreign* f = static_cast<Foreign*>(block);
    f->header = FOREIGN;
    f->descriptor = &foreign_descriptor<T>();
    T* obj = new (f->object()) T(std::forward<Args>(args)...);
    register_foreign_cleanup(obj);
    return Value::from_ptr(f);
}

} // namespace kestrun_scheme::value
