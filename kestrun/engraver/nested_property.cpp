#include "engraver/nested_property.hpp"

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
        std::optional<Value> tail = assoc_tail(car(p), current, val::kNil);
        if (!tail) return fallback;
        current = cdr(car(*tail));
    }
    return current;
}

Value nested_create_alist(Value path, Value value) {
    if (!path.is_pair()) return value;
    std::vector<Value> keys;
    for (Value p = path; p.is_pair(); p = cdr(p)) keys.push_back(car(p));
    Value out = value;
    for (std::size_t i = keys.size(); i-- > 0;) out = Value::list({cons(keys[i], out)});
    return out;
}

Value partial_list_copy(Value list, Value stop, Value tail) {
    std::vector<Value> items;
    for (Value l = list; l.is_pair() && l != stop; l = cdr(l)) items.push_back(car(l));
    return Value::list_with_tail(items.data(), items.size(), tail);
}

Value nested_property_alist(Value alist, Value path, Value value) {
    if (!path.is_pair()) return err::wrong_type_expecting("car", 1, "pair", path);
    Value key = car(path);
    Value rest = cdr(path);
    if (!rest.is_pair()) return cons(cons(key, value), alist);
    std::optional<Value> tail = assoc_tail(key, alist, val::kNil);
    if (tail) {
        Value inner = nested_property_alist(cdr(car(*tail)), rest, value);
        if (inner.failed()) return inner;
        return cons(cons(key, inner), partial_list_copy(alist, *tail, cdr(*tail)));
    }
    Value created = nested_create_alist(rest, value);
    return cons(cons(key, created), alist);
}

Value nalist_to_alist(Value nalist, std::int64_t count) {
    if (count == 0) return nalist;
    struct Group {
        Value key;
        std::vector<Value> entries; // applied in this order
    };
    std::vector<Group> groups; // newest-created first
    std::vector<Value> output;
    auto find_group = [&](Value key) -> Group* {
        for (Group& g : groups)
            if (val::equal(g.key, key)) return &g;
        return nullptr;
    };
    auto apply_group = [&](const Group& g, Value base) -> Value {
        Value current = base;
        for (Value entry : g.entries) {
            current = nested_property_alist(current, cdr(car(entry)), cdr(entry));
            if (current.failed()) return current;
        }
        return current;
    };
    Value rest = nalist;
    while (count != 0) {
        if (!rest.is_pair()) return err::wrong_type_expecting("car", 1, "pair", rest);
        Value entry = car(rest);
        rest = cdr(rest);
        if (!entry.is_pair()) return err::wrong_type_expecting("car", 1, "pair", entry);
        bool plain_symbol = false;
        if (car(entry) == val::kFalse) {
            // dead entry
        } else {
            bool marked = car(entry) == val::kTrue;
            if (marked) {
                entry = cdr(entry);
                if (!entry.is_pair()) return err::wrong_type_expecting("car", 1, "pair", entry);
            }
            Value key = car(entry);
            if (key.is_pair()) {
                Value s = car(key);
                if (Group* g = find_group(s)) {
                    g->entries.insert(g->entries.begin(), entry);
                } else {
                    groups.insert(groups.begin(), Group{s, {entry}});
                }
            } else {
                if (Group* g = find_group(key)) {
                    Value result = apply_group(*g, cdr(entry));
                    if (result.failed()) return result;
                    output.push_back(cons(key, result));
                    groups.erase(groups.begin() + (g - groups.data()));
                } else {
                    output.push_back(entry);
                }
                plain_symbol = !marked && val::is_symbol(key);
            }
        }
        if (!plain_symbol) --count;
    }
    for (const Group& g : groups) {
        std::optional<Value> base = assoc_tail(g.key, rest, val::kNil);
        Value result = apply_group(g, base ? cdr(car(*base)) : val::kNil);
        if (result.failed()) return result;
        output.push_back(cons(g.key, result));
    }
    return Value::list_with_tail(output.data(), output.size(), rest);
}

} // namespace kestrun::nested_property
