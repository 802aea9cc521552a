#include "engraver/iterators/context_specced_music_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/prob.hpp"
#include "scheme/number.hpp"

namespace kestrun::iterators::context_specced_music_iterator {

namespace val = kestrun_scheme::value;
using context::Context;
using kestrun_scheme::value::Value;

bool ContextSpeccedMusicIterator::create_contexts(music_iterator::MusicIterator& it) {
    Context* c = it.context;
    if (c == nullptr) val::fatal("context-specced music without context");
    const prob::Prob& music = *it.music;
    Value type = music.get_property(KESTRUN_SYM("context-type"));
    const std::string id = Value::as_string(music.get_property(KESTRUN_SYM("context-id"))).value_or("");
    Value ops = music.get_property(KESTRUN_SYM("property-operations"));
    Value direction_value = music.get_property(KESTRUN_SYM("search-direction"));
    int direction = 0;
    if (direction_value.is_fixnum() && direction_value.fixnum_value() >= -1 && direction_value.fixnum_value() <= 1)
        direction = static_cast<int>(direction_value.fixnum_value());
    Context* target = nullptr;
    if (music.get_property(KESTRUN_SYM("create-new")) == val::kTrue) {
        if (val::is_symbol(type)) {
            context::Found r = c->find_or_create_context(2, direction, type, id, ops);
            if (!r) return false;
            if (*r != nullptr && !(*r)->global) target = *r;
        }
        if (target == nullptr) music.warning("cannot create context: " + Context::diagnostic_id(type, id));
    } else {
        context::Found r = c->find_create_context(0, direction, type, id, ops);
        if (!r) return false;
        target = *r;
        if (target == nullptr && direction == 0)
            music.warning("cannot find or create context: " + Context::diagnostic_id(type, id));
        else if (target == nullptr && direction == 1)
            music.warning("cannot find context: " + Context::diagnostic_id(type, id));
    }
    if (target != nullptr) it.assign_context(target);
    return MusicWrapperIterator::create_contexts(it);
}

} // namespace kestrun::iterators::context_specced_music_iterator
