#pragma once

// A structural change to a song written down as a value, and what applying it
// yields: the new song, a one-line summary and the reports of the edit.

#include "sketch/clips/editorial_kind.hpp"
#include "sketch/transforms/derived_track.hpp"
#include "sketch/edit/follow_report.hpp"
#include "sketch/grid/form_spec.hpp"
#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"
#include "sketch/note_edits/partial_ties.hpp"
#include "sketch/phrases/phrase_change.hpp"
#include "sketch/rebar/rebar_report.hpp"
#include "sketch/model/step_content.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct EditOutcome {
    Song song;
    std::string summary;
    std::optional<FollowReport> followReport;
    std::optional<PhraseChange> phraseChange;
    std::optional<TransformReport> transformReport;
    std::optional<DeriveReport> deriveReport;
    std::optional<RebarReport> rebarReport;
    std::int64_t remarksRemoved = 0;
    std::vector<DroppedPartialTie> droppedPartialTies;

    EditOutcome(Song song, std::string summary, std::optional<FollowReport> followReport = std::nullopt,
                std::optional<PhraseChange> phraseChange = std::nullopt,
                std::optional<TransformReport> transformReport = std::nullopt,
                std::optional<DeriveReport> deriveReport = std::nullopt,
                std::optional<RebarReport> rebarReport = std::nullopt)
        : song(std::move(song)), summary(std::move(summary)), followReport(std::move(followReport)),
          phraseChange(std::move(phraseChange)), transformReport(std::move(transformReport)),
          deriveReport(std::move(deriveReport)), rebarReport(std::move(rebarReport)) {}

    bool operator==(const EditOutcome&) const = default;
};

class SongEditCommand {
public:
    struct SetStep {
        StepContent content;
        std::string track;
        std::int64_t bar{};
        std::int64_t step{};
        std::optional<std::string> grid;
        bool operator==(const SetStep&) const = default;
    };
    struct SetSteps {
        std::vector<StepContent> contents;
        std::string track;
        std::int64_t bar{};
        std::optional<std::string> grid;
        bool operator==(const SetSteps&) const = default;
    };
    struct SetGrid {
        std::string grid;
        std::string track;
        BarRange bars;
        bool operator==(const SetGrid&) const = default;
    };
    struct Quantise {
        std::string track;
        std::int64_t bar{};
        std::string grid;
        bool operator==(const Quantise&) const = default;
    };
    struct ReplaceBars {
        std::string track;
        std::int64_t from{};
        std::string text;
        bool operator==(const ReplaceBars&) const = default;
    };
    struct AddTrack {
        std::string presetID;
        std::optional<std::string> after;
        bool operator==(const AddTrack&) const = default;
    };
    struct RemoveTrack {
        std::string track;
        bool operator==(const RemoveTrack&) const = default;
    };
    struct MoveTrack {
        std::string track;
        std::int64_t by{};
        bool operator==(const MoveTrack&) const = default;
    };
    struct SetTrackMetadata {
        TrackMetadata metadata;
        std::string track;
        bool operator==(const SetTrackMetadata&) const = default;
    };
    struct SetClef {
        std::optional<std::string> clef;
        std::string track;
        bool operator==(const SetClef&) const = default;
    };
    struct GroupTracks {
        std::vector<std::string> tracks;
        TrackGroupKind kind;
        std::optional<std::string> name;
        bool operator==(const GroupTracks&) const = default;
    };
    struct Ungroup {
        std::int64_t group{};
        bool operator==(const Ungroup&) const = default;
    };
    struct RenameGroup {
        std::int64_t group{};
        std::optional<std::string> to;
        bool operator==(const RenameGroup&) const = default;
    };
    struct MoveGroup {
        std::int64_t group{};
        std::int64_t by{};
        bool operator==(const MoveGroup&) const = default;
    };
    struct TransposeTrack {
        std::string track;
        Interval by;
        bool operator==(const TransposeTrack&) const = default;
    };
    struct MoveTrackToSoundingPitch {
        std::string track;
        bool operator==(const MoveTrackToSoundingPitch&) const = default;
    };
    struct SetHeader {
        SongHeader header;
        bool operator==(const SetHeader&) const = default;
    };
    struct SetSongTempo {
        Tempo tempo;
        bool operator==(const SetSongTempo&) const = default;
    };
    struct SetSectionTempo {
        std::optional<Tempo> tempo;
        std::int64_t section{};
        bool operator==(const SetSectionTempo&) const = default;
    };
    struct SetSectionKey {
        std::optional<Key> key;
        std::int64_t section{};
        bool operator==(const SetSectionKey&) const = default;
    };
    struct MoveNotesToKey {
        std::optional<Key> key;
        std::int64_t section{};
        bool operator==(const MoveNotesToKey&) const = default;
    };
    struct SetTempoMark {
        TempoMark mark;
        bool operator==(const SetTempoMark&) const = default;
    };
    struct RemoveTempoMark {
        std::int64_t beforeBar{};
        bool operator==(const RemoveTempoMark&) const = default;
    };
    struct SetPickup {
        std::optional<Duration> pickup;
        bool operator==(const SetPickup&) const = default;
    };
    struct Reshape {
        FormSpec spec;
        FormSpec from;
        bool operator==(const Reshape&) const = default;
    };
    struct AddSection {
        std::optional<std::int64_t> after;
        bool operator==(const AddSection&) const = default;
    };
    struct InsertSection {
        std::int64_t at{};
        bool operator==(const InsertSection&) const = default;
    };
    struct DuplicateSection {
        std::int64_t section{};
        bool operator==(const DuplicateSection&) const = default;
    };
    struct DeleteSection {
        std::int64_t section{};
        bool operator==(const DeleteSection&) const = default;
    };
    struct MoveSection {
        std::int64_t section{};
        std::int64_t by{};
        bool operator==(const MoveSection&) const = default;
    };
    struct TransposeSong {
        std::int64_t semitones{};
        bool operator==(const TransposeSong&) const = default;
    };
    struct Transform {
        sketch::Transform transform;
        std::string track;
        StepRange range;
        bool operator==(const Transform&) const = default;
    };
    struct MarkEditorial {
        EditorialKind kind;
        std::string track;
        StepRange range;
        bool operator==(const MarkEditorial&) const = default;
    };
    struct SetRemark {
        std::string text;
        std::string track;
        std::int64_t bar{};
        std::int64_t step{};
        std::optional<std::string> grid;
        bool operator==(const SetRemark&) const = default;
    };
    struct RemoveRemark {
        std::string track;
        std::int64_t bar{};
        std::int64_t step{};
        std::optional<std::string> grid;
        bool operator==(const RemoveRemark&) const = default;
    };
    struct Derive {
        DerivedTrack derived;
        bool operator==(const Derive&) const = default;
    };
    struct MakePhrase {
        std::string name;
        std::string track;
        BarRange bars;
        bool operator==(const MakePhrase&) const = default;
    };
    struct UsePhrase {
        std::string name;
        std::string track;
        BarRange bars;
        std::optional<PhraseTransposition> transposition;
        bool operator==(const UsePhrase&) const = default;
    };
    struct DetachUse {
        std::string track;
        std::int64_t item{};
        bool operator==(const DetachUse&) const = default;
    };
    struct DetachUses {
        std::string track;
        BarRange overlapping;
        bool operator==(const DetachUses&) const = default;
    };
    struct RenamePhrase {
        std::string name;
        std::string to;
        bool operator==(const RenamePhrase&) const = default;
    };
    struct DeletePhrase {
        std::string name;
        bool operator==(const DeletePhrase&) const = default;
    };
    struct SetPhraseShift {
        std::string track;
        std::int64_t item{};
        std::int64_t quarterTones{};
        bool operator==(const SetPhraseShift&) const = default;
    };

    using Value = std::variant<SetStep,
                 SetSteps,
                 SetGrid,
                 Quantise,
                 ReplaceBars,
                 AddTrack,
                 RemoveTrack,
                 MoveTrack,
                 SetTrackMetadata,
                 SetClef,
                 GroupTracks,
                 Ungroup,
                 RenameGroup,
                 MoveGroup,
                 TransposeTrack,
                 MoveTrackToSoundingPitch,
                 SetHeader,
                 SetSongTempo,
                 SetSectionTempo,
                 SetSectionKey,
                 MoveNotesToKey,
                 SetTempoMark,
                 RemoveTempoMark,
                 SetPickup,
                 Reshape,
                 AddSection,
                 InsertSection,
                 DuplicateSection,
                 DeleteSection,
                 MoveSection,
                 TransposeSong,
                 Transform,
                 MarkEditorial,
                 SetRemark,
                 RemoveRemark,
                 Derive,
                 MakePhrase,
                 UsePhrase,
                 DetachUse,
                 DetachUses,
                 RenamePhrase,
                 DeletePhrase,
                 SetPhraseShift>;
    Value value;

    static SongEditCommand setStep(StepContent content, std::string track, std::int64_t bar, std::int64_t step, std::optional<std::string> grid) { return SongEditCommand{SetStep{std::move(content), std::move(track), bar, step, std::move(grid)}}; }
    static SongEditCommand setSteps(std::vector<StepContent> contents, std::string track, std::int64_t bar, std::optional<std::string> grid) { return SongEditCommand{SetSteps{std::move(contents), std::move(track), bar, std::move(grid)}}; }
    static SongEditCommand setGrid(std::string grid, std::string track, BarRange bars) { return SongEditCommand{SetGrid{std::move(grid), std::move(track), std::move(bars)}}; }
    static SongEditCommand quantise(std::string track, std::int64_t bar, std::string grid) { return SongEditCommand{Quantise{std::move(track), bar, std::move(grid)}}; }
    static SongEditCommand replaceBars(std::string track, std::int64_t from, std::string text) { return SongEditCommand{ReplaceBars{std::move(track), from, std::move(text)}}; }
    static SongEditCommand addTrack(std::string presetID, std::optional<std::string> after) { return SongEditCommand{AddTrack{std::move(presetID), std::move(after)}}; }
    static SongEditCommand removeTrack(std::string track) { return SongEditCommand{RemoveTrack{std::move(track)}}; }
    static SongEditCommand moveTrack(std::string track, std::int64_t by) { return SongEditCommand{MoveTrack{std::move(track), by}}; }
    static SongEditCommand setTrackMetadata(TrackMetadata metadata, std::string track) { return SongEditCommand{SetTrackMetadata{std::move(metadata), std::move(track)}}; }
    static SongEditCommand setClef(std::optional<std::string> clef, std::string track) { return SongEditCommand{SetClef{std::move(clef), std::move(track)}}; }
    static SongEditCommand groupTracks(std::vector<std::string> tracks, TrackGroupKind kind, std::optional<std::string> name) { return SongEditCommand{GroupTracks{std::move(tracks), std::move(kind), std::move(name)}}; }
    static SongEditCommand ungroup(std::int64_t group) { return SongEditCommand{Ungroup{group}}; }
    static SongEditCommand renameGroup(std::int64_t group, std::optional<std::string> to) { return SongEditCommand{RenameGroup{group, std::move(to)}}; }
    static SongEditCommand moveGroup(std::int64_t group, std::int64_t by) { return SongEditCommand{MoveGroup{group, by}}; }
    static SongEditCommand transposeTrack(std::string track, Interval by) { return SongEditCommand{TransposeTrack{std::move(track), std::move(by)}}; }
    static SongEditCommand moveTrackToSoundingPitch(std::string track) { return SongEditCommand{MoveTrackToSoundingPitch{std::move(track)}}; }
    static SongEditCommand setHeader(SongHeader header) { return SongEditCommand{SetHeader{std::move(header)}}; }
    static SongEditCommand setSongTempo(Tempo tempo) { return SongEditCommand{SetSongTempo{std::move(tempo)}}; }
    static SongEditCommand setSectionTempo(std::optional<Tempo> tempo, std::int64_t section) { return SongEditCommand{SetSectionTempo{std::move(tempo), section}}; }
    static SongEditCommand setSectionKey(std::optional<Key> key, std::int64_t section) { return SongEditCommand{SetSectionKey{std::move(key), section}}; }
    static SongEditCommand moveNotesToKey(std::optional<Key> key, std::int64_t section) { return SongEditCommand{MoveNotesToKey{std::move(key), section}}; }
    static SongEditCommand setTempoMark(TempoMark mark) { return SongEditCommand{SetTempoMark{std::move(mark)}}; }
    static SongEditCommand removeTempoMark(std::int64_t beforeBar) { return SongEditCommand{RemoveTempoMark{beforeBar}}; }
    static SongEditCommand setPickup(std::optional<Duration> pickup) { return SongEditCommand{SetPickup{std::move(pickup)}}; }
    static SongEditCommand reshape(FormSpec spec, FormSpec from) { return SongEditCommand{Reshape{std::move(spec), std::move(from)}}; }
    static SongEditCommand addSection(std::optional<std::int64_t> after) { return SongEditCommand{AddSection{std::move(after)}}; }
    static SongEditCommand insertSection(std::int64_t at) { return SongEditCommand{InsertSection{at}}; }
    static SongEditCommand duplicateSection(std::int64_t section) { return SongEditCommand{DuplicateSection{section}}; }
    static SongEditCommand deleteSection(std::int64_t section) { return SongEditCommand{DeleteSection{section}}; }
    static SongEditCommand moveSection(std::int64_t section, std::int64_t by) { return SongEditCommand{MoveSection{section, by}}; }
    static SongEditCommand transposeSong(std::int64_t semitones) { return SongEditCommand{TransposeSong{semitones}}; }
    static SongEditCommand transform(sketch::Transform transform, std::string track, StepRange range) { return SongEditCommand{Transform{std::move(transform), std::move(track), std::move(range)}}; }
    static SongEditCommand markEditorial(EditorialKind kind, std::string track, StepRange range) { return SongEditCommand{MarkEditorial{std::move(kind), std::move(track), std::move(range)}}; }
    static SongEditCommand setRemark(std::string text, std::string track, std::int64_t bar, std::int64_t step, std::optional<std::string> grid) { return SongEditCommand{SetRemark{std::move(text), std::move(track), bar, step, std::move(grid)}}; }
    static SongEditCommand removeRemark(std::string track, std::int64_t bar, std::int64_t step, std::optional<std::string> grid) { return SongEditCommand{RemoveRemark{std::move(track), bar, step, std::move(grid)}}; }
    static SongEditCommand derive(DerivedTrack derived) { return SongEditCommand{Derive{std::move(derived)}}; }
    static SongEditCommand makePhrase(std::string name, std::string track, BarRange bars) { return SongEditCommand{MakePhrase{std::move(name), std::move(track), std::move(bars)}}; }
    static SongEditCommand usePhrase(std::string name, std::string track, BarRange bars, std::optional<PhraseTransposition> transposition) { return SongEditCommand{UsePhrase{std::move(name), std::move(track), std::move(bars), std::move(transposition)}}; }
    static SongEditCommand detachUse(std::string track, std::int64_t item) { return SongEditCommand{DetachUse{std::move(track), item}}; }
    static SongEditCommand detachUses(std::string track, BarRange overlapping) { return SongEditCommand{DetachUses{std::move(track), std::move(overlapping)}}; }
    static SongEditCommand renamePhrase(std::string name, std::string to) { return SongEditCommand{RenamePhrase{std::move(name), std::move(to)}}; }
    static SongEditCommand deletePhrase(std::string name) { return SongEditCommand{DeletePhrase{std::move(name)}}; }
    static SongEditCommand setPhraseShift(std::string track, std::int64_t item, std::int64_t quarterTones) { return SongEditCommand{SetPhraseShift{std::move(track), item, quarterTones}}; }

    // The edited song with its summary and reports; throws GridError.
    // With keepNotes, a harmonic following keeps the edited notes as they are.
    EditOutcome apply(const Song& song, bool keepNotes = false) const;

    bool operator==(const SongEditCommand&) const = default;
};

} // namespace ondrel::sketch
