#pragma once

#include "sketch/model/form.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

// The same skeleton item with every bar number moved by an offset, through all nested bodies.
SkeletonItem shifted(const SkeletonItem& item, std::int64_t offset);

// The name of the clef in force at a bar: the last clef event of the main events of the
// bars numbered below it.
std::optional<std::string> clef(const Track& track, std::int64_t before);

// The words of lyrics that fall on a bar range of their (unsplit) track; none when the cut
// is out of order or leaves braces, strings or comments open.
std::optional<Lyrics> excerpt(const Lyrics& lyrics, const Track& track, const BarRange& bars, bool isFirstMovement);

// One movement cut out as a consistent song of its own, numbered from bar 1; none for a
// number out of range, a kept track lacking one of the movement's bars, or a result that
// fails the song's checks. Without keepAllTracks only the tracks printed in it are kept.
std::optional<Song> song(const Song& whole, std::int64_t forMovement, bool keepAllTracks);

} // namespace ondrel::sketch
