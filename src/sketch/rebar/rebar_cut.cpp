#include "sketch/rebar/rebar_cut.hpp"

#include "sketch/syntax/command_text.hpp"

#include <algorithm>
#include <map>

namespace ondrel::sketch {

namespace {

GridError doesNotFit() { return GridError::replacement("The re-barred music does not fit its bars."); }

bool isSilentKind(const Event& e) {
    return std::holds_alternative<EventKind::Rest>(e.kind().value) ||
           std::holds_alternative<EventKind::Spacer>(e.kind().value);
}

bool sounds(const Event& e) {
    const auto& v = e.kind().value;
    return std::holds_alternative<EventKind::Note>(v) || std::holds_alternative<EventKind::NoteChord>(v) ||
           std::holds_alternative<EventKind::Drums>(v);
}

struct Piece {
    std::int64_t bar = 0;
    Fraction start;
    Fraction end;
};

// Whether a rest or spacer unit is taken into the rest stretch before it.
bool joinsRest(const StreamUnit& last, const StreamUnit& unit) {
    const Event& a = last.first();
    const Event& b = unit.first();
    return isSilentKind(a) && a.kind() == b.kind() && a.marks.empty() && b.marks.empty() && unit.leading.empty() &&
           last.start + last.length == unit.start && b.commands.empty() && last.endCommands.empty() && !last.run &&
           !unit.run && a.size == b.size && !b.remark;
}

} // namespace

RebarCut RebarCut::lay(std::vector<StreamUnit> units, const std::vector<Event>& trailing, const Fraction& barLength,
                       const Fraction& atLeast, TrackKind kind, bool keepsFinalTie,
                       const std::vector<Placement>& commands,
                       const std::function<GridError(const Fraction&)>& runRefusal) {
    // Every run must be filled by the units that lie in it.
    std::map<Fraction, Fraction> runSums;
    for (const StreamUnit& u : units)
        if (u.run) runSums[u.start + u.run->offset] = runSums[u.start + u.run->offset] + u.length;
    for (const StreamUnit& u : units) {
        if (!u.run) continue;
        Fraction runStart = u.start + u.run->offset;
        if (runSums[runStart] != u.run->length) throw runRefusal(runStart);
    }

    std::stable_sort(units.begin(), units.end(),
                     [](const StreamUnit& a, const StreamUnit& b) { return a.start < b.start; });
    std::vector<StreamUnit> filled;
    Fraction position;
    for (StreamUnit& u : units) {
        if (position < u.start) filled.push_back(StreamUnit::filler(position, u.start, kind));
        position = u.start + u.length;
        filled.push_back(std::move(u));
    }

    Fraction total = std::max(position, atLeast);
    std::int64_t barCount = std::max<std::int64_t>(1, -wholePart(Fraction::zero() - total, barLength));
    Fraction full = Fraction(barCount) * barLength;
    RebarCut cut;
    cut.padding = full - total;
    if (position < full) filled.push_back(StreamUnit::filler(position, full, kind));

    std::vector<StreamUnit> list;
    for (StreamUnit& u : filled) {
        if (!list.empty() && joinsRest(list.back(), u)) list.back().length = list.back().length + u.length;
        else list.push_back(std::move(u));
    }

    auto count = static_cast<std::size_t>(barCount);
    cut.bars.assign(count, {});
    cut.runs.assign(count, {});
    cut.trailingCommands.assign(count, {});
    cut.splitsByBar.assign(count, 0);
    cut.struckByBar.assign(count, 0);
    std::vector<Placement> collected;

    for (std::size_t index = 0; index < list.size(); ++index) {
        const StreamUnit& unit = list[index];
        const Event& e = unit.first();
        const Fraction s = unit.start;
        const Fraction l = unit.length;

        Fraction offset;
        for (const Event& event : unit.events) {
            PartitionedCommands parts = partitionTweakCommands(event.commands);
            if (!parts.others.empty()) collected.emplace_back(s + offset, parts.others);
            offset = offset + event.length();
        }
        if (!unit.endCommands.empty()) collected.emplace_back(s + l, unit.endCommands);

        if (l <= Fraction::zero()) throw doesNotFit();
        std::vector<Fraction> cuts;
        for (const StreamUnit::Continuation& c : unit.continuations)
            if (!c.leading.empty()) cuts.push_back(s + c.offset);
        const Fraction end = s + l;
        cuts.push_back(end);
        std::vector<Piece> pieces;
        Fraction at = s;
        std::int64_t bar = wholePart(s, barLength);
        while (at < end) {
            Fraction pieceEnd = std::min(end, Fraction(bar + 1) * barLength);
            for (const Fraction& c : cuts)
                if (at < c && c < pieceEnd) pieceEnd = c;
            pieces.push_back({bar, at, pieceEnd});
            if (pieceEnd == Fraction(bar + 1) * barLength) ++bar;
            at = pieceEnd;
        }
        if (pieces.back().bar < 0 || pieces.back().bar >= barCount) throw doesNotFit();
        if (pieces.front().bar < 0) throw doesNotFit();

        if (unit.run) {
            Fraction r = s + unit.run->offset;
            std::int64_t b = wholePart(r, barLength);
            if (pieces.front().bar != b || pieces.back().bar != b ||
                Fraction(b + 1) * barLength < r + unit.run->length || b < 0 || b >= barCount)
                throw runRefusal(r);
            Fraction onset = r - Fraction(b) * barLength;
            std::vector<TupletRun>& barRuns = cut.runs[static_cast<std::size_t>(b)];
            if (std::none_of(barRuns.begin(), barRuns.end(), [&](const TupletRun& t) { return t.onset == onset; }))
                barRuns.push_back(TupletRun{unit.run->ratio, onset, unit.run->length, unit.run->joinedWithNext});
        } else if (pieces.front().bar != pieces.back().bar) {
            auto lastBar = static_cast<std::size_t>(pieces.back().bar);
            if (sounds(e)) {
                ++cut.notesSplit;
                ++cut.splitsByBar[lastBar];
            } else if (std::holds_alternative<EventKind::ChordSymbol>(e.kind().value)) {
                ++cut.chordsStruck;
                ++cut.struckByBar[lastBar];
            }
        }

        bool tieStays = false;
        if (unit.tiedOut) {
            tieStays = index + 1 == list.size() && cut.padding == Fraction::zero() && keepsFinalTie;
            if (!tieStays) cut.tieDropped = true;
        } else {
            tieStays = unit.tiedNext;
        }
        if (unit.tieLost) cut.tieDropped = true;

        auto [others, spanEnds] = splitSpanEnds(e.marks);
        std::vector<StreamUnit::Continuation> sorted = unit.continuations;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const StreamUnit::Continuation& a, const StreamUnit::Continuation& b) {
                             return a.offset < b.offset;
                         });
        std::vector<std::vector<std::string>> continuationMarks(pieces.size());
        for (const StreamUnit::Continuation& c : sorted) {
            if (c.marks.empty()) continue;
            std::size_t target = 0;
            for (std::size_t p = 0; p < pieces.size(); ++p)
                if (pieces[p].start <= s + c.offset) target = p;
            continuationMarks[target].insert(continuationMarks[target].end(), c.marks.begin(), c.marks.end());
        }
        std::vector<std::vector<std::string>> pieceMarks(pieces.size());
        if (pieces.size() == 1) {
            pieceMarks[0] = e.marks;
            pieceMarks[0].insert(pieceMarks[0].end(), continuationMarks[0].begin(), continuationMarks[0].end());
        } else {
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                if (p == 0) pieceMarks[p] = others;
                pieceMarks[p].insert(pieceMarks[p].end(), continuationMarks[p].begin(), continuationMarks[p].end());
            }
            pieceMarks.back().insert(pieceMarks.back().end(), spanEnds.begin(), spanEnds.end());
        }

        std::vector<Event>& firstBar = cut.bars[static_cast<std::size_t>(pieces.front().bar)];
        firstBar.insert(firstBar.end(), unit.leading.begin(), unit.leading.end());
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const Piece& piece = pieces[p];
            std::vector<Event>& into = cut.bars[static_cast<std::size_t>(piece.bar)];
            if (p > 0)
                for (const StreamUnit::Continuation& c : unit.continuations)
                    if (c.offset == piece.start - s) into.insert(into.end(), c.leading.begin(), c.leading.end());
            bool last = p + 1 == pieces.size();
            std::optional<std::vector<Event>> events =
                chain(e, dividing(piece.end - piece.start, e.scale), pieceMarks[p], last ? tieStays : true);
            if (!events)
                throw GridError::replacement("Bar " + std::to_string(piece.bar + 1) +
                                             " of the re-barred music holds a length that cannot be written.");
            if (p == 0 && !events->empty()) {
                events->front().grace = e.grace;
                events->front().commands = partitionTweakCommands(e.commands).tweaks;
            }
            spread(e.editorial(), *events, p == 0);
            if (e.scale != Fraction(1))
                for (Event& made : *events) made.scale = e.scale;
            into.insert(into.end(), events->begin(), events->end());
        }
    }

    std::vector<Placement> placing = commands;
    placing.insert(placing.end(), collected.begin(), collected.end());
    for (const Placement& entry : placing) {
        bool placed = false;
        for (std::size_t b = 0; b < count && !placed; ++b) {
            Fraction onset = Fraction(static_cast<std::int64_t>(b)) * barLength;
            for (Event& event : cut.bars[b]) {
                if (!event.duration) continue;
                if (entry.first <= onset) {
                    event.commands.insert(event.commands.end(), entry.second.begin(), entry.second.end());
                    placed = true;
                    break;
                }
                onset = onset + event.length();
            }
        }
        if (!placed)
            cut.trailingCommands.back().insert(cut.trailingCommands.back().end(), entry.second.begin(),
                                               entry.second.end());
    }

    cut.bars.back().insert(cut.bars.back().end(), trailing.begin(), trailing.end());
    for (std::vector<TupletRun>& barRuns : cut.runs)
        std::stable_sort(barRuns.begin(), barRuns.end(),
                         [](const TupletRun& a, const TupletRun& b) { return a.onset < b.onset; });
    return cut;
}

} // namespace ondrel::sketch
