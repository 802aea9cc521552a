#include "scheme/prims.hpp"

namespace kestrun_scheme::prims {

void NativeFn::print(std::string& out, bool) const {
    out += "#<procedure ";
    out += name;
    out += ">";
}

std::optional<Value> NativeFn::apply(Value, const Value* args, std::size_t n) { return fn(args, n); }

Value make_native(std::string name, NativeFn::Fn fn) {
    return value::make_foreign<NativeFn>(std::move(name), std::move(fn));
}

NativeFn* as_native(Value v) { return value::as_foreign<NativeFn>(v); }

} // namespace kestrun_scheme::prims
