#include "sketch/edit/track_moves.hpp"

#include "sketch/grid/grid_error.hpp"

namespace ondrel::sketch {

namespace {

std::string count(std::uint64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string renamedClause(std::int64_t renamed) {
    if (renamed <= 0) {
        return "";
    }
    return "; " + count(static_cast<std::uint64_t>(renamed), "note", "notes") +
           " past a double accidental named from the key";
}

} // namespace

std::string trackMoveSummary(const Track& track, std::int64_t letters, std::int64_t slots, const TrackMove& move,
                             bool toSoundingPitch) {
    const std::string words = transpositionWords(letters, slots);
    std::string summary = toSoundingPitch ? "Moved " + track.displayName() + " to sounding pitch, " + words +
                                                "; Print Part still prints it at written pitch"
                                          : "Moved " + track.displayName() + " " + words;
    summary += renamedClause(move.renamed);
    if (move.writtenOut > 0) {
        summary += "; " + count(static_cast<std::uint64_t>(move.writtenOut), "phrase use", "phrase uses") +
                   " written out as bars";
    }
    return summary;
}

std::string songTranspositionSummary(std::int64_t semitones, std::int64_t renamed) {
    const std::uint64_t size = semitones < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(semitones)
                                             : static_cast<std::uint64_t>(semitones);
    return std::string("Transposed the song ") + (semitones < 0 ? "down " : "up ") +
           count(size, "semitone", "semitones") + renamedClause(renamed);
}

Interval soundingIntervalOrRefusal(const Track& track) {
    if (auto interval = soundingInterval(track)) {
        return *interval;
    }
    throw GridError::transformRefused(track.displayName() +
                                      " has no transposition set, so there is no written pitch to move from.");
}

} // namespace ondrel::sketch
