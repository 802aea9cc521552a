#include "sketch/writer/tablature.hpp"

#include "sketch/model/song.hpp"
#include "sketch/values/instrument.hpp"
#include "sketch/writer/track_music.hpp"

#include <algorithm>
#include <functional>
#include <variant>

namespace ondrel::sketch {

namespace {

// The widest stretch of stopped frets, in quarter tones (four semitone frets).
constexpr std::int64_t maxStretch = 8;
// The highest fret, in quarter tones (the twenty-fourth).
constexpr std::int64_t maxFret = 48;

bool canFingerEvents(const TabTuning& tuning, const std::vector<Event>& events) {
    return std::all_of(events.begin(), events.end(), [&](const Event& event) {
        if (event.grace) {
            for (const auto& note : event.grace->notes) {
                if (!tuning.canFinger(note.pitches)) {
                    return false;
                }
            }
        }
        if (const auto* note = std::get_if<EventKind::Note>(&event.kind().value)) {
            return tuning.canFinger({note->pitch});
        }
        if (const auto* chord = std::get_if<EventKind::NoteChord>(&event.kind().value)) {
            return tuning.canFinger(chord->pitches);
        }
        return true;
    });
}

} // namespace

bool TabTuning::canFinger(const std::vector<Pitch>& pitches) const {
    std::vector<std::int64_t> slots;
    for (const auto& pitch : pitches) {
        slots.push_back(pitch.slot());
    }
    std::sort(slots.begin(), slots.end(), std::greater<>());
    std::vector<std::size_t> order(strings.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return strings[a] > strings[b]; });

    std::vector<bool> used(strings.size(), false);
    std::vector<std::int64_t> frets;
    for (std::int64_t slot : slots) {
        bool placed = false;
        for (std::size_t string : order) {
            if (used[string]) {
                continue;
            }
            const std::int64_t fret = slot - strings[string];
            if (fret < 0) {
                continue;
            }
            if (fret == 0) {
                used[string] = true;
                placed = true;
                break;
            }
            const auto [low, high] = std::minmax_element(frets.begin(), frets.end());
            const std::int64_t lowest = frets.empty() ? fret : std::min(*low, fret);
            const std::int64_t highest = frets.empty() ? fret : std::max(*high, fret);
            if (highest - lowest > maxStretch) {
                continue;
            }
            if (fret > maxFret) {
                return false;
            }
            used[string] = true;
            frets.push_back(fret);
            placed = true;
            break;
        }
        if (!placed) {
            return false;
        }
    }
    return true;
}

bool TabTuning::canPlay(const Track& track) const {
    return std::all_of(track.bars.begin(), track.bars.end(), [&](const Bar& bar) {
        if (bar.verbatim) {
            return false;
        }
        return canFingerEvents(*this, bar.events) &&
               std::all_of(bar.voices.begin(), bar.voices.end(),
                           [&](const BarVoice& voice) { return canFingerEvents(*this, voice.events); });
    });
}

std::optional<TabTuning> tabTuning(const Track& track) {
    if (track.kind != TrackKind::notes) {
        return std::nullopt;
    }
    return Instrument(track.metadata.sound).tabTuning;
}

TabPlan::TabPlan(const Song& song, const std::optional<std::set<std::string>>& tracks) {
    std::set<std::string> taken{"form"};
    for (const auto& track : song.tracks) {
        taken.insert(track.variableName);
    }
    for (const auto& lyrics : song.lyrics) {
        taken.insert(lyrics.variableName);
    }
    for (const auto& phrase : song.phrases) {
        taken.insert(phrase.name);
    }
    for (std::size_t index = 0; index < song.tracks.size(); ++index) {
        const Track& track = song.tracks[index];
        const std::string& variable = track.variableName;
        if (tracks && !tracks->contains(variable)) {
            continue;
        }
        const auto tuning = tabTuning(track);
        if (!tuning || !tuning->canPlay(track) || song.group(variable) ||
            song.staffMembers(static_cast<std::int64_t>(index)).size() >= 2) {
            continue;
        }
        std::string name = variable + "Tab";
        while (taken.contains(name)) {
            name += "X";
        }
        taken.insert(name);
        entries[variable] = Entry{*tuning, name};
    }
}

std::optional<std::string> TabPlan::staffLine(const Track& track) const {
    const auto entry = entries.find(track.variableName);
    if (entry == entries.end()) {
        return std::nullopt;
    }
    return "\\new TabStaff \\with { stringTunings = #" + entry->second.tuning.virudazaName +
           " supportNonIntegerFret = ##t } << \\form \\" + entry->second.variable + " >>";
}

std::vector<std::string> TabPlan::variableLines(const Track& track, const Song& song) const {
    const auto entry = entries.find(track.variableName);
    if (entry == entries.end()) {
        return {};
    }
    return trackMusicLines(track, song, false, true, entry->second.variable, false, false, false, nullptr);
}

} // namespace ondrel::sketch
