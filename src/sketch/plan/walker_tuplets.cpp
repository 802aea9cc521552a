#include "sketch/plan/walker.hpp"

#include "sketch/plan/scope_exit.hpp"
#include "sketch/syntax/kept_commands.hpp"

#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;
using K = VdMusic::Kind;

// Whether a 3:2 triplet group of this total length can be written (a half of 1/32 up
// to a half note).
bool isTripletGroup(const Fraction& length, const TupletRatio& ratio) {
    if (ratio.numerator != 3 || ratio.denominator != 2) return false;
    const Fraction half = length * Fraction(1, 2);
    for (std::int64_t d : {32, 16, 8, 4, 2}) {
        if (half == Fraction(1, d)) return true;
    }
    return false;
}

bool onGrid(const Fraction& value) { return (value * Fraction(64)).denominator == 1; }

} // namespace

void Walker::readTuplet(const std::vector<Argument>& arguments, VdPosition at) {
    if (!meterAt) {
        if (track) {
            fail(at, "\\tuplet in " + *track + ", bar " + std::to_string(nextBar) +
                         ": a tuplet cannot be checked until the form reads.");
        }
        fail(at, "\\tuplet is not allowed in the form.");
    }
    if (arguments.size() < 2) return;
    const auto* fraction = arguments.front().get<Argument::Fraction>();
    const VdMusic* music = arguments.back().musicValue();
    if (!fraction || !music) return;
    const std::int64_t n = fraction->numerator;
    const std::int64_t d = fraction->denominator;
    if (n <= 0 || d <= 0 || n == d) {
        fail(at, "\\tuplet " + std::to_string(n) + "/" + std::to_string(d) +
                     " is not a valid ratio; both numbers must be positive and differ.");
    }
    const auto* block = music->kind.get<K::Sequential>();
    if (!block) fail(at, "\\tuplet needs a braced list of notes.");
    std::optional<Fraction> span;
    if (arguments.size() == 3) {
        if (const auto* written = arguments[1].get<Argument::Duration>()) {
            span = readDuration(written->duration, at, false).length();
        }
    }
    const std::optional<TupletRatio> outer = activeTuplet;
    const ScopeExit restore([this, outer] { activeTuplet = outer; });
    const std::size_t first = pending.size();
    const TupletRatio ratio{n, d};
    activeTuplet = ratio;
    bool simple = true;
    const std::string refusal =
        "A \\tuplet may hold notes, rests, chords, marks, grace notes, other tuplets and kept commands; end the bar "
        "with | before anything else.";
    for (const VdMusic& element : block->items) {
        takeCommentsBefore(element.position);
        const auto& v = element.kind.value;
        bool accepted = std::holds_alternative<K::Note>(v) || std::holds_alternative<K::Chord>(v) ||
                        std::holds_alternative<K::Rest>(v) || std::holds_alternative<K::Spacer>(v) ||
                        std::holds_alternative<K::ChordSymbol>(v) || std::holds_alternative<K::Drum>(v) ||
                        std::holds_alternative<K::Figure>(v);
        if (const auto* command = std::get_if<K::Command>(&v)) {
            const std::string& name = command->name;
            if (name == "clef" || EditorialCommands::switches().contains(name) ||
                editorialWrapperNames().contains(name)) {
                accepted = true;
            } else if (voiceCommandNames().contains(name) && voiceTrack && voiceDepth == 0) {
                accepted = true;
            } else if (name == "tuplet") {
                accepted = true;
                simple = false;
            } else if (keptShape(name)) {
                accepted = true;
                simple = false;
            }
        }
        if (!accepted) fail(element.position, refusal);
        std::vector<SkeletonItem> dropped;
        step(element, dropped);
    }
    const Fraction factor(d, n);
    for (std::size_t i = first; i < pending.size(); ++i) pending[i].scale = pending[i].scale * factor;
    if (auto runs = tupletRuns(static_cast<std::int64_t>(first), static_cast<std::int64_t>(pending.size()), ratio,
                               span, simple && !outer)) {
        pendingRuns.insert(pendingRuns.end(), runs->begin(), runs->end());
    } else {
        reasons.push_back(VerbatimReason::beatTuplet());
    }
    if (trackKind && *trackKind == TrackKind::figures) {
        const bool fills = pendingLength(first) == barLength(nextBar);
        bool cleanBefore = true;
        for (std::size_t i = 0; i < first; ++i) {
            if (writtenLength(pending[i]) != Fraction::zero()) cleanBefore = false;
        }
        if (!fills || !cleanBefore) {
            fail(at, "Bar " + std::to_string(nextBar) + ": a figures track takes no tuplet but one that fills the bar.");
        }
    }
}

std::optional<std::vector<Walker::PendingRun>> Walker::tupletRuns(std::int64_t first, std::int64_t end,
                                                                  const TupletRatio& ratio,
                                                                  const std::optional<Fraction>& span,
                                                                  bool simple) const {
    if (end <= first || !simple) return std::nullopt;
    const auto len = [&](std::int64_t i) { return writtenLength(pending[static_cast<std::size_t>(i)]); };

    // Where the tuplet begins within its bar.
    Fraction onset = voiceBlock >= 1 ? voiceLead : Fraction::zero();
    std::int64_t bar = nextBar;
    const auto reduce = [&] {
        int guard = 0;
        while (onset > Fraction::zero()) {
            const Fraction length = barLength(bar);
            if (length <= Fraction::zero() || onset < length || ++guard > maxBars) break;
            onset = onset - length;
            ++bar;
        }
    };
    reduce();
    for (std::int64_t i = 0; i < first; ++i) {
        onset = onset + len(i);
        reduce();
    }
    const Fraction barLen = barLength(bar);

    // Groups of events: [start, end) with the joined flag.
    struct Group {
        std::int64_t start;
        std::int64_t end;
        bool joined;
    };
    std::vector<Group> groupsOf;
    if (!span) {
        groupsOf.push_back({first, end, false});
        std::vector<std::int64_t> timed;
        Fraction total;
        for (std::int64_t i = first; i < end; ++i) {
            total = total + len(i);
            if (len(i) > Fraction::zero()) timed.push_back(i);
        }
        const bool wholeBar = onset == Fraction::zero() && total == barLen;
        if (ratio.numerator == 3 && ratio.denominator == 2 && timed.size() >= 6 && timed.size() % 3 == 0 &&
            !wholeBar) {
            std::vector<Group> split;
            std::int64_t start = first;
            for (std::size_t k = 3; k < timed.size(); k += 3) {
                split.push_back({start, timed[k], true});
                start = timed[k];
            }
            split.push_back({start, end, false});
            bool fits = true;
            for (const Group& g : split) {
                Fraction sum;
                for (std::int64_t i = g.start; i < g.end; ++i) sum = sum + len(i);
                if (!isTripletGroup(sum, ratio)) fits = false;
            }
            if (fits) groupsOf = std::move(split);
        }
    } else {
        Fraction sum;
        std::int64_t start = first;
        for (std::int64_t i = first; i < end; ++i) {
            sum = sum + len(i);
            if (sum == *span) {
                groupsOf.push_back({start, i + 1, false});
                start = i + 1;
                sum = Fraction::zero();
            } else if (sum > *span) {
                return std::nullopt;
            }
        }
        for (std::int64_t i = start; i < end; ++i) {
            if (len(i) != Fraction::zero()) return std::nullopt;
        }
        if (groupsOf.empty()) return std::nullopt;
        groupsOf.back().end = end;
    }

    std::vector<PendingRun> runs;
    for (const Group& g : groupsOf) {
        Fraction length;
        for (std::int64_t i = g.start; i < g.end; ++i) length = length + len(i);
        if (length <= Fraction::zero()) return std::nullopt;
        const Fraction groupEnd = onset + length;
        if (groupEnd > barLen) return std::nullopt;
        const bool wholeBar = onset == Fraction::zero() && length == barLen;
        if (!wholeBar && (!isTripletGroup(length, ratio) || !onGrid(onset) || !onGrid(groupEnd))) return std::nullopt;
        runs.push_back(PendingRun{g.start, g.end, ratio, g.joined, onset, length});
        onset = groupEnd;
    }
    return runs;
}

} // namespace ondrel::sketch
