#include "engraver/scheme_engraver.hpp"

#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"

namespace kestrun::scheme_engraver {

namespace val = kestrun_scheme::value;
namespace ht = kestrun_scheme::hashtable;
using val::car;
using val::cdr;

namespace {

// The value of the first pair of the alist under the key.
std::optional<Value> engraver_key(Value alist, std::string_view key) {
    Value symbol = val::intern(key);
    for (Value t = alist; t.is_pair(); t = cdr(t))
        if (car(t).is_pair() && car(car(t)) == symbol) return cdr(car(t));
    return std::nullopt;
}

std::optional<Value> engraver_hook(Value alist, std::string_view key) {
    std::optional<Value> v = engraver_key(alist, key);
    if (v && Value::is_procedure(*v)) return v;
    return std::nullopt;
}

// Whether the element is (symbol . procedure).
bool is_symbol_procedure_pair(Value e) { return e.is_pair() && val::is_symbol(car(e)) && Value::is_procedure(cdr(e)); }

Value acknowledger_table(Value alist, std::string_view key) {
    Value table = ht::make_table();
    std::optional<Value> list = engraver_key(alist, key);
    if (list && Value::is_list(*list))
        for (Value t = *list; t.is_pair(); t = cdr(t))
            if (is_symbol_procedure_pair(car(t))) ht::table_set(table, car(car(t)), cdr(car(t)), ht::Eq);
    return table;
}

bool run_hook(const std::optional<Value>& hook, translator::Translator& t) {
    if (!hook) return true;
    return !kestrun_scheme::eval::apply(*hook, &t.self, 1).failed();
}

} // namespace

SchemeEngraver::SchemeEngraver(Value alist)
    : acknowledgers(acknowledger_table(alist, "acknowledgers")),
      end_acknowledgers(acknowledger_table(alist, "end-acknowledgers")) {
    is_midi_flag = engraver_key(alist, "is-midi") == std::optional<Value>(val::kTrue);
    std::optional<Value> layout = engraver_key(alist, "is-layout");
    is_layout_flag = layout ? *layout == val::kTrue : !is_midi_flag;
    must_be_last_flag = engraver_key(alist, "must-be-last") == std::optional<Value>(val::kTrue);
    if (std::optional<Value> list = engraver_key(alist, "listeners"))
        for (Value t = *list; t.is_pair(); t = cdr(t))
            if (is_symbol_procedure_pair(car(t))) listeners = val::cons(val::cons(car(car(t)), cdr(car(t))), listeners);
    initialize_hook = engraver_hook(alist, "initialize");
    finalize_hook = engraver_hook(alist, "finalize");
    start_translation_timestep_hook = engraver_hook(alist, "start-translation-timestep");
    stop_translation_timestep_hook = engraver_hook(alist, "stop-translation-timestep");
    pre_process_music_hook = engraver_hook(alist, "pre-process-music");
    process_music_hook = engraver_hook(alist, "process-music");
    process_acknowledged_hook = engraver_hook(alist, "process-acknowledged");
}

bool SchemeEngraver::initialize(translator::Translator& t) { return run_hook(initialize_hook, t); }
bool SchemeEngraver::finalize(translator::Translator& t) { return run_hook(finalize_hook, t); }
bool SchemeEngraver::start_translation_timestep(translator::Translator& t) {
    return run_hook(start_translation_timestep_hook, t);
}
bool SchemeEngraver::stop_translation_timestep(translator::Translator& t) {
    return run_hook(stop_translation_timestep_hook, t);
}
bool SchemeEngraver::pre_process_music(translator::Translator& t) { return run_hook(pre_process_music_hook, t); }
bool SchemeEngraver::process_music(translator::Translator& t) { return run_hook(process_music_hook, t); }
bool SchemeEngraver::process_acknowledged(translator::Translator& t) { return run_hook(process_acknowledged_hook, t); }

Value SchemeEngraver::get_acknowledger(Value interface_symbol, int direction) const {
    Value table = direction == -1 ? acknowledgers : end_acknowledgers;
    return ht::table_ref(table, interface_symbol, ht::Eq).value_or(val::kUndefined);
}

} // namespace kestrun::scheme_engraver
