#include "scheme/record.hpp"

#include <optional>

#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/prims.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::kos {

using namespace value;

RecordType* as_record_type(Value v) { return as_foreign<RecordType>(v); }
Record* as_record(Value v) { return as_foreign<Record>(v); }

void RecordType::print(std::string& out, bool) const {
    out += "#<record-type ";
    out += printer::display_string(name);
    out += ">";
}

void Record::print(std::string& out, bool) const {
    RecordType* t = as_record_type(type);
    std::string name = printer::display_string(t->name);
    std::size_t first = name.find_first_not_of('<');
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && name.back() == '>') name.pop_back();
    out += "#<";
    out += name;
    for (std::size_t i = 0; i < t->fields.size() && i < values.size(); ++i) {
        out += " ";
        out += printer::display_string(t->fields[i]);
        out += ": ";
        out += printer::write_string(values[i]);
    }
    out += ">";
}

bool Record::equal(Value other) const {
    Record* r = as_record(other);
    if (r == nullptr || r->type != type) return false;
    for (std::size_t i = 0; i < values.size() && i < r->values.size(); ++i)
        if (!value::equal(values[i], r->values[i])) return false;
    return true;
}

namespace {

std::optional<std::size_t> field_index(const RecordType* t, Value name) {
    for (std::size_t i = 0; i < t->fields.size(); ++i)
        if (t->fields[i] == name) return i;
    return std::nullopt;
}

RecordType* record_type_arg(std::string_view subr, Value v) {
    RecordType* t = as_record_type(v);
    if (t == nullptr) error::wrong_type_expecting(subr, 1, "record type", v);
    return t;
}

Value no_such_field(std::string_view subr, Value name) { return error::misc(subr, "no such field: ~S", {name}); }

Value make_record_type(const Value* a, std::size_t) {
    Value tv = make_foreign<RecordType>();
    RecordType* t = as_record_type(tv);
    t->name = a[0];
    if (auto fields = Value::list_to_vec(a[1])) t->fields = std::move(*fields);
    return tv;
}

Value record_constructor(const Value* a, std::size_t n) {
    RecordType* t = record_type_arg("record-constructor", a[0]);
    if (t == nullptr) return kThrown;
    std::vector<std::size_t> positions;
    if (n < 2) {
        for (std::size_t i = 0; i < t->fields.size(); ++i) positions.push_back(i);
    } else {
        for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
            auto k = field_index(t, car(l));
            if (!k) return no_such_field("record-constructor", car(l));
            positions.push_back(*k);
        }
    }
    Value type = a[0];
    std::size_t field_count = t->fields.size();
    return prims::make_native("record-constructor", [type, positions, field_count](const Value* args, std::size_t n) -> Value {
        if (n != positions.size())
            return error::misc("record-constructor", "wrong number of arguments to record constructor", {});
        Value rv = make_foreign<Record>();
        Record* r = as_record(rv);
        r->type = type;
        r->values.assign(field_count, kFalse);
        for (std::size_t i = 0; i < n; ++i) r->values[positions[i]] = args[i];
        return rv;
    });
}

bool is_record_of(Value v, Value type) {
    Record* r = as_record(v);
    return r != nullptr && r->type == type;
}

Value record_predicate(const Value* a, std::size_t) {
    if (record_type_arg("record-predicate", a[0]) == nullptr) return kThrown;
    Value type = a[0];
    return prims::make_native("record-predicate", [type](const Value* args, std::size_t n) -> Value {
        return Value::boolean(n > 0 && is_record_of(args[0], type));
    });
}

Value record_accessor(const Value* a, std::size_t) {
    RecordType* t = record_type_arg("record-accessor", a[0]);
    if (t == nullptr) return kThrown;
    auto k = field_index(t, a[1]);
    if (!k) return no_such_field("record-accessor", a[1]);
    Value type = a[0];
    std::size_t index = *k;
    return prims::make_native("record-accessor", [type, index](const Value* args, std::size_t n) -> Value {
        if (n == 0) return error::wrong_type("record-accessor", 1, kFalse);
        if (!is_record_of(args[0], type)) return error::wrong_type("record-accessor", 1, args[0]);
        return as_record(args[0])->values[index];
    });
}

Value record_modifier(const Value* a, std::size_t) {
    RecordType* t = record_type_arg("record-modifier", a[0]);
    if (t == nullptr) return kThrown;
    auto k = field_index(t, a[1]);
    if (!k) return no_such_field("record-modifier", a[1]);
    Value type = a[0];
    std::size_t index = *k;
    return prims::make_native("record-modifier", [type, index](const Value* args, std::size_t n) -> Value {
        if (n == 0) return error::wrong_type("record-modifier", 1, kFalse);
        if (n == 1 || !is_record_of(args[0], type)) return error::wrong_type("record-modifier", 1, args[0]);
        as_record(args[0])->values[index] = args[1];
        return kUnspecified;
    });
}

Value recordp(const Value* a, std::size_t) { return Value::boolean(as_record(a[0]) != nullptr); }

Value record_type_descriptor(const Value* a, std::size_t) {
    Record* r = as_record(a[0]);
    if (r == nullptr) return error::wrong_type("record-type-descriptor", 1, a[0]);
    return r->type;
}

Value record_type_name(const Value* a, std::size_t) {
    RecordType* t = record_type_arg("record-type-name", a[0]);
    return t == nullptr ? kThrown : t->name;
}

Value record_type_fields(const Value* a, std::size_t) {
    RecordType* t = record_type_arg("record-type-fields", a[0]);
    return t == nullptr ? kThrown : Value::list(t->fields.data(), t->fields.size());
}

Value record_ref(const Value* a, std::size_t) {
    Record* r = as_record(a[0]);
    if (r == nullptr || !a[1].is_fixnum() || a[1].fixnum_value() < 0 ||
        static_cast<std::uint64_t>(a[1].fixnum_value()) >= r->values.size())
        return error::wrong_type("%record-ref", 1, a[0]);
    return r->values[static_cast<std::size_t>(a[1].fixnum_value())];
}

Value record_is_a(const Value* a, std::size_t) { return Value::boolean(is_record_of(a[0], a[1])); }

} // namespace

void register_record_primitives() {
    module::defprim("make-record-type", 2, 1, false, make_record_type);
    module::defprim("record-constructor", 1, 1, false, record_constructor);
    module::defprim("record-predicate", 1, 0, false, record_predicate);
    module::defprim("record-accessor", 2, 0, false, record_accessor);
    module::defprim("record-modifier", 2, 0, false, record_modifier);
    module::defprim("record?", 1, 0, false, recordp);
    module::defprim("record-type-descriptor", 1, 0, false, record_type_descriptor);
    module::defprim("record-type-name", 1, 0, false, record_type_name);
    module::defprim("record-type-fields", 1, 0, false, record_type_fields);
    module::defprim("%record-ref", 2, 0, false, record_ref);
    module::defprim("%record-is-a?", 2, 0, false, record_is_a);
}

} // namespace kestrun_scheme::kos
