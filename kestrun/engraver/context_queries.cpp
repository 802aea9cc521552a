// Read-mostly services on contexts: the definitions on the way to a wanted
// context type, bottom and near contexts, the voice that lyrics follow, and
// the measure, melisma, middle-C, line-break and repeat-count queries.

#include "engraver/context.hpp"
#include "engraver/music_iterator.hpp"
#include "engraver/output_def.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/eval.hpp"
#include "scheme/number.hpp"

namespace kestrun::context {

namespace val = kestrun_scheme::value;
using context_def::ContextDef;
using val::car;
using val::cdr;

std::vector<ContextDef*> Context::path_to_acceptable_context(Value type) const {
    const output_def::OutputDef* odef = output_def();
    if (odef == nullptr || definition == nullptr) return {};
    if (type == KESTRUN_SYM("Bottom")) return ContextDef::path_to_bottom_context(*odef, acceptance.default_child);
    return definition->path_to_acceptable_context(type, *odef, acceptance.accepted);
}

Context* Context::get_default_interpreter(std::string_view wanted_id) {
    if (acceptance.default_child == val::kNil && (wanted_id.empty() || wanted_id == id)) return this;
    Found r = find_or_create_context(2, 0, KESTRUN_SYM("Bottom"), wanted_id, val::kNil);
    if (!r) return nullptr;
    if (*r != nullptr && !(*r)->global) return *r;
    warn::warning("cannot find or create context: " + diagnostic_id(KESTRUN_SYM("Bottom"), wanted_id));
    return this;
}

Found Context::get_user_accessible_interpreter() {
    if (!global) return this;
    std::vector<ContextDef*> path = ContextDef::path_to_bottom_context(*global->output_def, acceptance.default_child);
    if (path.empty()) return nullptr;
    Value name = path[0]->context_name;
    Found r = find_or_create_context(val::is_symbol(name) ? 0 : 1, -1, name, "", val::kNil);
    if (r && *r != nullptr && (*r)->global) return nullptr;
    return r;
}

Found find_context_near(Context* c, Value type, std::string_view wanted_id) {
    if (c == nullptr) return nullptr;
    for (int direction : {-1, 1, 0}) {
        Found r = c->find_or_create_context(1, direction, type, wanted_id, val::kNil);
        if (!r) return r;
        if (*r != nullptr && !(*r)->global) return r;
    }
    return nullptr;
}

Found associated_voice_context(Context* lyrics, Context* voice, Value default_name, Value default_type,
                               music_iterator::MusicIterator& asking) {
    Value name = default_name;
    Value type = default_type;
    if (lyrics != nullptr) {
        std::optional<Value> wanted = lyrics->find_property(KESTRUN_SYM("associatedVoice"));
        if (wanted && val::is_string(*wanted)) {
            name = *wanted;
            type = lyrics->get_property(KESTRUN_SYM("associatedVoiceType"));
        }
    }
    if (!val::is_string(name)) return nullptr;
    const std::string voice_id = *Value::as_string(name);
    if (voice != nullptr && voice->id == voice_id) return nullptr;
    if (!val::is_symbol(type)) return nullptr;
    Context* from = asking.get_context();
    if (from == nullptr) return nullptr;
    Found r = from->root()->find_or_create_context(1, -1, type, voice_id, val::kNil);
    if (r && *r != nullptr && (*r)->global) return nullptr;
    return r;
}

Rational property_rational(Value v) {
    if (!scm::is_rational(v)) return Rational(1);
    Rational r = scm::to_rational(v);
    return r.is_undefined() ? Rational(1) : r;
}

Rational measure_length(const Context& c) { return property_rational(c.get_property(KESTRUN_SYM("measureLength"))); }

Moment measure_position_of(const Context& c, Moment position, const Rational& length) {
    if (length.is_zero()) {
        warn::programming_error("cannot divide by zero measure length");
        position.main = Rational();
        return position;
    }
    if (!length.is_infinite()) {
        Rational magnitude = length.sign < 0 ? -length : length;
        Rational r = position.main.mod_rat(magnitude);
        if (r.sign < 0) r += magnitude;
        position.main = r;
        return position;
    }
    if (position.main.sign < 0) return c.current_moment();
    return position;
}

Moment measure_position_with_length(const Context& c, const Rational& length) {
    const Moment* stored = moment::as_moment(c.get_property(KESTRUN_SYM("measurePosition")));
    return measure_position_of(c, stored != nullptr ? *stored : Moment(), length);
}

Moment measure_position(const Context& c) { return measure_position_with_length(c, measure_length(c)); }

Moment scaled_measure_position(const Context& c, const Rational& length) {
    Rational s = property_rational(c.get_property(KESTRUN_SYM("meterScalingFactor")));
    if (s.is_infinite()) return Moment();
    Moment m = measure_position_with_length(c, length * s);
    m.main /= s;
    m.grace /= s;
    return m;
}

std::int32_t measure_number(const Context& c) {
    Value bar = c.get_property(KESTRUN_SYM("internalBarNumber"));
    std::int64_t n = kestrun_scheme::number::is_exact_integer(bar) ? scm::to_i64_or_zero(bar) : 0;
    const Moment* position = moment::as_moment(c.get_property(KESTRUN_SYM("measurePosition")));
    if (position != nullptr && position->main.sign < 0) --n;
    return scm::low32(n);
}

bool melisma_busy(const Context& c) {
    if (c.children.is_pair()) {
        for (Value t = c.children; t.is_pair(); t = cdr(t)) {
            const Context* child = as_context(car(t));
            if (child != nullptr && !melisma_busy(*child)) return false;
        }
        return true;
    }
    for (Value t = c.get_property(KESTRUN_SYM("melismaBusyProperties")); t.is_pair(); t = cdr(t))
        if (c.get_property(car(t)) == val::kTrue) return true;
    return false;
}

bool break_allowed(const Context& c) {
    if (c.get_property(KESTRUN_SYM("forbidBreak")) != val::kTrue) return true;
    return c.get_property(KESTRUN_SYM("forceBreak")) == val::kTrue;
}

bool set_middle_c(Context& c) {
    auto integer_property = [&c](const char* name) -> std::int64_t {
        Value v = c.get_property(val::intern(name));
        return kestrun_scheme::number::is_integer(v) ? scm::to_i64_or_zero(v) : 0;
    };
    std::int64_t clef = integer_property("middleCClefPosition");
    const std::int64_t offset = integer_property("middleCOffset");
    if (kestrun_scheme::number::is_number(c.get_property(KESTRUN_SYM("middleCCuePosition"))))
        clef = integer_property("middleCCuePosition");
    return c.set_property(KESTRUN_SYM("middleCPosition"), Value::integer(clef + offset));
}

int check_repeat_count_visibility(Context& c, Value count) {
    Value procedure = c.get_property(KESTRUN_SYM("repeatCountVisibility"));
    if (!Value::is_procedure(procedure)) return 0;
    const Value args[2] = {count, c.self};
    Value r = kestrun_scheme::eval::apply(procedure, args, 2);
    if (r.failed()) return 2;
    return val::single(r) == val::kTrue ? 1 : 0;
}

void preorder_walk(Context& c, const std::function<void(Context&)>& visitor) {
    visitor(c);
    for (Value t = c.children; t.is_pair(); t = cdr(t))
        if (Context* child = as_context(car(t))) preorder_walk(*child, visitor);
}

} // namespace kestrun::context
