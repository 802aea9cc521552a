#pragma once
// Engravers written in Scheme as association lists of hooks, listeners and
// acknowledgers. They take part in interpretation like native ones.

#include <optional>
#include <string_view>

#include "engraver/translator.hpp"
#include "scheme/value.hpp"

namespace kestrun::scheme_engraver {

using kestrun_scheme::value::Value;

class SchemeEngraver : public translator::TranslatorImpl {
public:
    // Interface symbol to procedure, for new and for ended grobs.
    Value acknowledgers;
    Value end_acknowledgers;
    std::optional<Value> initialize_hook;
    std::optional<Value> finalize_hook;
    std::optional<Value> start_translation_timestep_hook;
    std::optional<Value> stop_translation_timestep_hook;
    std::optional<Value> pre_process_music_hook;
    std::optional<Value> process_music_hook;
    std::optional<Value> process_acknowledged_hook;
    // (event class . procedure), the kept entries in reverse order.
    Value listeners = kestrun_scheme::value::kNil;
    bool must_be_last_flag = false;
    bool is_midi_flag = false;
    bool is_layout_flag = true;

    // Reads the alist; entries it cannot use are ignored.
    explicit SchemeEngraver(Value alist);

    std::string_view class_name() const override { return "Scheme_engraver"; }
    bool must_be_last() const override { return must_be_last_flag; }
    bool is_midi() const override { return is_midi_flag; }
    bool is_layout() const override { return is_layout_flag; }
    bool initialize(translator::Translator& t) override;
    bool finalize(translator::Translator& t) override;
    bool start_translation_timestep(translator::Translator& t) override;
    bool stop_translation_timestep(translator::Translator& t) override;
    bool pre_process_music(translator::Translator& t) override;
    bool process_music(translator::Translator& t) override;
    bool process_acknowledged(translator::Translator& t) override;
    Value listener_list() const override { return listeners; }
    bool is_engraver() const override { return true; }
    bool is_performer() const override { return false; }
    Value get_acknowledger(Value interface_symbol, int direction) const override;
};

} // namespace kestrun::scheme_engraver
