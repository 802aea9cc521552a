#include "sketch/writer/chord_name_exceptions.hpp"

#include "sketch/model/song.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/writer/header_lines.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace ondrel::sketch {

namespace {

using Shape = std::vector<std::int64_t>;

// The shapes with a name of their own and the markup printed for each.
const std::map<Shape, std::string>& exceptionTable() {
    static const std::map<Shape, std::string> table{
        {{0, 7, 14}, "\"neu\""},
        {{0, 7, 14, 20}, "\"neu\" \\super \"7\""},
    };
    return table;
}

std::string stepName(std::int64_t step) {
    const std::int64_t n = 72 + step;
    const std::int64_t pitchClass = floorMod(n, std::int64_t{24});
    // Class 23 is c quarter-flat of the next octave.
    const std::int64_t octave = floorDiv(n, std::int64_t{24}) + (pitchClass == 23 ? 1 : 0);
    std::string name = pitchClassName(pitchClass);
    if (octave > 3) {
        name.append(static_cast<std::size_t>(octave - 3), '\'');
    } else if (octave < 3) {
        name.append(static_cast<std::size_t>(3 - octave), ',');
    }
    return name;
}

} // namespace

std::vector<std::vector<std::int64_t>> chordNameExceptionShapes(const Song& song) {
    std::set<Shape> used;
    for (const auto& track : song.tracks) {
        if (track.kind != Track::Kind::chords) {
            continue;
        }
        for (const auto& bar : track.bars) {
            for (const auto& event : bar.events) {
                const auto* chord = std::get_if<EventKind::NoteChord>(&event.kind().value);
                if (chord == nullptr || chord->pitches.empty()) {
                    continue;
                }
                Shape numbers;
                for (const auto& pitch : chord->pitches) {
                    numbers.push_back(pitch.slot());
                }
                if (std::none_of(numbers.begin(), numbers.end(),
                                 [](std::int64_t n) { return floorMod(n, std::int64_t{2}) == 1; })) {
                    continue;
                }
                std::sort(numbers.begin(), numbers.end());
                const auto lowest = numbers.front();
                for (auto& n : numbers) {
                    n -= lowest;
                }
                if (exceptionTable().contains(numbers)) {
                    used.insert(numbers);
                }
            }
        }
    }
    return {used.begin(), used.end()};
}

std::optional<std::vector<std::string>> chordNameExceptionLines(const Song& song) {
    const auto shapes = chordNameExceptionShapes(song);
    if (shapes.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> lines{"sketchChordNames = {"};
    for (const auto& shape : shapes) {
        std::string names;
        for (const auto step : shape) {
            names += (names.empty() ? "" : " ") + stepName(step);
        }
        lines.push_back("  <" + names + ">1-\\markup { " + exceptionTable().at(shape) + " }");
    }
    lines.emplace_back("}");
    lines.emplace_back(
        "sketchExceptions = #(append (sequential-music-to-chord-exceptions sketchChordNames #t) ignatzekExceptions)");
    return lines;
}

} // namespace ondrel::sketch
