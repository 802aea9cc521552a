#pragma once
// Performer groups: the translator group kind of contexts that make MIDI.
// Performers announce the audio elements they create to their group, which
// passes them to its other performers and up to the enclosing groups. The
// score performer also owns the score's performance, places items in time
// by the audio column of each step, and drives the MIDI side of every time
// step.

#include <string_view>
#include <vector>

#include "engraver/midi/audio.hpp"
#include "engraver/moment.hpp"
#include "engraver/translator_group.hpp"
#include "scheme/value.hpp"

namespace kestrun::translator {
class Translator;
}
namespace kestrun::midi::performance {
class Performance;
}

namespace kestrun::performer {

using kestrun_scheme::value::Value;
using moment::Moment;

// One announcement of an audio element.
struct AudioElementInfo {
    midi::audio::AudioElementRef element;
    // The stream event that caused it, or #f.
    Value event = kestrun_scheme::value::kFalse;
    // The performer that announced it.
    translator::Translator* origin = nullptr;
};

class PerformerGroup : public translator_group::TranslatorGroupImpl {
public:
    bool score_performer;
    midi::performance::Performance* performance = nullptr;
    midi::audio::AudioColumn* audio_column = nullptr;
    Moment skip_start;
    Moment skip_offset;
    bool skipping = false;
    std::vector<AudioElementInfo> announcements;

    explicit PerformerGroup(bool score) : score_performer(score) {}

    std::string_view class_name() const override { return score_performer ? "Score_performer" : "Performer_group"; }
    bool is_layout() const override { return false; }
    bool is_midi() const override { return true; }
    bool connect_to_context(translator_group::TranslatorGroup& group, context::Context& c) override;
    bool disconnect_from_context(translator_group::TranslatorGroup& group) override;
    bool initialize(translator_group::TranslatorGroup& group) override;

    // Records the announcement here and in the enclosing performer groups.
    void announce_element(translator_group::TranslatorGroup& group, const AudioElementInfo& info);
    // Offers the pending announcements to the performers, children first.
    bool do_announces(translator_group::TranslatorGroup& group);
};

// The performer group of a group value, none for other values.
PerformerGroup* performer_group_of(translator_group::TranslatorGroup* group);

// Enters Performer_group and Score_performer in the group kind table.
void register_group_classes();

} // namespace kestrun::performer
