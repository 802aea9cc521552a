#pragma once
// The outputs of interpreting a score: a paper score for a layout run, a
// performance for a MIDI run. Each is finished by its process step once the
// music has been interpreted.

#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::music_output {

class MusicOutput {
public:
    virtual ~MusicOutput() = default;
    // "Paper_score" or "Performance".
    virtual std::string_view class_name() const = 0;
    // Finishes the output after interpretation; false with an error pending.
    virtual bool process() = 0;
};

// The music output in a paper score or performance value, none for others.
MusicOutput* as_music_output(kestrun_scheme::value::Value v);

} // namespace kestrun::music_output
