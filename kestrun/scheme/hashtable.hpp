#pragma once
// Insertion-ordered hash tables with eq?, eqv? and equal? keys.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::hashtable {

using value::Value;

// 0 identity (eq?), 1 eqv?, 2 equal?
using Kind = std::uint8_t;
enum KeyKind : Kind { Eq = 0, Eqv = 1, Equal = 2 };

struct Key {
    Value value;
    Kind kind;
};

std::uint64_t hash_of(Value v, Kind kind);

class HashTable : public value::Object {
public:
    struct Entry {
        Value key;
        Kind kind; // 255: removed
        Value value;
        std::uint64_t hash;
    };
    std::vector<Entry> slots;
    std::vector<std::int64_t> index; // -1 empty, -2 removed, else slot position
    std::uint64_t live = 0;
    std::uint64_t filter = 0;

    std::optional<Value> get(Value key, Kind kind) const;
    void set(Value key, Value value, Kind kind);
    std::optional<Value> remove(Value key, Kind kind);
    void clear();
    std::vector<std::pair<Value, Value>> entries() const;

    std::string_view type_name() const override { return "hash-table"; }
    void print(std::string& out, bool write) const override;

private:
    std::optional<std::size_t> find(Value key, Kind kind, std::uint64_t h) const;
    void insert_index(std::size_t slot, std::uint64_t h);
    void rebuild_index(std::size_t capacity);
};

Value make_table();
HashTable* as_table(Value v);
std::optional<Value> table_ref(Value table, Value key, Kind kind);
void table_set(Value table, Value key, Value value, Kind kind);

void register_primitives();

} // namespace kestrun_scheme::hashtable
