#include "sketch/reader/song_builder.hpp"

#include "sketch/plan/walker.hpp"
#include "sketch/reader/voice_directions_read.hpp"
#include "sketch/reader/voice_lift.hpp"

#include <algorithm>
#include <type_traits>

namespace ondrel::sketch {

namespace {

// Where a failed check of the finished song is placed: on the variable, the phrase or the
// form it is about.
std::optional<IntRange> validationRange(const DialectError& error, const SketchLayout& layout,
                                        const SpanIndex& spans) {
    const auto* model = std::get_if<DialectError::Model>(&error.value);
    if (!model) return std::nullopt;
    return std::visit(
        [&](const auto& c) -> std::optional<IntRange> {
            using C = std::decay_t<decltype(c)>;
            using M = ModelError;
            if constexpr (std::is_same_v<C, M::InvalidTrackName> || std::is_same_v<C, M::DuplicateTrack>) {
                return layout.variableRange(c.name, spans);
            } else if constexpr (std::is_same_v<C, M::TooManyTracks> || std::is_same_v<C, M::BarMismatch> ||
                                 std::is_same_v<C, M::UnknownPhrase> || std::is_same_v<C, M::InvalidTrackItems> ||
                                 std::is_same_v<C, M::PhraseDrift> || std::is_same_v<C, M::PhraseOutOfRange> ||
                                 std::is_same_v<C, M::PhraseKind>) {
                return layout.variableRange(c.track, spans);
            } else if constexpr (std::is_same_v<C, M::LyricsTarget>) {
                return layout.variableRange(c.variable, spans);
            } else if constexpr (std::is_same_v<C, M::InvalidLyrics>) {
                return layout.variableRange(c.name, spans);
            } else if constexpr (std::is_same_v<C, M::InvalidPhraseName> || std::is_same_v<C, M::InvalidPhrase> ||
                                 std::is_same_v<C, M::DuplicatePhrase>) {
                return layout.phraseRange(c.name, spans);
            } else {
                if (!layout.form) return std::nullopt;
                return spans.range(layout.form->assignment.position);
            }
        },
        model->error.value);
}

} // namespace

std::vector<TrackGroup> groupsWithLiftedVoices(const std::vector<TrackGroup>& groups,
                                               const std::map<std::string, std::vector<std::string>>& liftedVoices) {
    if (liftedVoices.empty()) return groups;
    std::vector<TrackGroup> extended;
    extended.reserve(groups.size());
    for (const TrackGroup& group : groups) {
        TrackGroup copy = group;
        copy.members.clear();
        for (const std::string& member : group.members) {
            copy.members.push_back(member);
            auto lifted = liftedVoices.find(member);
            if (lifted == liftedVoices.end()) continue;
            copy.members.insert(copy.members.end(), lifted->second.begin(), lifted->second.end());
        }
        extended.push_back(std::move(copy));
    }
    return extended;
}

BuildOutput SongBuilder::build(const VdFile& file, ReadOptions options, BuildContext& context) {
    const bool earlierFormat = options.contains(ReadOptions::earlierFormat());
    BuildOutput output;
    const SpanIndex& spans = context.spans;

    // 1. Layout.
    output.layout = SketchLayout::read(file, context);
    const SketchLayout& layout = output.layout;

    // 2. Header.
    HeaderRead headerReading;
    if (layout.header && layout.headerIndex) {
        auto reading = readHeader(*layout.header, layout.headerLine, spans, earlierFormat);
        if (auto* read = std::get_if<HeaderRead>(&reading)) {
            output.header = SongHeader{read->title, read->extras};
            output.conversion.intonation = read->intonationText;
            headerReading = std::move(*read);
        } else {
            const HeaderFailure& failure = std::get<HeaderFailure>(reading);
            std::optional<IntRange> range;
            if (failure.field) {
                for (const VdAssignment& field : *layout.header) {
                    if (field.name != *failure.field) continue;
                    range = spans.range(field.position);
                    break;
                }
            }
            if (!range) range = spans.range(file.items[static_cast<std::size_t>(*layout.headerIndex)].position);
            report(context, failure.error, std::nullopt, std::nullopt, std::nullopt, std::nullopt, range);
        }
    } else {
        output.header = SongHeader{};
    }

    // 3. Generated key modes.
    std::vector<KeyModeEntry> keyModeEntries = readKeyModes(file.items, layout.roles, earlierFormat, context);
    std::set<std::string> keyModeNames;
    for (const KeyModeEntry& entry : keyModeEntries) keyModeNames.insert(entry.name);

    // 4. Form.
    if (layout.form) {
        std::set<std::string> phraseNames;
        for (const SketchLayout::Source& phrase : layout.phrases) phraseNames.insert(phrase.assignment.name);
        FormReading reading = readForm(*layout.form, keyModeNames, phraseNames, headerReading, earlierFormat,
                                       output.conversion.sectionScales, context);
        output.extractions.insert_or_assign(layout.form->index, reading.extraction);
        if (reading.form) {
            output.form = std::move(reading.form);
            output.writtenKeys = writtenKeys(reading.extraction.marks, *output.form);
            std::set<std::string> usedModes;
            for (const FormMark& mark : reading.extraction.marks) {
                if (const auto* key = std::get_if<FormMark::Key>(&mark.value)) usedModes.insert(key->key.mode);
            }
            for (const KeyModeEntry& entry : keyModeEntries) {
                if (usedModes.count(entry.name)) continue;
                std::string message = "Unused generated key mode " + entry.name + ": no \\key uses it.";
                std::optional<IntRange> range = entry.range;
                if (!range && entry.line >= 1 && entry.line <= spans.lineTable.lineCount()) {
                    range = spans.lineTable.range(entry.line);
                }
                DialectError error = DialectError::layout(entry.line, message);
                context.findings.emplace_back(entry.line, std::nullopt, error.errorDescription(), Severity::error,
                                              FindingCode::layout, range, std::nullopt, error);
            }
            output.built.insert(layout.form->index);
        }
    }

    // 5. Phrases.
    std::set<std::string> names;
    for (const SketchLayout::Source& track : layout.tracks) names.insert(track.assignment.name);
    for (const auto& [name, source] : layout.lyricsSources) names.insert(name);
    std::map<std::string, PhraseInfo> phrases;
    for (const SketchLayout::Source& source : layout.phrases) {
        PhraseRead read = readPhrase(source, names, context);
        if (read.extraction) output.extractions.insert_or_assign(source.index, std::move(*read.extraction));
        names.insert(source.assignment.name);
        if (!read.phrase) continue;
        phrases.insert_or_assign(read.phrase->name, PhraseInfo{read.phrase->name, read.phrase->kind, read.phrase->bars});
        output.phraseModels.push_back(std::move(*read.phrase));
        output.built.insert(source.index);
    }

    // 6. Meter source for the tracks.
    std::optional<std::function<Meter(std::int64_t)>> meterAt;
    if (output.form) meterAt = SkeletonExtractor::meterSource(*output.form);

    // 7. Tracks.
    std::map<std::string, const ScorePlan::Context*> contextOf;
    for (const ScorePlan::Context& c : layout.plan.contexts) {
        if (c.variable) contextOf.emplace(*c.variable, &c);
    }
    std::vector<Track> tracks;
    std::vector<VoiceLift::Candidate> candidates;
    std::map<std::string, DirectionMap> explicitDirections;
    for (const SketchLayout::Source& source : layout.tracks) {
        const std::string& name = source.assignment.name;
        auto found = contextOf.find(name);
        const ScorePlan::Context* planContext = found == contextOf.end() ? nullptr : found->second;
        std::optional<Staff> staff;
        std::set<std::string> groupNotesStaves;
        VoicePlacement placement = VoicePlacement::none;
        if (planContext) {
            staff = Staff{name, planContext->name, planContext->midiInstrument, planContext->position};
            if (planContext->group && *planContext->group >= 0 &&
                static_cast<std::size_t>(*planContext->group) < layout.plan.groups.size()) {
                for (std::int64_t member : layout.plan.groups[static_cast<std::size_t>(*planContext->group)].members) {
                    if (member < 0 || static_cast<std::size_t>(member) >= layout.plan.contexts.size()) continue;
                    const ScorePlan::Context& m = layout.plan.contexts[static_cast<std::size_t>(member)];
                    if (m.kind == TrackKind::notes && !m.voiceOf && m.variable) groupNotesStaves.insert(*m.variable);
                }
            }
            if (planContext->voiceNumber) {
                placement = planContext->voiceOf ? VoicePlacement::laterVoice : VoicePlacement::firstVoice;
            }
        }
        TrackReading reading = readTrack(source, output.form, meterAt, staff, keyModeNames, phrases, earlierFormat,
                                         groupNotesStaves, placement, output.conversion, context);
        if (reading.metadata) output.trackMetadata.insert_or_assign(name, std::move(*reading.metadata));
        if (reading.track) {
            if (placement == VoicePlacement::none) {
                bool holdsVoices = std::any_of(reading.track->bars.begin(), reading.track->bars.end(),
                                               [](const Bar& bar) { return !bar.voices.empty(); });
                if (reading.extraction && holdsVoices) {
                    candidates.push_back(
                        VoiceLift::Candidate{static_cast<std::int64_t>(tracks.size()), *reading.extraction});
                }
            } else if (reading.extraction) {
                explicitDirections.insert_or_assign(name, voiceDirectionsByEvent(*reading.extraction, *reading.track));
            }
            tracks.push_back(std::move(*reading.track));
            output.built.insert(source.index);
        }
        if (reading.extraction) output.extractions.insert_or_assign(source.index, std::move(*reading.extraction));
    }

    // 8. Voice lifting.
    if (!options.contains(ReadOptions::noVoiceLift()) && !context.hasError()) {
        std::set<std::string> taken = names;
        for (const Track& track : tracks) taken.insert(track.variableName);
        VoiceLift::Lifted lifted = VoiceLift::lift(std::move(tracks), candidates, output.form, taken, context);
        tracks = std::move(lifted.tracks);
        output.liftedVoices = std::move(lifted.liftedVoices);
    }

    // 9. Voice directions.
    tracks = recordVoiceDirections(explicitDirections, std::move(tracks), output.form);
    tracks = settleDirectionOverrides(std::move(tracks), output.form);

    // 10. Groups.
    std::set<std::string> trackNames;
    for (const Track& track : tracks) trackNames.insert(track.variableName);
    std::vector<TrackGroup> groups = groupsWithLiftedVoices(trackGroups(layout, trackNames), output.liftedVoices);

    // 11. Lyrics and kept blocks.
    std::vector<Lyrics> lyrics = SongBuilder::lyrics(layout, context);
    std::vector<KeptBlock> keptBlocks = SongBuilder::keptBlocks(file.items, layout, context);

    // 12. The song.
    if (context.hasError()) return output;
    if (!output.form) {
        DialectError error = DialectError::layout(1, "The file could not be read.");
        std::optional<IntRange> range;
        if (spans.lineTable.lineCount() >= 1) range = spans.lineTable.range(1);
        context.findings.emplace_back(1, std::nullopt, error.errorDescription(), Severity::error, FindingCode::layout,
                                      range, std::nullopt, error);
        return output;
    }
    std::vector<Track> synced = syncVoiceTrackMetadata(std::move(tracks));
    std::vector<TrackGroup> ordered = orderGroupsByTracks(groups, synced);
    Song song{output.header.value_or(SongHeader{}), *output.form, std::move(synced), std::move(ordered),
              std::move(lyrics), output.phraseModels, std::move(keptBlocks)};
    try {
        song.validate();
        output.song = std::move(song);
    } catch (...) {
        DialectError refusal = refusalOf(std::current_exception());
        report(context, refusal, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
               validationRange(refusal, layout, spans));
    }
    return output;
}

} // namespace ondrel::sketch
