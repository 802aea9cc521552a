#include "engraver/iterators/apply_context_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/input.hpp"
#include "engraver/parser/parse_scm.hpp"
#include "engraver/prob.hpp"

namespace kestrun::iterators::apply_context_iterator {

namespace val = kestrun_scheme::value;
using kestrun_scheme::value::Value;

bool ApplyContextIterator::process(music_iterator::MusicIterator& it, const moment::Moment& m) {
    const prob::Prob& music = *it.music;
    Value procedure = music.get_property(KESTRUN_SYM("procedure"));
    if (Value::is_procedure(procedure)) {
        context::Context* c = it.get_context();
        if (c == nullptr) val::fatal("apply-context iterator without context");
        Value origin = music.get_property(KESTRUN_SYM("origin"));
        Value location = input::as_input(origin) != nullptr ? origin : val::kFalse;
        if (parser::parse_scm::call_with_vd_fluid("%location", location, procedure, &c->self, 1).failed())
            return false;
    } else {
        music.warning("\\applycontext argument is not a procedure");
    }
    return SimpleMusicIterator::process(it, m);
}

} // namespace kestrun::iterators::apply_context_iterator
