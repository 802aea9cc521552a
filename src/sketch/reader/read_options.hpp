#pragma once

// The switches of one read of sketch text, and what a read of the earlier sketch format
// collects for converting it.

#include "sketch/model/key.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// An option set over a signed 64-bit raw value. Unknown bits are kept as given.
struct ReadOptions {
    std::int64_t rawValue = 0;

    constexpr ReadOptions() = default;
    constexpr explicit ReadOptions(std::int64_t raw) : rawValue(raw) {}
    // The bitwise OR of the members.
    ReadOptions(std::initializer_list<ReadOptions> members);

    // Accept the earlier sketch format and collect what it holds in the conversion notes.
    static constexpr ReadOptions earlierFormat() { return ReadOptions(1); }
    // Leave the << >> voices of a track in place instead of lifting them into voice tracks.
    static constexpr ReadOptions noVoiceLift() { return ReadOptions(2); }

    bool contains(ReadOptions member) const { return (rawValue & member.rawValue) == member.rawValue; }
    bool isEmpty() const { return rawValue == 0; }
    bool isDisjoint(ReadOptions other) const { return (rawValue & other.rawValue) == 0; }

    ReadOptions unionWith(ReadOptions other) const { return ReadOptions(rawValue | other.rawValue); }
    ReadOptions intersection(ReadOptions other) const { return ReadOptions(rawValue & other.rawValue); }
    ReadOptions symmetricDifference(ReadOptions other) const { return ReadOptions(rawValue ^ other.rawValue); }
    ReadOptions subtracting(ReadOptions other) const { return ReadOptions(rawValue & ~other.rawValue); }

    // Adds the member; true when it was not yet present.
    bool insert(ReadOptions member);
    // Removes the member; the part of it that was present, or none when none was.
    std::optional<ReadOptions> remove(ReadOptions member);

    bool operator==(const ReadOptions&) const = default;
};

// What a read with ReadOptions::earlierFormat() collected; empty after any other read.
struct ConversionNotes {
    std::vector<ScaleRef> sectionScales;         // one per section of the form, in order
    std::optional<std::string> intonation;       // the sketchIntonation header field
    std::map<std::string, std::int64_t> velocities;  // track variable -> velocity 1...127
    std::map<std::string, ScaleRef> droppedScales;   // track variable -> its scale setting

    bool isEmpty() const {
        return sectionScales.empty() && !intonation && velocities.empty() && droppedScales.empty();
    }

    bool operator==(const ConversionNotes&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::ReadOptions> {
    std::size_t operator()(const ondrel::sketch::ReadOptions& options) const noexcept {
        return std::hash<std::int64_t>{}(options.rawValue);
    }
};
