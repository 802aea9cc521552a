#include "engraver/translator.hpp"

#include "engraver/context.hpp"
#include "engraver/listener.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/translator_ctors.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"

namespace kestrun::translator {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

Value TranslatorImpl::get_acknowledger(Value, int) const { return val::kUndefined; }

Translator* Translator::make(context::Context* context, std::unique_ptr<TranslatorImpl> impl) {
    Value v = val::make_foreign<Translator>(context, std::move(impl));
    Translator* t = as_translator(v);
    t->self = v;
    return t;
}

context::Context* Translator::find_score_context() const {
    for (context::Context* c = context; c != nullptr && c->parent != nullptr; c = c->parent)
        if (c->parent->global) return c;
    return nullptr;
}

void Translator::print(std::string& out, bool) const {
    out += "#<Translator ";
    out += impl->class_name();
    out += '>';
}

Translator* as_translator(Value v) { return val::as_foreign<Translator>(v); }

Translator* translator_arg(std::string_view subr, std::int64_t position, Value v) {
    Translator* t = as_translator(v);
    if (t == nullptr) err::wrong_type_expecting(scm::mangle_cxx_identifier(subr), position, "Translator", v);
    return t;
}

void TranslatorCreator::print(std::string& out, bool) const {
    out += "#<Translator_creator ";
    out += name;
    out += '>';
}

std::optional<Value> TranslatorCreator::apply(Value self, const Value* args, std::size_t n) {
    if (n != 1) return Value(err::wrong_num_args(self));
    context::Context* c = context::as_context(args[0]);
    if (c == nullptr) return Value(err::wrong_type_expecting(name, 1, "Context", args[0]));
    return Translator::make(c, make_state())->self;
}

void add_translator(std::string_view name, Value description, StateCreator creator) {
    Value v = val::make_foreign<TranslatorCreator>(std::string(name), creator);
    translator_ctors::add_translator_creator(v, val::intern(name), description);
}

Value event_class_symbol(std::string_view method_name) {
    if (method_name.substr(0, 7) == "listen_") method_name.remove_prefix(7);
    std::string out(method_name);
    for (char& ch : out)
        if (ch == '_') ch = '-';
    out += "-event";
    return val::intern(out);
}

moment::Moment get_event_length_at(Value event, const moment::Moment& now) {
    moment::Moment length;
    if (prob::Prob* e = prob::as_prob(event))
        if (const moment::Moment* m = moment::as_moment(e->get_property(KESTRUN_SYM("length")))) length = *m;
    if (now.grace.sign != 0) return moment::Moment(rational::Rational(), length.main);
    return length;
}

Value listener_entry(std::string_view class_name, std::string_view method_name, ListenBody body) {
    std::string full(class_name);
    full += "::";
    full += method_name;
    return val::cons(event_class_symbol(method_name), listener::method_procedure(full, body));
}

bool trampoline_wrong_type(std::int64_t position, std::string_view expected, Value v) {
    err::wrong_type_expecting("vd:trampoline", position, expected, v);
    return false;
}

bool is_stream_event_value(Value v) { return prob::as_stream_event(v) != nullptr; }

namespace {

Value tr_translatorp(const Value* a, std::size_t) { return Value::boolean(as_translator(a[0]) != nullptr); }

} // namespace

void register_primitives() { kestrun_scheme::module::defprim("vd:translator?", 1, 0, false, tr_translatorp); }

} // namespace kestrun::translator
