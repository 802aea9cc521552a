#pragma once

// The few words that say, after a menu item's title, why the item cannot be
// chosen.

#include "sketch/model/song.hpp"
#include "sketch/model/transform.hpp"

#include <optional>
#include <string>

namespace ondrel::sketch {

struct ShortReason {
    static std::string nothingSelected() { return "nothing selected"; }

    // The short phrase of a refusal sentence: the phrase of the first table
    // row whose pattern the sentence holds, else the sentence without its
    // final full stop.
    static std::string phrase(const std::string& refusal);
    // The title, followed by " — " and the short phrase when refused.
    static std::string menuTitle(const std::string& title, const std::optional<std::string>& refusal);
    // The menu title of a transform for a selection: an offered sequence
    // names its target bars.
    static std::string transformTitle(const std::string& title, const Transform& transform,
                                      const TransformAdvice& advice);
    static std::optional<std::string> transformPhrase(const Transform& transform, const TransformAdvice& advice);
    // Why no derived track can be added to the song, in short; none when one can.
    static std::optional<std::string> derivePhrase(const Song& song);
};

} // namespace ondrel::sketch
