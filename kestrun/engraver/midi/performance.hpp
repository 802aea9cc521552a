#pragma once
// The performance of a score: everything its performers announced, with the
// staffs that become the tracks of its MIDI file.

#include <string>
#include <vector>

#include "engraver/midi/audio.hpp"
#include "engraver/moment.hpp"
#include "engraver/music_output.hpp"
#include "scheme/value.hpp"

namespace kestrun::output_def {
class OutputDef;
}

namespace kestrun::midi::performance {

using kestrun_scheme::value::Value;

class Performance : public kestrun_scheme::value::Object, public music_output::MusicOutput {
public:
    std::vector<audio::AudioStaff*> audio_staffs;
    std::vector<audio::AudioElementRef> audio_elements;
    // The earliest column moment; set by process.
    moment::Moment start_mom{rational::Rational::infinity(1)};
    output_def::OutputDef* midi = nullptr;
    // Header modules, the one applying most closely first.
    Value headers = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;
    // Every track begins with a MIDI port event.
    bool ports = false;

    explicit Performance(bool p) : ports(p) {}

    static Performance* make(bool ports);

    // Puts the header module in front of the headers.
    void add_header(Value module);

    std::string_view class_name() const override { return "Performance"; }
    // Finds the moment at which the music starts; always succeeds.
    bool process() override;

    std::string_view type_name() const override { return "Performance"; }
    void print(std::string& out, bool write) const override;
};

Performance* as_performance(Value v);

} // namespace kestrun::midi::performance
