#include "engraver/iterators/property_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/prob.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::iterators::property_iterator {

namespace val = kestrun_scheme::value;
using context::Context;
using kestrun_scheme::value::Value;

namespace {

Context& property_outlet(MusicIterator& it) {
    Context* c = it.get_context();
    if (c == nullptr || it.music == nullptr) val::fatal("property iterator without context or music");
    return *c;
}

Value music_prop(const MusicIterator& it, const char* name) { return it.music->get_property(val::intern(name)); }

// Whether the music's symbol names a grob; warns when it does not.
bool names_grob(const MusicIterator& it) {
    Value symbol = music_prop(it, "symbol");
    if (val::is_symbol(symbol) &&
        kestrun_scheme::prims::control::object_property(symbol, KESTRUN_SYM("is-grob?")) == val::kTrue)
        return true;
    it.music->warning("not a grob name, `" + std::string(val::is_symbol(symbol) ? val::symbol_name(symbol) : "") + "'");
    return false;
}

Value grob_property_path(const MusicIterator& it) {
    Value property = music_prop(it, "grob-property");
    if (val::is_symbol(property)) return Value::list({property});
    return music_prop(it, "grob-property-path");
}

bool send_property_event(MusicIterator& it, const char* event_class,
                         std::initializer_list<std::pair<Value, Value>> props) {
    return property_outlet(it).send_stream_event(val::intern(event_class), it.music->origin(), props);
}

} // namespace

bool PropertyIterator::process(MusicIterator& it, const moment::Moment& m) {
    if (!send_property_event(it, "SetProperty",
                             {{KESTRUN_SYM("symbol"), music_prop(it, "symbol")},
                              {KESTRUN_SYM("value"), music_prop(it, "value")},
                              {KESTRUN_SYM("once"), music_prop(it, "once")}}))
        return false;
    return SimpleMusicIterator::process(it, m);
}

bool PropertyUnsetIterator::process(MusicIterator& it, const moment::Moment& m) {
    if (!send_property_event(it, "UnsetProperty",
                             {{KESTRUN_SYM("symbol"), music_prop(it, "symbol")},
                              {KESTRUN_SYM("once"), music_prop(it, "once")}}))
        return false;
    return SimpleMusicIterator::process(it, m);
}

bool PushPropertyIterator::process(MusicIterator& it, const moment::Moment& m) {
    property_outlet(it);
    if (names_grob(it)) {
        Value symbol = music_prop(it, "symbol");
        Value path = grob_property_path(it);
        Value once = music_prop(it, "once");
        if (once != val::kTrue && music_prop(it, "pop-first") == val::kTrue &&
            !send_property_event(it, "Revert", {{KESTRUN_SYM("symbol"), symbol}, {KESTRUN_SYM("property-path"), path}}))
            return false;
        if (!send_property_event(it, "Override",
                                 {{KESTRUN_SYM("symbol"), symbol},
                                  {KESTRUN_SYM("property-path"), path},
                                  {KESTRUN_SYM("once"), once},
                                  {KESTRUN_SYM("value"), music_prop(it, "grob-value")}}))
            return false;
    }
    return SimpleMusicIterator::process(it, m);
}

bool PopPropertyIterator::process(MusicIterator& it, const moment::Moment& m) {
    property_outlet(it);
    if (names_grob(it) && !send_property_event(it, "Revert",
                                               {{KESTRUN_SYM("symbol"), music_prop(it, "symbol")},
                                                {KESTRUN_SYM("once"), music_prop(it, "once")},
                                                {KESTRUN_SYM("property-path"), grob_property_path(it)}}))
        return false;
    return SimpleMusicIterator::process(it, m);
}

} // namespace kestrun::iterators::property_iterator
