#include "sketch/writer/layout_block.hpp"

#include "sketch/model/song.hpp"
#include "sketch/writer/bar_lookup.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

namespace ondrel::sketch {

namespace {

std::string alterationName(std::int64_t alteration) {
    switch (alteration) {
    case -4: return "DOUBLE-FLAT";
    case -3: return "THREE-Q-FLAT";
    case -2: return "FLAT";
    case -1: return "SEMI-FLAT";
    case 1: return "SEMI-SHARP";
    case 2: return "SHARP";
    case 3: return "THREE-Q-SHARP";
    case 4: return "DOUBLE-SHARP";
    default: return "NATURAL";
    }
}

bool hasQuarterToneTonic(const Song& song) {
    return std::any_of(song.form.sections.begin(), song.form.sections.end(),
                       [](const Section& section) { return section.key && section.key->tonic % 2 != 0; });
}

class RestRunScan {
public:
    RestRunScan(const Track& track, const Form& form, const std::set<std::int64_t>& fixedBars)
        : track_(track), fixed_(fixedBars) {
        for (const auto& section : form.sections) {
            sectionStarts_.insert(section.bars.lowerBound);
        }
        for (const auto& [bar, length] : form.cadenzas) {
            fixed_.insert(bar + 1);
        }
        if (form.pickup) {
            fixed_.insert(1);
        }
        for (const auto& [bar, length] : form.ownLengths) {
            fixed_.insert(bar);
        }
    }

    void walk(const std::vector<SkeletonItem>& items) {
        for (const auto& item : items) {
            if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value)) {
                scan(bars->range);
            } else if (const auto* repeat = std::get_if<SkeletonItem::Repeat>(&item.value)) {
                walk(repeat->body);
            } else if (const auto* alternative = std::get_if<SkeletonItem::Alternative>(&item.value)) {
                for (const auto& ending : alternative->endings) {
                    walk(ending.body);
                }
            } else if (const auto* volta = std::get_if<SkeletonItem::Volta>(&item.value)) {
                walk(volta->body);
            }
        }
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> runs;

private:
    void close(std::int64_t end) {
        if (open_ && end > *open_) {
            runs.emplace_back(*open_, end);
        }
        open_.reset();
    }

    void scan(const BarRange& range) {
        for (std::int64_t n = range.lowerBound; n <= range.upperBound; ++n) {
            if (fixed_.contains(n)) {
                close(n - 1);
                continue;
            }
            const Bar* bar = barNumbered(track_, n);
            if (bar == nullptr || !isRestBar(*bar, track_.kind)) {
                close(n - 1);
            } else if (sectionStarts_.contains(n)) {
                close(n - 1);
                open_ = n;
            } else if (!open_) {
                open_ = n;
            }
        }
        close(range.upperBound);
    }

    const Track& track_;
    std::set<std::int64_t> fixed_;
    std::set<std::int64_t> sectionStarts_;
    std::optional<std::int64_t> open_;
};

} // namespace

const std::vector<std::string>& proportionalNotationLines() {
    static const std::vector<std::string> lines{
        "\\context {",
        "  \\Score",
        "  proportionalNotationDuration = #(if (>= (cadr (vd:version)) 25) 1/8 (vd:make-moment 1/8))",
        "  \\override SpacingSpanner.uniform-stretching = ##t",
        "}",
    };
    return lines;
}

std::string keyAlterationOrder() {
    static constexpr std::array<std::int64_t, 8> groups{-2, -1, -3, 2, 1, 3, -4, 4};
    static constexpr std::array<std::int64_t, 7> flatSteps{6, 2, 5, 1, 4, 0, 3};
    static constexpr std::array<std::int64_t, 7> sharpSteps{3, 0, 4, 1, 5, 2, 6};
    std::string order;
    for (std::int64_t alteration : groups) {
        for (std::int64_t step : alteration < 0 ? flatSteps : sharpSteps) {
            if (!order.empty()) {
                order += ' ';
            }
            order += "(" + std::to_string(step) + " . ," + alterationName(alteration) + ")";
        }
    }
    return order;
}

std::vector<std::string> layoutBlock(const Song& song, std::int64_t level, const std::vector<std::string>& extraLines,
                                     bool web) {
    const std::string indent(static_cast<std::size_t>(std::max<std::int64_t>(level, 0)) * 2, ' ');
    const bool quarterTones = hasQuarterToneTonic(song);
    if (!quarterTones && extraLines.empty() && !web) {
        return {indent + "\\layout { \\context { \\Score skipBars = ##t } }"};
    }
    std::vector<std::string> lines{indent + "\\layout {", indent + "  \\context {", indent + "    \\Score"};
    if (web) {
        lines.push_back(indent + "    skipBars = ##f");
        lines.push_back(indent + "    \\override NonMusicalPaperColumn.line-break-permission = ##f");
    } else {
        lines.push_back(indent + "    skipBars = ##t");
    }
    if (quarterTones) {
        lines.push_back(indent + "    keyAlterationOrder = #`(" + keyAlterationOrder() + ")");
    }
    lines.push_back(indent + "  }");
    for (const auto& line : extraLines) {
        lines.push_back(indent + "  " + line);
    }
    lines.push_back(indent + "}");
    return lines;
}

// Beyond plain rests, a bar whose rests carry a grace group, a size or a
// remark, or that holds extra voices, is no rest bar: a multi-bar rest would
// drop them.
bool isRestBar(const Bar& bar, TrackKind kind) {
    if (kind == TrackKind::figures || !bar.runs.empty() || bar.verbatim || bar.events.empty() ||
        !bar.trailingCommands.empty() || !bar.voices.empty()) {
        return false;
    }
    return std::all_of(bar.events.begin(), bar.events.end(), [kind](const Event& event) {
        if (event.wholeTie || !event.pitchTies.empty() || !event.marks.empty() || !event.commands.empty() ||
            event.grace || event.size != NoteSize::normal || event.remark) {
            return false;
        }
        const auto& value = event.kind().value;
        if (kind == TrackKind::chords) {
            return std::holds_alternative<EventKind::Spacer>(value);
        }
        return std::holds_alternative<EventKind::Rest>(value);
    });
}

std::vector<std::pair<std::int64_t, std::int64_t>> restBarRuns(const Track& track, const Form& form,
                                                               const std::set<std::int64_t>& fixedBars) {
    RestRunScan scan(track, form, fixedBars);
    scan.walk(skeletonStructure(form.skeleton));
    return std::move(scan.runs);
}

std::string restRunText(std::int64_t barCount, std::int64_t numerator, std::int64_t denominator, bool spacer) {
    Duration duration = Duration::filling(numerator, denominator);
    auto multipliers = duration.multipliers;
    multipliers.push_back(barCount);
    if (auto extended = Duration::make(duration.base, duration.dots, multipliers)) {
        duration = *extended;
    }
    return (spacer ? "s" : "R") + duration.text();
}

} // namespace ondrel::sketch
