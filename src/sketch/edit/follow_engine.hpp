#pragma once

// Harmonic following: after an edit changed the chords or a section's key,
// the tracks that follow the harmony are rendered again under it.

#include "sketch/edit/follow_report.hpp"
#include "sketch/edit/harmonic_context.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

class FollowTrigger {
public:
    struct Section {
        std::int64_t index = 0;
        bool operator==(const Section&) const = default;
    };
    struct Chords {
        bool operator==(const Chords&) const = default;
    };

    std::variant<Section, Chords> value;

    static FollowTrigger section(std::int64_t index) { return FollowTrigger{Section{index}}; }
    static FollowTrigger chords() { return FollowTrigger{Chords{}}; }

    bool operator==(const FollowTrigger&) const = default;
};

struct FollowedEdit {
    Song song;
    Song base;
    FollowReport report;

    bool operator==(const FollowedEdit&) const = default;
};

// The scale in force at a bar before and after an edit, worked out once per
// track and pair of sections.
class ResolutionMemo {
public:
    struct Key {
        std::int64_t track = 0;
        std::int64_t oldSection = -1;
        std::int64_t newSection = -1;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        std::optional<ScaleResolution> old;
        std::optional<ScaleResolution> current;
        bool changed = false;
    };

    ResolutionMemo(const Song& oldSong, const Song& newSong) : oldSong_(oldSong), newSong_(newSong) {}

    const Entry& entry(std::int64_t track, std::int64_t bar);

private:
    const Song& oldSong_;
    const Song& newSong_;
    std::map<Key, Entry> entries_;
};

class FollowEngine {
public:
    FollowEngine(Song old, Song current, bool exhaustive);
    FollowEngine(const FollowEngine&) = delete;
    FollowEngine& operator=(const FollowEngine&) = delete;

    // The bar rendered under the new harmony; `carry` maps the written
    // pitches tied over the bar line to their renderings, in and out.
    Bar render(const Bar& bar, std::int64_t track, Track::Follows binding, std::map<Pitch, Pitch>& carry);

    std::pair<Song, FollowReport> run(const FollowTrigger& trigger);
    // The phrase pass of a run: each notes phrase is rendered again from its
    // first following use, in the working phrase list; sets `changed` when a
    // phrase's bars changed and lists the phrases the report names.
    std::vector<FollowReport::RenderedPhrase> followPhrases(std::vector<Phrase>& phrases, const std::vector<Track>& tracks,
                                                            const std::vector<std::int64_t>& changedList, bool& changed);
    std::string heading(const FollowTrigger& trigger) const;
    std::optional<Track::Follows> binding(std::int64_t track) const;

    const Song old;
    const Song current;
    const std::map<std::int64_t, Bar> oldChords;
    const std::map<std::int64_t, Bar> newChords;
    std::set<std::int64_t> changedChordBars;
    bool scaleContextChanged = false;
    const bool exhaustive;

    std::map<std::int64_t, std::int64_t> moved;
    std::int64_t keptAtOffset = 0;
    std::int64_t unplaced = 0;
    std::int64_t barsRead = 0;
    std::vector<FollowReport::LeftBar> left;

private:
    // A chord as the following rules read it (root, bass, steps), under a small number so
    // that renderings can be remembered across bars and tracks that share harmony.
    using ChordShape = std::tuple<std::int64_t, std::int64_t, std::vector<std::int64_t>>;
    // A written pitch under a scale entry and a binding, between an old and a new chord
    // (numbered; -1 for no chord).
    struct RuleKey {
        const ResolutionMemo::Entry* entry = nullptr;
        Track::Follows binding = Track::Follows::scale;
        Pitch pitch;
        int oldChord = -1;
        int newChord = -1;
        bool operator==(const RuleKey&) const = default;
    };
    struct RuleKeyHash {
        std::size_t operator()(const RuleKey& key) const noexcept;
    };

    int chordNumber(const std::optional<GuideChord>& chord);
    // The numbers of the old and new chords sounding at an onset of a bar.
    std::pair<int, int> chordsAt(std::int64_t bar, const Fraction& onset);
    // How a written pitch renders under the new harmony; none when the harmony its binding
    // listens to did not change.
    const std::optional<FollowCoordinate::Rendering>& rendering(const ResolutionMemo::Entry& entry,
                                                                Track::Follows binding, const Pitch& pitch,
                                                                const std::pair<int, int>& chords);
    const Pitch& spelled(const ResolutionMemo::Entry& entry, std::int64_t slot);

    std::unique_ptr<ResolutionMemo> resolutions_;
    std::vector<GuideChord> chordShapes_;
    std::map<ChordShape, int> chordNumbers_;
    // By bar: the onsets asked for so far, each with its chord numbers.
    std::unordered_map<std::int64_t, std::vector<std::pair<Fraction, std::pair<int, int>>>> chordsAt_;
    std::unordered_map<RuleKey, std::optional<FollowCoordinate::Rendering>, RuleKeyHash> renderings_;
    std::map<std::pair<const ResolutionMemo::Entry*, std::int64_t>, Pitch> spellings_;
};

// The effective binding of a track: none for other kinds and for pitch; an
// unset binding follows the bass line on a bass instrument, else the scale.
std::optional<Track::Follows> effectiveBinding(const Track& track);

// (song, report, bars read) of following the harmony from `before` to `edited`.
std::tuple<Song, FollowReport, std::int64_t> follow(const Song& edited, const Song& before, const FollowTrigger& trigger,
                                                    bool exhaustive = false);
FollowedEdit followedEdit(const Song& song, const FollowTrigger& trigger, const std::function<Song(const Song&)>& body);
bool hasHarmonyFollowers(const Song& song);
bool scaleContextDiffers(const Song& a, const Song& b);

std::string scaleHeading(const std::optional<ScaleResolution>& resolution);
std::optional<std::string> chordDescription(const Bar& bar);

} // namespace ondrel::sketch
