#include "engraver/timing_translator.hpp"

#include <memory>

#include "engraver/context.hpp"
#include "engraver/duration.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/eval.hpp"
#include "scheme/number.hpp"
#include "scheme/printer.hpp"

namespace kestrun::timing_translator {

namespace val = kestrun_scheme::value;
namespace num = kestrun_scheme::number;
using context::Context;
using rational::Rational;
using val::car;
using val::cdr;

namespace {

Value timing_prop(const Context& c, const char* name) { return c.get_property(val::intern(name)); }

bool set_timing_prop(Context& c, const char* name, Value v) { return c.set_property(val::intern(name), v); }

// A property read as a moment; zero for any other value.
Moment moment_or_zero(Value v) {
    const Moment* m = moment::as_moment(v);
    return m != nullptr ? *m : Moment();
}

// A 64-bit integer, 0 for anything else.
std::int64_t integer_or_zero(Value v) {
    if (!num::is_exact_integer(v)) return 0;
    return num::to_i64(v).value_or(0);
}

// The procedures of the Scheme library that the translator asks about
// time signatures.
enum class SignatureQuery { measure_length, beam_exceptions, beat_base, beat_structure, submeasure_structure };

Value signature_procedure(SignatureQuery q) {
    switch (q) {
    case SignatureQuery::measure_length: return KESTRUN_VD_VAR("calc-measure-length");
    case SignatureQuery::beam_exceptions: return KESTRUN_VD_VAR("beam-exceptions");
    case SignatureQuery::beat_base: return KESTRUN_VD_VAR("beat-base");
    case SignatureQuery::beat_structure: return KESTRUN_VD_VAR("beat-structure");
    case SignatureQuery::submeasure_structure: break;
    }
    return KESTRUN_VD_VAR("calc-submeasure-structure");
}

// The procedure applied to the arguments; 0 with an error pending.
Value ask_signature(SignatureQuery q, std::initializer_list<Value> args) {
    Value r = kestrun_scheme::eval::apply(signature_procedure(q), args.begin(), args.size());
    return r.failed() ? r : val::single(r);
}

void event_warning(Value event, const std::string& message) {
    if (const prob::Prob* e = prob::as_prob(event)) e->warning(message);
    else warn::warning(message);
}

bool is_symbol_named(Value v, std::string_view name) { return val::is_symbol(v) && val::symbol_name(v) == name; }

} // namespace

bool TimingTranslator::connect_to_context(Translator& t) {
    Context& c = *t.context;
    Value timing = KESTRUN_SYM("Timing");
    if (!c.is_alias(timing)) c.aliases = val::cons(timing, c.aliases);
    return true;
}

bool TimingTranslator::initialize(Translator& t) {
    Context& c = *t.context;
    if (c.parent != nullptr && !c.parent->global) {
        context::Found r = c.parent->find_or_create_context(1, 1, KESTRUN_SYM("Timing"), "", val::kNil);
        if (!r) return false;
        if (*r == nullptr || (*r)->global) warn::programming_error("Can't find Timing context template");
    }
    Value bar = timing_prop(c, "currentBarNumber");
    if (!num::is_integer(bar)) bar = Value::integer(1);
    if (!set_timing_prop(c, "currentBarNumber", bar) || !set_timing_prop(c, "internalBarNumber", bar)) return false;

    Value time_signature = timing_prop(c, "timeSignature");
    if (!time_signature.is_pair() && time_signature != val::kFalse) {
        warn::programming_error("missing timeSignature");
        time_signature = val::kFalse;
    }
    if (!set_timing_prop(c, "timeSignature", time_signature)) return false;

    Value length = timing_prop(c, "measureLength");
    if (length == val::kNil) {
        length = ask_signature(SignatureQuery::measure_length, {time_signature});
        if (length.failed()) return false;
    }
    if (!set_timing_prop(c, "measureLength", length)) return false;
    if (!set_timing_prop(c, "measurePosition", Moment::to_value(Moment(Rational(), c.current_moment().grace))) ||
        !set_timing_prop(c, "measureStartNow", val::kTrue))
        return false;

    Value settings = timing_prop(c, "timeSignatureSettings");
    if (!settings.is_pair()) {
        warn::programming_error("missing timeSignatureSettings");
        settings = KESTRUN_VD_VAR("default-time-signature-settings");
    }
    if (!set_timing_prop(c, "timeSignatureSettings", settings)) return false;

    Value exceptions = timing_prop(c, "beamExceptions");
    if (!exceptions.is_pair()) {
        exceptions = ask_signature(SignatureQuery::beam_exceptions, {time_signature, settings});
        if (exceptions.failed()) return false;
    }
    if (!set_timing_prop(c, "beamExceptions", exceptions)) return false;

    Value base = timing_prop(c, "beatBase");
    if (!num::is_exact(base)) {
        base = ask_signature(SignatureQuery::beat_base, {time_signature, settings});
        if (base.failed()) return false;
    }
    if (!set_timing_prop(c, "beatBase", base)) return false;

    Value structure = timing_prop(c, "beatStructure");
    if (!structure.is_pair()) {
        structure = ask_signature(SignatureQuery::beat_structure, {base, time_signature, settings});
        if (structure.failed()) return false;
    }
    if (!set_timing_prop(c, "beatStructure", structure)) return false;

    Value submeasures = timing_prop(c, "submeasureStructure");
    if (!submeasures.is_pair()) {
        submeasures = ask_signature(SignatureQuery::submeasure_structure, {base, time_signature, settings});
        if (submeasures.failed()) return false;
    }
    if (!set_timing_prop(c, "submeasureStructure", submeasures)) return false;

    return set_timing_prop(c, "beamHalfMeasure", timing_prop(c, "beamHalfMeasure")) &&
           set_timing_prop(c, "autoBeaming", timing_prop(c, "autoBeaming"));
}

bool TimingTranslator::start_translation_timestep(Translator& t) {
    Context& c = *t.context;
    const Context* g = c.global_context();
    const Moment now = c.current_moment();
    const Moment dt = g != nullptr ? g->global->now_mom - g->global->prev_mom : Moment();
    if (dt.main.sign < 0 || (dt.main.sign == 0 && dt.grace.sign < 0)) {
        warn::programming_error("moving backwards in time");
        return true;
    }
    if (dt.main.is_infinite()) {
        warn::programming_error("moving infinitely to future");
        return true;
    }
    if (!dt.is_nonzero()) return true;

    if (fine_event != val::kFalse) {
        Value fine = fine_event;
        fine_event = val::kFalse;
        const prob::Prob* e = prob::as_prob(fine);
        if (e == nullptr || e->get_property(KESTRUN_SYM("fine-folded")) != val::kTrue)
            event_warning(fine, "found music after \\fine");
    }
    if (partial_event != val::kFalse) {
        partial_event = val::kFalse;
        if (!c.unset_property(KESTRUN_SYM("partialBusy"))) return false;
    }

    Rational position = moment_or_zero(timing_prop(c, "measurePosition")).main;
    Value start_now = val::kNil;
    if (timing_prop(c, "timing") == val::kTrue) {
        const Rational length = context::measure_length(c);
        if (dt.main.sign != 0) position += dt.main;
        if (length.sign > 0 && !(position < length)) {
            const Rational excess = position - length;
            const Rational quotient = excess / length;
            std::int64_t passed = 1;
            if (quotient.sign > 0 && !quotient.is_infinite() && quotient.den != 0)
                passed += static_cast<std::int64_t>(quotient.num / quotient.den);
            position = excess.mod_rat(length);
            const std::int64_t current = integer_or_zero(timing_prop(c, "currentBarNumber"));
            const std::int64_t internal = integer_or_zero(timing_prop(c, "internalBarNumber"));
            if (!set_timing_prop(c, "currentBarNumber", Value::integer(current + passed)) ||
                !set_timing_prop(c, "internalBarNumber", Value::integer(internal + passed)))
                return false;
            measure_start = Moment(Rational::infinity(1));
        }
        if (position.sign == 0 && dt.main.sign != 0 && measure_start.main.sign == 2) {
            start_now = val::kTrue;
            measure_start = now;
        }
    }
    return set_timing_prop(c, "measurePosition", Moment::to_value(Moment(position, now.grace))) &&
           set_timing_prop(c, "measureStartNow", start_now) && set_timing_prop(c, "whichBar", val::kNil);
}

bool TimingTranslator::pre_process_music(Translator& t) {
    Context& c = *t.context;
    const Moment now = c.current_moment();
    if (const prob::Prob* partial = prob::as_prob(partial_event)) {
        const Rational length = context::measure_length(c);
        if (length.is_infinite())
            partial->warning("cannot calculate a finite measurePosition from an infinite measureLength");
        const duration::Duration* d = duration::as_duration(partial->get_property(KESTRUN_SYM("duration")));
        if (c.init_moment < now && d != nullptr && !length.is_infinite())
            if (!set_timing_prop(c, "measurePosition", Moment::to_value(Moment(length - d->length(), now.grace))))
                return false;
    }
    if (!polymetric_events.empty()) {
        Value expected = ask_signature(SignatureQuery::measure_length, {timing_prop(c, "timeSignature")});
        if (expected.failed()) return false;
        const std::vector<Value> events = polymetric_events;
        for (Value event : events) {
            const prob::Prob* e = prob::as_prob(event);
            if (e == nullptr) continue;
            Value signature = e->get_property(KESTRUN_SYM("time-signature"));
            if (signature == val::kNil) continue;
            Value length = ask_signature(SignatureQuery::measure_length, {signature});
            if (length.failed()) return false;
            if (const duration::Duration* d = duration::as_duration(e->get_property(KESTRUN_SYM("duration")))) {
                Value factor = scm::from_rational(d->factor);
                if (factor.failed()) return false;
                length = num::mul(length, factor);
                if (length.failed()) return false;
            }
            if (!val::equal(length, expected)) {
                e->warning("conflicting measure length: " + kestrun_scheme::printer::write_string(length));
                warn::warning("measure length in Timing context: " + kestrun_scheme::printer::write_string(expected));
            }
        }
    }
    const bool at_measure_start = now.main == measure_start.main;
    if (timing_prop(c, "measureStartNow") == val::kTrue) {
        measure_start = now;
        return true;
    }
    if (!at_measure_start && bar_check_event != val::kFalse && !bar_check_warned) {
        if (timing_prop(c, "ignoreBarChecks") == val::kTrue) return true;
        event_warning(bar_check_event,
                      "bar check failed at: " + moment_or_zero(timing_prop(c, "measurePosition")).to_string());
        bar_check_warned = true;
    }
    return true;
}

bool TimingTranslator::process_music(Translator& t) {
    const prob::Prob* alternative = prob::as_prob(alternative_event);
    if (alternative == nullptr) return true;
    Context& c = *t.context;
    Value direction = alternative->get_property(KESTRUN_SYM("alternative-dir"));
    const bool is_integer = num::is_exact_integer(direction);
    const std::int64_t dir = is_integer ? num::to_i64(direction).value_or(0) : 0;
    if (is_integer && dir == -1) {
        Value style = timing_prop(c, "alternativeNumberingStyle");
        alternative_bar_numbering = is_symbol_named(style, "numbers") || is_symbol_named(style, "numbers-with-letters");
        if (alternative_bar_numbering) saved_bar_number = integer_or_zero(timing_prop(c, "currentBarNumber"));
    } else if (is_integer && dir == 1) {
        alternative_number = 0;
        return set_timing_prop(c, "alternativeNumber", val::kNil);
    } else if (alternative_bar_numbering) {
        if (!set_timing_prop(c, "currentBarNumber", Value::integer(saved_bar_number))) return false;
    }
    alternative_number = 0;
    Value numbers = alternative->get_property(KESTRUN_SYM("volta-numbers"));
    if (numbers.is_pair() && Value::is_list(numbers)) {
        std::optional<std::vector<Value>> items = Value::list_to_vec(numbers);
        Value least = kestrun_scheme::eval::apply(KESTRUN_CORE_BINDING("min"), items->data(), items->size());
        if (least.failed()) return false;
        least = val::single(least);
        if (num::is_exact_integer(least)) alternative_number = num::to_i64(least).value_or(0);
    }
    return set_timing_prop(c, "alternativeNumber", Value::integer(alternative_number));
}

bool TimingTranslator::stop_translation_timestep(Translator& t) {
    Context& c = *t.context;
    if (timing_prop(c, "timing") == val::kTrue && timing_prop(c, "skipBars") != val::kTrue) {
        const Rational position = moment_or_zero(timing_prop(c, "measurePosition")).main;
        std::optional<Rational> left;
        if (position.sign == -1) left = -position;
        else if (position.sign != -2) left = context::measure_length(c) - position;
        if (left && left->sign == 1)
            if (Context* g = c.global_context()) g->add_moment_to_process(Moment(c.current_moment().main + *left));
    }
    alternative_event = val::kFalse;
    bar_check_event = val::kFalse;
    polymetric_events.clear();
    return true;
}

// ---- listeners ----

bool TimingTranslator::listen_alternative(Translator&, Value event) {
    Value depth = prob::as_prob(event)->get_property(KESTRUN_SYM("volta-depth"));
    if (num::is_exact_integer(depth) && num::to_i64(depth) == std::optional<std::int64_t>(1) &&
        alternative_event == val::kFalse)
        alternative_event = event;
    return true;
}

bool TimingTranslator::listen_bar(Translator& t, Value event) {
    return set_timing_prop(*t.context, "whichBar", prob::as_prob(event)->get_property(KESTRUN_SYM("bar-type")));
}

bool TimingTranslator::listen_bar_check(Translator& t, Value event) {
    Context& c = *t.context;
    if (bar_check_event == val::kFalse) bar_check_event = event;
    if (c.current_moment().main == measure_start.main) return true;
    if (timing_prop(c, "deprecatedBarCheckSynchronize") != val::kTrue) return true;
    if (moment_or_zero(timing_prop(c, "measurePosition")).main.sign == 0) return true;
    if (timing_prop(c, "ignoreBarChecks") == val::kTrue) return true;
    return set_timing_prop(c, "measurePosition", Moment::to_value(Moment())) &&
           set_timing_prop(c, "measureStartNow", val::kTrue);
}

bool TimingTranslator::listen_fine(Translator&, Value event) {
    if (const prob::Prob* held = prob::as_prob(fine_event)) {
        prob::warn_reassign_event_ptr(*held, *prob::as_prob(event));
        return true;
    }
    fine_event = event;
    return true;
}

bool TimingTranslator::listen_partial(Translator& t, Value event) {
    const prob::Prob& e = *prob::as_prob(event);
    const duration::Duration* d = duration::as_duration(e.get_property(KESTRUN_SYM("duration")));
    if (d == nullptr) {
        e.programming_error("invalid duration in \\partial");
        return true;
    }
    if (const prob::Prob* held = prob::as_prob(partial_event)) {
        prob::warn_reassign_event_ptr(*held, e);
        return true;
    }
    partial_event = event;
    Context& c = *t.context;
    if (c.init_moment < c.current_moment()) return set_timing_prop(c, "partialBusy", val::kTrue);
    const Moment position(-d->length(), moment_or_zero(timing_prop(c, "measurePosition")).grace);
    if (!set_timing_prop(c, "measurePosition", Moment::to_value(position))) return false;
    if (position.is_nonzero()) return set_timing_prop(c, "measureStartNow", val::kNil);
    return true;
}

bool TimingTranslator::listen_polymetric_time_signature(Translator&, Value event) {
    polymetric_events.push_back(event);
    return true;
}

namespace {

template <bool (TimingTranslator::*Body)(Translator&, Value)> bool timing_trampoline(Value target, Value event) {
    Translator* t = nullptr;
    TimingTranslator* impl = translator::listen_target<TimingTranslator>(target, event, "Timing_translator", t);
    return impl != nullptr && (impl->*Body)(*t, event);
}

} // namespace

Value TimingTranslator::listener_list() const {
    thread_local Value list = [] {
        const char* cls = "Timing_translator";
        return Value::list({
            translator::listener_entry(cls, "listen_alternative",
                                       timing_trampoline<&TimingTranslator::listen_alternative>),
            translator::listener_entry(cls, "listen_bar", timing_trampoline<&TimingTranslator::listen_bar>),
            translator::listener_entry(cls, "listen_bar_check", timing_trampoline<&TimingTranslator::listen_bar_check>),
            translator::listener_entry(cls, "listen_fine", timing_trampoline<&TimingTranslator::listen_fine>),
            translator::listener_entry(cls, "listen_partial", timing_trampoline<&TimingTranslator::listen_partial>),
            translator::listener_entry(cls, "listen_polymetric_time_signature",
                                       timing_trampoline<&TimingTranslator::listen_polymetric_time_signature>),
        });
    }();
    return list;
}

void register_primitives() {
    translator::add_translator(
        "Timing_translator",
        Value::list({Value::str("Keeps the bar numbers, the measure position and the time signature of a score.")}),
        [] { return std::unique_ptr<translator::TranslatorImpl>(std::make_unique<TimingTranslator>()); });
}

} // namespace kestrun::timing_translator
