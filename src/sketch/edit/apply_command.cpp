#include "sketch/edit/apply_command.hpp"
#include "sketch/text/integer_math.hpp"

#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/transforms/derive.hpp"
#include "sketch/edit/follow_engine.hpp"
#include "sketch/rebar/pickup_edit.hpp"
#include "sketch/grid/clef_edit.hpp"
#include "sketch/grid/section_settings.hpp"
#include "sketch/rebar/rebar.hpp"
#include "sketch/rebar/replace_bars.hpp"
#include "sketch/grid/song_bars.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/grid/track_edits.hpp"
#include "sketch/edit/step_edits.hpp"
#include "sketch/grid/step_grids.hpp"
#include "sketch/phrases/grid_edits.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/edit/track_moves.hpp"
#include "sketch/grid/song_transposition.hpp"
#include "sketch/transforms/track_move.hpp"
#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/phrases/phrase_use.hpp"
#include "sketch/transforms/apply_transform.hpp"
#include "sketch/transforms/tempo_marks.hpp"
#include "sketch/quantise/remarks.hpp"
#include "sketch/note_edits/editorial_marks.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace ondrel::sketch {

namespace {


std::string direction(std::int64_t by) { return by < 0 ? "up" : "down"; }

// What one case yields before the common tail.
struct CaseResult {
    Song song;
    std::string summary;
    std::optional<FollowReport> followReport;
    std::optional<TransformReport> transformReport;
    std::optional<DeriveReport> deriveReport;
    std::optional<RebarReport> rebarReport;
};


struct Dispatch {
    const Song& song;
    bool keepNotes;

    using C = SongEditCommand;

    CaseResult operator()(const C::SetStep& c) const {
        std::int64_t track = trackIndex(song, c.track);
        std::optional<StepGridOption> grid = gridForEdit(song, track, c.bar, c.grid);
        std::optional<FollowReport> report;
        Song edited = applyStep(song, c.content, track, c.bar, c.step, grid, keepNotes, report);
        return {std::move(edited),
                "Set " + c.track + " bar " + std::to_string(c.bar) + " step " + oneBasedText(c.step),
                std::move(report), {}, {}, {}};
    }
    CaseResult operator()(const C::SetSteps& c) const {
        std::int64_t track = trackIndex(song, c.track);
        std::optional<StepGridOption> grid = gridForEdit(song, track, c.bar, c.grid);
        if (!grid) {
            if (std::optional<StepBar> view = stepBar(song, track, c.bar)) grid = view->grid;
            else throw GridError::freeBar(track, c.bar);
        }
        std::optional<FollowReport> report;
        Song edited = applySteps(song, c.contents, track, c.bar, *grid, keepNotes, report);
        return {std::move(edited),
                "Set " + c.track + " bar " + std::to_string(c.bar) + " (" + std::to_string(c.contents.size()) +
                    " steps)",
                std::move(report), {}, {}, {}};
    }
    CaseResult operator()(const C::SetGrid& c) const {
        std::int64_t track = trackIndex(song, c.track);
        StepGridOption grid = namedGrid(song, c.grid, track, c.bars.lowerBound);
        return {setGrid(song, grid, track, c.bars),
                "Set " + c.track + " " + barRangeText(c.bars.lowerBound, c.bars.upperBound) + " to the " + c.grid +
                    " grid",
                {}, {}, {}, {}};
    }
    CaseResult operator()(const C::Quantise& c) const {
        std::int64_t track = trackIndex(song, c.track);
        StepGridOption grid = namedGrid(song, c.grid, track, c.bar);
        return {quantise(song, track, c.bar, grid),
                "Quantised " + c.track + " bar " + std::to_string(c.bar) + " to the " + c.grid + " grid", {}, {}, {},
                {}};
    }

    CaseResult operator()(const C::RemoveTrack& c) const {
        return {removingTrack(song, trackIndex(song, c.track)), "Removed " + c.track, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::MoveTrack& c) const {
        return {movingTrack(song, trackIndex(song, c.track), c.by), "Moved " + c.track + " " + direction(c.by), {}, {},
                {}, {}};
    }
    CaseResult operator()(const C::SetTrackMetadata& c) const {
        return {settingTrackMetadata(song, c.metadata, trackIndex(song, c.track)),
                "Changed the settings of " + c.track, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::GroupTracks& c) const {
        std::vector<std::int64_t> indices;
        std::string names;
        for (const std::string& name : c.tracks) {
            indices.push_back(trackIndex(song, name));
            names += (names.empty() ? "" : ", ") + name;
        }
        return {groupingTracks(song, indices, c.kind, c.name), "Grouped " + names, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::Ungroup& c) const {
        return {ungrouping(song, c.group), "Ungrouped group " + oneBasedText(c.group), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::RenameGroup& c) const {
        Song renamed = renamingGroup(song, c.group, c.to);
        std::string summary = c.to ? groupRenameSummary(c.group, *c.to) : "Cleared the name of group " + oneBasedText(c.group);
        return {std::move(renamed), summary, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::MoveGroup& c) const {
        return {movingGroup(song, c.group, c.by), "Moved group " + oneBasedText(c.group) + " " + direction(c.by), {}, {},
                {}, {}};
    }
    CaseResult operator()(const C::AddTrack& c) const {
        std::optional<TrackPreset> preset = TrackPreset::preset(c.presetID);
        if (!preset) throw GridError::unknownPreset(c.presetID);
        std::optional<std::int64_t> anchor;
        if (c.after) anchor = trackIndex(song, *c.after);
        return {addingTrack(song, *preset, anchor), "Added " + preset->title, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::Derive& c) const {
        auto [derived, report] = derive(song, c.derived);
        return {std::move(derived), c.derived.summary(report.bars, report.restBars), {}, {}, report, {}};
    }
    CaseResult operator()(const C::SetSongTempo& c) const {
        return {settingSongTempo(song, c.tempo), "Set the tempo to " + std::to_string(c.tempo.bpm), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::SetSectionTempo& c) const {
        std::string summary = c.tempo ? "Set the tempo of section " + oneBasedText(c.section) + " to " + std::to_string(c.tempo->bpm)
                                      : "Section " + oneBasedText(c.section) + " takes the song tempo";
        return {settingSectionTempo(song, c.tempo, c.section), summary, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::SetSectionKey& c) const {
        std::string summary = c.key ? "Set the key of section " + oneBasedText(c.section) + " to " + c.key->mode
                                    : "Section " + oneBasedText(c.section) + " takes the key before it";
        return {settingSectionKey(song, c.key, c.section), summary, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::MoveNotesToKey& c) const {
        Song edited = settingSectionKey(song, c.key, c.section);
        std::string summary = c.key ? "Set the key of section " + oneBasedText(c.section) + " to " + c.key->mode +
                                          " and moved the notes to it"
                                    : "Section " + oneBasedText(c.section) + " takes the key before it and the notes move to it";
        auto [song2, report] = following(edited, FollowTrigger::section(c.section));
        return {std::move(song2), summary, std::move(report), {}, {}, {}};
    }
    // The harmonic following inside a case: the followed song and the report
    // the outcome keeps (none when empty or when the notes are kept).
    std::pair<Song, std::optional<FollowReport>> following(const Song& edited, const FollowTrigger& trigger) const {
        if (edited == song) return {edited, std::nullopt};
        auto [followed, report, read] = follow(edited, song, trigger, false);
        (void)read;
        if (keepNotes) return {edited, std::nullopt};
        if (report.isEmpty()) return {std::move(followed), std::nullopt};
        return {std::move(followed), std::move(report)};
    }
    // The editable specification of the song's form; formNotEditable without one.
    FormSpec specification() const {
        std::optional<FormSpec> spec = FormSpec::fromForm(song.form);
        if (!spec) throw GridError::formNotEditable();
        return *spec;
    }
    // Re-bars to the changed specification; a report with section changes
    // gives the summary.
    CaseResult rebarred(const FormSpec& changed, const FormSpec& from, std::string summary) const {
        auto [rebarredSong, report] = rebar(song, changed, from);
        std::optional<RebarReport> kept;
        if (!report.isEmpty()) {
            if (!report.sections.empty()) summary = report.lines().front();
            kept = std::move(report);
        }
        return {std::move(rebarredSong), std::move(summary), {}, {}, {}, std::move(kept)};
    }
    CaseResult operator()(const C::Reshape& c) const {
        return rebarred(c.spec, c.from, c.spec.changeSummary(c.from).value_or("Changed the form"));
    }
    std::int64_t sectionCount() const { return static_cast<std::int64_t>(song.form.sections.size()); }
    CaseResult operator()(const C::AddSection& c) const {
        FormSpec spec = specification();
        FormSpec changed = spec;
        changed.addSection(c.after);
        return rebarred(changed, spec, "Added a section");
    }
    CaseResult operator()(const C::InsertSection& c) const {
        FormSpec spec = specification();
        FormSpec changed = spec;
        changed.insertSection(c.at);
        return rebarred(changed, spec, "Inserted a section at " + oneBasedText(c.at));
    }
    CaseResult operator()(const C::DuplicateSection& c) const {
        if (c.section < 0 || c.section >= sectionCount()) throw GridError::noSuchSection(c.section);
        FormSpec spec = specification();
        FormSpec changed = spec;
        changed.duplicateSection(c.section);
        return rebarred(changed, spec, "Duplicated section " + oneBasedText(c.section));
    }
    CaseResult operator()(const C::DeleteSection& c) const {
        if (c.section < 0 || c.section >= sectionCount()) throw GridError::noSuchSection(c.section);
        FormSpec spec = specification();
        FormSpec changed = spec;
        changed.removeSections({c.section});
        return rebarred(changed, spec, "Deleted section " + oneBasedText(c.section));
    }
    CaseResult operator()(const C::MoveSection& c) const {
        std::int64_t target = 0;
        // A target that cannot be written as an index is refused like any other.
        if (__builtin_add_overflow(c.section, c.by, &target)) throw GridError::noSuchSection(c.by < 0 ? -1 : sectionCount());
        if (c.section < 0 || c.section >= sectionCount() || target < 0 || target >= sectionCount())
            throw GridError::noSuchSection(target);
        FormSpec spec = specification();
        FormSpec changed = spec;
        SectionSpec moved = changed.sections[static_cast<std::size_t>(c.section)];
        changed.sections.erase(changed.sections.begin() + c.section);
        changed.sections.insert(changed.sections.begin() + target, std::move(moved));
        return rebarred(changed, spec, "Moved section " + oneBasedText(c.section) + " " + direction(c.by));
    }
    CaseResult operator()(const C::TransposeTrack& c) const {
        const std::int64_t index = trackIndex(song, c.track);
        TrackMove move = transposeTrack(song, index, c.by);
        std::string summary =
            trackMoveSummary(song.tracks[static_cast<std::size_t>(index)], c.by.letters, c.by.slots, move, false);
        return {std::move(move.song), std::move(summary), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::MoveTrackToSoundingPitch& c) const {
        const std::int64_t index = trackIndex(song, c.track);
        const Track& track = song.tracks[static_cast<std::size_t>(index)];
        const Interval interval = soundingIntervalOrRefusal(track);
        TrackMove move = transposeTrack(song, index, interval);
        std::string summary = trackMoveSummary(track, interval.letters, interval.slots, move, true);
        return {std::move(move.song), std::move(summary), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::TransposeSong& c) const {
        SongTransposition moved = transposedCounting(song, c.semitones);
        return {std::move(moved.song), songTranspositionSummary(c.semitones, moved.renamed), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::ReplaceBars& c) const {
        std::int64_t index = trackIndex(song, c.track);
        auto chords = std::find_if(song.tracks.begin(), song.tracks.end(),
                                   [](const Track& t) { return t.kind == TrackKind::chords; });
        bool isChordsTrack = chords != song.tracks.end() && chords - song.tracks.begin() == index;
        Song replaced = replaceBars(song, index, c.from, c.text);
        std::string summary = "Replaced " + c.track + " from bar " + std::to_string(c.from);
        if (!isChordsTrack) return {std::move(replaced), summary, {}, {}, {}, {}};
        auto [followed, report] = following(replaced, FollowTrigger::chords());
        return {std::move(followed), summary, std::move(report), {}, {}, {}};
    }
    CaseResult operator()(const C::SetPickup& c) const {
        auto [changed, report] = settingPickupReporting(song, c.pickup);
        std::string summary = c.pickup ? "Set the pickup" : "Removed the pickup";
        std::optional<RebarReport> kept;
        if (!report.isEmpty()) {
            if (!report.sections.empty()) summary = report.lines().front();
            kept = std::move(report);
        }
        return {std::move(changed), std::move(summary), {}, {}, {}, std::move(kept)};
    }
    CaseResult operator()(const C::SetClef& c) const {
        return {settingClef(song, c.clef, trackIndex(song, c.track)),
                "Set the clef of " + c.track + " to " + c.clef.value_or("treble"), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::SetTempoMark& c) const {
        return {setTempoMark(song, c.mark), "Set a tempo mark at bar " + std::to_string(c.mark.beforeBar), {}, {}, {},
                {}};
    }
    CaseResult operator()(const C::RemoveTempoMark& c) const {
        return {removeTempoMark(song, c.beforeBar), "Removed the tempo mark at bar " + std::to_string(c.beforeBar), {},
                {}, {}, {}};
    }
    CaseResult operator()(const C::Transform& c) const {
        const std::int64_t track = trackIndex(song, c.track);
        // The two ends of the range are read on the grids they lie on now.
        const GridLookup lookup = gridLookup(currentGrids(song, track, {c.range.firstBar, c.range.lastBar},
                                                          collectPredecessors(song.form.skeleton)));
        auto [transformed, report] = transform(song, c.transform, track, c.range, lookup);
        std::string summary = report.summary();
        return {std::move(transformed), std::move(summary), {}, std::move(report), {}, {}};
    }
    CaseResult operator()(const C::SetHeader& c) const {
        return {settingHeader(song, c.header), "Changed the song settings", {}, {}, {}, {}};
    }

    CaseResult operator()(const C::MakePhrase& c) const {
        const BarRange& bars = c.bars;
        return {makePhrase(song, c.name, trackIndex(song, c.track), bars.lowerBound, bars.upperBound),
                "Made " + c.name + " from " + barRangeText(bars.lowerBound, bars.upperBound) + " of " + c.track, {},
                {}, {}, {}};
    }
    CaseResult operator()(const C::UsePhrase& c) const {
        const BarRange& bars = c.bars;
        return {usePhrase(song, c.name, trackIndex(song, c.track), bars.lowerBound, bars.upperBound, c.transposition),
                "Used " + c.name + " in " + barRangeText(bars.lowerBound, bars.upperBound) + " of " + c.track, {}, {},
                {}, {}};
    }
    CaseResult operator()(const C::DetachUse& c) const {
        return {detachUse(song, trackIndex(song, c.track), c.item), "Detached a phrase use in " + c.track, {}, {}, {},
                {}};
    }
    CaseResult operator()(const C::DetachUses& c) const {
        const BarRange& bars = c.overlapping;
        return {detachUses(song, trackIndex(song, c.track), bars.lowerBound, bars.upperBound),
                "Detached the phrase uses in " + barRangeText(bars.lowerBound, bars.upperBound) + " of " + c.track, {},
                {}, {}, {}};
    }
    CaseResult operator()(const C::RenamePhrase& c) const {
        return {renamePhrase(song, c.name, c.to), "Renamed " + c.name + " to " + c.to, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::DeletePhrase& c) const {
        return {deletePhrase(song, c.name), "Deleted " + c.name, {}, {}, {}, {}};
    }
    CaseResult operator()(const C::SetPhraseShift& c) const {
        return {setPhraseShift(song, trackIndex(song, c.track), c.item, c.quarterTones),
                "Set the shift of a phrase use in " + c.track + " to " + std::to_string(c.quarterTones) +
                    " quarter tones",
                {}, {}, {}, {}};
    }

    CaseResult operator()(const C::MarkEditorial& c) const {
        const std::int64_t track = trackIndex(song, c.track);
        const GridLookup grids = gridLookup(currentGrids(song, track, {c.range.firstBar, c.range.lastBar},
                                                         collectPredecessors(song.form.skeleton)));
        EditorialEdit edit = markEditorial(song, c.kind, track, c.range, grids);
        std::string summary = edit.summary();
        return {std::move(edit.song), std::move(summary), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::SetRemark& c) const {
        const std::int64_t track = trackIndex(song, c.track);
        RemarkEdit edit = setRemark(song, c.text, track, c.bar, c.step, gridForEdit(song, track, c.bar, c.grid));
        return {std::move(edit.song), std::move(edit.words), {}, {}, {}, {}};
    }
    CaseResult operator()(const C::RemoveRemark& c) const {
        const std::int64_t track = trackIndex(song, c.track);
        RemarkEdit edit = removeRemark(song, track, c.bar, c.step, gridForEdit(song, track, c.bar, c.grid));
        return {std::move(edit.song), std::move(edit.words), {}, {}, {}, {}};
    }
};

} // namespace

std::int64_t trackIndex(const Song& song, const std::string& name) {
    for (std::size_t i = 0; i < song.tracks.size(); ++i)
        if (song.tracks[i].variableName == name) return static_cast<std::int64_t>(i);
    throw GridError::unknownTrack(name);
}

std::string groupRenameSummary(std::int64_t group, const std::string& name) {
    return "Renamed group " + oneBasedText(group) + " to " + name;
}

EditOutcome SongEditCommand::apply(const Song& song, bool keepNotes) const {
    CaseResult result = std::visit(Dispatch{song, keepNotes}, value);
    auto [tied, dropped] = droppingPartialTies(std::move(result.song), song);
    std::optional<PhraseChange> change = phraseChange(tied, song);
    EditOutcome outcome(std::move(tied), std::move(result.summary), std::move(result.followReport), std::move(change),
                        std::move(result.transformReport), std::move(result.deriveReport),
                        std::move(result.rebarReport));
    if (std::optional<std::string> sentence = DroppedPartialTie::report(dropped)) {
        outcome.summary += "; " + *sentence;
        outcome.droppedPartialTies = std::move(dropped);
    }
    return outcome;
}

} // namespace ondrel::sketch
