#pragma once
// The musical clock of a score: the position in the measure, the measure
// length, bar numbers, the time signature and the beat grouping that depends
// on it, published as properties of the context that carries timing (which
// it gives the alias Timing). Bar checks, partial measures, alternative
// endings and polymetric checks live here too.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engraver/moment.hpp"
#include "engraver/translator.hpp"

namespace kestrun::timing_translator {

using kestrun_scheme::value::Value;
using moment::Moment;
using translator::Translator;

class TimingTranslator : public translator::PlainTranslatorImpl {
public:
    std::vector<Value> polymetric_events;
    // Where the current measure was last seen to start; +infinity unset.
    Moment measure_start{rational::Rational::infinity(1)};
    // The stored events; #f when there is none.
    Value alternative_event = kestrun_scheme::value::kFalse;
    std::int64_t saved_bar_number = 0;
    std::int64_t alternative_number = 0;
    Value bar_check_event = kestrun_scheme::value::kFalse;
    Value fine_event = kestrun_scheme::value::kFalse;
    Value partial_event = kestrun_scheme::value::kFalse;
    bool bar_check_warned = false;
    bool alternative_bar_numbering = false;

    std::string_view class_name() const override { return "Timing_translator"; }
    bool connect_to_context(Translator& t) override;
    bool initialize(Translator& t) override;
    bool start_translation_timestep(Translator& t) override;
    bool pre_process_music(Translator& t) override;
    bool process_music(Translator& t) override;
    bool stop_translation_timestep(Translator& t) override;
    Value listener_list() const override;

    // The listen bodies; false with an error pending.
    bool listen_alternative(Translator& t, Value event);
    bool listen_bar(Translator& t, Value event);
    bool listen_bar_check(Translator& t, Value event);
    bool listen_fine(Translator& t, Value event);
    bool listen_partial(Translator& t, Value event);
    bool listen_polymetric_time_signature(Translator& t, Value event);
};

// Registers Timing_translator with the translator creators.
void register_primitives();

} // namespace kestrun::timing_translator
