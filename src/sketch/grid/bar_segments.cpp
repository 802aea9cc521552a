#include "sketch/grid/bar_segments.hpp"

#include "sketch/steps/step_grid.hpp"
#include "sketch/syntax/command_text.hpp"

namespace ondrel::sketch {

namespace {

// The content and editorial flags of a stretch, by the kind of its first event.
std::pair<StepContent, EventEditorial> stretchOf(const Event& event, TrackKind kind) {
    const auto& k = event.kind().value;
    if (const auto* note = std::get_if<EventKind::Note>(&k)) return {StepContent::note(note->pitch), event.editorial()};
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&k))
        return {StepContent::noteChord(chord->pitches), event.editorial()};
    if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&k))
        return {StepContent::chordSymbol(symbol->symbol), EventEditorial()};
    if (const auto* drums = std::get_if<EventKind::Drums>(&k)) return {StepContent::drums(drums->hits), EventEditorial()};
    if (std::holds_alternative<EventKind::Rest>(k))
        return {kind == TrackKind::chords ? StepContent::noChord() : StepContent::rest(), event.editorial()};
    return {StepContent::rest(), EventEditorial()};
}

} // namespace

BarSegments segments(const Bar& bar, TrackKind kind, bool tiedIn) {
    BarSegments out;
    Fraction position;
    for (const Event& event : bar.events) {
        if (!event.duration) {
            if (out.segments.empty()) out.leading.push_back(event);
            continue;
        }
        Fraction end = position + event.length();
        if (!out.segments.empty() && out.segments.back().tied && out.segments.back().kind == event.kind()) {
            BarSegment& last = out.segments.back();
            last.end = end;
            last.tied = event.wholeTie;
            last.editorial.pitchTies = event.pitchTies;
            for (const std::string& c : partitionTweakCommands(event.commands).others) last.commands.push_back(c);
        } else if (out.segments.empty() && tiedIn) {
            out.segments.push_back(BarSegment{position, end, StepContent::hold(), event.wholeTie, event.kind(), {},
                                              std::nullopt, EventEditorial(),
                                              partitionTweakCommands(event.commands).others});
        } else {
            auto [content, editorial] = stretchOf(event, kind);
            out.segments.push_back(BarSegment{position, end, std::move(content), event.wholeTie, event.kind(),
                                              event.marks, event.grace, std::move(editorial), event.commands});
        }
        position = end;
    }
    return out;
}

StepBar StepBar::quantising(const Bar& bar, const StepGridOption& grid, TrackKind kind, bool tiedIn) {
    BarSegments read = segments(bar, kind, tiedIn);
    std::vector<Fraction> onsets = grid.onsets();
    std::size_t n = onsets.size();
    std::vector<StepContent> steps(n, StepContent::hold());
    std::vector<std::vector<std::string>> marks(n);
    std::vector<std::optional<GraceGroup>> graces(n);
    std::vector<EventEditorial> editorial(n);
    std::vector<std::vector<std::string>> commands(n);
    std::vector<bool> placed(read.segments.size(), false);
    for (std::size_t i = 0; i < n; ++i) {
        const Fraction& o = onsets[i];
        std::optional<std::size_t> found;
        for (std::size_t s = read.segments.size(); s-- > 0;) {
            if (read.segments[s].start <= o && o < read.segments[s].end) {
                found = s;
                break;
            }
        }
        if (!found || (i > 0 && read.segments[*found].start <= onsets[i - 1])) continue;
        const BarSegment& seg = read.segments[*found];
        steps[i] = seg.content;
        marks[i] = seg.marks;
        graces[i] = seg.grace;
        editorial[i] = seg.editorial;
        commands[i] = seg.commands;
        placed[*found] = true;
    }
    std::vector<std::string> trailing = bar.trailingCommands;
    for (std::size_t s = 0; s < read.segments.size(); ++s) {
        if (placed[s]) continue;
        std::vector<std::string> others = partitionTweakCommands(read.segments[s].commands).others;
        if (others.empty()) continue;
        auto at = std::find_if(onsets.begin(), onsets.end(),
                               [&](const Fraction& x) { return x >= read.segments[s].start; });
        std::vector<std::string>& into =
            at == onsets.end() ? trailing : commands[static_cast<std::size_t>(at - onsets.begin())];
        into.insert(into.end(), others.begin(), others.end());
    }
    try {
        return make(grid, std::move(steps), std::move(read.leading), std::move(marks), std::move(graces),
                    std::move(editorial), std::move(commands), std::move(trailing));
    } catch (const StepBarError&) {
        return empty(grid, kind);
    }
}

} // namespace ondrel::sketch
