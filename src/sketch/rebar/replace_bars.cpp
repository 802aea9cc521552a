#include "sketch/rebar/replace_bars.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/reader/song_builder.hpp"
#include "sketch/rebar/read_bars.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::string pitchName(const Pitch& pitch) {
    return Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3).value_or("c");
}

const Event* firstTimedIn(const std::vector<Event>& events) {
    for (const Event& e : events)
        if (e.duration) return &e;
    return nullptr;
}

Event* lastTimed(std::vector<Event>& events) {
    for (auto e = events.rbegin(); e != events.rend(); ++e)
        if (e->duration) return &*e;
    return nullptr;
}

const Event* lastTimed(const std::vector<Event>& events) {
    for (auto e = events.rbegin(); e != events.rend(); ++e)
        if (e->duration) return &*e;
    return nullptr;
}

bool shares(const std::vector<EventKind>& a, const std::vector<EventKind>& b) {
    return std::any_of(a.begin(), a.end(), [&](const EventKind& k) { return std::find(b.begin(), b.end(), k) != b.end(); });
}

void appendKinds(std::vector<EventKind>& into, const std::vector<EventKind>& more) { into.insert(into.end(), more.begin(), more.end()); }

// The bar of the list with that number.
Bar* barNumbered(std::vector<Bar>& bars, std::int64_t number) {
    if (number >= 1 && number <= static_cast<std::int64_t>(bars.size()) &&
        bars[static_cast<std::size_t>(number - 1)].number == number)
        return &bars[static_cast<std::size_t>(number - 1)];
    for (Bar& bar : bars)
        if (bar.number == number) return &bar;
    return nullptr;
}

std::vector<std::pair<std::int64_t, std::int64_t>> useRanges(const Track& track) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const PlacedUse& use : track.placedUses())
        ranges.emplace_back(use.first, use.first + std::max<std::int64_t>(use.use.bars, 1) - 1);
    return ranges;
}

} // namespace

std::vector<EventKind> tiedSounds(const Event& event) {
    std::vector<EventKind> out;
    const auto& v = event.kind().value;
    if (std::holds_alternative<EventKind::Note>(v) || std::holds_alternative<EventKind::ChordSymbol>(v)) {
        out.push_back(event.kind());
    } else if (const auto* chord = std::get_if<EventKind::NoteChord>(&v)) {
        for (std::size_t i = 0; i < chord->pitches.size(); ++i)
            if (event.pitchTies.empty() || (i < event.pitchTies.size() && event.pitchTies[i]))
                out.push_back(EventKind::note(chord->pitches[i]));
    } else if (const auto* drums = std::get_if<EventKind::Drums>(&v)) {
        for (const DrumHit& hit : drums->hits) out.push_back(EventKind::drums({hit}));
    }
    return out;
}

std::optional<bool> endTieContinues(const Bar& bar, const Bar& next) {
    std::vector<std::vector<EventKind>> tied;
    if (const Event* last = lastTimed(bar.events); last && last->isTied()) tied.push_back(tiedSounds(*last));
    Fraction filled = bar.filledLength();
    for (const BarVoice& voice : bar.voices) {
        if (voice.onset + Event::totalLength(voice.events) != filled) continue;
        if (const Event* last = lastTimed(voice.events); last && last->isTied()) tied.push_back(tiedSounds(*last));
    }
    if (tied.empty()) return std::nullopt;
    std::vector<EventKind> opening;
    if (const Event* first = firstTimedIn(next.events)) appendKinds(opening, tiedSounds(*first));
    for (const BarVoice& voice : next.voices)
        if (voice.onset == Fraction::zero())
            if (const Event* first = firstTimedIn(voice.events)) appendKinds(opening, tiedSounds(*first));
    if (opening.empty()) return false;
    for (const std::vector<EventKind>& set : tied)
        if (set.empty() || !shares(set, opening)) return false;
    return true;
}

std::string openingText(const Bar& bar) {
    const Event* first = firstTimedIn(bar.events);
    if (!first) return "nothing";
    const auto& v = first->kind().value;
    if (const auto* note = std::get_if<EventKind::Note>(&v)) return pitchName(note->pitch);
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&v)) {
        std::string text = "<";
        for (std::size_t i = 0; i < chord->pitches.size(); ++i) text += (i ? " " : "") + pitchName(chord->pitches[i]);
        return text + ">";
    }
    if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&v)) return symbol->symbol.rootName;
    if (const auto* drums = std::get_if<EventKind::Drums>(&v)) {
        std::string text;
        for (const DrumHit& hit : drums->hits) text += (text.empty() ? "" : " ") + hit.name;
        return text;
    }
    if (const auto* figure = std::get_if<EventKind::Figure>(&v)) return "<" + figure->text + ">";
    return "a rest";
}

void rereadKeptBars(const Song& song, std::int64_t after, std::int64_t track, std::vector<Bar>& bars) {
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges = useRanges(t);
    std::optional<std::pair<std::int64_t, std::int64_t>> home;
    for (const auto& range : ranges)
        if (range.first <= after && after <= range.second) {
            home = range;
            break;
        }
    std::int64_t bound = home ? home->second : static_cast<std::int64_t>(bars.size());
    for (std::int64_t a = after + 1; a <= bound && a <= static_cast<std::int64_t>(bars.size()); ++a) {
        if (!home && std::any_of(ranges.begin(), ranges.end(),
                                 [&](const auto& r) { return r.first <= a && a <= r.second; }))
            break;
        const Bar& bar = bars[static_cast<std::size_t>(a - 1)];
        if (!bar.verbatim) break;
        ReadingCarry before = readingCarry(song, a, track, t.bars);
        ReadingCarry now = readingCarry(song, a, track, bars);
        if (before == now) break;
        std::string text = bar.verbatim->text;
        if (before.duration != now.duration) text = ReadBars::pinFirstDuration(text, before.duration, t.kind);
        ReadBars read = readBars(song, track, a, text, now);
        std::vector<Bar> built = SongBuilder::bars(read.bars, t.kind, read.spans);
        if (built.size() != 1 || !built.front().verbatim) break;
        bars[static_cast<std::size_t>(a - 1)] = std::move(built.front());
    }
}

Song replaceBars(const Song& song, std::int64_t track, std::int64_t from, const std::string& text) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) throw GridError::noSuchTrack(track);
    auto written = static_cast<std::int64_t>(skeletonBarNumbers(song.form.skeleton).size());
    if (from < 1 || from > std::max<std::int64_t>(written, 1)) throw GridError::noSuchBar(from);
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    ReadBars read = readBars(song, track, from, text);
    std::vector<Bar> typed = SongBuilder::bars(read.bars, t.kind, read.spans);
    std::int64_t last = from + static_cast<std::int64_t>(typed.size()) - 1;
    if (static_cast<std::int64_t>(t.bars.size()) < last) throw GridError::noSuchBar(last);
    if (std::equal(typed.begin(), typed.end(), t.bars.begin() + (from - 1))) return song;

    std::vector<Bar> bars = t.bars;
    std::copy(typed.begin(), typed.end(), bars.begin() + (from - 1));
    std::map<std::int64_t, std::optional<std::int64_t>> predecessors = collectPredecessors(song.form.skeleton);

    const Bar& oldFirst = t.bars[static_cast<std::size_t>(from - 1)];
    const Bar& newFirst = typed.front();
    if (auto d = predecessors.find(from); d != predecessors.end() && d->second)
        if (Bar* before = barNumbered(bars, *d->second)) {
            std::optional<bool> after = endTieContinues(*before, newFirst);
            if (before->verbatim) {
                if (endTieContinues(*before, oldFirst) == true && after == false)
                    throw GridError::tieFromKeptBar(track, *d->second, from);
            } else if (const Event* end = lastTimed(before->events); end && end->wholeTie && after == false) {
                *before = withWholeEndTie(std::move(*before), false);
            }
        }

    for (const auto& [bar, before] : predecessors) {
        if (before != last) continue;
        Bar* next = barNumbered(bars, bar);
        Bar& newLast = bars[static_cast<std::size_t>(last - 1)];
        if (!next || endTieContinues(newLast, *next) != false) break;
        if (newLast.verbatim) throw GridError::tieIntoNothing(track, last, bar, openingText(*next));
        newLast = withWholeEndTie(std::move(newLast), false);
        break;
    }

    rereadKeptBars(song, last, track, bars);
    return commitBarEdit(song, std::move(bars), track, StepRange{from, 0, last, 0});
}

} // namespace ondrel::sketch
