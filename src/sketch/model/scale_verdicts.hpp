#pragma once

#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A scale of the same set that lies one or two notes away from a given scale.
struct ScaleSibling {
    // A note the sibling has and the given scale lacks: its 1-based degree in the
    // sibling's ascending form and its slot above the root.
    struct Difference {
        std::int64_t degree = 0;
        std::int64_t slot = 0;
        bool operator==(const Difference&) const = default;
    };

    std::string code;
    std::string name;
    std::vector<Difference> differences;
    std::int64_t changedNotes = 0;

    bool operator==(const ScaleSibling&) const = default;

    // The siblings of a scale among a library's scales, fewer changed notes first, then
    // in library order; of scales with one ascending mask only the first is kept.
    static std::vector<ScaleSibling> siblings(const Scale& scale, const std::vector<Scale>& scales);
    // The siblings from the table of the current library; none for an unknown code.
    static std::vector<ScaleSibling> siblings(const Scale& scale);
    // The siblings of every scale of the current library by code, rebuilt when the
    // library's revision changes.
    static std::map<std::string, std::vector<ScaleSibling>> table();
};

// How a pitch stands against the scale in force.
class ScaleVerdict {
public:
    struct InKey {
        std::int64_t degree = 0;
        bool operator==(const InKey&) const = default;
    };
    struct Alternate {
        std::int64_t degree = 0;
        bool operator==(const Alternate&) const = default;
    };
    struct Substitute {
        std::string sibling;
        std::string name;
        std::int64_t degree = 0;
        bool operator==(const Substitute&) const = default;
    };
    struct Out {
        std::int64_t nearestDegree = 0;
        std::int64_t quarterTones = 0;
        bool operator==(const Out&) const = default;
    };

    std::variant<InKey, Alternate, Substitute, Out> value;

    static ScaleVerdict inKey(std::int64_t degree) { return {InKey{degree}}; }
    static ScaleVerdict alternate(std::int64_t degree) { return {Alternate{degree}}; }
    static ScaleVerdict substitute(std::string sibling, std::string name, std::int64_t degree) {
        return {Substitute{std::move(sibling), std::move(name), degree}};
    }
    static ScaleVerdict out(std::int64_t nearestDegree, std::int64_t quarterTones) {
        return {Out{nearestDegree, quarterTones}};
    }

    bool isInScale() const;

    bool operator==(const ScaleVerdict&) const = default;
};

// The least fitting verdict among a chord's pitches and how many of them leave the scale.
struct ChordScaleVerdict {
    std::optional<ScaleVerdict> worst;
    std::int64_t outOfScaleCount = 0;

    bool operator==(const ChordScaleVerdict&) const = default;

    // The verdict of a chord's pitches in a resolution; no worst verdict without one.
    static ChordScaleVerdict of(const std::vector<Pitch>& pitches, const std::optional<ScaleResolution>& resolution);
};

// The verdict of a chord's pitches against the scale in force at a bar of a song.
ChordScaleVerdict chordScaleVerdict(const Song& song, const std::vector<Pitch>& pitches, std::int64_t bar);

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::ScaleVerdict> {
    std::size_t operator()(const ondrel::sketch::ScaleVerdict& verdict) const noexcept;
};
template <> struct std::hash<ondrel::sketch::ScaleSibling> {
    std::size_t operator()(const ondrel::sketch::ScaleSibling& sibling) const noexcept;
};
template <> struct std::hash<ondrel::sketch::ChordScaleVerdict> {
    std::size_t operator()(const ondrel::sketch::ChordScaleVerdict& verdict) const noexcept;
};
