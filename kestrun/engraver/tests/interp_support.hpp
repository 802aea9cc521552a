#pragma once
// A small world for interpretation tests: the (vd) procedures and property
// types that contexts and translators rely on, context definitions for a
// MIDI run (Global, Score with the score performer, timing and marks,
// Staff, Voice), recorder engravers that log what they hear, and music
// builders.

#include <string>
#include <string_view>

#include "engine_support.hpp"
#include "engraver/context_def.hpp"
#include "engraver/output_def.hpp"
#include "engraver/warn.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::interp_test {

namespace val = kestrun_scheme::value;

// Evaluated in module (vd): what the engine looks up there.
inline constexpr const char* VD_FIXTURE = R"scm(
(define (vd:make-event-class class) (list class 'StreamEvent))
(define (calc-measure-length ts) (if (pair? ts) (/ (car ts) (cdr ts)) 1))
(define (beam-exceptions ts settings) '())
(define (beat-base ts settings) 1/4)
(define (beat-structure base ts settings) '(1 1 1 1))
(define (calc-submeasure-structure base ts settings) '(4))
(define default-time-signature-settings '(((4 . 4) (beatBase . 1/4))))
(define (make-span-event type direction)
  (let ((m (vd:make-music (list (cons 'name type) (cons 'types '(event tuplet-span-event post-event))))))
    (vd:music-set-property! m 'span-direction direction)
    m))
(define (type-name predicate)
  (let ((name (procedure-name predicate))) (if name (symbol->string name) "unknown")))
(define no-deprecation (make-object-property))
(define (deprecated-setter-object-property family) no-deprecation)
(define (anything? x) #t)
(define (moment-or-false? x) (or (not x) (vd:moment? x)))
(define (time-signature? x) (or (not x) (pair? x)))
(for-each
 (lambda (entry) (for-each (lambda (s) (set-object-property! s 'translation-type? (car entry))) (cdr entry)))
 (list
  (list list? 'finalizations 'timeSignatureSettings 'beamExceptions 'beatStructure 'submeasureStructure
        'melismaBusyProperties 'log)
  (list anything? 'output 'currentRehearsalMarkEvent 'currentPerformanceMarkEvent 'repeatCountVisibility
        'associatedVoice 'associatedVoiceType 'whichBar)
  (list vd:moment? 'measurePosition 'midiSkipOffset)
  (list number? 'measureLength 'meterScalingFactor 'tupletSpannerDuration 'beatBase)
  (list integer? 'currentBarNumber 'internalBarNumber 'alternativeNumber 'rehearsalMark 'codaMarkCount
        'segnoMarkCount 'middleCPosition 'middleCClefPosition 'middleCOffset 'middleCCuePosition 'foo 'bar)
  (list time-signature? 'timeSignature)
  (list boolean? 'measureStartNow 'beamHalfMeasure 'autoBeaming 'partialBusy 'timing 'skipBars
        'ignoreBarChecks 'deprecatedBarCheckSynchronize 'skipTypesetting 'forbidBreak 'forceBreak
        'busyA 'busyB)
  (list symbol? 'alternativeNumberingStyle 'midiChannelMapping)
  (list vd:grob-properties? 'NoteHead 'Stem)))
(for-each (lambda (g) (set-object-property! g 'is-grob? #t)) '(NoteHead Stem))
(set-object-property! 'color 'backend-type? symbol?)
(set-object-property! 'length 'backend-type? number?)
(set-object-property! 'details 'backend-type? list?)
)scm";

// Evaluated in the user module: recorders and music builders.
inline constexpr const char* USER_FIXTURE = R"scm(
(define heard '())
(define (hear! . entry) (set! heard (cons entry heard)))
(define (heard-in-order) (reverse heard))
(define (clear-heard!) (set! heard '()))
(define (now context) (vd:moment-main (vd:context-current-moment context)))
(define (recorder name context)
  (let ((log (lambda (hook) (lambda (tr) (hear! name hook (now context))))))
    (list (cons 'is-midi #t)
          (cons 'listeners
                (list (cons 'note-event (lambda (tr ev) (hear! name 'note (now context))))
                      (cons 'tuplet-span-event
                            (lambda (tr ev) (hear! name 'tuplet (vd:event-property ev 'span-direction)
                                                   (now context))))))
          (cons 'initialize (log 'initialize))
          (cons 'start-translation-timestep (log 'start))
          (cons 'pre-process-music (log 'pre))
          (cons 'process-music (log 'process))
          (cons 'stop-translation-timestep (log 'stop))
          (cons 'finalize (log 'finalize)))))
(vd:register-translator (lambda (context) (recorder 'staff context)) 'Staff_recorder)
(vd:register-translator (lambda (context) (recorder 'voice context)) 'Voice_recorder)
;; Logs at the end of every step the moment (main part) and the clock
;; properties of the score.
(define clock '())
(define clock-properties '(measurePosition currentBarNumber internalBarNumber measureStartNow))
(define (clock-in-order) (reverse clock))
(define (timing-probe context)
  (list (cons 'is-midi #t)
        (cons 'stop-translation-timestep
              (lambda (tr)
                (set! clock
                      (cons (cons (vd:context-current-moment context)
                                  (map (lambda (p) (vd:context-property context p)) clock-properties))
                            clock))))))
(vd:register-translator timing-probe 'Timing_probe)
(define mom vd:make-moment)
;; Music of the name and types; the length and start callbacks are given at
;; creation, the other properties set afterwards (as make-music does).
(define (typed name types . props)
  (let* ((callback? (lambda (p) (memq (car p) '(length-callback start-callback))))
         (m (vd:make-music (append (list (cons 'name name) (cons 'types types)) (filter callback? props)))))
    (for-each (lambda (p) (vd:music-set-property! m (car p) (cdr p)))
              (filter (lambda (p) (not (callback? p))) props))
    m))
(define (note len . props)
  (apply typed 'NoteEvent '(event note-event rhythmic-event) (cons 'length (mom len)) props))
(define (skip len) (typed 'SkipEvent '(event skip-event) (cons 'length (mom len))))
(define (elements-of m) (vd:music-property m 'elements))
(define (seq . elements)
  (typed 'SequentialMusic '(sequential-music)
         (cons 'elements elements) (cons 'elements-callback elements-of)
         (cons 'length-callback vd:music-sequence::cumulative-length-callback)
         (cons 'start-callback vd:music-sequence::first-start-callback)
         (cons 'iterator-ctor vd:sequential-iterator::constructor)))
(define (sim . elements)
  (typed 'SimultaneousMusic '(simultaneous-music)
         (cons 'elements elements)
         (cons 'length-callback vd:music-sequence::maximum-length-callback)
         (cons 'start-callback vd:music-sequence::minimum-start-callback)
         (cons 'iterator-ctor vd:simultaneous-music-iterator::constructor)))
(define (in-context type id element . props)
  (apply typed 'ContextSpeccedMusic '(context-specification)
         (cons 'context-type type) (cons 'context-id id) (cons 'element element)
         (cons 'length-callback vd:music-wrapper::length-callback)
         (cons 'start-callback vd:music-wrapper::start-callback)
         (cons 'iterator-ctor vd:context-specced-music-iterator::constructor) props))
(define (grace element)
  (typed 'GraceMusic '(grace-music)
         (cons 'element element) (cons 'length (mom 0))
         (cons 'start-callback vd:grace-music::start-callback)
         (cons 'iterator-ctor vd:grace-iterator::constructor)))
(define (set-prop symbol value . once)
  (typed 'PropertySet '(layout-instruction-event)
         (cons 'symbol symbol) (cons 'value value)
         (cons 'once (if (null? once) '() (car once)))
         (cons 'iterator-ctor vd:property-iterator::constructor)))
(define (event name class . props)
  (apply typed name (list 'event class) props))
(define (apply-ctx procedure)
  (typed 'ApplyContext '(apply-context) (cons 'procedure procedure)
         (cons 'iterator-ctor vd:apply-context-iterator::constructor)))
(define (on-score music) (in-context 'Score "" music))
(define (wait len) (typed 'Wait '() (cons 'length (mom len))))
(define (probe tag property)
  (apply-ctx (lambda (c) (hear! tag (vd:context-property c property)))))
;; The ids of the contexts below c, as a tree.
(define (tree c) (map (lambda (k) (cons (vd:context-id k) (tree k))) (vd:context-children c)))
)scm";

// Defines the fixtures; call on the interpreter thread after the boot.
inline void define_interp_fixture() {
    namespace mod = kestrun_scheme::module;
    val::Value vd = mod::define_module(val::Value::list({val::intern("vd")}));
    val::Value previous = mod::set_current_module(vd);
    val::Value r = kestrun_scheme::eval::eval_str(VD_FIXTURE);
    mod::set_current_module(previous);
    EXPECT_FALSE(r.failed()) << kestrun_scheme::scheme_test::outcome("'fixture");
    r = kestrun_scheme::eval::eval_str(USER_FIXTURE);
    EXPECT_FALSE(r.failed());
}

// A context definition from modifications written in Scheme, such as
// "((context-name Staff) (consists Staff_recorder))".
inline context_def::ContextDef* make_def(std::string_view mods) {
    context_def::ContextDef* d = context_def::ContextDef::make();
    val::Value list = kestrun_scheme::eval::eval_str("'" + std::string(mods));
    EXPECT_FALSE(list.failed()) << mods;
    for (val::Value t = list; t.is_pair(); t = val::cdr(t)) d->add_context_mod(val::car(t));
    return d;
}

// The output definition of a MIDI run, bound in the user module as midi.
inline output_def::OutputDef* make_midi_def() {
    namespace mod = kestrun_scheme::module;
    output_def::OutputDef* o = output_def::OutputDef::make();
    auto bind = [o](const char* name, context_def::ContextDef* d) {
        mod::module_define(o->scope, val::intern(name), d->self);
    };
    bind("Global", make_def("((context-name Global) (default-child Score))"));
    bind("Score", make_def("((context-name Score) (translator-type Score_performer) (consists Timing_translator)"
                           " (consists Mark_tracking_translator) (consists Timing_probe) (default-child Staff)"
                           " (assign timing #t) (assign timeSignature (4 . 4))"
                           " (assign timeSignatureSettings ((4 . 4))) (assign currentBarNumber 1))"));
    bind("Staff", make_def("((context-name Staff) (translator-type Performer_group) (consists Staff_recorder)"
                           " (default-child Voice) (alias Lower))"));
    bind("Voice", make_def("((context-name Voice) (translator-type Performer_group) (consists Voice_recorder))"));
    mod::module_define(mod::current_module(), val::intern("midi"), o->self);
    return o;
}

// The boot, the fixtures and the MIDI definition, then the body; progress
// messages are not shown.
template <class F> auto on_interp(F&& body) {
    return engine_test::on_engine([&] {
        warn::set_loglevel(warn::LOGLEVEL_WARN);
        define_interp_fixture();
        make_midi_def();
        return body();
    });
}

// The written form of a value; FAILED for the failed word.
inline std::string interp_text(val::Value v) { return v.failed() ? "FAILED" : kestrun_scheme::printer::write_string(v); }
// The value of the Scheme text.
inline val::Value interp_eval(std::string_view text) { return kestrun_scheme::eval::eval_str(text); }

// The outcome of the Scheme text, with what it wrote to standard error.
inline std::string run(std::string_view text) { return engine_test::outcome_and_stderr(text); }

// The outcomes of the cases' texts (pairs of text and expected outcome), in
// order, in one interpretation world.
template <class Cases> std::vector<std::string> interp_outcomes(const Cases& cases) {
    return on_interp([&] {
        std::vector<std::string> out;
        for (const auto& c : cases) out.push_back(run(c.first));
        return out;
    });
}

} // namespace kestrun::interp_test

#define EXPECT_INTERP_CASES(cases)                                                                 \
    do {                                                                                           \
        auto results_ = ::kestrun::interp_test::interp_outcomes(cases);                            \
        for (std::size_t i_ = 0; i_ < (cases).size(); ++i_)                                        \
            EXPECT_EQ(results_[i_], (cases)[i_].second) << "for: " << (cases)[i_].first;            \
    } while (0)
