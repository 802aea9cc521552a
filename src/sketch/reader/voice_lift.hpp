#pragma once

// Lifting the << { } \\ { } >> voices written inside the bars of a staff track into voice
// tracks of their own: melody keeps the first voice, melodyTwo ... melodyFour take the
// others and hold bar-filling spacers wherever the staff has no voices.

#include "sketch/model/bar.hpp"
#include "sketch/model/form.hpp"
#include "sketch/model/track.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/reader/build_context.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

struct VoiceLift {
    VoiceLift() = delete;

    // A track holding << >> voices: its place in the track list and its music's reading.
    struct Candidate {
        std::int64_t index = 0;
        SkeletonExtractor::Result extraction;
    };

    // The track list after lifting, and by staff variable the voice tracks lifted from it.
    struct Lifted {
        std::vector<Track> tracks;
        std::map<std::string, std::vector<std::string>> liftedVoices;
    };

    static Lifted lift(std::vector<Track> tracks, const std::vector<Candidate>& candidates,
                       const std::optional<Form>& form, const std::set<std::string>& taken, BuildContext& context);
    // The new staff track and its voice tracks, or none when the staff cannot be lifted.
    static std::optional<std::pair<Track, std::vector<Track>>> liftTrack(const Track& staff,
                                                                         const SkeletonExtractor::Result& extraction,
                                                                         const Form& form,
                                                                         const std::set<std::string>& taken,
                                                                         BuildContext& context);
    static bool canLift(const Bar& bar, const ExtractedBar& extracted, const Fraction& length);
    // Drops the ties that would lead from one voice into another; `lifted` is given for the
    // staff track (its lifted bar indices) and absent for a voice track.
    static void dropCrossingTies(Track& track, const std::string& staff,
                                 const std::optional<std::set<std::int64_t>>& lifted, std::int64_t line,
                                 BuildContext& context);
    static bool tieContinues(const Event& from, const Event& into);
    static Bar fillerBar(std::int64_t number, const Fraction& length, const Meter& meter);
    // Undotted spacers filling a length, longest first; none for a negative length, one
    // that needs more than 64 spacers or leaves less than a 128th.
    static std::optional<std::vector<Event>> spacers(const Fraction& filling);
    static std::vector<Event> expandingScaledSpacers(const std::vector<Event>& events);
    static Meter meter(std::int64_t bar, const Form& form);
    static std::optional<Event> lastTimedEvent(const std::vector<Event>& events);
};

} // namespace ondrel::sketch
