// Performer groups passing audio elements around, and the iterators of
// chords and rhythmic events.

#include <gtest/gtest.h>

#include "engraver/context.hpp"
#include "engraver/layout/articulations.hpp"
#include "engraver/midi/audio.hpp"
#include "engraver/midi/performance.hpp"
#include "engraver/performer.hpp"
#include "engraver/translator.hpp"
#include "interp_support.hpp"
#include "scheme/printer.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
namespace val = kestrun_scheme::value;
namespace audio = kestrun::midi::audio;
using kestrun::translator::Translator;

// A performer that announces one text item per step and logs every
// element it acknowledges as (its name . the text).
template <int N> class LoggingPerformer : public kestrun::translator::TranslatorImpl {
public:
    static constexpr const char* NAMES[] = {"Announcer", "Hearer_voice", "Hearer_staff", "Hearer_score"};
    std::string_view class_name() const override { return NAMES[N]; }
    bool is_midi() const override { return true; }
    bool is_layout() const override { return false; }
    bool is_engraver() const override { return false; }
    bool is_performer() const override { return true; }
    val::Value listener_list() const override { return val::kNil; }
    bool process_music(Translator& t) override {
        if (N != 0) return true;
        audio::AudioText* text = audio::AudioText::make(audio::AudioTextType::Marker, "mark");
        auto* group = t.context->implementation;
        kestrun::performer::performer_group_of(group)->announce_element(
            *group, {audio::AudioElementRef::of(text), val::kFalse, &t});
        return true;
    }
    bool acknowledge_audio_element(Translator&, const kestrun::performer::AudioElementInfo& info) override {
        if (info.element.kind != audio::AudioElementRef::Kind::text) return true;
        auto* text = static_cast<audio::AudioText*>(info.element.element);
        std::string entry = std::string("(") + NAMES[N] + " . \"" + text->text_string + "\")";
        kestrun_scheme::eval::eval_str("(set! heard (cons '" + entry + " heard))");
        return true;
    }
};

template <int N> std::unique_ptr<kestrun::translator::TranslatorImpl> make_logging_performer() {
    return std::make_unique<LoggingPerformer<N>>();
}

TEST(KestrunPerformerGroup, AnnouncementsTravelUpward) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        kestrun::translator::add_translator("Announcer", val::kNil, make_logging_performer<0>);
        kestrun::translator::add_translator("Hearer_voice", val::kNil, make_logging_performer<1>);
        kestrun::translator::add_translator("Hearer_staff", val::kNil, make_logging_performer<2>);
        kestrun::translator::add_translator("Hearer_score", val::kNil, make_logging_performer<3>);
        r.push_back(run("(define (consisting type . names) (vd:output-def-set-variable! midi type "
                        "  (vd:context-def-modify (vd:output-def-lookup midi type) (vd:make-context-mod "
                        "    (map (lambda (n) (list 'consists n)) names)))))"
                        "(consisting 'Voice 'Announcer 'Hearer_voice) (consisting 'Staff 'Hearer_staff) "
                        "(consisting 'Score 'Hearer_score)"
                        "(define g (vd:run-translator (seq (on-score (set-prop 'midiChannelMapping 'voice)) (note 1/4)) "
                        "  midi))"
                        "(filter (lambda (e) (not (memq (car e) '(staff voice)))) (heard-in-order))"));
        auto* performance = kestrun::midi::performance::as_performance(kestrun_scheme::eval::eval_str("(vd:format-output g)"));
        std::string kinds;
        for (const auto& e : performance->audio_elements) {
            if (audio::AudioItem* item = e.item())
                kinds += "item@" + (item->column != nullptr ? item->column->when_mom.to_string() : "none") + " ";
            else
                kinds += "column ";
        }
        r.push_back(kinds + std::to_string(performance->ports) + " " + performance->start_mom.to_string());
        return r;
    });
    // Children's performers first, never the announcer itself.
    EXPECT_EQ(out[0], "((Hearer_voice . \"mark\") (Hearer_staff . \"mark\") (Hearer_score . \"mark\") "
                      "(Hearer_voice . \"mark\") (Hearer_staff . \"mark\") (Hearer_score . \"mark\"))");
    EXPECT_EQ(out[1], "item@0 column item@1/4 1 0");
}

TEST(KestrunIteration, ChordsAndArticulations) {
    auto out = on_interp([] {
        return run("(vd:register-translator (lambda (c) (list (cons 'is-midi #t) (cons 'listeners (list "
                   "  (cons 'note-event (lambda (tr ev) (hear! 'note (now c) (length (vd:event-property ev "
                   "    'articulations '())))))"
                   "  (cons 'rest-event (lambda (tr ev) (hear! 'rest (now c))))"
                   "  (cons 'articulation-event (lambda (tr ev) (hear! 'articulation (now c)))))))) 'Counter)"
                   "(vd:output-def-set-variable! midi 'Voice (vd:context-def-modify (vd:output-def-lookup midi "
                   "  'Voice) (vd:make-context-mod '((remove Voice_recorder) (consists Counter)))))"
                   "(define (artic) (typed 'ArticulationEvent '(event articulation-event) (cons 'length (mom 0))))"
                   "(define (fing) (typed 'FingeringEvent '(event fingering-event) (cons 'length (mom 0))))"
                   "(define (rest len) (typed 'RestEvent '(event rest-event) (cons 'length (mom len))))"
                   "(define chord (typed 'EventChord '(simultaneous-music event-chord)"
                   "  (cons 'elements (list (note 1/4) (note 1/4) (rest 1/4))) (cons 'articulations (list (artic)))"
                   "  (cons 'length (mom 1/4)) (cons 'iterator-ctor vd:event-chord-iterator::constructor)))"
                   "(define rhythmic (note 1/4 (cons 'articulations (list (fing) (artic)))"
                   "  (cons 'iterator-ctor vd:rhythmic-music-iterator::constructor)))"
                   "(vd:run-translator (seq chord rhythmic) midi)"
                   "(filter (lambda (e) (memq (car e) '(note rest articulation))) (heard-in-order))");
    });
    EXPECT_EQ(out, "((note 0 0) (note 0 0) (rest 0) (articulation 0) (note 1/4 1) (articulation 1/4))");
}

TEST(KestrunArticulations, PairingNotesWithArticulations) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        run("(define (fingering n) (vd:make-stream-event '(fingering-event) (list (cons 'digit n))))"
            "(define (plain-note . own) (vd:make-stream-event '(note-event) (list (cons 'articulations own))))"
            "(define notes (list (plain-note) (plain-note (fingering 9)) (plain-note) (plain-note)))");
        kestrun_scheme::module::module_define(
            kestrun_scheme::module::current_module(), KESTRUN_SYM("paired"),
            kestrun::layout::articulations::articulation_list(kestrun_scheme::eval::eval_str("notes"),
                                                              kestrun_scheme::eval::eval_str("(list (fingering 1) "
                                                                                             "(fingering 2))"),
                                                              "fingering-event"));
        r.push_back(run("(map (lambda (f) (vd:event-property f 'digit)) paired)"));
        kestrun_scheme::module::module_define(
            kestrun_scheme::module::current_module(), KESTRUN_SYM("alone"),
            kestrun::layout::articulations::articulation_list(kestrun_scheme::eval::eval_str("notes"), val::kNil,
                                                              "fingering-event"));
        r.push_back(run("(map (lambda (f) (if (null? f) 'none (vd:event-property f 'digit))) alone)"));
        return r;
    });
    EXPECT_EQ(out[0], "(1 9 2 2)");
    EXPECT_EQ(out[1], "(none 9 none none)");
}

} // namespace
