#include "sketch/note_edits/editorial_marks.hpp"

#include "sketch/syntax/mark_text.hpp"

#include <algorithm>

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

bool isNoteOrChord(const Event& event) { return !notePitches(event).empty(); }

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
            if (isNoteOrChord(*note)) add(first, 0, note->size != NoteSize::normal);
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

} // namespace ondrel::sketch
