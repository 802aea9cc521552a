#pragma once

// The loudness of one track over time on the MIDI velocity scale, from its dynamic marks
// and hairpins.

#include "sketch/model/event.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/performance/performance_builder.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct Song;
class Track;

struct Dynamics {
    Dynamics() = delete;

    class Cue {
    public:
        // A dynamic mark's level.
        struct Set { std::int64_t velocity = 0; bool operator==(const Set&) const = default; };
        // The start of a crescendo (up) or decrescendo.
        struct Ramp { bool up = true; bool operator==(const Ramp&) const = default; };
        // The end of a hairpin.
        struct End { bool operator==(const End&) const = default; };

        std::variant<Set, Ramp, End> value;

        static Cue set(std::int64_t velocity) { return Cue{Set{velocity}}; }
        static Cue ramp(bool up) { return Cue{Ramp{up}}; }
        static Cue end() { return Cue{End{}}; }

        bool operator==(const Cue&) const = default;
    };

    using TimedCue = std::pair<double, Cue>;

    struct Timeline {
        struct Segment {
            double from = 0;
            double fromLevel = 0;
            double to = 0;
            double toLevel = 0;

            bool operator==(const Segment&) const = default;
        };

        double unmarked = 0;
        std::vector<Segment> segments;

        // Appends the segments of cues sorted by time; the last ramp runs to `end`.
        void addSegments(const std::vector<TimedCue>& cues, double end);
        double level(double at) const;
        // The level rounded half away from zero into 1...127.
        std::int64_t velocity(double at) const;

        bool operator==(const Timeline&) const = default;
    };

    // The mark table: "sf" 113, "fffff" 127 ... "ppppp" 5.
    static const std::vector<std::pair<std::string, std::int64_t>>& markVelocities();
    static std::optional<std::int64_t> velocity(std::string_view named);
    static std::optional<Cue> cue(std::string_view forMark);
    // The word of a dynamic mark as written (without removing tweaks), or none.
    static std::optional<std::string> dynamicName(std::string_view ofMark);
    static double rampTarget(double from, bool up);

    static void collectCues(const std::vector<Event>& events, const PerformanceBuilder::ScheduledBar& bar,
                            const Fraction& onset, std::vector<TimedCue>& into);
    static Timeline timeline(const Track& track, const Song& song,
                             const std::vector<PerformanceBuilder::ScheduledBar>& bars, double end);
};

} // namespace ondrel::sketch
