#include "output/path_walk.hpp"

#include "output/svg_values.hpp"
#include "sketch/text/unicode_text.hpp"

#include <cstddef>

namespace ondrel::output {

namespace {

// How many numbers one group of a command takes; 0 for letters that take none.
std::size_t pathGroupSize(char32_t lowered) {
    switch (lowered) {
    case U'm':
    case U'l':
    case U't': return 2;
    case U'h':
    case U'v': return 1;
    case U'c': return 6;
    case U's':
    case U'q': return 4;
    case U'a': return 7;
    default: return 0;
    }
}

char32_t asciiLowered(char32_t letter) {
    return (letter >= U'A' && letter <= U'Z') ? letter - U'A' + U'a' : letter;
}

void widenPathBounds(double x, double y, double& minX, double& maxX, double& minY, double& maxY) {
    if (x < minX) minX = x;
    if (!(x < maxX)) maxX = x;
    if (y < minY) minY = y;
    if (!(y < maxY)) maxY = y;
}

double readTextAsNumber(const std::string& text) { return svgConvertDouble(text).value_or(0.0); }

} // namespace

void applyPathCommand(char32_t& command, std::vector<double>& numbers, PathPoint& current,
                      PathPoint& subpathStart, double& minX, double& maxX, double& minY, double& maxY) {
    const bool relative = sketch::text::isLowercase(command);
    const std::size_t size = pathGroupSize(asciiLowered(command));
    if (size == 0) {
        numbers.clear();
        return;
    }
    for (std::size_t at = 0; at + size <= numbers.size(); at += size) {
        const double* g = numbers.data() + at;
        const PathPoint base = relative ? current : PathPoint{};
        switch (asciiLowered(command)) {
        case U'm':
        case U'l':
        case U't':
            current = {base.x + g[0], base.y + g[1]};
            if (asciiLowered(command) == U'm') {
                subpathStart = current;
                command = relative ? U'l' : U'L';
            }
            break;
        case U'h': current.x = base.x + g[0]; break;
        case U'v': current.y = base.y + g[0]; break;
        case U'c':
            widenPathBounds(base.x + g[0], base.y + g[1], minX, maxX, minY, maxY);
            widenPathBounds(base.x + g[2], base.y + g[3], minX, maxX, minY, maxY);
            current = {base.x + g[4], base.y + g[5]};
            break;
        case U's':
        case U'q':
            widenPathBounds(base.x + g[0], base.y + g[1], minX, maxX, minY, maxY);
            current = {base.x + g[2], base.y + g[3]};
            break;
        case U'a': current = {base.x + g[5], base.y + g[6]}; break;
        default: break;
        }
        widenPathBounds(current.x, current.y, minX, maxX, minY, maxY);
    }
    numbers.clear();
}

void flushNumber(std::string& token, std::vector<double>& numbers) {
    if (token.empty()) {
        return;
    }
    if (const auto number = svgConvertDouble(token)) {
        numbers.push_back(*number);
    }
    token.clear();
}

std::optional<std::pair<std::string, std::int64_t>> mostFrequentText(const TextCounts& counts) {
    if (counts.empty()) {
        return std::nullopt;
    }
    auto best = counts.begin();
    for (auto entry = std::next(counts.begin()); entry != counts.end(); ++entry) {
        if (entry->second > best->second ||
            (entry->second == best->second && readTextAsNumber(entry->first) < readTextAsNumber(best->first))) {
            best = entry;
        }
    }
    return *best;
}

} // namespace ondrel::output
