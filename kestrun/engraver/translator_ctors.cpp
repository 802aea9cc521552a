#include "engraver/translator_ctors.hpp"

#include <string>

#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"

namespace kestrun::translator_ctors {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ht = kestrun_scheme::hashtable;

namespace {

struct CreatorTables {
    Value names;
    Value descriptions;
};

// Both tables, made together on first use.
CreatorTables& creator_tables() {
    thread_local CreatorTables tables{ht::make_table(), ht::make_table()};
    return tables;
}

Value tc_get_all_translators(const Value*, std::size_t) {
    ht::HashTable* t = ht::as_table(creator_tables().names);
    if (t == nullptr) val::fatal("hash table");
    std::vector<Value> creators;
    for (const auto& [name, creator] : t->entries()) creators.push_back(creator);
    return Value::list(creators.data(), creators.size());
}

// The (name . description) entry of a registered creator; wrong-type-arg
// expecting "translator definition" otherwise.
std::optional<Value> creator_entry(std::string_view subr, Value creator) {
    std::optional<Value> entry = ht::table_ref(creator_tables().descriptions, creator, ht::Eq);
    if (entry && entry->is_pair()) return entry;
    err::wrong_type_expecting(subr, 1, "translator definition", creator);
    return std::nullopt;
}

Value tc_translator_name(const Value* a, std::size_t) {
    std::optional<Value> e = creator_entry("vd:translator-name", a[0]);
    return e ? val::car(*e) : Value(err::Thrown{});
}

Value tc_translator_description(const Value* a, std::size_t) {
    std::optional<Value> e = creator_entry("vd:translator-description", a[0]);
    return e ? val::cdr(*e) : Value(err::Thrown{});
}

Value tc_register_translator(const Value* a, std::size_t n) {
    constexpr std::string_view subr = "vd:register-translator";
    if (!a[0].is_pair() && !Value::is_procedure(a[0]))
        return err::wrong_type_expecting(subr, 1, "translator creator", a[0]);
    if (!val::is_symbol(a[1])) return err::wrong_type_expecting(subr, 2, "symbol", a[1]);
    Value description = val::kNil;
    if (n > 2 && a[2] != val::kUndefined) {
        if (!Value::is_list(a[2])) return err::wrong_type_expecting(subr, 3, "list", a[2]);
        description = a[2];
    }
    add_translator_creator(a[0], a[1], description);
    return val::kUnspecified;
}

} // namespace

void add_translator_creator(Value creator, Value name, Value description) {
    CreatorTables& t = creator_tables();
    ht::table_set(t.names, name, creator, ht::Eq);
    ht::table_set(t.descriptions, creator, val::cons(name, description), ht::Eq);
}

Value get_translator_creator(Value name) {
    std::optional<Value> creator = ht::table_ref(creator_tables().names, name, ht::Eq);
    if (creator && *creator != val::kFalse) return *creator;
    std::string text = val::is_symbol(name) ? std::string(val::symbol_name(name)) : std::string("?");
    warn::warning("unknown translator: `" + text + "'");
    return val::kFalse;
}

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:get-all-translators", 0, 0, false, tc_get_all_translators);
    defprim("vd:translator-name", 1, 0, false, tc_translator_name);
    defprim("vd:translator-description", 1, 0, false, tc_translator_description);
    defprim("vd:register-translator", 2, 1, false, tc_register_translator);
}

} // namespace kestrun::translator_ctors
