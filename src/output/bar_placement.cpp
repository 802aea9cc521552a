#include "output/bar_placement.hpp"

#include "sketch/model/song.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>

namespace ondrel::output {

namespace {

// Bar numbers come from page text: one below or above the extremes must still compare.
__extension__ typedef __int128 WideBar;

struct PlacedSystem {
    SVGPageScan::System frame;
    std::vector<SVGPageScan::Staff> staves;
};

struct OtherBarLine {
    double x = 0;
    std::int64_t piece = 0;
};

// What the marks say about one system of a page.
struct SystemMarks {
    std::map<std::int64_t, double> opening; // piece 1: the least x per bar
    std::map<std::int64_t, OtherBarLine> other;
    std::map<std::int64_t, double> start;
    std::optional<SVGPageScan::SystemExtent> extent;
};

std::vector<PlacedSystem> systemsOfPage(const SVGPageScan& scan, std::int64_t stavesPerSystem, bool& systemsRead) {
    std::vector<PlacedSystem> placed;
    const auto systems = scan.systems(stavesPerSystem);
    if (systems) {
        const auto staves = scan.stavesBySystem(stavesPerSystem);
        for (std::size_t s = 0; s < systems->size(); ++s) {
            placed.push_back({(*systems)[s], (*staves)[s]});
        }
        return placed;
    }
    systemsRead = false;
    SVGPageScan::System whole;
    const std::vector<SVGPageScan::Staff> staves = scan.staves();
    if (!staves.empty()) {
        whole.top = staves.front().top;
        whole.bottom = staves.back().bottom;
    }
    for (std::size_t i = 0; i < scan.staffLines.size(); ++i) {
        const auto& line = scan.staffLines[i];
        whole.left = i == 0 ? line.x0 : std::min(whole.left, line.x0);
        whole.right = i == 0 ? line.x1 : std::max(whole.right, line.x1);
    }
    placed.push_back({whole, {}});
    return placed;
}

// The first system from the top whose lower half-gap holds the height; the last system
// takes everything below, and a height on a midpoint belongs to the upper system.
std::size_t systemOfHeight(const std::vector<PlacedSystem>& systems, double y) {
    for (std::size_t s = 0; s + 1 < systems.size(); ++s) {
        if (y <= (systems[s].frame.bottom + systems[s + 1].frame.top) / 2) {
            return s;
        }
    }
    return systems.size() - 1;
}

template <typename Value>
void keepLeast(std::map<std::int64_t, Value>& map, std::int64_t bar, const Value& value,
               bool (*less)(const Value&, const Value&)) {
    const auto found = map.find(bar);
    if (found == map.end() || less(value, found->second)) {
        map[bar] = value;
    }
}

bool lessX(const double& a, const double& b) { return a < b; }
bool lessLineX(const OtherBarLine& a, const OtherBarLine& b) { return a.x < b.x; }

} // namespace

BarPlacement::BarPlacement(const std::vector<SVGPageScan>& scans, const std::vector<std::int64_t>& printedBars,
                           std::int64_t stavesPerSystem) {
    const std::set<std::int64_t> printed(printedBars.begin(), printedBars.end());
    std::map<std::int64_t, BarBox> boxes;
    for (std::size_t p = 0; p < scans.size(); ++p) {
        const SVGPageScan& scan = scans[p];
        const auto page = static_cast<std::int64_t>(p);
        const std::vector<PlacedSystem> systems = systemsOfPage(scan, stavesPerSystem, systemsRead);
        labelCount += static_cast<std::int64_t>(scan.barLines.size());

        std::vector<SystemMarks> marks(systems.size());
        for (const auto& barLine : scan.barLines) {
            SystemMarks& system = marks[systemOfHeight(systems, barLine.y)];
            if (barLine.piece == 1) {
                keepLeast(system.opening, barLine.bar, barLine.x, lessX);
            } else {
                keepLeast(system.other, barLine.bar, OtherBarLine{barLine.x, barLine.piece}, lessLineX);
            }
            if (barLine.systemExtent) {
                auto& extent = system.extent;
                if (!extent) {
                    extent = barLine.systemExtent;
                } else {
                    extent->top = std::min(extent->top, barLine.systemExtent->top);
                    extent->bottom = std::max(extent->bottom, barLine.systemExtent->bottom);
                }
            }
        }
        for (const auto& barStart : scan.barStarts) {
            keepLeast(marks[systemOfHeight(systems, barStart.y)].start, barStart.bar, barStart.x, lessX);
        }

        // Rows: the bar lines' system extents when every system has one, else the staves'.
        const bool extentsOfAll = std::all_of(marks.begin(), marks.end(),
                                              [](const SystemMarks& system) { return system.extent.has_value(); });
        std::vector<SVGPageScan::SystemExtent> extents;
        for (std::size_t s = 0; s < systems.size(); ++s) {
            extents.push_back(extentsOfAll ? *marks[s].extent
                                           : SVGPageScan::SystemExtent{systems[s].frame.top, systems[s].frame.bottom});
        }
        const auto firstRow = static_cast<std::int64_t>(rows.size());
        for (std::size_t s = 0; s < systems.size(); ++s) {
            Row row;
            row.page = page;
            row.y0 = s == 0 ? 0 : (extents[s - 1].bottom + extents[s].top) / 2;
            if (s + 1 < systems.size()) {
                row.y1 = (extents[s].bottom + extents[s + 1].top) / 2;
            } else {
                row.y1 = scan.viewBox.size() == 4 ? std::max(extents[s].bottom, scan.viewBox[3]) : extents[s].bottom;
            }
            for (const SVGPageScan::Staff& staff : systems[s].staves) {
                row.staves.push_back({staff.top, staff.bottom});
            }
            rows.push_back(std::move(row));
        }

        for (std::size_t s = 0; s < systems.size(); ++s) {
            const SVGPageScan::System& frame = systems[s].frame;
            const SystemMarks& system = marks[s];
            if (system.other.empty() && system.opening.empty()) {
                continue;
            }
            WideBar last = system.other.empty() ? system.opening.rbegin()->first : system.other.rbegin()->first;
            const WideBar first = !system.opening.empty() ? WideBar{system.opening.begin()->first}
                                                          : WideBar{system.other.begin()->first} - 1;
            if (!system.other.empty() && system.other.rbegin()->second.piece == -1) {
                --last;
            }
            if (last < first) {
                continue;
            }
            // Only printed bars keep their boxes, so only they are walked.
            for (auto b = printed.lower_bound(first < WideBar{INT64_MIN} ? INT64_MIN : static_cast<std::int64_t>(first));
                 b != printed.end() && WideBar{*b} <= last; ++b) {
                const std::int64_t bar = *b;
                double left = frame.left;
                if (WideBar{bar} == first) {
                    if (const auto opening = system.opening.find(bar); opening != system.opening.end()) {
                        left = opening->second;
                    }
                    if (const auto start = system.start.find(bar); start != system.start.end()) {
                        left = std::max(left, start->second - 0.5);
                    }
                } else if (const auto other = system.other.find(bar); other != system.other.end()) {
                    left = other->second.x;
                }
                double right = frame.right;
                if (bar < INT64_MAX) {
                    if (const auto next = system.other.find(bar + 1); next != system.other.end()) {
                        right = next->second.x;
                    }
                }
                boxes[bar] = BarBox{bar,           page,       static_cast<std::int64_t>(s),
                                    firstRow + static_cast<std::int64_t>(s),
                                    left,          std::max(right, left + 1),
                                    frame.top,     frame.bottom, false};
            }
        }
    }

    std::vector<std::int64_t> sorted = printedBars;
    std::sort(sorted.begin(), sorted.end());
    for (const std::int64_t bar : sorted) {
        if (const auto box = boxes.find(bar); box != boxes.end()) {
            bars.push_back(box->second);
        } else {
            unplaced.push_back(bar);
        }
    }
}

namespace {

std::vector<std::int64_t> printedBarsOfSong(const sketch::Song& song) {
    std::set<std::int64_t> numbers;
    for (const auto& section : song.form.sections) {
        for (std::int64_t bar = section.bars.lowerBound; bar <= section.bars.upperBound; ++bar) {
            numbers.insert(bar);
            if (bar == INT64_MAX) {
                break;
            }
        }
    }
    return {numbers.begin(), numbers.end()};
}

std::int64_t stavesPerSystemOfSong(const sketch::Song& song) {
    return std::count_if(song.tracks.begin(), song.tracks.end(), [](const sketch::Track& track) {
        return (track.kind == sketch::TrackKind::notes || track.kind == sketch::TrackKind::drums) && !track.isVoice;
    });
}

std::vector<SVGPageScan> scansOfPages(const std::vector<std::string>& pages) {
    std::vector<SVGPageScan> scans;
    scans.reserve(pages.size());
    for (const std::string& page : pages) {
        scans.emplace_back(page);
    }
    return scans;
}

} // namespace

BarPlacement::BarPlacement(const std::vector<std::string>& pages, const sketch::Song& song)
    : BarPlacement(scansOfPages(pages), printedBarsOfSong(song), stavesPerSystemOfSong(song)) {}

} // namespace ondrel::output
