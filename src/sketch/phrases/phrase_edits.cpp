#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/text/integer_math.hpp"

#include "sketch/values/names.hpp"
#include "sketch/phrases/phrase_rendering.hpp"
#include "sketch/phrases/phrase_write_back.hpp"

#include <algorithm>
#include <set>
#include <variant>

namespace ondrel::sketch {

namespace {



bool eventsHoldClef(const std::vector<Event>& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const Event& e) { return std::holds_alternative<EventKind::Clef>(e.kind().value); });
}

// A kept bar whose text records several voices stops a selection of more than one bar.
std::optional<std::string> voiceRefusal(const Track& track, std::int64_t first, std::int64_t last) {
    if (first >= last) return std::nullopt;
    for (std::int64_t n = first; n <= last; ++n) {
        if (n < 1 || n > static_cast<std::int64_t>(track.bars.size())) continue;
        const Bar& bar = track.bars[static_cast<std::size_t>(n - 1)];
        if (bar.verbatim && bar.verbatim->voiceRanges.size() >= 2)
            return "Bar " + std::to_string(n) + " holds " + std::to_string(bar.verbatim->voiceRanges.size()) +
                   " voices; select inside one voice of one bar, or edit the bar as text.";
    }
    return std::nullopt;
}

Song withTrackItems(const Song& song, std::int64_t track, const std::vector<TrackItem>& items,
                    std::vector<Phrase> phrases) {
    std::vector<Track> tracks = song.tracks;
    tracks[static_cast<std::size_t>(track)].setItems(items);
    return rebuilt(song, std::move(tracks), std::move(phrases));
}

} // namespace

std::optional<std::string> phraseBarProblem(const Song& song, std::int64_t track, std::int64_t first,
                                            std::int64_t last, bool allowUses) {
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    if (first < 1 || last > static_cast<std::int64_t>(t.bars.size())) return "Those bars are not in the song.";
    if (!allowUses)
        for (const PhraseIndex::ItemRange& range : t.itemRanges())
            if (range.bars.lowerBound <= last && range.bars.upperBound >= first && isSharedItem(range.item))
                return "Those bars already use a phrase; detach them first.";
    std::vector<BarRange> written;
    skeletonBarRanges(song.form.skeleton, written);
    const bool oneRange = std::any_of(written.begin(), written.end(),
                                      [&](const BarRange& r) { return r.contains(first) && r.contains(last); });
    if (!oneRange || song.form.sectionIndex(first) != song.form.sectionIndex(last))
        return "A phrase stays inside one repeat, ending and section; select bars within one.";
    if (auto voices = voiceRefusal(t, first, last)) return voices;
    for (std::int64_t n = first; n <= last; ++n) {
        if (song.form.cadenzas.contains(n))
            return "Bar " + std::to_string(n) + " is a free-time bar; a phrase cannot cover one.";
        Bar bar = t.bars[static_cast<std::size_t>(n - 1)];
        if (n == 1) bar = bar.droppingLeadingEvents();
        bool clef = eventsHoldClef(bar.events);
        for (const BarVoice& voice : bar.voices) clef = clef || eventsHoldClef(voice.events);
        if (clef) return "Bar " + std::to_string(n) + " holds a clef; a phrase cannot cover a bar with one.";
    }
    return std::nullopt;
}

std::optional<std::string> phraseNameProblem(const Song& song, const std::string& name) {
    if (auto problem = variableNameProblem(name)) return problem;
    const bool taken =
        std::any_of(song.phrases.begin(), song.phrases.end(), [&](const Phrase& p) { return p.name == name; }) ||
        std::any_of(song.tracks.begin(), song.tracks.end(), [&](const Track& t) { return t.variableName == name; }) ||
        std::any_of(song.lyrics.begin(), song.lyrics.end(), [&](const Lyrics& l) { return l.variableName == name; });
    if (taken) return std::string("another phrase, track or lyrics already has that name");
    return std::nullopt;
}

std::string phraseName(std::int64_t at) {
    std::string letters;
    for (std::int64_t n = at; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return "phrase" + letters;
}

std::string newPhraseName(const Song& song) {
    std::set<std::string, std::less<>> used;
    for (const Track& t : song.tracks) used.insert(t.variableName);
    for (const Lyrics& l : song.lyrics) used.insert(l.variableName);
    for (const Phrase& p : song.phrases) used.insert(p.name);
    for (std::int64_t n = 0;; ++n) {
        std::string name = phraseName(n);
        if (!used.contains(name) && !variableNameProblem(name)) return name;
    }
}

Song makePhrase(const Song& song, const std::string& name, std::int64_t track, std::int64_t first,
                std::int64_t last) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    if (variableNameProblem(name)) throw GridError::model(ModelError::invalidPhraseName(name));
    if (phraseNameProblem(song, name)) throw GridError::model(ModelError::duplicatePhrase(name));
    if (auto problem = phraseBarProblem(song, track, first, last, false)) throw GridError::phrase(*problem);
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    std::vector<Bar> bars;
    for (std::int64_t n = first; n <= last; ++n) {
        Bar bar = t.bars[static_cast<std::size_t>(n - 1)];
        if (n == 1) bar = bar.droppingLeadingEvents(); // the opening clef stays with the track
        bar.number = n - first + 1;
        bars.push_back(std::move(bar));
    }
    try {
        Phrase::check(name, t.kind, bars);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
    const TrackItem use = TrackItem::use(PhraseUse{name, last - first + 1, std::nullopt});
    std::vector<Phrase> phrases = song.phrases;
    phrases.push_back(Phrase{name, t.kind, std::move(bars)});
    return withTrackItems(song, track, replaceItems(t, first, last, use), std::move(phrases));
}

Song detachUses(const Song& song, std::int64_t track, std::int64_t first, std::int64_t last) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    std::vector<TrackItem> items;
    bool replaced = false;
    std::int64_t start = 1;
    for (const TrackItem& item : t.items()) {
        const std::int64_t played = item.barCount();
        const std::int64_t end = start + std::max<std::int64_t>(played, 1) - 1;
        if (isSharedItem(item) && last >= start && end >= first) {
            items.push_back(TrackItem::literal(played));
            replaced = true;
        } else {
            items.push_back(item);
        }
        start += played;
    }
    if (!replaced) throw GridError::phrase("None of those bars uses a phrase.");
    return withTrackItems(song, track, items, song.phrases);
}

Song detachUse(const Song& song, std::int64_t track, std::int64_t item) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    if (!isValidIndex(item, t.items().size())) throw GridError::phrase("There is no use there to detach.");
    std::vector<TrackItem> items = t.items();
    TrackItem& chosen = items[static_cast<std::size_t>(item)];
    if (!isSharedItem(chosen)) throw GridError::phrase("Those bars are written out already.");
    chosen = TrackItem::literal(chosen.barCount());
    return withTrackItems(song, track, items, song.phrases);
}

Song renamePhrase(const Song& song, const std::string& name, const std::string& to) {
    const std::optional<std::size_t> at = phraseIndex(name, song.phrases);
    if (!at) throw GridError::noSuchPhrase(name);
    if (to == name) return song;
    if (variableNameProblem(to)) throw GridError::model(ModelError::invalidPhraseName(to));
    if (phraseNameProblem(song, to)) throw GridError::model(ModelError::duplicatePhrase(to));
    std::vector<Phrase> phrases = song.phrases;
    try {
        Phrase::check(to, phrases[*at].kind, phrases[*at].bars);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
    phrases[*at].name = to;
    std::vector<Track> tracks = song.tracks;
    for (Track& track : tracks) {
        std::vector<TrackItem> items = track.items();
        for (TrackItem& item : items) {
            if (auto* use = std::get_if<TrackItem::Use>(&item.value)) {
                if (use->use.phrase == name) use->use.phrase = to;
            } else if (auto* unfold = std::get_if<TrackItem::Unfold>(&item.value)) {
                for (UnfoldPart& part : unfold->body)
                    if (auto* u = std::get_if<UnfoldPart::Use>(&part.value); u && u->use.phrase == name)
                        u->use.phrase = to;
            }
        }
        track.setItems(items);
    }
    return rebuilt(song, std::move(tracks), std::move(phrases));
}

Song deletePhrase(const Song& song, const std::string& name) {
    if (!phraseIndex(name, song.phrases)) throw GridError::noSuchPhrase(name);
    std::vector<Track> tracks = song.tracks;
    for (Track& track : tracks) {
        std::vector<TrackItem> items = track.items();
        for (TrackItem& item : items) {
            if (const auto* use = std::get_if<TrackItem::Use>(&item.value)) {
                if (use->use.phrase == name) item = TrackItem::literal(use->use.bars);
            } else if (const auto* unfold = std::get_if<TrackItem::Unfold>(&item.value)) {
                const bool uses = std::any_of(unfold->body.begin(), unfold->body.end(), [&](const UnfoldPart& part) {
                    const auto* u = std::get_if<UnfoldPart::Use>(&part.value);
                    return u && u->use.phrase == name;
                });
                if (uses) item = TrackItem::literal(item.barCount());
            }
        }
        track.setItems(items);
    }
    std::vector<Phrase> phrases;
    for (const Phrase& p : song.phrases)
        if (p.name != name) phrases.push_back(p);
    return rebuilt(song, std::move(tracks), std::move(phrases));
}

} // namespace ondrel::sketch
