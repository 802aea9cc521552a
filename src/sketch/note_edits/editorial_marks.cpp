#include "sketch/note_edits/editorial_marks.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/transforms/step_span.hpp"

#include <algorithm>
#include <map>

namespace ondrel::sketch {

namespace {

// The slur a mark opens: "(" or "\(" as its spanner mark, else none.
std::optional<std::string> slurOpened(const std::string& mark) {
    std::string spanner = markName(mark).value_or(mark);
    if (spanner == "(" || spanner == "\\(") return spanner;
    return std::nullopt;
}

// The pitches of a note or a chord; empty for every other kind.
std::vector<Pitch> notePitches(const Event& event) { return event.kind().pitches().value_or(std::vector<Pitch>{}); }

bool hasNotePitches(const Event& event) { return !notePitches(event).empty(); }

// The display list padded to one entry per pitch, so one entry can change.
std::vector<PitchDisplay> paddedDisplay(const Event& event) {
    std::vector<PitchDisplay> display = event.pitchDisplay;
    if (display.size() < event.pitchCount()) display.resize(event.pitchCount(), PitchDisplay::plain());
    return display;
}

// The index in the track's stored bars of the bar with a number, as the
// track finds it; none when there is none.
std::optional<std::size_t> barIndex(const Track& track, std::int64_t number) {
    if (number >= 1 && number <= static_cast<std::int64_t>(track.bars.size()) &&
        track.bars[static_cast<std::size_t>(number - 1)].number == number)
        return static_cast<std::size_t>(number - 1);
    for (std::size_t i = 0; i < track.bars.size(); ++i)
        if (track.bars[i].number == number) return i;
    return std::nullopt;
}

// The event of one candidate with its flag set to `state`; notes change
// size as whole units elsewhere.
void setFlag(Event& event, EditorialKind kind, std::int64_t part, bool state) {
    const auto index = static_cast<std::size_t>(part);
    switch (kind) {
    case EditorialKind::articulations:
    case EditorialKind::dynamics:
    case EditorialKind::fingerings:
    case EditorialKind::words: {
        const std::string bare = markWithoutTweaks(event.marks[index]).text;
        event.marks[index] = state ? parenthesizedMark(bare) : bare;
        break;
    }
    case EditorialKind::slurs: {
        const CurveLine line = state ? CurveLine::dashed : CurveLine::solid;
        (slurOpened(event.marks[index]) == "(" ? event.slurLine : event.phrasingSlurLine) = line;
        break;
    }
    case EditorialKind::ties:
        event.tieLine = state ? CurveLine::dashed : CurveLine::solid;
        break;
    case EditorialKind::accidentals: {
        std::vector<PitchDisplay> display = paddedDisplay(event);
        display[index].accidental = state ? PitchDisplay::Accidental::cautionary : PitchDisplay::Accidental::auto_;
        event = event.withPitchDisplay(std::move(display));
        break;
    }
    case EditorialKind::noteHeads: {
        std::vector<PitchDisplay> display = paddedDisplay(event);
        display[index].parenthesised = state;
        event = event.withPitchDisplay(std::move(display));
        break;
    }
    case EditorialKind::notes:
        break;
    }
}

} // namespace

std::string EditorialEdit::summary() const {
    const EditorialConvention& words = convention(kind);
    const std::string noun = count == 1 ? words.singular : words.plural;
    if (marked) return "Marked " + std::to_string(count) + " " + noun + " as editorial";
    return "Took " + std::to_string(count) + " " + noun + " off editorial";
}

std::vector<EditorialItem> editorialItems(const Song& song, EditorialKind kind, const std::vector<EditorialUnit>& units,
                                          std::int64_t track) {
    std::vector<EditorialItem> items;
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) return items;
    const Track& owner = song.tracks[static_cast<std::size_t>(track)];
    for (const EditorialUnit& unit : units) {
        std::optional<Bar> bar = owner.bar(unit.bar);
        if (!bar || unit.events.empty()) continue;
        const auto at = [&](std::int64_t index) -> const Event* {
            if (index < 0 || index >= static_cast<std::int64_t>(bar->events.size())) return nullptr;
            return &bar->events[static_cast<std::size_t>(index)];
        };
        const std::int64_t first = unit.events.front();
        const Event* note = at(first);
        if (!note) continue;
        const auto add = [&](std::int64_t event, std::int64_t part, bool isMarked) {
            items.push_back(EditorialItem{unit.bar, event, part, isMarked});
        };
        switch (kind) {
        case EditorialKind::articulations:
        case EditorialKind::dynamics:
        case EditorialKind::fingerings:
        case EditorialKind::words:
            for (std::size_t m = 0; m < note->marks.size(); ++m)
                if (editorialKindFromMark(note->marks[m]) == kind)
                    add(first, static_cast<std::int64_t>(m), markWithoutTweaks(note->marks[m]).parenthesized);
            break;
        case EditorialKind::slurs:
            for (std::size_t m = 0; m < note->marks.size(); ++m) {
                std::optional<std::string> slur = slurOpened(note->marks[m]);
                if (!slur) continue;
                const CurveLine line = *slur == "(" ? note->slurLine : note->phrasingSlurLine;
                add(first, static_cast<std::int64_t>(m), line != CurveLine::solid);
            }
            break;
        case EditorialKind::ties:
            for (std::int64_t index : unit.events)
                if (const Event* event = at(index); event && event->isTied())
                    add(index, 0, event->tieLine != CurveLine::solid);
            break;
        case EditorialKind::accidentals: {
            const std::vector<Pitch> pitches = notePitches(*note);
            for (std::size_t p = 0; p < pitches.size(); ++p) {
                const PitchDisplay display = note->pitchDisplayAt(static_cast<std::int64_t>(p));
                if (pitches[p].accidental == 0 || display.accidental == PitchDisplay::Accidental::forced) continue;
                add(first, static_cast<std::int64_t>(p), display.accidental == PitchDisplay::Accidental::cautionary);
            }
            break;
        }
        case EditorialKind::notes:
            if (hasNotePitches(*note)) add(first, 0, note->size != NoteSize::normal);
            break;
        case EditorialKind::noteHeads: {
            const std::size_t count = notePitches(*note).size();
            for (std::size_t p = 0; p < count; ++p)
                add(first, static_cast<std::int64_t>(p), note->pitchDisplayAt(static_cast<std::int64_t>(p)).parenthesised);
            break;
        }
        }
    }
    return items;
}

std::vector<EditorialUnit> editorialUnits(const Song& song, std::int64_t track, const StepRange& range,
                                          const GridLookup& grids) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) throw GridError::noSuchTrack(track);
    const Track& owner = song.tracks[static_cast<std::size_t>(track)];
    if (owner.kind == TrackKind::chords) throw GridError::transformRefused("Chord names carry no marks.");
    const TransformSpan window = transformSpan(song, track, range, grids);
    std::vector<EditorialUnit> units;
    for (std::int64_t number = range.firstBar; number <= range.lastBar; ++number) {
        std::optional<Bar> bar = owner.bar(number);
        if (!bar) throw GridError::noSuchBar(number);
        const bool gridGiven = grids && grids(number).has_value();
        if (!gridGiven && !stepBar(song, track, number)) throw GridError::freeBar(track, number);
        const auto found = window.starts.find(number);
        Fraction onset = found == window.starts.end() ? Fraction() : found->second;
        bool tied = barBeginsTied(song, track, number);
        std::optional<EditorialUnit> open;
        for (std::size_t i = 0; i < bar->events.size(); ++i) {
            const Event& event = bar->events[i];
            if (!event.duration) continue;
            if (tied) {
                if (open) open->events.push_back(static_cast<std::int64_t>(i));
            } else {
                if (open) units.push_back(std::move(*open));
                open.reset();
                if (window.start <= onset && onset < window.end)
                    open = EditorialUnit{number, {static_cast<std::int64_t>(i)}};
            }
            onset = onset + event.length();
            tied = event.wholeTie;
        }
        if (open) units.push_back(std::move(*open));
    }
    return units;
}

EditorialEdit markEditorial(const Song& song, EditorialKind kind, std::int64_t track, const StepRange& range,
                            const GridLookup& grids) {
    const std::vector<EditorialUnit> units = editorialUnits(song, track, range, grids);
    const std::vector<EditorialItem> items = editorialItems(song, kind, units, track);
    if (items.empty()) throw GridError::nothingToTransform(convention(kind).nothingInSelection());
    const bool state = !std::all_of(items.begin(), items.end(), [](const EditorialItem& item) { return item.isMarked; });

    const Track& owner = song.tracks[static_cast<std::size_t>(track)];
    std::vector<Bar> bars = owner.bars;
    const auto eventAt = [&](std::int64_t bar, std::int64_t event) -> Event& {
        return bars[*barIndex(owner, bar)].events[static_cast<std::size_t>(event)];
    };
    std::int64_t count = 0;
    for (const EditorialItem& item : items) {
        if (item.isMarked == state) continue;
        ++count;
        setFlag(eventAt(item.bar, item.event), kind, item.part, state);
    }
    if (kind == EditorialKind::notes) {
        for (const EditorialUnit& unit : units) {
            const Event& first = eventAt(unit.bar, unit.events.front());
            if (!hasNotePitches(first) || (first.size != NoteSize::normal) == state) continue;
            for (std::int64_t index : unit.events) eventAt(unit.bar, index).size = state ? NoteSize::small : NoteSize::normal;
        }
    }
    Song edited = commitBarEdit(song, std::move(bars), track, range);
    std::vector<std::string> phrases = changedPhrases(edited, song);
    return EditorialEdit{std::move(edited), kind, state, count, std::move(phrases)};
}

EditorialAdvice editorialAdvice(const Song& song, EditorialKind kind, std::int64_t track, const StepRange& range,
                                const GridLookup& grids) {
    std::vector<EditorialUnit> units;
    try {
        units = editorialUnits(song, track, range, grids);
    } catch (const GridError& error) {
        return EditorialAdvice{error.errorDescription(), false, 0};
    }
    const std::vector<EditorialItem> items = editorialItems(song, kind, units, track);
    if (items.empty()) return EditorialAdvice{convention(kind).nothingInSelection(), false, 0};
    const bool all = std::all_of(items.begin(), items.end(), [](const EditorialItem& item) { return item.isMarked; });
    return EditorialAdvice{std::nullopt, all, static_cast<std::int64_t>(items.size())};
}

} // namespace ondrel::sketch
