#include "sketch/rebar/rebar.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_bars.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/phrases/phrase_rebar.hpp"
#include "sketch/rebar/rebar_cut.hpp"
#include "sketch/rebar/stream_unit.hpp"
#include "sketch/steps/step_grid.hpp"
#include "sketch/syntax/command_text.hpp"
#include "sketch/writer/bar_writer.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace ondrel::sketch {

namespace {

using Held = RebarRefusal::Held;

Fraction barLengthOf(const Meter& meter) { return Fraction(meter.numerator, meter.denominator); }

// One piece of an old run of a re-metered section: a stretch of plain bars,
// or one bar with a length of its own.
struct RunPiece {
    std::int64_t oldFirst = 1;
    std::int64_t oldCount = 0;
    std::optional<Fraction> ownLength;
    std::int64_t newOffset = 0;
    std::int64_t derived = 0;
};

// One stretch of plain bars laid into new bars.
struct RebarRun {
    std::int64_t oldFirst = 1;
    std::int64_t oldCount = 0;
    Fraction oldLength;
    std::int64_t newFirst = 1;
    std::int64_t derived = 0;
    std::int64_t final = 0;
    Fraction newLength;
};

bool isKind(const Event& e, auto... cases) {
    return (std::holds_alternative<decltype(cases)>(e.kind().value) || ...);
}

bool isNoteLike(const Event& e) {
    return isKind(e, EventKind::Note{}, EventKind::NoteChord{}, EventKind::ChordSymbol{}, EventKind::Drums{});
}

// The dialect text of what an event holds, without duration, marks or tie.
std::string contentText(const Event& event) {
    Event plain(event.kind(), std::nullopt);
    return bodyText(plain, false);
}

const Event* lastTimed(const Bar& bar) {
    for (auto e = bar.events.rbegin(); e != bar.events.rend(); ++e)
        if (e->duration) return &*e;
    return nullptr;
}

std::vector<RunPiece> runPieces(const FormSpec::RunSpan& run, std::int64_t runIndex, const SectionSpec& section,
                                const Fraction& oldLength, const Fraction& newLength) {
    std::vector<RunPiece> pieces;
    std::int64_t j = 0;
    for (std::int64_t k = 0; k < run.count;) {
        auto own = section.ownLengths.find(RunBar{runIndex, k});
        if (own != section.ownLengths.end()) {
            pieces.push_back({run.first + k, 1, own->second, j, 1});
            ++j;
            ++k;
            continue;
        }
        std::int64_t end = k;
        while (end < run.count && !section.ownLengths.contains(RunBar{runIndex, end})) ++end;
        std::int64_t count = end - k;
        Fraction need = dividing(Fraction(count) * oldLength, newLength);
        std::int64_t derived = -wholePart(Fraction::zero() - need, Fraction(1));
        pieces.push_back({run.first + k, count, std::nullopt, j, derived});
        j += derived;
        k = end;
    }
    return pieces;
}

std::int64_t runTotal(const std::vector<RunPiece>& pieces) {
    if (pieces.empty()) return 0;
    return pieces.back().newOffset + pieces.back().derived;
}

// Why a bar of re-flowed music cannot be cut, by the rules every such bar meets.
std::optional<Held> heldReason(const Bar& bar, const Form& form) {
    if (bar.verbatim) return Held::keptText;
    if (!bar.voices.empty()) return Held::voices;
    if (bar.runs.size() == 1 && bar.runs[0].onset == Fraction::zero() && bar.runs[0].length == bar.length())
        return Held::wholeBarTuplet;
    if (form.cadenzas.contains(bar.number)) return Held::cadenza;
    return std::nullopt;
}

struct HeldBar {
    std::string track;
    std::int64_t bar = 0;
    Held held{};
};

class Rebarring {
public:
    Rebarring(const Song& song, const FormSpec& target, const FormSpec& from)
        : song_(song), spec_(target.keepingOpeningKey(from)), from_(from), oldLayouts_(from.sectionLayouts()) {}

    std::pair<Song, RebarReport> run() {
        findRemetered();
        checkHeldBars();
        checkPickup();
        newLayouts_ = spec_.sectionLayouts();
        checkOwnLengthPlaces();
        moveMarks();
        makeForm();
        mapBars();
        planRuns();
        collectDropped();
        shiftPickup();
        countDetachedUses();
        std::vector<Track> tracks;
        for (std::size_t t = 0; t < song_.tracks.size(); ++t) tracks.push_back(layTrack(static_cast<std::int64_t>(t)));
        std::sort(offGrid_.begin(), offGrid_.end());
        offGrid_.erase(std::unique(offGrid_.begin(), offGrid_.end()), offGrid_.end());
        report_.barsOffGrid = offGrid_;
        std::sort(dropped_.begin(), dropped_.end());
        dropped_.erase(std::unique(dropped_.begin(), dropped_.end()), dropped_.end());
        report_.barsDropped = dropped_;
        try {
            return {Song::make(song_.header, std::move(form_), std::move(tracks), song_.groups, song_.lyrics,
                               song_.phrases, song_.keptBlocks),
                    report_};
        } catch (...) {
            throw GridError::wrappingCurrent();
        }
    }

private:
    std::optional<std::size_t> oldIndex(const UUID& id) const {
        for (std::size_t j = 0; j < from_.sections.size(); ++j)
            if (from_.sections[j].id == id) return j;
        return std::nullopt;
    }

    bool isRemetered(std::size_t newIndex) const {
        return std::any_of(remetered_.begin(), remetered_.end(),
                           [&](const auto& pair) { return pair.first == newIndex; });
    }

    // Step: which sections change their bar length, cut into pieces.
    void findRemetered() {
        for (std::size_t i = 0; i < spec_.sections.size(); ++i) {
            std::optional<std::size_t> j = oldIndex(spec_.sections[i].id);
            if (!j) continue;
            const SectionSpec& old = from_.sections[*j];
            SectionSpec& now = spec_.sections[i];
            Fraction oldLength = barLengthOf(old.meter);
            Fraction newLength = barLengthOf(now.meter);
            if (oldLength == newLength) continue;
            remetered_.emplace_back(i, *j);
            std::vector<std::vector<RunPiece>>& runs = pieces_[i];
            const FormSpec::SectionLayout& layout = oldLayouts_[*j];
            for (std::size_t r = 0; r < layout.runs.size(); ++r)
                runs.push_back(runPieces(layout.runs[r], static_cast<std::int64_t>(r), old, oldLength, newLength));
            for (const std::vector<RunPiece>& run : runs)
                for (const RunPiece& piece : run)
                    if (piece.ownLength && !(*piece.ownLength < newLength))
                        throw GridError::rebarRefused(RebarRefusal::ownLengthNotShorter(piece.oldFirst));
            if (now.barCount == old.barCount && !runs.empty()) now.barCount = runTotal(runs[0]);
            for (std::size_t e = 0; e < now.endings.size(); ++e)
                if (e < old.endings.size() && now.endings[e] == old.endings[e] && e + 1 < runs.size())
                    now.endings[e] = runTotal(runs[e + 1]);
            now.ownLengths.clear();
            for (std::size_t r = 0; r < runs.size(); ++r)
                for (const RunPiece& piece : runs[r])
                    if (piece.ownLength) now.ownLengths[RunBar{static_cast<std::int64_t>(r), piece.newOffset}] = *piece.ownLength;
        }
    }

    // Step: bars whose music cannot be cut at another bar length.
    void checkHeldBars() {
        std::vector<HeldBar> held;
        for (const auto& [newIndex, old] : remetered_) {
            Fraction oldLength = barLengthOf(from_.sections[old].meter);
            Fraction newLength = barLengthOf(spec_.sections[newIndex].meter);
            for (const std::vector<RunPiece>& run : pieces_[newIndex]) {
                for (const RunPiece& piece : run) {
                    if (piece.ownLength) continue;
                    for (const Track& track : song_.tracks)
                        for (std::int64_t n = piece.oldFirst; n < piece.oldFirst + piece.oldCount; ++n)
                            if (std::optional<Bar> bar = track.bar(n))
                                if (std::optional<Held> reason = heldReason(*bar, song_.form))
                                    held.push_back({track.variableName, n, *reason});
                    for (const Track& track : song_.tracks) {
                        for (std::int64_t n = piece.oldFirst; n < piece.oldFirst + piece.oldCount; ++n) {
                            std::optional<Bar> bar = track.bar(n);
                            if (!bar || bar->verbatim || bar->wholeBarTupletRatio()) continue;
                            for (const TupletRun& r : bar->runs) {
                                Fraction s = Fraction(n - piece.oldFirst) * oldLength + r.onset;
                                std::int64_t q = wholePart(s, newLength);
                                if (newLength < s - Fraction(q) * newLength + r.length)
                                    held.push_back({track.variableName, n, Held::triplet});
                            }
                        }
                    }
                }
            }
        }
        if (spec_.pickup && from_.pickup && spec_.pickup->length() != from_.pickup->length())
            for (const Track& track : song_.tracks)
                if (std::optional<Bar> bar = track.bar(1))
                    if (std::optional<Held> reason = heldReason(*bar, song_.form))
                        held.push_back({track.variableName, 1, *reason});
        if (!held.empty())
            throw GridError::rebarRefused(RebarRefusal::keptBar(held.front().track, held.front().bar, held.front().held,
                                                                static_cast<std::int64_t>(held.size()) - 1));
    }

    void checkPickup() const {
        if (!spec_.pickup || spec_.sections.empty() || !isRemetered(0)) return;
        if (!(spec_.pickup->length() < barLengthOf(spec_.sections[0].meter)))
            throw GridError::rebarRefused(RebarRefusal::pickupNotShorter());
    }

    const RunPiece* ownPiece(std::size_t newIndex, std::size_t run, std::int64_t oldBar) const {
        auto found = pieces_.find(newIndex);
        if (found == pieces_.end() || run >= found->second.size()) return nullptr;
        for (const RunPiece& piece : found->second[run])
            if (piece.ownLength && piece.oldFirst == oldBar) return &piece;
        return nullptr;
    }

    void checkOwnLengthPlaces() const {
        for (std::size_t j = 0; j < from_.sections.size(); ++j) {
            const SectionSpec& old = from_.sections[j];
            if (old.ownLengths.empty()) continue;
            std::optional<std::size_t> i;
            for (std::size_t k = 0; k < spec_.sections.size(); ++k)
                if (spec_.sections[k].id == old.id) i = k;
            if (!i) continue;
            const FormSpec::SectionLayout& oldLayout = oldLayouts_[j];
            const FormSpec::SectionLayout& newLayout = newLayouts_[*i];
            for (const auto& [at, length] : old.ownLengths) {
                (void)length;
                if (at.run < 0 || static_cast<std::size_t>(at.run) >= oldLayout.runs.size()) continue;
                auto run = static_cast<std::size_t>(at.run);
                std::int64_t oldBar = oldLayout.runs[run].first + at.offset;
                bool kept = false;
                if (isRemetered(*i)) {
                    const RunPiece* piece = ownPiece(*i, run, oldBar);
                    kept = piece && run < newLayout.runs.size() && piece->newOffset < newLayout.runs[run].count;
                } else {
                    kept = run < newLayout.runs.size() && at.offset < newLayout.runs[run].count;
                }
                if (!kept) throw GridError::rebarRefused(RebarRefusal::ownLengthRemoved(oldBar));
            }
        }
    }

    // An old bar's new bar, and whether the old bar's start is exactly that
    // bar's start; pairs old section i with new section i.
    std::pair<std::int64_t, bool> mapOldBar(std::int64_t bar) const {
        std::optional<std::size_t> section;
        for (std::size_t i = 0; i < oldLayouts_.size(); ++i)
            if (oldLayouts_[i].start <= bar && bar <= oldLayouts_[i].end) section = i;
        if (!section) {
            if (bar == from_.barCount() + 1) return {spec_.barCount() + 1, true};
            return {bar, true};
        }
        std::size_t i = *section;
        auto runsOf = [](const FormSpec::SectionLayout& layout) {
            std::vector<FormSpec::RunSpan> runs;
            if (layout.lead == 1) runs.push_back({layout.start, 1});
            runs.insert(runs.end(), layout.runs.begin(), layout.runs.end());
            return runs;
        };
        std::vector<FormSpec::RunSpan> oldRuns = runsOf(oldLayouts_[i]);
        std::vector<FormSpec::RunSpan> newRuns = runsOf(newLayouts_[i]);
        std::size_t j = 0;
        for (std::size_t k = 0; k < oldRuns.size(); ++k)
            if (oldRuns[k].first <= bar && bar < oldRuns[k].first + oldRuns[k].count) j = k;
        if (j >= newRuns.size()) return {newLayouts_[i].end + 1, false};
        bool pickupRun = oldLayouts_[i].lead == 1 && j == 0;
        Fraction oldLength = barLengthOf(from_.sections[i].meter);
        Fraction newLength = barLengthOf(spec_.sections[i].meter);
        if (pickupRun) {
            if (from_.pickup) oldLength = from_.pickup->length();
            if (spec_.pickup) newLength = spec_.pickup->length();
        }
        const FormSpec::RunSpan& newRun = newRuns[j];
        if (isRemetered(i) && !pickupRun) {
            std::size_t run = j - static_cast<std::size_t>(oldLayouts_[i].lead);
            const RunPiece* found = nullptr;
            auto pieces = pieces_.find(i);
            if (pieces != pieces_.end() && run < pieces->second.size())
                for (const RunPiece& piece : pieces->second[run])
                    if (piece.oldFirst <= bar) found = &piece;
            if (found) {
                if (found->ownLength) return {newRun.first + found->newOffset, true};
                Fraction p = dividing(Fraction(bar - found->oldFirst) * oldLength, newLength);
                std::int64_t whole = wholePart(p, Fraction(1));
                bool exact = p == Fraction(whole) && whole <= found->derived;
                return {newRun.first + std::min(newRun.count, found->newOffset + whole), exact};
            }
        }
        std::int64_t q = bar - oldRuns[j].first;
        if (oldLength == newLength) return {newRun.first + std::min(newRun.count, q), true};
        Fraction p = dividing(Fraction(q) * oldLength, newLength);
        std::int64_t whole = wholePart(p, Fraction(1));
        return {newRun.first + std::min(newRun.count, whole), p == Fraction(whole) && whole <= newRun.count};
    }

    // Step: the roadmap's marks and the sections' commands follow their music.
    void moveMarks() {
        if (remetered_.empty() || spec_.sections.size() != from_.sections.size()) return;
        for (std::size_t i = 0; i < spec_.sections.size(); ++i)
            if (spec_.sections[i].id != from_.sections[i].id || newLayouts_[i].lead != oldLayouts_[i].lead) return;
        if (spec_.roadmap == from_.roadmap) {
            if (const auto* coda = std::get_if<Roadmap::DsAlCoda>(&from_.roadmap.value)) {
                auto [segno, segnoExact] = mapOldBar(coda->segnoBar);
                if (!segnoExact)
                    throw GridError::rebarRefused(
                        RebarRefusal::roadmapMark("The segno at bar " + std::to_string(coda->segnoBar)));
                auto [ending, endingExact] = mapOldBar(coda->endingBar);
                if (!endingExact)
                    throw GridError::rebarRefused(
                        RebarRefusal::roadmapMark("The ending at bar " + std::to_string(coda->endingBar)));
                spec_.roadmap = Roadmap::dsAlCoda(segno, ending, coda->codaSection);
                report_.roadmapMarksMoved += (segno != coda->segnoBar ? 1 : 0) + (ending != coda->endingBar ? 1 : 0);
            } else if (const auto* fine = std::get_if<Roadmap::DcAlFine>(&from_.roadmap.value)) {
                auto [after, exact] = mapOldBar(fine->fineAfterBar + 1);
                if (!exact)
                    throw GridError::rebarRefused(
                        RebarRefusal::roadmapMark("The Fine after bar " + std::to_string(fine->fineAfterBar)));
                spec_.roadmap = Roadmap::dcAlFine(after - 1);
                if (after - 1 != fine->fineAfterBar) ++report_.roadmapMarksMoved;
            }
        }
        for (const auto& [newIndex, old] : remetered_) {
            SectionSpec& now = spec_.sections[newIndex];
            if (now.commands != from_.sections[old].commands) continue;
            for (SectionCommand& command : now.commands) {
                if (command.offset <= 0) continue;
                auto [bar, exact] = mapOldBar(oldLayouts_[old].start + command.offset);
                command.offset = bar - newLayouts_[newIndex].start;
                if (!exact) ++report_.commandsMoved;
            }
        }
    }

    void makeForm() {
        try {
            form_ = spec_.makeForm();
        } catch (const FormSpecError& error) {
            throw GridError::invalidForm(error);
        } catch (const std::exception& error) {
            throw GridError::model(ModelError::invalidForm(error.what()));
        }
    }

    void mapBars() {
        barMap_ = spec_.barMap(from_);
        for (const auto& [newIndex, old] : remetered_) {
            for (const FormSpec::RunSpan& run : oldLayouts_[old].runs)
                for (std::int64_t n = run.first; n < run.first + run.count; ++n) barMap_.erase(n);
            const std::vector<std::vector<RunPiece>>& runs = pieces_[newIndex];
            for (std::size_t r = 0; r < runs.size(); ++r)
                for (const RunPiece& piece : runs[r])
                    if (piece.ownLength && r < newLayouts_[newIndex].runs.size())
                        barMap_[piece.oldFirst] = newLayouts_[newIndex].runs[r].first + piece.newOffset;
        }
        for (const auto& [oldBar, newBar] : barMap_) inverse_[newBar] = oldBar;
        oldPredecessors_ = collectPredecessors(song_.form.skeleton);
        for (const auto& [bar, before] : collectPredecessors(form_.skeleton))
            if (before && !successor_.contains(*before)) successor_[*before] = bar;
    }

    void planRuns() {
        for (const auto& [newIndex, old] : remetered_) {
            const SectionSpec& was = from_.sections[old];
            const SectionSpec& now = spec_.sections[newIndex];
            report_.sections.push_back({static_cast<std::int64_t>(newIndex), now.label, was.meter, now.meter,
                                        was.writtenBarCount(), now.writtenBarCount()});
            Fraction oldLength = barLengthOf(was.meter);
            Fraction newLength = barLengthOf(now.meter);
            const std::vector<std::vector<RunPiece>>& runs = pieces_[newIndex];
            const FormSpec::SectionLayout& newLayout = newLayouts_[newIndex];
            for (std::size_t r = 0; r < runs.size(); ++r) {
                if (r >= newLayout.runs.size()) {
                    const FormSpec::RunSpan& span = oldLayouts_[old].runs[r];
                    for (std::int64_t n = span.first; n < span.first + span.count; ++n) {
                        reflowed_.insert(n);
                        dropped_.push_back(n);
                    }
                    continue;
                }
                const FormSpec::RunSpan& newRun = newLayout.runs[r];
                for (std::size_t p = 0; p < runs[r].size(); ++p) {
                    const RunPiece& piece = runs[r][p];
                    if (piece.ownLength) continue;
                    std::int64_t room = std::max<std::int64_t>(0, newRun.count - piece.newOffset);
                    std::int64_t final = p + 1 == runs[r].size() ? room : std::min(room, piece.derived);
                    std::int64_t newFirst = newRun.first + piece.newOffset;
                    for (std::int64_t n = piece.oldFirst; n < piece.oldFirst + piece.oldCount; ++n) reflowed_.insert(n);
                    std::size_t index = rebarRuns_.size();
                    rebarRuns_.push_back({piece.oldFirst, piece.oldCount, oldLength, newFirst, piece.derived, final,
                                          newLength});
                    for (std::int64_t n = newFirst + final; n < newFirst + piece.derived; ++n) dropped_.push_back(n);
                    report_.runs.push_back({piece.oldFirst, piece.oldCount, oldLength, newFirst, final, newLength});
                    for (std::int64_t l = 0; l < final; ++l) fromRun_[newFirst + l] = {index, l};
                }
            }
        }
    }

    void collectDropped() {
        std::int64_t count = std::max<std::int64_t>(1, from_.barCount());
        for (std::int64_t n = 1; n <= count; ++n) {
            if (barMap_.contains(n) || reflowed_.contains(n) || (from_.pickup && n == 1)) continue;
            dropped_.push_back(n);
        }
        for (const auto& [oldBar, newBar] : barMap_)
            if (!reflowed_.contains(oldBar)) report_.barMap[oldBar] = newBar;
    }

    void shiftPickup() {
        auto first = inverse_.find(1);
        if (!form_.pickup || first == inverse_.end() || first->second != 1 || reflowed_.contains(1)) return;
        std::optional<Fraction> now = form_.barLength(1);
        std::optional<Fraction> before = song_.form.barLength(1);
        if (now && before) report_.pickupShift = *now - *before;
    }

    // A use whose music is re-flowed is written back as plain bars.
    void countDetachedUses() {
        std::map<std::string, std::int64_t> counts;
        for (const Track& track : song_.tracks)
            for (const PlacedUse& use : track.placedUses())
                for (std::int64_t n = use.first; n < use.first + use.use.bars; ++n)
                    if (reflowed_.contains(n)) {
                        ++counts[use.use.phrase];
                        break;
                    }
        for (const auto& [phrase, count] : counts) report_.usesDetached.push_back({phrase, count});
    }

    // Old bar 1 laid into a pickup of another length, kept against the bar
    // line that follows it; with the texts of the notes that no longer fit.
    std::pair<std::optional<Bar>, std::vector<std::string>> relayPickup(std::int64_t t, const Fraction& length) const {
        const Track& track = song_.tracks[static_cast<std::size_t>(t)];
        std::optional<Bar> old = track.bar(1);
        std::optional<Fraction> oldLength = song_.form.barLength(1);
        if (!old || !oldLength) throw GridError::noSuchBar(1);
        StreamUnit::Stream stream = StreamUnit::units({*old}, true);
        Fraction shift = length - *oldLength;
        std::vector<StreamUnit> kept;
        std::vector<std::string> droppedNotes;
        std::vector<Event> waitingLeading;
        std::vector<std::string> waitingCommands;
        for (StreamUnit unit : stream.units) {
            unit.start = unit.start + shift;
            if (!(unit.start < Fraction::zero())) {
                unit.leading.insert(unit.leading.begin(), waitingLeading.begin(), waitingLeading.end());
                std::vector<std::string>& commands = unit.events.front().commands;
                commands.insert(commands.end(), waitingCommands.begin(), waitingCommands.end());
                waitingLeading.clear();
                waitingCommands.clear();
                kept.push_back(std::move(unit));
                continue;
            }
            const Event& e = unit.first();
            bool silent = isKind(e, EventKind::Rest{}, EventKind::Spacer{});
            if (silent && Fraction::zero() < unit.start + unit.length) {
                unit.length = unit.start + unit.length;
                unit.start = Fraction::zero();
                kept.push_back(std::move(unit));
                continue;
            }
            if (isNoteLike(e)) droppedNotes.push_back(contentText(e));
            waitingLeading.insert(waitingLeading.end(), unit.leading.begin(), unit.leading.end());
            for (const Event& event : unit.events) {
                std::vector<std::string> others = partitionTweakCommands(event.commands).others;
                waitingCommands.insert(waitingCommands.end(), others.begin(), others.end());
            }
            std::vector<std::string> endOthers = partitionTweakCommands(unit.endCommands).others;
            waitingCommands.insert(waitingCommands.end(), endOthers.begin(), endOthers.end());
        }
        std::vector<Event> trailing = waitingLeading;
        trailing.insert(trailing.end(), stream.trailing.begin(), stream.trailing.end());
        RebarCut cut = RebarCut::lay(kept, trailing, length, length, track.kind, true, {},
                                     [t](const Fraction&) { return GridError::crossesRun(t, 1); });
        std::vector<std::string> trailingCommands = cut.trailingCommands.front();
        trailingCommands.insert(trailingCommands.end(), waitingCommands.begin(), waitingCommands.end());
        Bar bar(1, cut.bars.front(), normalizeTupletRuns(cut.runs.front()), std::nullopt, {},
                std::move(trailingCommands));
        return {std::move(bar), std::move(droppedNotes)};
    }

    std::vector<std::string> pickupNoteTexts(const Track& track) const {
        std::vector<std::string> texts;
        std::optional<Bar> bar = track.bar(1);
        if (!bar) return texts;
        for (const StreamUnit& unit : StreamUnit::units({*bar}, true).units)
            if (isNoteLike(unit.first())) texts.push_back(contentText(unit.first()));
        return texts;
    }

    bool restOnly(const Bar& bar, TrackKind kind) const {
        if (kind == TrackKind::figures || bar.events.empty() || !bar.runs.empty() || !bar.trailingCommands.empty())
            return false;
        for (const Event& e : bar.events) {
            bool silent = kind == TrackKind::chords ? isKind(e, EventKind::Spacer{}) : isKind(e, EventKind::Rest{});
            if (!silent || e.wholeTie || !e.pitchTies.empty() || !e.marks.empty() || !e.commands.empty()) return false;
        }
        return true;
    }

    Track layTrack(std::int64_t t) {
        const Track& track = song_.tracks[static_cast<std::size_t>(t)];
        bool spacer = track.kind == TrackKind::chords || track.isVoice;
        std::map<std::int64_t, Bar> laid;
        for (const RebarRun& run : rebarRuns_) {
            std::vector<Bar> old;
            for (std::int64_t n = run.oldFirst; n < run.oldFirst + run.oldCount; ++n) {
                std::optional<Bar> bar = track.bar(n);
                if (!bar) throw GridError::noSuchBar(run.oldFirst);
                old.push_back(std::move(*bar));
            }
            StreamUnit::Stream stream = StreamUnit::units(old, true);
            std::int64_t lastNew = run.newFirst + run.final - 1;
            bool keepsFinalTie = run.final == run.derived && successor_.contains(lastNew);
            RebarCut cut = RebarCut::lay(stream.units, stream.trailing, run.newLength,
                                         Fraction(run.oldCount) * run.oldLength, track.kind, keepsFinalTie, {},
                                         [&](const Fraction& start) {
                                             return GridError::crossesRun(
                                                 t, run.oldFirst + wholePart(start, run.oldLength));
                                         });
            auto final = static_cast<std::size_t>(run.final);
            if (cut.bars.size() <= final) {
                report_.notesSplit += cut.notesSplit;
                report_.chordsStruck += cut.chordsStruck;
                if (t == 0) report_.restAdded = report_.restAdded + cut.padding;
                if (cut.tieDropped) ++report_.tiesDropped;
            } else if (final > 0) {
                for (std::size_t b = 0; b < final; ++b) {
                    report_.notesSplit += cut.splitsByBar[b];
                    report_.chordsStruck += cut.struckByBar[b];
                }
                std::vector<Event>& lastEvents = cut.bars[final - 1];
                std::vector<std::string>& lastTrailing = cut.trailingCommands[final - 1];
                for (std::size_t b = final; b < cut.bars.size(); ++b) {
                    for (const Event& e : cut.bars[b]) {
                        std::vector<std::string> others = partitionTweakCommands(e.commands).others;
                        lastTrailing.insert(lastTrailing.end(), others.begin(), others.end());
                    }
                    lastTrailing.insert(lastTrailing.end(), cut.trailingCommands[b].begin(),
                                        cut.trailingCommands[b].end());
                    for (const Event& e : cut.bars[b])
                        if (!e.duration) lastEvents.push_back(e);
                }
                for (auto e = lastEvents.rbegin(); e != lastEvents.rend(); ++e) {
                    if (!e->duration) continue;
                    if (e->isTied()) {
                        e->wholeTie = false;
                        e->pitchTies.clear();
                        ++report_.tiesDropped;
                    }
                    break;
                }
            }
            for (std::int64_t l = 0; l < run.final; ++l) {
                std::int64_t n = run.newFirst + l;
                auto index = static_cast<std::size_t>(l);
                if (index >= cut.bars.size()) {
                    laid[n] = emptyBar(form_, n, spacer);
                    continue;
                }
                Bar bar(n, cut.bars[index], normalizeTupletRuns(cut.runs[index]), std::nullopt, {},
                        cut.trailingCommands[index]);
                if (restOnly(bar, track.kind)) bar = emptyBar(form_, n, spacer);
                std::optional<std::size_t> section = form_.sectionIndex(n);
                if (section && !StepBar::from(Bar(n, bar.events), form_.sections[*section].meter, run.newLength,
                                              track.kind, false, std::nullopt))
                    offGrid_.push_back(n);
                laid[n] = std::move(bar);
            }
        }

        std::vector<Bar> bars;
        std::set<std::int64_t> fromRuns;
        std::map<std::int64_t, std::int64_t> carried; // new bar -> old bar, the re-laid pickup included
        bool relaid = false;
        std::vector<std::int64_t> numbers = skeletonBarNumbers(form_.skeleton);
        std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(numbers.size()));
        for (std::int64_t n = 1; n <= count; ++n) {
            std::optional<Fraction> length = form_.barLength(n);
            if (!length) continue;
            if (auto found = laid.find(n); found != laid.end()) {
                bars.push_back(found->second);
                fromRuns.insert(n);
                continue;
            }
            auto old = inverse_.find(n);
            if (n == 1 && form_.pickup && old != inverse_.end() && old->second == 1 &&
                song_.form.barLength(1) != length) {
                auto [bar, notes] = relayPickup(t, *length);
                for (const std::string& note : notes) report_.pickupNotesDropped.push_back({track.variableName, note});
                bars.push_back(bar ? std::move(*bar) : emptyBar(form_, n, spacer));
                carried[n] = 1;
                relaid = true;
                continue;
            }
            if (old != inverse_.end()) {
                std::optional<Bar> bar = track.bar(old->second);
                if (bar && song_.form.barLength(old->second) == length && !form_.isCadenzaBar(n)) {
                    bar->number = n;
                    bars.push_back(std::move(*bar));
                    carried[n] = old->second;
                    continue;
                }
            }
            bars.push_back(emptyBar(form_, n, spacer));
        }
        if (from_.pickup && !spec_.pickup)
            for (const std::string& note : pickupNoteTexts(track))
                report_.pickupNotesDropped.push_back({track.variableName, note});

        // A tie out of a bar stands only when the bar after it still follows
        // it as it did before.
        for (Bar& bar : bars) {
            if (fromRuns.contains(bar.number)) continue;
            const Event* last = lastTimed(bar);
            if (!last || !last->wholeTie) continue;
            bool keeps = false;
            auto next = successor_.find(bar.number);
            auto was = carried.find(bar.number);
            if (next != successor_.end() && was != carried.end()) {
                std::optional<std::int64_t> nextOld;
                if (auto c = carried.find(next->second); c != carried.end()) nextOld = c->second;
                else if (auto r = fromRun_.find(next->second); r != fromRun_.end() && r->second.second == 0)
                    nextOld = rebarRuns_[r->second.first].oldFirst;
                if (nextOld) {
                    auto before = oldPredecessors_.find(*nextOld);
                    keeps = before != oldPredecessors_.end() && before->second == was->second;
                }
            }
            if (!keeps) bar = withWholeEndTie(std::move(bar), false);
        }

        // Clef changes after a bar's last note open the next bar instead.
        for (std::size_t b = 0; b < bars.size(); ++b) {
            Bar& bar = bars[b];
            if (bar.verbatim) continue;
            auto lastTimedAt = std::find_if(bar.events.rbegin(), bar.events.rend(),
                                            [](const Event& e) { return e.duration.has_value(); });
            if (lastTimedAt == bar.events.rend()) continue;
            auto cutAt = lastTimedAt.base();
            if (cutAt == bar.events.end()) continue;
            std::vector<Event> moving(cutAt, bar.events.end());
            bar.events.erase(cutAt, bar.events.end());
            if (b + 1 < bars.size() && !bars[b + 1].verbatim) {
                std::vector<Event>& next = bars[b + 1].events;
                next.insert(next.begin(), moving.begin(), moving.end());
            } else {
                report_.clefsDropped += static_cast<std::int64_t>(moving.size());
            }
        }
        std::set<std::int64_t> carriedBars;
        for (const auto& [newBar, oldBar] : carried)
            if (!(relaid && newBar == 1)) carriedBars.insert(newBar);
        std::vector<TrackItem> items = rebarredItems(track, bars, barMap_, carriedBars, form_, song_.phrases);
        return Track(track.variableName, track.kind, track.isVoice, track.metadata, std::move(bars), std::move(items));
    }

    const Song& song_;
    FormSpec spec_;
    const FormSpec& from_;
    std::vector<FormSpec::SectionLayout> oldLayouts_;
    std::vector<FormSpec::SectionLayout> newLayouts_;
    std::vector<std::pair<std::size_t, std::size_t>> remetered_;
    std::map<std::size_t, std::vector<std::vector<RunPiece>>> pieces_;
    Form form_;
    std::map<std::int64_t, std::int64_t> barMap_;
    std::map<std::int64_t, std::int64_t> inverse_;
    std::map<std::int64_t, std::optional<std::int64_t>> oldPredecessors_;
    std::map<std::int64_t, std::int64_t> successor_;
    std::set<std::int64_t> reflowed_;
    std::vector<std::int64_t> dropped_;
    std::vector<RebarRun> rebarRuns_;
    std::map<std::int64_t, std::pair<std::size_t, std::int64_t>> fromRun_;
    std::vector<std::int64_t> offGrid_;
    RebarReport report_;
};

} // namespace

std::pair<Song, RebarReport> rebar(const Song& song, const FormSpec& spec, const FormSpec& from) {
    return Rebarring(song, spec, from).run();
}

} // namespace ondrel::sketch
