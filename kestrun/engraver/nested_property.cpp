#include "engraver/nested_property.hpp"

#include <utility>
#include <vector>

#include "scheme/error.hpp"

namespace kestrun::nested_property {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using val::car;
using val::cdr;
using val::cons;

std::optional<Value> assoc_tail(Value key, Value alist, Value stop) {
    for (Value t = alist; t.is_pair() && t != stop; t = cdr(t)) {
        Value entry = car(t);
        if (entry.is_pair() && val::equal(car(entry), key)) return t;
    }
    return std::nullopt;
}

Value nested_property(Value alist, Value path, Value fallback) {
    Value current = alist;
    for (Value p = path; p.is_pair(); p = cdr(p)) {
        std::optional<Value> t = assoc_tail(car(p), current, val::kNil);
        if (!t) return fallback;
        current = cdr(car(*t));
    }
    return current;
}

Value nested_create_alist(Value path, Value value) {
    if (!path.is_pair()) return value;
    return Value::list({cons(car(path), nested_create_alist(cdr(path), value))});
}

Value partial_list_copy(Value list, Value stop, Value tail) {
    std::vector<Value> items;
    for (Value t = list; t.is_pair() && t != stop; t = cdr(t)) items.push_back(car(t));
    return Value::list_with_tail(items.data(), items.size(), tail);
}

Value nested_property_alist(Value alist, Value path, Value value) {
    if (!path.is_pair()) return err::wrong_type("car", 1, path);
    Value key = car(path);
    Value rest = cdr(path);
    if (!rest.is_pair()) return cons(cons(key, value), alist);
    if (std::optional<Value> t = assoc_tail(key, alist, val::kNil)) {
        Value inner = nested_property_alist(cdr(car(*t)), rest, value);
        if (inner.failed()) return inner;
        return cons(cons(key, inner), partial_list_copy(alist, *t, cdr(*t)));
    }
    return cons(cons(key, nested_create_alist(rest, value)), alist);
}

namespace {

// The path entries of one property, in the order they are applied.
struct NestedGroup {
    Value symbol;
    std::vector<Value> entries;
};

// The base alist with every entry of the group applied along its path
// below the property; 0 with an error pending.
Value apply_nested_group(Value base, const NestedGroup& group) {
    Value current = base;
    for (Value entry : group.entries) {
        current = nested_property_alist(current, cdr(car(entry)), cdr(entry));
        if (current.failed()) return current;
    }
    return current;
}

} // namespace

Value nalist_to_alist(Value nalist, std::int64_t count) {
    if (count == 0) return nalist;
    // Newest-created group first.
    std::vector<NestedGroup> groups;
    std::vector<Value> out;
    Value rest = nalist;
    while (count > 0) {
        if (!rest.is_pair()) return err::wrong_type("car", 1, rest);
        Value entry = car(rest);
        rest = cdr(rest);
        if (!entry.is_pair()) return err::wrong_type("car", 1, entry);
        Value key = car(entry);
        // Only a plain entry under a symbol, unmarked, is not counted.
        const bool counts = !val::is_symbol(key);
        if (key == val::kFalse) {
            --count;
            continue;
        }
        if (key == val::kTrue) {
            entry = cdr(entry);
            if (!entry.is_pair()) return err::wrong_type("car", 1, entry);
            key = car(entry);
        }
        if (key.is_pair()) {
            Value symbol = car(key);
            auto g = groups.begin();
            while (g != groups.end() && g->symbol != symbol) ++g;
            if (g == groups.end()) groups.insert(groups.begin(), NestedGroup{symbol, {entry}});
            else g->entries.insert(g->entries.begin(), entry);
        } else {
            auto g = groups.begin();
            while (g != groups.end() && g->symbol != key) ++g;
            if (g != groups.end()) {
                NestedGroup group = std::move(*g);
                groups.erase(g);
                Value merged = apply_nested_group(cdr(entry), group);
                if (merged.failed()) return merged;
                out.push_back(cons(key, merged));
            } else {
                out.push_back(entry);
            }
        }
        if (counts) --count;
    }
    for (const NestedGroup& group : groups) {
        std::optional<Value> t = assoc_tail(group.symbol, rest, val::kNil);
        Value merged = apply_nested_group(t ? cdr(car(*t)) : val::kNil, group);
        if (merged.failed()) return merged;
        out.push_back(cons(group.symbol, merged));
    }
    return Value::list_with_tail(out.data(), out.size(), rest);
}

} // namespace kestrun::nested_property
