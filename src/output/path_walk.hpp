#pragma once

// The small steps the page scan reads path data and attribute tallies with: applying one
// path command to a running pen and bounding box, turning a collected token into a number,
// and picking the prevailing text among counted readings.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::output {

// A pen position in a path's own coordinates.
struct PathPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PathPoint&) const = default;
};

// Applies the command letter to the numbers collected for it, in whole groups of the
// command's size (a last, incomplete group is dropped): moves the current point (and, for a
// moveto, the subpath start) and widens the bounds by every end point and control point, so
// that the box is conservative for curves (an arc's bulge is not counted). A relative
// moveto continues as "l", an absolute one as "L". Letters that take no numbers (the blank,
// "z", any letter outside the nine commands) only drop them. The numbers are emptied.
void applyPathCommand(char32_t& command, std::vector<double>& numbers, PathPoint& current,
                      PathPoint& subpathStart, double& minX, double& maxX, double& minY, double& maxY);

// Appends the token's number to the numbers when the whole token reads as a number in the
// C locale ("+4" is 4, ".5" is 0.5; "1e", "-" and leading white space do not read), then
// empties the token. An empty token is left alone.
void flushNumber(std::string& token, std::vector<double>& numbers);

// Counts per text, in text order.
using TextCounts = std::map<std::string, std::int64_t>;

// The text with the highest count; on equal counts the one that reads as the smaller number
// (text that does not read counting as 0), and on equal numbers the first in text order.
// None for an empty table.
std::optional<std::pair<std::string, std::int64_t>> mostFrequentText(const TextCounts& counts);

} // namespace ondrel::output
