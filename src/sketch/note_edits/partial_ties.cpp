#include "sketch/note_edits/partial_ties.hpp"

#include "sketch/grid/tie_table.hpp"

#include <map>
#include <set>

namespace ondrel::sketch {

std::optional<std::string> DroppedPartialTie::report(const std::vector<DroppedPartialTie>& ties) {
    if (ties.empty()) return std::nullopt;
    std::set<std::string> seen;
    std::string phrases;
    for (const DroppedPartialTie& tie : ties) {
        std::string bar = std::to_string(tie.bar);
        if (!seen.insert(tie.track + " " + bar + " " + tie.pitch).second) continue;
        if (!phrases.empty()) phrases += "; ";
        phrases += "bar " + bar + " of " + tie.track + ", the tie on " + tie.pitch;
    }
    return "Dropped a tie on one note of a chord, since the next event no longer holds it: " + phrases;
}

namespace {

bool hasPitchTies(const Bar& bar) {
    for (const Event& e : bar.events)
        if (!e.pitchTies.empty()) return true;
    return false;
}

std::set<std::int64_t> heldSlots(const Event* next) {
    std::set<std::int64_t> held;
    if (!next) return held;
    if (const auto* n = std::get_if<EventKind::Note>(&next->kind().value)) held.insert(n->pitch.slot());
    if (const auto* c = std::get_if<EventKind::NoteChord>(&next->kind().value))
        for (const Pitch& p : c->pitches) held.insert(p.slot());
    return held;
}

const Event* firstSounding(const Bar& bar, std::size_t from = 0) {
    for (std::size_t i = from; i < bar.events.size(); ++i)
        if (bar.events[i].duration) return &bar.events[i];
    return nullptr;
}

} // namespace

std::pair<Song, std::vector<DroppedPartialTie>> droppingPartialTies(Song edited, const Song& before) {
    std::vector<DroppedPartialTie> dropped;
    bool any = false;
    for (const Track& t : edited.tracks)
        for (const Bar& b : t.bars) any = any || hasPitchTies(b);
    if (!any) return {std::move(edited), dropped};

    std::map<std::int64_t, std::int64_t> successors;
    for (const auto& [bar, predecessor] : collectPredecessors(edited.form.skeleton))
        if (predecessor) successors[*predecessor] = bar;

    std::vector<Track> tracks = edited.tracks;
    for (Track& track : tracks) {
        if (track.kind != TrackKind::notes) continue;
        const Track* earlier = nullptr;
        for (const Track& t : before.tracks)
            if (t.variableName == track.variableName) {
                earlier = &t;
                break;
            }
        const Track original = track;
        for (const Bar& bar : original.bars) {
            if (!hasPitchTies(bar)) continue;
            auto successor = successors.find(bar.number);
            if (earlier) {
                std::optional<Bar> was = earlier->bar(bar.number);
                if (was && *was == bar) {
                    if (successor == successors.end()) continue;
                    std::optional<Bar> nextWas = earlier->bar(successor->second);
                    std::optional<Bar> nextNow = original.bar(successor->second);
                    if (nextWas && nextNow && *nextWas == *nextNow) continue;
                }
            }
            std::optional<Bar> nextBar;
            if (successor != successors.end()) nextBar = original.bar(successor->second);
            std::vector<Event> events = bar.events;
            bool replaced = false;
            for (std::size_t i = 0; i < bar.events.size(); ++i) {
                const Event& e = bar.events[i];
                const auto* chord = std::get_if<EventKind::NoteChord>(&e.kind().value);
                if (!chord || e.pitchTies.empty()) continue;
                const Event* next = firstSounding(bar, i + 1);
                if (!next && nextBar) next = firstSounding(*nextBar);
                std::set<std::int64_t> held = heldSlots(next);
                std::vector<bool> ties = e.pitchTies;
                bool cleared = false;
                for (std::size_t p = 0; p < chord->pitches.size() && p < ties.size(); ++p) {
                    if (!ties[p] || held.contains(chord->pitches[p].slot())) continue;
                    ties[p] = false;
                    cleared = true;
                    const Pitch& pitch = chord->pitches[p];
                    dropped.push_back({track.variableName, bar.number,
                                       Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3).value_or("c")});
                }
                if (cleared) {
                    events[i] = e.withTies(ties);
                    replaced = true;
                }
            }
            if (!replaced) continue;
            for (Bar& target : track.bars)
                if (target.number == bar.number) {
                    target.events = events;
                    break;
                }
        }
    }
    if (dropped.empty()) return {std::move(edited), dropped};
    try {
        return {Song::make(edited.header, edited.form, std::move(tracks), edited.groups, edited.lyrics, edited.phrases,
                           edited.keptBlocks),
                dropped};
    } catch (const std::exception&) {
        return {std::move(edited), {}};
    }
}

} // namespace ondrel::sketch
