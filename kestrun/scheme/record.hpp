#pragma once
// Records: fixed-layout values of a record type, and the procedures that make,
// test, read and change them.

#include <string>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::kos {

using value::Value;

class RecordType : public value::Object {
public:
    std::vector<Value> fields; // field names, compared by identity
    Value name = value::kFalse;

    std::string_view type_name() const override { return "record-type"; }
    void print(std::string& out, bool write) const override;
};

class Record : public value::Object {
public:
    Value type = value::kFalse;
    std::vector<Value> values;

    std::string_view type_name() const override { return "record"; }
    void print(std::string& out, bool write) const override;
    bool equal(Value other) const override;
};

RecordType* as_record_type(Value v);
Record* as_record(Value v);

// Binds make-record-type, record-constructor and the other record procedures.
void register_record_primitives();

} // namespace kestrun_scheme::kos
