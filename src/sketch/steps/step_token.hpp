#pragma once

// The content of one step as a short piece of sketch text, in both directions: the text a
// user or an assistant types for a step, and the text a step's content is shown as.

#include "sketch/values/track_kind.hpp"
#include "sketch/model/step_content.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

struct StepToken {
    StepToken() = delete;

    // The one step a typed text stands for in a track of that kind (a note, a chord, a chord
    // name, drum hits, a rest or a hold, without duration); none for anything else.
    static std::optional<StepContent> parse(std::string_view text, TrackKind kind);
    // The text of a step content: "r" for a rest ("s" in a chords track), "-" for a hold.
    static std::string text(const StepContent& content, TrackKind kind);
};

} // namespace ondrel::sketch
