#include "sketch/transforms/retrograde.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/rebar/stream_unit.hpp"
#include "sketch/syntax/command_text.hpp"
#include "sketch/transforms/span_marks.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace ondrel::sketch {

namespace {

// One event, or a chain of events joined by ties, placed in the range.
struct RetroUnit {
    std::vector<Event> events;
    Fraction start;
    Fraction end;
    bool tiedIn = false;
    bool tiedOut = false;
    std::vector<std::string> members;
    std::vector<std::pair<std::int64_t, Fraction>> places;
};

// A mirrored unit's share of one bar.
struct RetroPiece {
    std::size_t unit = 0;
    Fraction start;
    Fraction length;
    bool isFirst = false;
    bool isLast = false;
};

std::string memberKey(std::int64_t bar, std::size_t index) { return std::to_string(bar) + "." + std::to_string(index); }

bool isRestLikeKind(const EventKind& kind) {
    return std::holds_alternative<EventKind::Rest>(kind.value) || std::holds_alternative<EventKind::Spacer>(kind.value);
}

// The whole editorial to the first event when asked; elsewhere only its tie
// line and note size.
void applyEditorial(const EventEditorial& editorial, std::vector<Event>& events, bool whole) {
    if (editorial.isEmpty()) return;
    EventEditorial plain;
    plain.tieLine = editorial.tieLine;
    plain.size = editorial.size;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i == 0 && whole) {
            events[i].setEditorial(editorial);
            events[i].pitchTies = editorial.pitchTies;
        } else {
            events[i].setEditorial(plain);
        }
    }
}

std::vector<Event> layRetroPiece(const RetroUnit& unit, const std::vector<std::string>& marks,
                                 const EventEditorial& editorial, const RetroPiece& piece, const Fraction& scale,
                                 std::int64_t bar) {
    const Fraction written = piece.length * Fraction(scale.denominator, scale.numerator);
    std::optional<std::vector<Event>> events = chain(unit.events.front(), written,
                                                          piece.isFirst ? marks : std::vector<std::string>{},
                                                          !piece.isLast);
    if (!events)
        throw GridError::transformRefused("Reversing there would need a length bar " + std::to_string(bar) +
                                          " cannot write.");
    for (Event& event : *events) event.scale = scale;
    if (piece.isFirst && !events->empty()) events->front().grace = unit.events.front().grace;
    applyEditorial(editorial, *events, piece.isFirst);
    return *events;
}

} // namespace

std::pair<Song, std::int64_t> retrograde(const Song& song, std::int64_t trackIndex, const StepRange& range,
                                         const TransformSpan& span) {
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    bool tie = false;
    if (std::optional<std::int64_t> before = predecessorBar(song.form, range.firstBar))
        if (std::optional<Bar> bar = track.bar(*before)) tie = endsWithTie(*bar);

    std::map<std::int64_t, std::vector<Event>> leading;
    std::map<std::int64_t, Fraction> filled;
    std::vector<RetroUnit> units;
    for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b) {
        std::optional<Bar> bar = track.bar(b);
        auto barStart = span.starts.find(b);
        if (!bar || barStart == span.starts.end()) throw GridError::noSuchBar(b);
        filled[b] = bar->filledLength();
        if (!bar->runs.empty() && !bar->wholeBarTupletRatio())
            throw GridError::transformRefused("Bar " + std::to_string(b) +
                                              " holds a triplet; Retrograde cannot reverse notes across its edge.");
        Fraction p = barStart->second;
        bool timed = false;
        for (std::size_t i = 0; i < bar->events.size(); ++i) {
            const Event& event = bar->events[i];
            if (!event.duration) {
                if (timed)
                    throw GridError::transformRefused("Bar " + std::to_string(b) +
                                                      " holds a clef after its first note; edit the bar as text.");
                leading[b].push_back(event);
                continue;
            }
            timed = true;
            const Fraction length = event.length();
            if (tie && !units.empty()) {
                units.back().events.push_back(event);
                units.back().end = p + length;
            } else {
                units.push_back(RetroUnit{{event}, p, p + length, tie, false, {}, {}});
            }
            units.back().members.push_back(memberKey(b, i));
            units.back().places.push_back({b, p - barStart->second});
            units.back().tiedOut = event.wholeTie;
            tie = event.wholeTie;
            p = p + length;
        }
    }

    std::vector<std::size_t> selected;
    std::set<std::string> selectedKeys;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const RetroUnit& unit = units[k];
        if (!(span.start < unit.end && unit.start < span.end)) continue;
        if (unit.start < span.start || span.end < unit.end || unit.tiedIn || unit.tiedOut)
            throw GridError::transformRefused(
                "A note crosses the edge of the range; select steps that start and end between notes");
        selected.push_back(k);
        selectedKeys.insert(unit.members.begin(), unit.members.end());
    }
    if (selected.empty()) throw GridError::nothingToTransform("There is nothing in those steps to reverse.");
    Fraction covered(0);
    for (std::size_t k : selected) covered = covered + (units[k].end - units[k].start);
    if (covered != span.end - span.start)
        throw GridError::transformRefused("Those steps do not fill the range; quantise the bars first.");

    std::vector<std::vector<std::string>> marks;
    std::vector<EventEditorial> editorials;
    for (std::size_t k : selected) {
        marks.push_back(units[k].events.front().marks);
        editorials.push_back(units[k].events.front().editorial());
    }
    reverseSpanMarks(marks, editorials);

    const Fraction axis = span.start + span.end;
    std::map<std::int64_t, std::vector<RetroPiece>> pieces;
    for (std::size_t s = 0; s < selected.size(); ++s) {
        const RetroUnit& unit = units[selected[s]];
        const Fraction ns = axis - unit.end;
        const Fraction ne = axis - unit.start;
        for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b) {
            const Fraction bs = span.starts.at(b);
            const Fraction be = bs + filled[b];
            const Fraction ps = bs < ns ? ns : bs;
            const Fraction pe = be < ne ? be : ne;
            if (ps < pe) pieces[b].push_back(RetroPiece{s, ps, pe - ps, ps == ns, pe == ne});
            if (ns < be && be < ne && b < range.lastBar && predecessorBar(song.form, b + 1) != b)
                throw GridError::transformRefused("The reversed notes would cross an ending or a repeat; select "
                                                  "steps inside one stretch of the form");
        }
    }

    std::vector<Bar> bars = track.bars;
    std::map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < bars.size(); ++i) index.emplace(bars[i].number, i);
    std::map<std::size_t, std::pair<std::int64_t, std::size_t>> firstPlace;
    for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b) {
        Bar& bar = bars[index.at(b)];
        const std::optional<TupletRatio> ratio = bar.wholeBarTupletRatio();
        const Fraction scale = ratio ? Fraction(ratio->denominator, ratio->numerator) : Fraction(1);
        std::vector<Event> beforeRange, afterRange;
        Fraction p = span.starts.at(b);
        for (std::size_t i = 0; i < bar.events.size(); ++i) {
            const Event& event = bar.events[i];
            if (!event.duration) continue;
            const Fraction end = p + event.length();
            if (!selectedKeys.contains(memberKey(b, i))) {
                if (!(span.start < end)) beforeRange.push_back(event);
                else if (!(p < span.end)) afterRange.push_back(event);
            }
            p = end;
        }
        std::vector<Event> events = leading[b];
        events.insert(events.end(), beforeRange.begin(), beforeRange.end());
        std::vector<RetroPiece>& laid = pieces[b];
        std::stable_sort(laid.begin(), laid.end(), [](const RetroPiece& x, const RetroPiece& y) { return x.start < y.start; });
        for (const RetroPiece& piece : laid) {
            if (piece.isFirst) firstPlace[piece.unit] = {b, events.size()};
            std::vector<Event> written =
                layRetroPiece(units[selected[piece.unit]], marks[piece.unit], editorials[piece.unit], piece, scale, b);
            events.insert(events.end(), written.begin(), written.end());
        }
        events.insert(events.end(), afterRange.begin(), afterRange.end());
        bar = Bar(bar.number, std::move(events), normalizeTupletRuns(bar.runs), std::nullopt, bar.voices,
                  bar.trailingCommands);
    }

    for (std::size_t s = 0; s < selected.size(); ++s) {
        const RetroUnit& unit = units[selected[s]];
        for (std::size_t j = 0; j < unit.events.size(); ++j) {
            if (unit.events[j].commands.empty()) continue;
            PartitionedCommands parts = partitionTweakCommands(unit.events[j].commands);
            if (j == 0) {
                auto place = firstPlace.find(s);
                if (place != firstPlace.end()) {
                    Bar& bar = bars[index.at(place->second.first)];
                    if (place->second.second < bar.events.size()) {
                        std::vector<std::string>& commands = bar.events[place->second.second].commands;
                        commands.insert(commands.end(), parts.tweaks.begin(), parts.tweaks.end());
                    }
                }
            }
            const auto& [barNumber, onset] = unit.places[j];
            attachCommands(parts.others, bars[index.at(barNumber)], onset);
        }
    }

    std::int64_t moved = 0;
    for (std::size_t k : selected)
        if (!isRestLikeKind(units[k].events.front().kind())) ++moved;
    if (bars == track.bars) throw GridError::nothingToTransform("Reversing those steps changes nothing.");
    Song result = commitBarEdit(song, std::move(bars), trackIndex, range);
    for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b)
        if (stepBar(song, trackIndex, b) && !stepBar(result, trackIndex, b))
            throw GridError::transformRefused("Reversing there would leave bar " + std::to_string(b) +
                                              " between grid steps; use a grid with finer steps first");
    return {std::move(result), moved};
}

} // namespace ondrel::sketch
