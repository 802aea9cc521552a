#pragma once

// Which of a few channels of one track each note plays on, which key it strikes, and the
// key tuning every channel needs so that each note sounds at its exact pitch in cents.

#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace ondrel::playback {

struct ChannelPlanner {
    ChannelPlanner() = delete;

    struct Plan {
        // By note index: the local channel (0 ... channelCount - 1) and the key.
        std::vector<std::int64_t> channelOfNote;
        std::vector<std::int64_t> keyOfNote;
        // Per local channel, the pitch in cents of keys 0 to 127.
        std::vector<std::vector<double>> tables;
        // Notes that will not sound at their exact pitch.
        std::set<std::int64_t> mistuned;
        std::int64_t channelCount = 0;

        bool operator==(const Plan&) const = default;
    };

    static constexpr std::int64_t channelsPerTrack() { return 4; }

    // `octaveOffset` shifts every note by whole octaves; `octaveOffsets`, when given and
    // long enough, shifts a note by its own. A limit below 1 counts as 1.
    static Plan plan(const std::vector<sketch::PerformedNote>& notes, std::int64_t octaveOffset,
                     const std::optional<std::vector<std::int64_t>>& octaveOffsets, std::int64_t maxChannels);
};

} // namespace ondrel::playback
