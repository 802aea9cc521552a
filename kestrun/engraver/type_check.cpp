#include "engraver/type_check.hpp"

#include "engraver/scm.hpp"
#include "engraver/unpure_pure.hpp"
#include "engraver/warn.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims/control.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::type_check {

namespace val = kestrun_scheme::value;
namespace control = kestrun_scheme::prims::control;

namespace {

std::string name_of(Value symbol) { return val::is_symbol(symbol) ? std::string(val::symbol_name(symbol)) : std::string(); }

Value warned_mark() { return val::intern("warned-for-deprecated-access"); }

// Marks the symbol; true when it was not marked before.
bool first_deprecated_access(Value symbol) {
    if (control::object_property(symbol, warned_mark()) != val::kFalse) return false;
    control::set_object_property(symbol, warned_mark(), val::kTrue);
    return true;
}

Value call1(Value f, Value arg) {
    Value r = kestrun_scheme::eval::apply(f, &arg, 1);
    return r.failed() ? r : val::single(r);
}

const Assignment NOTHING{val::kFalse, val::kUnspecified};
const Assignment FAILED{val::kThrown, val::kThrown};

} // namespace

std::string print_scm_val(Value v) {
    std::string text = kestrun_scheme::printer::write_string(v);
    std::u32string chars = kestrun_scheme::utf8::decode(text);
    if (chars.size() <= 200) return text;
    std::string out;
    for (std::size_t i = 0; i < 100; ++i) kestrun_scheme::printer::append_utf8(out, chars[i]);
    out += "\n :\n :\n";
    for (std::size_t i = chars.size() - 100; i < chars.size(); ++i) kestrun_scheme::printer::append_utf8(out, chars[i]);
    return out;
}

Outcome check_value(Value symbol, Value value, Value family, Value predicate) {
    if (value == val::kFalse || value == val::kNil || value == val::kUnspecified) return Outcome::accepted;
    if (val::is_symbol(family) && val::symbol_name(family) == "backend-type?") {
        if (Value::is_procedure(value)) return Outcome::accepted;
        if (auto* c = unpure_pure::as_container(value)) {
            Outcome o = check_value(symbol, c->unpure, family, predicate);
            if (o != Outcome::accepted || !c->pure) return o;
            return check_value(symbol, *c->pure, family, predicate);
        }
    }
    Value ok = call1(predicate, value);
    if (ok.failed()) return Outcome::error;
    if (ok != val::kFalse) return Outcome::accepted;
    Value type_name = call1(KESTRUN_VD_VAR("type-name"), predicate);
    if (type_name.failed()) return Outcome::error;
    warn::warning("the property '" + name_of(symbol) + "' must be of type '" +
                  kestrun_scheme::printer::display_string(type_name) + "', ignoring invalid value '" +
                  print_scm_val(value) + "'");
    return Outcome::rejected;
}

Assignment check_assignment(Value symbol, std::optional<Value> value, Value family) {
    if (!val::is_symbol(symbol)) return NOTHING;
    Value predicate = control::object_property(symbol, family);
    if (Value::is_procedure(predicate)) {
        if (!value) return {symbol, val::kUndefined};
        switch (check_value(symbol, *value, family, predicate)) {
        case Outcome::accepted: return {symbol, *value};
        case Outcome::rejected: return NOTHING;
        case Outcome::error: return FAILED;
        }
    }
    Value deprecation = call1(KESTRUN_VD_VAR("deprecated-setter-object-property"), family);
    if (deprecation.failed()) return FAILED;
    auto* pws = val::as_foreign<control::ProcedureWithSetter>(deprecation);
    Value record = val::kFalse;
    if (pws != nullptr) {
        record = call1(deprecation, symbol);
        if (record.failed()) return FAILED;
    }
    if (record == val::kFalse) {
        warn::warning("the property '" + name_of(symbol) + "' does not exist (perhaps a typing error)");
        return NOTHING;
    }
    auto items = Value::list_to_vec(record);
    if (first_deprecated_access(symbol)) {
        if (items && items->size() >= 4 && val::is_string((*items)[3])) {
            warn::warning(val::string_view_of((*items)[3]));
        } else {
            std::string replacement = items && items->size() >= 3 ? name_of((*items)[2]) : std::string();
            warn::warning("the property '" + name_of(symbol) + "' is deprecated; use '" + replacement + "'");
        }
    }
    if (!items || items->size() < 3) return NOTHING;
    if (!value) return {(*items)[2], val::kUndefined};
    switch (check_value(symbol, *value, family, (*items)[0])) {
    case Outcome::rejected: return NOTHING;
    case Outcome::error: return FAILED;
    case Outcome::accepted: break;
    }
    Value converted = call1((*items)[1], *value);
    if (converted.failed()) return FAILED;
    return check_assignment((*items)[2], converted, family);
}

Value deprecated_getter_desc(Value symbol, Value deprecation) {
    if (val::as_foreign<control::ProcedureWithSetter>(deprecation) == nullptr) return val::kFalse;
    Value record = call1(deprecation, symbol);
    if (record.failed() || record == val::kFalse) return record;
    if (first_deprecated_access(symbol)) {
        auto items = Value::list_to_vec(record);
        if (items && items->size() >= 3 && val::is_string((*items)[2])) {
            warn::warning(val::string_view_of((*items)[2]));
        } else {
            Value target = items && !items->empty() ? (*items)[0] : val::kFalse;
            warn::warning("the property '" + name_of(symbol) + "' is deprecated; use '" + name_of(target) + "'");
        }
    }
    return record;
}

} // namespace kestrun::type_check
