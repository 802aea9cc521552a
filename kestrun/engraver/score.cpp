#include "engraver/score.hpp"

#include "engraver/output_def.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/vd_module.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"

namespace kestrun::score {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace mod = kestrun_scheme::module;

Score* Score::make() {
    Value v = val::make_foreign<Score>();
    Score* s = as_score(v);
    s->self = v;
    return s;
}

void Score::set_music(Value m) {
    prob::Prob* incoming = prob::as_music(m);
    if (incoming != nullptr) {
        if (prob::Prob* old = prob::as_music(music)) {
            Value where = incoming->get_property(KESTRUN_SYM("origin"));
            if (input::Input* i = input::as_input(where)) i->non_fatal_error("already have music in score");
            else input::Input().non_fatal_error("already have music in score");
            Value before = old->get_property(KESTRUN_SYM("origin"));
            if (input::Input* i = input::as_input(before)) i->non_fatal_error("this is the previous music");
            else input::Input().non_fatal_error("this is the previous music");
        }
        if (incoming->get_property(KESTRUN_SYM("error-found")) == val::kTrue) {
            Value where = incoming->get_property(KESTRUN_SYM("origin"));
            if (input::Input* i = input::as_input(where)) i->non_fatal_error("errors found, ignoring music expression");
            else input::Input().non_fatal_error("errors found, ignoring music expression");
            error_found = true;
        }
    }
    music = error_found ? val::kNil : m;
}

Score* Score::clone_score() const {
    Score* s = make();
    s->error_found = error_found;
    s->origin = origin;
    if (prob::Prob* m = prob::as_music(music)) s->music = m->clone_prob();
    for (const output_def::OutputDef* d : defs) s->defs.push_back(d->clone_def());
    s->header = vd_module::make_module();
    if (mod::as_module(header) != nullptr) vd_module::module_copy(s->header, header);
    return s;
}

void Score::print(std::string& out, bool) const { out += "#<Score>"; }

Score* as_score(Value v) { return val::as_foreign<Score>(v); }

namespace {

Score* score_arg(std::string_view subr, Value v) {
    Score* s = as_score(v);
    scm::assert_type(s != nullptr, subr, 1, v, "Score");
    return s;
}

Value vd_score_p(const Value* a, std::size_t) { return Value::boolean(as_score(a[0]) != nullptr); }

Value vd_make_score(const Value* a, std::size_t) {
    if (prob::music_arg("vd:make-score", 1, a[0]) == nullptr) return err::Thrown{};
    Score* s = Score::make();
    s->set_music(a[0]);
    return s->self;
}

Value vd_score_output_defs(const Value* a, std::size_t) {
    Score* s = score_arg("vd:score-output-defs", a[0]);
    if (s == nullptr) return err::Thrown{};
    std::vector<Value> items;
    for (output_def::OutputDef* d : s->defs) items.push_back(d->self);
    return Value::list(items.data(), items.size());
}

Value vd_score_add_output_def(const Value* a, std::size_t) {
    Score* s = score_arg("vd:score-add-output-def!", a[0]);
    if (s == nullptr) return err::Thrown{};
    output_def::OutputDef* d = output_def::as_output_def(a[1]);
    if (!scm::assert_type(d != nullptr, "vd:score-add-output-def!", 2, a[1], "Output_def")) return err::Thrown{};
    s->defs.push_back(d);
    return val::kUnspecified;
}

Value vd_score_header(const Value* a, std::size_t) {
    Score* s = score_arg("vd:score-header", a[0]);
    return s == nullptr ? Value(err::Thrown{}) : s->header;
}

Value vd_score_set_header(const Value* a, std::size_t) {
    Score* s = score_arg("vd:score-set-header!", a[0]);
    if (s == nullptr) return err::Thrown{};
    if (!scm::assert_type(mod::as_module(a[1]) != nullptr, "vd:score-set-header!", 2, a[1], "module"))
        return err::Thrown{};
    s->header = a[1];
    return val::kUnspecified;
}

Value vd_score_music(const Value* a, std::size_t) {
    Score* s = score_arg("vd:score-music", a[0]);
    return s == nullptr ? Value(err::Thrown{}) : s->music;
}

Value vd_score_error_p(const Value* a, std::size_t) {
    Score* s = score_arg("vd:score-error?", a[0]);
    return s == nullptr ? Value(err::Thrown{}) : Value::boolean(s->error_found);
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:score?", 1, 0, false, vd_score_p);
    defprim("vd:make-score", 1, 0, false, vd_make_score);
    defprim("vd:score-output-defs", 1, 0, false, vd_score_output_defs);
    defprim("vd:score-add-output-def!", 2, 0, false, vd_score_add_output_def);
    defprim("vd:score-header", 1, 0, false, vd_score_header);
    defprim("vd:score-set-header!", 2, 0, false, vd_score_set_header);
    defprim("vd:score-music", 1, 0, false, vd_score_music);
    defprim("vd:score-error?", 1, 0, false, vd_score_error_p);
}

} // namespace kestrun::score
