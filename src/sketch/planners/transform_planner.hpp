#pragma once

// The source commands that change written music: transposition, Make Absolute, the rhythm
// tools, sequences by degree and the reshape transforms.

#include "sketch/values/duration.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/song.hpp"
#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"
#include "sketch/planners/source_command.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

struct TransformPlanner {
    TransformPlanner() = delete;

    // A selected event with its written duration, for the rhythm tools.
    struct Item {
        LocatedEvent located;
        Duration duration;
    };

    static InsertPlan transpose(SourceCommand::Transpose command, const InsertContext& context);
    static InsertPlan rhythm(SourceCommand::Rhythm command, const InsertContext& context);
    static InsertPlan makeAbsolute(const InsertContext& context);
    // Sequence by degree and the reshape commands.
    static InsertPlan transform(const SourceCommand& command, const InsertContext& context);

    // Why a step-range transform is not offered at the selection, or none.
    static std::optional<std::string> transformAvailability(const SourceCommand& command,
                                                            const InsertContext& context);
    // A notes track whose body begins with "\relative".
    static bool isRelativeTrack(const VariableMap& variable, const InsertContext& context);
    // The track of a variable name, or one built from the phrase of that name.
    static Track track(const std::string& name, const Song& song);

    // The written name of a pitch moved by quarter tones, spelled by the resolution.
    static std::string transposedPitchText(const Pitch& pitch, std::int64_t by,
                                           const std::optional<ScaleResolution>& resolution,
                                           const LocatedEvent& event);
    // The written name of a chord root or bass slot, without octave marks.
    static std::string chordRootText(std::int64_t slot, const std::optional<ScaleResolution>& resolution);
};

} // namespace ondrel::sketch
