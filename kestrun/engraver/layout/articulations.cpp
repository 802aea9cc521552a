#include "engraver/layout/articulations.hpp"

#include <vector>

#include "engraver/prob.hpp"

namespace kestrun::layout::articulations {

namespace val = kestrun_scheme::value;
using val::Value;

Value articulation_list(Value notes, Value articulations, std::string_view class_name) {
    Value wanted = val::intern(class_name);
    std::vector<Value> separate;
    for (Value t = articulations; t.is_pair(); t = val::cdr(t)) separate.push_back(val::car(t));
    std::size_t j = 0;
    std::vector<Value> out;
    for (Value n = notes; n.is_pair(); n = val::cdr(n)) {
        Value entry = val::kNil;
        bool own = false;
        if (const prob::Prob* note = prob::as_prob(val::car(n))) {
            for (Value a = note->get_property(KESTRUN_SYM("articulations")); a.is_pair(); a = val::cdr(a)) {
                const prob::Prob* ev = prob::as_stream_event(val::car(a));
                if (ev != nullptr && ev->in_event_class(wanted)) {
                    entry = val::car(a);
                    own = true;
                    break;
                }
            }
        }
        if (!own && !separate.empty()) {
            entry = separate[j];
            if (j + 1 < separate.size()) ++j;
        }
        out.push_back(entry);
    }
    return Value::list(out.data(), out.size());
}

} // namespace kestrun::layout::articulations
