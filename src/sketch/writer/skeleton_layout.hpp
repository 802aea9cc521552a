#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/form.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

// Collects finished lines of text.
struct LineWriter {
    std::vector<std::string> lines;

    // Appends a line with two spaces of indentation per level.
    void line(std::int64_t indent, const std::string& text);
};

// Lays a form skeleton out as indented lines: where lines break, how repeats,
// alternatives, voltas, section marks and the fine mark are written, and which
// bars share a line. The bars' own text comes from the owner's callbacks. A
// layout serves one call and is discarded.
struct SkeletonLayout {
    using RenderBars = std::function<std::vector<std::string>(const BarRange&)>;
    using RenderRun = std::function<std::string(const BarRange&)>;

    // A stretch of a bar range: plain bars, or a run written as one string.
    struct Piece {
        BarRange bars;
        bool isRun = false;

        bool operator==(const Piece&) const = default;
    };

    std::vector<SkeletonItem> skeleton;
    std::optional<std::int64_t> maxBarsPerLine;
    // The strings of the bars, in order; one that begins with "\clef" is a clef command.
    RenderBars renderBars;
    // Ranges written as one string each, sorted by lower bound, not overlapping.
    std::vector<BarRange> runs;
    RenderRun renderRun;
    // Bars that each get a line of their own.
    std::set<std::int64_t> ownLine;
    // Commands written before a bar.
    std::map<std::int64_t, std::vector<std::string>> commands;
    // Repeats, alternatives and voltas written as their plain bodies.
    bool flat = false;
    // The first bar of every section; consulted only when flat.
    std::set<std::int64_t> sectionStarts;
    LineWriter out;
    std::vector<std::string> pending;
    std::vector<std::int64_t> pendingBars;

    // Writes the skeleton at the level, ends the pending line and gives all lines.
    std::vector<std::string> render(std::int64_t indent);
    void writeItems(const std::vector<SkeletonItem>& items, std::int64_t indent);
    void writeBars(const BarRange& range, std::int64_t indent);
    void placeCommands(std::int64_t beforeBar, std::int64_t indent);
    // The items written on one line, as strings.
    std::vector<std::string> inlineTokens(const std::vector<SkeletonItem>& items) const;
    std::vector<Piece> barPieces(const BarRange& range) const;
    std::vector<Piece> splitOwnLineBars(const BarRange& range) const;
    // Ends the pending line at the level; nothing when it is empty.
    void flush(std::int64_t indent);

private:
    std::string endingText(const Ending& ending, bool inlineForm) const;
    std::string voltaText(const SkeletonItem::Volta& volta) const;
};

// The volta numbers joined by "," or "#'()" for none.
std::string voltaSpecText(const std::vector<std::int64_t>& spec);

} // namespace ondrel::sketch
