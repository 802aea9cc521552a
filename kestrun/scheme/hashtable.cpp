#include "scheme/hashtable.hpp"

#include <cstring>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun_scheme::hashtable {

using namespace value;

namespace {

constexpr std::uint64_t MUL = 0xf1357aea2e62a9c5ULL;

std::uint64_t feed(std::uint64_t state, std::uint64_t word) { return (state + word) * MUL; }
std::uint64_t finish(std::uint64_t state) { return (state << 26) | (state >> 38); }

std::uint64_t content(std::uint64_t state, Value v, Kind kind, int depth) {
    if (v.is_heap()) {
        switch (v.type_code()) {
        case REAL: {
            std::uint64_t bits;
            double d = v.as<Real>()->value;
            std::memcpy(&bits, &d, 8);
            return feed(state, bits);
        }
        case BIGNUM: {
            Bignum* b = v.as<Bignum>();
            state = feed(state, static_cast<std::uint64_t>(b->size));
            std::int64_t n = b->size < 0 ? -b->size : b->size;
            for (std::int64_t i = 0; i < n; ++i) state = feed(state, b->limbs[i]);
            return state;
        }
        case RATIO:
            state = content(state, v.as<Ratio>()->num, kind, depth);
            return content(state, v.as<Ratio>()->den, kind, depth);
        case COMPLEX: {
            std::uint64_t bits;
            std::memcpy(&bits, &v.as<Complex>()->re, 8);
            state = feed(state, bits);
            std::memcpy(&bits, &v.as<Complex>()->im, 8);
            return feed(state, bits);
        }
        default: break;
        }
        if (kind == 2) {
            switch (v.type_code()) {
            case STRING:
                for (char c : string_view_of(v)) state = feed(state, static_cast<unsigned char>(c));
                return state;
            case VECTOR: {
                Vector* vec = v.as<Vector>();
                state = feed(state, vec->len);
                if (depth > 5) return state;
                for (std::uint64_t i = 0; i < vec->len && i < 8; ++i) state = content(state, vec->items[i], kind, depth + 1);
                return state;
            }
            case FOREIGN: return state * MUL;
            default: break;
            }
        }
    }
    if (kind == 2 && v.is_pair()) {
        if (depth > 5) return state;
        state = content(state, car(v), kind, depth + 1);
        return content(state, cdr(v), kind, depth + 1);
    }
    return feed(state, v.bits);
}

bool same(Value a, Value b, Kind kind) {
    switch (kind) {
    case 0: return a == b;
    case 1: return eqv(a, b);
    default: return equal(a, b);
    }
}

std::uint64_t filter_bit(Value key) { return (key.bits * 0x9E3779B97F4A7C15ULL) >> 58; }

} // namespace

std::uint64_t hash_of(Value v, Kind kind) {
    if (kind == 0) return finish(feed(0, v.bits));
    return finish(content(0, v, kind, 0));
}

void HashTable::print(std::string& out, bool) const {
    out += "#<hash-table ";
    out += std::to_string(live);
    out += "/";
    out += std::to_string(live < 32 ? 31 : live);
    out += ">";
}

std::optional<std::size_t> HashTable::find(Value key, Kind kind, std::uint64_t h) const {
    if (index.empty()) return std::nullopt;
    std::size_t mask = index.size() - 1;
    for (std::size_t i = h & mask, n = 0; n < index.size(); i = (i + 1) & mask, ++n) {
        std::int64_t s = index[i];
        if (s == -1) return std::nullopt;
        if (s < 0) continue;
        const Entry& e = slots[static_cast<std::size_t>(s)];
        if (e.kind != 255 && e.hash == h && same(e.key, key, kind)) return static_cast<std::size_t>(s);
    }
    return std::nullopt;
}

void HashTable::rebuild_index(std::size_t capacity) {
    index.assign(capacity, -1);
    for (std::size_t s = 0; s < slots.size(); ++s)
        if (slots[s].kind != 255) insert_index(s, slots[s].hash);
}

void HashTable::insert_index(std::size_t slot, std::uint64_t h) {
    std::size_t mask = index.size() - 1;
    std::size_t i = h & mask;
    while (index[i] >= 0) i = (i + 1) & mask;
    index[i] = static_cast<std::int64_t>(slot);
}

std::optional<Value> HashTable::get(Value key, Kind kind) const {
    if (kind == 0 && ((filter >> filter_bit(key)) & 1) == 0) return std::nullopt;
    auto s = find(key, kind, hash_of(key, kind));
    if (!s) return std::nullopt;
    return slots[*s].value;
}

void HashTable::set(Value key, Value value, Kind kind) {
    if (kind == 0) filter |= std::uint64_t{1} << filter_bit(key);
    else filter = ~std::uint64_t{0};
    std::uint64_t h = hash_of(key, kind);
    if (auto s = find(key, kind, h)) {
        slots[*s].value = value;
        return;
    }
    slots.push_back({key, kind, value, h});
    ++live;
    if (index.empty() || slots.size() * 2 > index.size()) {
        std::size_t cap = index.empty() ? 16 : index.size();
        while (slots.size() * 2 > cap) cap *= 2;
        rebuild_index(cap);
    } else {
        insert_index(slots.size() - 1, h);
    }
}

std::optional<Value> HashTable::remove(Value key, Kind kind) {
    std::uint64_t h = hash_of(key, kind);
    auto s = find(key, kind, h);
    if (!s) return std::nullopt;
    Value old = slots[*s].value;
    slots[*s].kind = 255;
    slots[*s].key = kFalse;
    slots[*s].value = kFalse;
    std::size_t mask = index.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        if (index[i] == static_cast<std::int64_t>(*s)) {
            index[i] = -2;
            break;
        }
    }
    --live;
    if (slots.size() >= 32 && 2 * live <= slots.size()) {
        std::vector<Entry> kept;
        for (const Entry& e : slots)
            if (e.kind != 255) kept.push_back(e);
        slots = std::move(kept);
        rebuild_index(index.size());
    }
    return old;
}

void HashTable::clear() {
    slots.clear();
    index.clear();
    live = 0;
    filter = 0;
}

std::vector<std::pair<Value, Value>> HashTable::entries() const {
    std::vector<std::pair<Value, Value>> out;
    for (const Entry& e : slots)
        if (e.kind != 255) out.emplace_back(e.key, e.value);
    return out;
}

Value make_table() { return make_foreign<HashTable>(); }
HashTable* as_table(Value v) { return as_foreign<HashTable>(v); }

std::optional<Value> table_ref(Value table, Value key, Kind kind) {
    HashTable* t = as_table(table);
    if (t == nullptr) return std::nullopt;
    return t->get(key, kind);
}

void table_set(Value table, Value key, Value value, Kind kind) { as_table(table)->set(key, value, kind); }

// ---- primitives ----

namespace {

HashTable* table_arg(const char* subr, Value v, std::int64_t pos) {
    HashTable* t = as_table(v);
    if (t == nullptr) error::wrong_type_expecting(subr, pos, "hash-table", v);
    return t;
}

Value prim_make(const Value*, std::size_t) { return make_table(); }
Value prim_tablep(const Value* a, std::size_t) { return Value::boolean(as_table(a[0]) != nullptr); }
Value prim_clear(const Value* a, std::size_t) {
    HashTable* t = table_arg("hash-clear!", a[0], 1);
    if (t == nullptr) return kThrown;
    t->clear();
    return kUnspecified;
}

template <Kind K> Value ref(const Value* a, std::size_t n, const char* subr) {
    HashTable* t = table_arg(subr, a[0], 1);
    if (t == nullptr) return kThrown;
    auto v = t->get(a[1], K);
    if (v) return *v;
    return n > 2 && a[2] != kUndefined ? a[2] : kFalse;
}
template <Kind K> Value set(const Value* a, const char* subr) {
    HashTable* t = table_arg(subr, a[0], 1);
    if (t == nullptr) return kThrown;
    t->set(a[1], a[2], K);
    return a[2];
}
template <Kind K> Value rem(const Value* a, const char* subr) {
    HashTable* t = table_arg(subr, a[0], 1);
    if (t == nullptr) return kThrown;
    t->remove(a[1], K);
    return kUnspecified;
}
template <Kind K> Value get_handle(const Value* a, const char* subr) {
    HashTable* t = table_arg(subr, a[0], 1);
    if (t == nullptr) return kThrown;
    auto v = t->get(a[1], K);
    return v ? cons(a[1], *v) : kFalse;
}
template <Kind K> Value create_handle(const Value* a, const char* subr) {
    HashTable* t = table_arg(subr, a[0], 1);
    if (t == nullptr) return kThrown;
    auto v = t->get(a[1], K);
    if (!v) {
        t->set(a[1], a[2], K);
        v = a[2];
    }
    return cons(a[1], *v);
}

Value prim_hashq_ref(const Value* a, std::size_t n) { return ref<0>(a, n, "hashq-ref"); }
Value prim_hashv_ref(const Value* a, std::size_t n) { return ref<1>(a, n, "hashv-ref"); }
Value prim_hash_ref(const Value* a, std::size_t n) { return ref<2>(a, n, "hash-ref"); }
Value prim_hashq_set(const Value* a, std::size_t) { return set<0>(a, "hashq-set!"); }
Value prim_hashv_set(const Value* a, std::size_t) { return set<1>(a, "hashv-set!"); }
Value prim_hash_set(const Value* a, std::size_t) { return set<2>(a, "hash-set!"); }
Value prim_hashq_remove(const Value* a, std::size_t) { return rem<0>(a, "hashq-remove!"); }
Value prim_hashv_remove(const Value* a, std::size_t) { return rem<1>(a, "hashv-remove!"); }
Value prim_hash_remove(const Value* a, std::size_t) { return rem<2>(a, "hash-remove!"); }
Value prim_hashq_get_handle(const Value* a, std::size_t) { return get_handle<0>(a, "hashq-get-handle"); }
Value prim_hashv_get_handle(const Value* a, std::size_t) { return get_handle<1>(a, "hashv-get-handle"); }
Value prim_hash_get_handle(const Value* a, std::size_t) { return get_handle<2>(a, "hash-get-handle"); }
Value prim_hashq_create_handle(const Value* a, std::size_t) { return create_handle<0>(a, "hashq-create-handle!"); }
Value prim_hashv_create_handle(const Value* a, std::size_t) { return create_handle<1>(a, "hashv-create-handle!"); }
Value prim_hash_create_handle(const Value* a, std::size_t) { return create_handle<2>(a, "hash-create-handle!"); }

Value prim_hash_count(const Value* a, std::size_t) {
    HashTable* t = table_arg("hash-count", a[1], 1);
    if (t == nullptr) return kThrown;
    std::int64_t count = 0;
    for (auto& [k, v] : t->entries()) {
        Value args[2] = {k, v};
        Value r = eval::apply(a[0], args, 2);
        if (r.failed()) return r;
        if (r != kFalse) ++count;
    }
    return Value::fixnum(count);
}

Value prim_hash_fold(const Value* a, std::size_t) {
    HashTable* t = table_arg("hash-fold", a[2], 1);
    if (t == nullptr) return kThrown;
    Value acc = a[1];
    for (auto& [k, v] : t->entries()) {
        Value args[3] = {k, v, acc};
        acc = eval::apply(a[0], args, 3);
        if (acc.failed()) return acc;
    }
    return acc;
}

Value prim_hash_for_each(const Value* a, std::size_t) {
    HashTable* t = table_arg("hash-for-each", a[1], 1);
    if (t == nullptr) return kThrown;
    for (auto& [k, v] : t->entries()) {
        Value args[2] = {k, v};
        if (eval::apply(a[0], args, 2).failed()) return kThrown;
    }
    return kUnspecified;
}

Value prim_hash_for_each_handle(const Value* a, std::size_t) {
    HashTable* t = table_arg("hash-for-each-handle", a[1], 1);
    if (t == nullptr) return kThrown;
    for (auto& [k, v] : t->entries()) {
        Value h = cons(k, v);
        if (eval::apply(a[0], &h, 1).failed()) return kThrown;
    }
    return kUnspecified;
}

Value prim_hash_map_to_list(const Value* a, std::size_t) {
    HashTable* t = table_arg("hash-map->list", a[1], 1);
    if (t == nullptr) return kThrown;
    Value out = kNil;
    for (auto& [k, v] : t->entries()) {
        Value args[2] = {k, v};
        Value r = eval::apply(a[0], args, 2);
        if (r.failed()) return r;
        out = cons(r, out);
    }
    return out;
}

template <Kind K> Value hash_prim(const Value* a) {
    std::uint64_t size = 1;
    if (a[1].is_fixnum()) {
        if (a[1].fixnum_value() >= 2) size = static_cast<std::uint64_t>(a[1].fixnum_value());
    } else if (a[1].type_code() == REAL) {
        double d = a[1].as<Real>()->value;
        if (d == static_cast<double>(static_cast<std::int64_t>(d)) && d < 9e18 && d > -9e18 && d >= 2)
            size = static_cast<std::uint64_t>(d);
    }
    return Value::integer(static_cast<std::int64_t>(hash_of(a[0], K) % size));
}
Value prim_hash(const Value* a, std::size_t) { return hash_prim<2>(a); }
Value prim_hashq(const Value* a, std::size_t) { return hash_prim<0>(a); }
Value prim_hashv(const Value* a, std::size_t) { return hash_prim<1>(a); }

Value bucket_of(const Value* a, HashTable* t, Value& bucket_key) {
    Value args[2] = {a[3], Value::fixnum(31)};
    bucket_key = eval::apply(a[0], args, 2);
    if (bucket_key.failed()) return kThrown;
    auto b = t->get(bucket_key, 1);
    return b ? *b : kNil;
}

Value prim_hashx_get_handle(const Value* a, std::size_t) {
    HashTable* t = table_arg("hashx-get-handle", a[2], 3);
    if (t == nullptr) return kThrown;
    Value bk;
    Value bucket = bucket_of(a, t, bk);
    if (bucket.failed()) return bucket;
    Value args[2] = {a[3], bucket};
    return eval::apply(a[1], args, 2);
}

Value prim_hashx_ref(const Value* a, std::size_t n) {
    HashTable* t = table_arg("hashx-ref", a[2], 3);
    if (t == nullptr) return kThrown;
    Value bk;
    Value bucket = bucket_of(a, t, bk);
    if (bucket.failed()) return bucket;
    Value args[2] = {a[3], bucket};
    Value h = eval::apply(a[1], args, 2);
    if (h.failed()) return h;
    if (h.is_pair()) return cdr(h);
    return n > 4 && a[4] != kUndefined ? a[4] : kFalse;
}

Value prim_hashx_set(const Value* a, std::size_t) {
    HashTable* t = table_arg("hashx-set!", a[2], 3);
    if (t == nullptr) return kThrown;
    Value bk;
    Value bucket = bucket_of(a, t, bk);
    if (bucket.failed()) return bucket;
    Value args[2] = {a[3], bucket};
    Value h = eval::apply(a[1], args, 2);
    if (h.failed()) return h;
    if (h.is_pair()) pair_of(h)->cdr = a[4];
    else t->set(bk, cons(cons(a[3], a[4]), bucket), 1);
    return a[4];
}

Value prim_hashx_create_handle(const Value* a, std::size_t) {
    HashTable* t = table_arg("hashx-create-handle!", a[2], 3);
    if (t == nullptr) return kThrown;
    Value bk;
    Value bucket = bucket_of(a, t, bk);
    if (bucket.failed()) return bucket;
    Value args[2] = {a[3], bucket};
    Value h = eval::apply(a[1], args, 2);
    if (h.failed()) return h;
    if (h.is_pair()) return h;
    Value handle = cons(a[3], a[4]);
    t->set(bk, cons(handle, bucket), 1);
    return handle;
}

template <Kind K> Value alist_to_table(const Value* a) {
    Value tv = make_table();
    HashTable* t = as_table(tv);
    for (Value l = a[0]; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        if (!e.is_pair()) return error::wrong_type("alist->hash-table", 1, a[0]);
        if (!t->get(car(e), K)) t->set(car(e), cdr(e), K);
    }
    return tv;
}
Value prim_alist_to_hash_table(const Value* a, std::size_t) { return alist_to_table<2>(a); }
Value prim_alist_to_hashq_table(const Value* a, std::size_t) { return alist_to_table<0>(a); }
Value prim_alist_to_hashv_table(const Value* a, std::size_t) { return alist_to_table<1>(a); }

Value prim_module_obarray(const Value* a, std::size_t) {
    if (module::as_module(a[0]) == nullptr) return error::wrong_type_expecting("module-obarray", 1, "module", a[0]);
    Value tv = make_table();
    for (auto& [s, var] : module::module_bindings(a[0])) as_table(tv)->set(s, var, 0);
    return tv;
}

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("make-hash-table", 0, 1, false, prim_make);
    defprim("make-weak-key-hash-table", 0, 1, false, prim_make);
    defprim("make-weak-value-hash-table", 0, 1, false, prim_make);
    defprim("make-doubly-weak-hash-table", 0, 1, false, prim_make);
    defprim("hash-table?", 1, 0, false, prim_tablep);
    defprim("hash-clear!", 1, 0, false, prim_clear);
    defprim("hash-count", 2, 0, false, prim_hash_count);
    defprim("hashq-ref", 2, 1, false, prim_hashq_ref);
    defprim("hashv-ref", 2, 1, false, prim_hashv_ref);
    defprim("hash-ref", 2, 1, false, prim_hash_ref);
    defprim("hashq-set!", 3, 0, false, prim_hashq_set);
    defprim("hashv-set!", 3, 0, false, prim_hashv_set);
    defprim("hash-set!", 3, 0, false, prim_hash_set);
    defprim("hashq-remove!", 2, 0, false, prim_hashq_remove);
    defprim("hashv-remove!", 2, 0, false, prim_hashv_remove);
    defprim("hash-remove!", 2, 0, false, prim_hash_remove);
    defprim("hashq-get-handle", 2, 0, false, prim_hashq_get_handle);
    defprim("hashv-get-handle", 2, 0, false, prim_hashv_get_handle);
    defprim("hash-get-handle", 2, 0, false, prim_hash_get_handle);
    defprim("hashq-create-handle!", 3, 0, false, prim_hashq_create_handle);
    defprim("hashv-create-handle!", 3, 0, false, prim_hashv_create_handle);
    defprim("hash-create-handle!", 3, 0, false, prim_hash_create_handle);
    defprim("hash-fold", 3, 0, false, prim_hash_fold);
    defprim("hash-for-each", 2, 0, false, prim_hash_for_each);
    defprim("hash-for-each-handle", 2, 0, false, prim_hash_for_each_handle);
    defprim("hash-map->list", 2, 0, false, prim_hash_map_to_list);
    defprim("hash", 2, 0, false, prim_hash);
    defprim("hashq", 2, 0, false, prim_hashq);
    defprim("hashv", 2, 0, false, prim_hashv);
    defprim("hashx-get-handle", 4, 0, false, prim_hashx_get_handle);
    defprim("hashx-ref", 4, 1, false, prim_hashx_ref);
    defprim("hashx-set!", 5, 0, false, prim_hashx_set);
    defprim("hashx-create-handle!", 5, 0, false, prim_hashx_create_handle);
    defprim("alist->hash-table", 1, 0, false, prim_alist_to_hash_table);
    defprim("alist->hashq-table", 1, 0, false, prim_alist_to_hashq_table);
    defprim("alist->hashv-table", 1, 0, false, prim_alist_to_hashv_table);
    defprim("module-obarray", 1, 0, false, prim_module_obarray);
}

} // namespace kestrun_scheme::hashtable
