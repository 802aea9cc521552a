#include "engraver/iterators/apply_context_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/input.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::iterators::apply_context_iterator {

namespace val = kestrun_scheme::value;
using kestrun_scheme::value::Value;

Value call_with_location(Value location, Value procedure, const Value* args, std::size_t n) {
    auto* fluid = val::as_foreign<kestrun_scheme::prims::control::Fluid>(KESTRUN_VD_VAR("%location"));
    if (fluid == nullptr) return kestrun_scheme::eval::apply(procedure, args, n);
    const Value saved = fluid->value;
    fluid->value = location;
    Value r = kestrun_scheme::eval::apply(procedure, args, n);
    fluid->value = saved;
    return r;
}

bool ApplyContextIterator::process(music_iterator::MusicIterator& it, const moment::Moment& m) {
    const prob::Prob& music = *it.music;
    Value procedure = music.get_property(KESTRUN_SYM("procedure"));
    if (Value::is_procedure(procedure)) {
        context::Context* c = it.get_context();
        if (c == nullptr) val::fatal("apply-context iterator without context");
        Value origin = music.get_property(KESTRUN_SYM("origin"));
        Value location = input::as_input(origin) != nullptr ? origin : val::kFalse;
        if (call_with_location(location, procedure, &c->self, 1).failed()) return false;
    } else {
        music.warning("\\applycontext argument is not a procedure");
    }
    return SimpleMusicIterator::process(it, m);
}

} // namespace kestrun::iterators::apply_context_iterator
