#include "engraver/midi/performance.hpp"

#include "scheme/module.hpp"

namespace kestrun::midi::performance {

namespace val = kestrun_scheme::value;

Performance* Performance::make(bool ports) {
    Value v = val::make_foreign<Performance>(ports);
    Performance* p = as_performance(v);
    p->self = v;
    return p;
}

void Performance::add_header(Value module) {
    if (kestrun_scheme::module::as_module(module) == nullptr) val::fatal("header module");
    headers = val::cons(module, headers);
}

bool Performance::process() {
    for (const audio::AudioElementRef& e : audio_elements) {
        audio::AudioItem* item = e.item();
        if (item != nullptr && item->column != nullptr && item->column->when_mom < start_mom)
            start_mom = item->column->when_mom;
    }
    return true;
}

void Performance::print(std::string& out, bool) const { out += "#<Performance>"; }

Performance* as_performance(Value v) { return val::as_foreign<Performance>(v); }

} // namespace kestrun::midi::performance
