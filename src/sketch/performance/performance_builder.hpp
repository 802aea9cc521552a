#pragma once

// Renders a whole song into a performance: the played bars laid out in seconds, every
// track's events turned into timed notes with velocities, articulations, legato joins and
// pedals, and the playhead timeline.

#include "sketch/model/form.hpp"
#include "sketch/performance/articulations.hpp"
#include "sketch/performance/performance.hpp"
#include "sketch/performance/tempo_curve.hpp"

#include <utility>
#include <vector>

namespace ondrel::sketch {

struct Song;

struct PerformanceBuilder {
    PerformanceBuilder() = delete;

    // One played bar placed in time.
    struct ScheduledBar {
        PlayedBar played;
        Section section;
        double start = 0;
        double seconds = 0;
        // Seconds of a whole note at the bar's starting tempo.
        double secondsPerWhole = 2;
        TempoCurve curve;

        // Seconds from the bar's start to an offset in whole notes.
        double secondsAtWholes(double atWholes) const;

        bool operator==(const ScheduledBar&) const = default;
    };

    // The played bars in playing order and the total seconds.
    static std::pair<std::vector<ScheduledBar>, double> schedule(const Song& song);

    // `available` answers which articulations an instrument's sound plays with samples of
    // its own.
    static Performance build(const Song& song, const Articulations::Availability& available);

    static void sortNotes(std::vector<PerformedNote>& notes);
    static void sortPedals(std::vector<PedalEvent>& pedals);
    static void sortChanges(std::vector<InstrumentChange>& changes);
};

} // namespace ondrel::sketch
