#include "scheme/value.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "scheme/heap.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::value {

void fatal(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

char32_t Value::char_value() const {
    std::uint64_t cp = bits >> 8;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
    return static_cast<char32_t>(cp);
}

Value cons(Value a, Value d) {
    Pair* p = static_cast<Pair*>(heap::alloc(sizeof(Pair)));
    p->car = a;
    p->cdr = d;
    return Value(reinterpret_cast<std::uint64_t>(p) + 2);
}

Value Value::integer(std::int64_t n) {
    if (fits_fixnum(n)) return fixnum(n);
    Bignum* b = static_cast<Bignum*>(heap::alloc(sizeof(Bignum)));
    b->header = BIGNUM;
    std::uint64_t mag = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    b->limbs[0] = mag;
    b->size = n < 0 ? -1 : 1;
    return from_ptr(b);
}

Value Value::real(double d) {
    Real* r = static_cast<Real*>(heap::alloc(sizeof(Real)));
    r->header = REAL;
    r->value = d;
    return from_ptr(r);
}

Value Value::list(const Value* items, std::size_t n) { return list_with_tail(items, n, kNil); }

Value Value::list_with_tail(const Value* items, std::size_t n, Value tail) {
    Value r = tail;
    for (std::size_t i = n; i > 0; --i) r = cons(items[i - 1], r);
    return r;
}

std::pair<bool, std::size_t> Value::list_len(Value v) {
    Value slow = v;
    Value fast = v;
    std::size_t n = 0;
    while (true) {
        if (fast == kNil) return {true, n};
        if (!fast.is_pair()) return {false, n};
        fast = cdr(fast);
        ++n;
        if (fast == kNil) return {true, n};
        if (!fast.is_pair()) return {false, n};
        fast = cdr(fast);
        ++n;
        slow = cdr(slow);
        if (fast == slow) return {false, n};
    }
}

bool Value::is_list(Value v) { return list_len(v).first; }

std::optional<std::vector<Value>> Value::list_to_vec(Value v) {
    auto [proper, n] = list_len(v);
    if (!proper) return std::nullopt;
    std::vector<Value> out;
    out.reserve(n);
    for (; v.is_pair(); v = cdr(v)) out.push_back(car(v));
    return out;
}

bool Value::is_procedure(Value v) {
    switch (v.type_code()) {
    case CLOSURE:
    case PRIMITIVE: return true;
    case FOREIGN: return v.as<Foreign>()->object()->is_procedure();
    default: return false;
    }
}

Value Value::str(std::string_view text) { return string_of(Text::from_utf8(text)); }

Value Value::string(std::string text) { return str(text); }

Value Value::string_of(Text text) {
    String* s = static_cast<String*>(heap::alloc(sizeof(String)));
    s->header = STRING;
    s->borrow = 0;
    s->text = text;
    return from_ptr(s);
}

std::optional<std::string> Value::as_string(Value v) {
    if (!is_string(v)) return std::nullopt;
    return std::string(v.as<String>()->text.view());
}

std::string_view string_view_of(Value s) { return s.as<String>()->text.view(); }

std::optional<char32_t> Value::as_char(Value v) {
    if (!v.is_char()) return std::nullopt;
    return v.char_value();
}

Value Value::vector(std::vector<Value> items) {
    Vector* vec = static_cast<Vector*>(heap::alloc(sizeof(Vector)));
    vec->header = VECTOR;
    vec->len = items.size();
    vec->items = heap::alloc_array<Value>(items.size());
    if (!items.empty()) std::memcpy(vec->items, items.data(), items.size() * sizeof(Value));
    return from_ptr(vec);
}

// ---- Text ----

namespace {

bool text_bytes_ascii(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

bool text_chars_ascii(const char32_t* cs, std::size_t n) {
    char32_t any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= cs[i];
    return any < 0x80;
}

std::size_t utf8_width(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

char* put_utf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::size_t utf8_size(const char32_t* cs, std::size_t n) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += utf8_width(cs[i]);
    return total;
}

Text text_with_storage(std::size_t n, bool wide) {
    Text t;
    t.wide = wide;
    t.len = n;
    t.cap = n;
    t.data = n == 0 ? nullptr : heap::alloc(n * (wide ? 4 : 1));
    return t;
}

} // namespace

Text Text::from_utf8(std::string_view s) {
    if (text_bytes_ascii(s.data(), s.size())) {
        Text t = text_with_storage(s.size(), false);
        if (!s.empty()) std::memcpy(t.data, s.data(), s.size());
        return t;
    }
    thread_local std::u32string scratch;
    utf8::decode_repaired(s, scratch);
    Text t = from_chars(scratch.data(), scratch.size());
    // A large text's scratch space is not kept for the thread's life.
    if (scratch.capacity() > (std::size_t{1} << 20)) std::u32string().swap(scratch);
    return t;
}

Text Text::from_chars(const char32_t* cs, std::size_t n) {
    if (text_chars_ascii(cs, n)) {
        Text t = text_with_storage(n, false);
        char* out = static_cast<char*>(t.data);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(cs[i]);
        return t;
    }
    Text t = text_with_storage(n, true);
    std::memcpy(t.data, cs, n * sizeof(char32_t));
    return t;
}

Text Text::filled(std::size_t n, char32_t c) {
    Text t = text_with_storage(n, c >= 0x80);
    if (n == 0) return t;
    if (t.wide) {
        char32_t* out = static_cast<char32_t*>(t.data);
        for (std::size_t i = 0; i < n; ++i) out[i] = c;
    } else {
        std::memset(t.data, static_cast<int>(c), n);
    }
    return t;
}

std::string_view Text::view() const {
    if (!wide) return {len == 0 ? "" : bytes(), len};
    if (utf8 == nullptr) {
        std::size_t size = utf8_size(chars(), len);
        char* out = static_cast<char*>(heap::alloc(size == 0 ? 1 : size));
        char* end = out;
        for (std::size_t i = 0; i < len; ++i) end = put_utf8(end, chars()[i]);
        utf8 = out;
        utf8_len = size;
    }
    return {utf8, utf8_len};
}

void Text::append_utf8_range(std::size_t from, std::size_t to, std::string& out) const {
    if (!wide) {
        out.append(bytes() + from, to - from);
        return;
    }
    std::size_t at = out.size();
    out.resize(at + utf8_size(chars() + from, to - from));
    char* end = out.data() + at;
    for (std::size_t i = from; i < to; ++i) end = put_utf8(end, chars()[i]);
}

Text Text::share(std::size_t from, std::size_t to) {
    if (from > to || to > len) fatal("text range");
    shared = true;
    cap = 0;
    Text t;
    t.wide = wide;
    t.shared = true;
    t.len = to - from;
    t.data = t.len == 0 ? nullptr : static_cast<char*>(data) + from * (wide ? 4 : 1);
    return t;
}

Text Text::copy(std::size_t from, std::size_t to) const {
    if (from > to || to > len) fatal("text range");
    if (!wide) {
        Text t = text_with_storage(to - from, false);
        if (to > from) std::memcpy(t.data, bytes() + from, to - from);
        return t;
    }
    return from_chars(chars() + from, to - from);
}

Text& Text::to_mut() {
    if (shared) {
        // Keeps the form: callers write in it next.
        Text own = text_with_storage(len, wide);
        if (len != 0) std::memcpy(own.data, data, len * (wide ? 4 : 1));
        *this = own;
    }
    return *this;
}

void Text::set(std::size_t i, char32_t c) {
    if (i >= len) fatal("text index");
    if (!wide && c >= 0x80) {
        // Widen: from now on every character takes four bytes.
        Text w = text_with_storage(len, true);
        char32_t* out = static_cast<char32_t*>(w.data);
        for (std::size_t k = 0; k < len; ++k) out[k] = static_cast<unsigned char>(bytes()[k]);
        *this = w;
    } else if (shared) {
        to_mut();
    }
    if (wide) {
        static_cast<char32_t*>(data)[i] = c;
        utf8 = nullptr;
    } else {
        static_cast<char*>(data)[i] = static_cast<char>(c);
    }
}

void Text::replace(std::size_t first, std::size_t end, const Text& with) {
    if (first > end || end > len) fatal("text range");
    std::size_t removed = end - first;
    bool need_wide = wide || with.wide;
    if (removed == with.len && need_wide == wide) {
        if (with.len == 0) return;
        to_mut();
        if (wide) {
            char32_t* out = static_cast<char32_t*>(data) + first;
            for (std::size_t k = 0; k < with.len; ++k) out[k] = with.at(k);
            utf8 = nullptr;
        } else {
            std::memcpy(static_cast<char*>(data) + first, with.bytes(), with.len);
        }
        return;
    }
    std::size_t n = len - removed + with.len;
    Text t = text_with_storage(n, need_wide);
    if (need_wide) {
        char32_t* out = static_cast<char32_t*>(t.data);
        for (std::size_t k = 0; k < first; ++k) *out++ = at(k);
        for (std::size_t k = 0; k < with.len; ++k) *out++ = with.at(k);
        for (std::size_t k = end; k < len; ++k) *out++ = at(k);
    } else {
        char* out = static_cast<char*>(t.data);
        if (first > 0) std::memcpy(out, bytes(), first);
        if (with.len > 0) std::memcpy(out + first, with.bytes(), with.len);
        if (len > end) std::memcpy(out + first + with.len, bytes() + end, len - end);
    }
    *this = t;
}

void Text::assign(std::string_view text) { *this = from_utf8(text); }

bool Text::operator==(const Text& o) const {
    if (len != o.len) return false;
    if (!wide && !o.wide) return len == 0 || std::memcmp(data, o.data, len) == 0;
    for (std::size_t i = 0; i < len; ++i)
        if (at(i) != o.at(i)) return false;
    return true;
}

int Text::compare(const Text& o) const {
    std::size_t n = len < o.len ? len : o.len;
    if (!wide && !o.wide) {
        int r = n == 0 ? 0 : std::memcmp(data, o.data, n);
        if (r != 0) return r;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            char32_t x = at(i);
            char32_t y = o.at(i);
            if (x != y) return x < y ? -1 : 1;
        }
    }
    return len < o.len ? -1 : len > o.len ? 1 : 0;
}

// ---- Object defaults ----

void Object::print(std::string& out, bool) const {
    out += "#<";
    out += type_name();
    out += ">";
}
bool Object::equal(Value) const { return false; }
std::optional<Value> Object::apply(Value, const Value*, std::size_t) { return std::nullopt; }
bool Object::is_procedure() const { return false; }

TypeId next_type_id(const char* name) {
    // FNV-1a over the type's mangled name in both halves, salted differently;
    // the mangled names are unique per type within the program.
    std::uint64_t a = 0xcbf29ce484222325ULL;
    std::uint64_t b = 0x84222325cbf29ce4ULL;
    for (const char* p = name; *p != 0; ++p) {
        a = (a ^ static_cast<unsigned char>(*p)) * 0x100000001b3ULL;
        b = (b ^ static_cast<unsigned char>(*p)) * 0x1000000001b3ULL;
    }
    return {a, b};
}

void* alloc_foreign_block(std::size_t payload) { return heap::alloc(sizeof(Foreign) + payload); }

void register_foreign_cleanup(Object* obj) {
    heap::at_thread_exit([](void* p) { static_cast<Object*>(p)->~Object(); }, obj);
}

// ---- view ----

View view(Value v) {
    View r{};
    if (v.is_fixnum()) {
        r.kind = View::Fixnum;
        r.fixnum = v.fixnum_value();
        return r;
    }
    switch ((v.bits >> 1) & 3) {
    case 0: {
        if (v.bits == 0) fatal("object tag");
        r.ptr = reinterpret_cast<std::uint64_t*>(v.bits) + 1;
        switch (v.type_code()) {
        case SYMBOL: r.kind = View::SymbolK; break;
        case STRING: r.kind = View::StringK; break;
        case REAL:
            r.kind = View::RealK;
            r.real = v.as<Real>()->value;
            break;
        case BIGNUM: r.kind = View::Big; break;
        case RATIO: r.kind = View::RatioK; break;
        case COMPLEX: r.kind = View::ComplexK; break;
        case VECTOR: r.kind = View::VectorK; break;
        case CLOSURE: r.kind = View::ClosureK; break;
        case PRIMITIVE: r.kind = View::PrimitiveK; break;
        case VARIABLE: r.kind = View::VariableK; break;
        case KEYWORD: r.kind = View::KeywordK; break;
        case VALUES: r.kind = View::ValuesK; break;
        case FOREIGN:
            r.kind = View::ForeignK;
            r.object = v.as<Foreign>()->object();
            r.ptr = r.object;
            break;
        default: fatal("object type");
        }
        return r;
    }
    case 1:
        r.kind = View::PairK;
        r.ptr = pair_of(v);
        return r;
    case 2:
        switch ((v.bits >> 3) & 31) {
        case 0: r.kind = View::Bool; r.boolean = false; return r;
        case 1: r.kind = View::Bool; r.boolean = true; return r;
        case 2: r.kind = View::Null; return r;
        case 3: r.kind = View::Unspecified; return r;
        case 5: r.kind = View::Eof; return r;
        case 6: r.kind = View::Char; r.ch = v.char_value(); return r;
        default: r.kind = View::Undefined; return r;
        }
    default: fatal("object tag");
    }
}

// ---- symbols ----

namespace {

struct SymbolTables {
    std::unordered_map<std::string_view, Value> symbols;
    std::unordered_map<std::uint64_t, Value> keywords;
    std::uint64_t gensym_counter = 0;
};

SymbolTables& tables() {
    thread_local SymbolTables t;
    return t;
}

Value make_symbol(std::string_view name, bool interned) {
    const char* copy = "";
    if (!name.empty()) {
        char* p = static_cast<char*>(heap::alloc(name.size()));
        std::memcpy(p, name.data(), name.size());
        copy = p;
    }
    Symbol* s = static_cast<Symbol*>(heap::alloc(sizeof(Symbol)));
    s->header = SYMBOL;
    s->name = copy;
    s->len = name.size();
    s->interned = interned;
    return Value::from_ptr(s);
}

} // namespace

Value intern(std::string_view name) {
    SymbolTables& t = tables();
    auto it = t.symbols.find(name);
    if (it != t.symbols.end()) return it->second;
    Value s = make_symbol(name, true);
    t.symbols.emplace(s.as<Symbol>()->text(), s);
    return s;
}

Value intern_keyword(Value symbol) {
    SymbolTables& t = tables();
    auto it = t.keywords.find(symbol.bits);
    if (it != t.keywords.end()) return it->second;
    Keyword* k = static_cast<Keyword*>(heap::alloc(sizeof(Keyword)));
    k->header = KEYWORD;
    k->symbol = symbol;
    Value kv = Value::from_ptr(k);
    t.keywords.emplace(symbol.bits, kv);
    return kv;
}

Value keyword_str(std::string_view name) { return intern_keyword(intern(name)); }

Value make_uninterned(std::string_view name) { return make_symbol(name, false); }

Value gensym(std::string_view prefix) {
    std::uint64_t n = ++tables().gensym_counter;
    std::string name(prefix);
    name += std::to_string(n);
    return make_uninterned(name);
}

Value cached(SymbolCache& cache, std::string_view name) {
    if (cache.bits == 0) cache.bits = intern(name).bits;
    return Value(cache.bits);
}

// ---- other constructors ----

Value make_variable(Value v) {
    Variable* var = static_cast<Variable*>(heap::alloc(sizeof(Variable)));
    var->header = VARIABLE;
    var->value = v;
    return Value::from_ptr(var);
}

Value make_values(const Value* items, std::size_t n) {
    Values* vs = static_cast<Values*>(heap::alloc(sizeof(Values)));
    vs->header = VALUES;
    vs->count = n;
    vs->items = heap::alloc_array<Value>(n);
    if (n != 0) std::memcpy(vs->items, items, n * sizeof(Value));
    return Value::from_ptr(vs);
}

Value make_primitive(std::string_view name, std::uint16_t req, std::uint16_t opt, bool rest, PrimFn fn) {
    Primitive* p = static_cast<Primitive*>(heap::alloc(sizeof(Primitive)));
    p->header = PRIMITIVE;
    char* copy = static_cast<char*>(heap::alloc(name.size()));
    if (!name.empty()) std::memcpy(copy, name.data(), name.size());
    p->name = copy;
    p->name_len = name.size();
    p->fn = fn;
    p->properties = kNil;
    p->required = req;
    p->optional = opt;
    p->rest = rest;
    p->fast = 0;
    return Value::from_ptr(p);
}

Value make_closure(compile::Lambda* lambda, Value* captures) {
    Closure* c = static_cast<Closure*>(heap::alloc(sizeof(Closure)));
    c->header = CLOSURE;
    c->lambda = lambda;
    c->captures = captures;
    return Value::from_ptr(c);
}

// ---- equivalence ----

namespace {
bool real_eqv(double a, double b) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, &a, 8);
    std::memcpy(&y, &b, 8);
    return x == y || (a != a && b != b);
}
} // namespace

bool eqv(Value a, Value b) {
    if (a == b) return true;
    if (!a.is_heap() || !b.is_heap()) return false;
    std::uint8_t code = a.type_code();
    if (code != b.type_code()) return false;
    switch (code) {
    case REAL: return real_eqv(a.as<Real>()->value, b.as<Real>()->value);
    case BIGNUM: {
        Bignum* x = a.as<Bignum>();
        Bignum* y = b.as<Bignum>();
        if (x->size != y->size) return false;
        std::int64_t n = x->size < 0 ? -x->size : x->size;
        return std::memcmp(x->limbs, y->limbs, static_cast<std::size_t>(n) * sizeof(mp_limb_t)) == 0;
    }
    case RATIO: {
        Ratio* x = a.as<Ratio>();
        Ratio* y = b.as<Ratio>();
        return eqv(x->num, y->num) && eqv(x->den, y->den);
    }
    case COMPLEX: {
        Complex* x = a.as<Complex>();
        Complex* y = b.as<Complex>();
        return real_eqv(x->re, y->re) && real_eqv(x->im, y->im);
    }
    default: return false;
    }
}

bool equal(Value a0, Value b0) {
    if (a0 == b0) return true;
    if (!a0.is_pair() && !is_vector(a0)) {
        if (!a0.is_heap() || !b0.is_heap() || a0.type_code() != b0.type_code()) return false;
        if (a0.type_code() == STRING) return a0.as<String>()->text == b0.as<String>()->text;
        if (a0.type_code() == FOREIGN) return a0.as<Foreign>()->object()->equal(b0);
        return eqv(a0, b0);
    }
    // Pairs to compare are kept on an explicit stack, so the nesting depth of
    // the data costs no host stack.
    std::vector<std::pair<Value, Value>> work{{a0, b0}};
    while (!work.empty()) {
        auto [a, b] = work.back();
        work.pop_back();
        while (true) {
            if (a == b) break;
            if (a.is_pair() && b.is_pair()) {
                work.emplace_back(cdr(a), cdr(b));
                a = car(a);
                b = car(b);
                continue;
            }
            if (!a.is_heap() || !b.is_heap() || a.type_code() != b.type_code()) return false;
            switch (a.type_code()) {
            case STRING:
                if (!(a.as<String>()->text == b.as<String>()->text)) return false;
                break;
            case VECTOR: {
                Vector* x = a.as<Vector>();
                Vector* y = b.as<Vector>();
                if (x->len != y->len) return false;
                for (std::uint64_t i = x->len; i > 0; --i) work.emplace_back(x->items[i - 1], y->items[i - 1]);
                break;
            }
            case FOREIGN:
                if (!a.as<Foreign>()->object()->equal(b)) return false;
                break;
            default:
                if (!eqv(a, b)) return false;
                break;
            }
            break;
        }
    }
    return true;
}

} // namespace kestrun_scheme::value
