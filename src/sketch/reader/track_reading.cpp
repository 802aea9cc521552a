// Reading one track variable into a track: its settings line, the settings of the staff
// that plays it, its music walked into bars against the form, the checks of what the walk
// found, and the bars of the phrases it uses.

#include "sketch/reader/track_reading.hpp"

#include "sketch/values/names.hpp"
#include "sketch/values/instrument.hpp"
#include "sketch/plan/walker.hpp"
#include "sketch/sourcemap/bar_locations.hpp"
#include "sketch/syntax/relative_music.hpp"
#include "sketch/text/unicode_text.hpp"

#include <exception>
#include <memory>
#include <span>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

// The first two characters of a text.
std::string leadingCharacters(const std::string& value) {
    std::vector<std::string> characters = text::characterTexts(value);
    std::string out;
    for (std::size_t i = 0; i < characters.size() && i < 2; ++i) out += characters[i];
    return out;
}

bool extractedBarHolds(const ExtractedBar& bar, VdPosition position) {
    for (const VdMusic& node : bar.nodes) {
        if (node.position == position) return true;
        for (const VdMusic& inner : node.allNodes()) {
            if (inner.position == position) return true;
        }
    }
    return false;
}

} // namespace

void SongBuilder::reportFailure(BuildContext& context, const Failure& failure, const std::string& track) {
    if (isReported(context, failure.error)) return;
    report(context, failure.error, std::nullopt, std::nullopt, failure.bar, track, failure.range);
}

SongBuilder::TrackReading SongBuilder::readTrack(
    const SketchLayout::Source& source, const std::optional<Form>& form,
    const std::optional<std::function<Meter(std::int64_t)>>& meterAt, const std::optional<Staff>& staff,
    const std::set<std::string>& generatedModes, const std::map<std::string, PhraseInfo>& phrases, bool converting,
    const std::set<std::string>& groupNotesStaves, VoicePlacement placement, ConversionNotes& conversion,
    BuildContext& context) {
    const SpanIndex& spans = context.spans;
    const std::string& name = source.assignment.name;
    const std::int64_t assignmentLine = source.assignment.position.line;
    const std::optional<IntRange> assignmentRange = spans.range(source.assignment.position);
    TrackReading reading;

    auto note = [&](std::string message, Severity severity, FindingCode code, std::optional<IntRange> range) {
        context.findings.emplace_back(range ? spans.line(range->lowerBound) : assignmentLine, std::nullopt,
                                      std::move(message), severity, code, range, name);
    };
    auto fail = [&](DialectError error, std::optional<IntRange> range, std::optional<std::int64_t> bar = {}) {
        reportFailure(context, Failure{std::move(error), bar, range}, name);
        return reading;
    };

    // The settings of a later voice belong to the staff's first track.
    std::optional<Failure> voiceFailure;
    if (placement == VoicePlacement::laterVoice && source.trackComment) {
        voiceFailure = Failure{DialectError::layout(source.trackComment->position.line,
                                                    name + " is a voice of its staff, and a voice track takes its "
                                                           "staff's settings; write them above the staff's first "
                                                           "track."),
                               std::nullopt, spans.range(source.trackComment->position)};
    }

    std::optional<Failure> lineFailure;
    {
        std::optional<std::string> commentText;
        std::int64_t commentLine = 1;
        if (source.trackComment) {
            commentText = std::get<DialectComment::Kind::Sketch>(source.trackComment->kind.value).text;
            commentLine = source.trackComment->position.line;
        }
        try {
            reading.metadata = readTrackLine(commentText, commentLine, source.kind, converting, name, conversion);
        } catch (...) {
            lineFailure = Failure{refusalOf(std::current_exception(), 1), std::nullopt,
                                  source.trackComment ? spans.range(source.trackComment->position) : std::nullopt};
        }
    }

    // The staff names the track and gives it its sound.
    if (reading.metadata && staff && source.kind) {
        TrackMetadata& metadata = *reading.metadata;
        if (staff->name && !staff->name->empty() && *staff->name != displayName(name)) metadata.name = staff->name;
        switch (*source.kind) {
        case TrackKind::figures:
            metadata.sound.reset();
            break;
        case TrackKind::drums:
            metadata.sound = Instrument::standardKit().name;
            break;
        case TrackKind::notes:
        case TrackKind::chords:
            metadata.sound = staff->midiInstrument;
            if (staff->midiInstrument && !Instrument::named(*staff->midiInstrument)) {
                std::optional<IntRange> range;
                if (auto staffRange = spans.range(staff->position)) {
                    range = spans.stringValueRange("midiInstrument", *staffRange);
                }
                note(name + ": `" + *staff->midiInstrument +
                         "` is not a General MIDI name; ViruDaza plays it as a piano and Ondrel plays it by the "
                         "library's fallback.",
                     Severity::warning, FindingCode::unknownSound, range);
            }
            break;
        }
    }

    // The value must be music.
    const auto& value = source.assignment.value.value;
    if (const auto* scheme = std::get_if<VdValue::Scheme>(&value)) {
        return fail(DialectError::disallowed(leadingCharacters(scheme->text), assignmentLine, std::nullopt),
                    assignmentRange);
    }
    const auto* musicValue = std::get_if<VdValue::Music>(&value);
    if (!musicValue) return fail(DialectError::layout(assignmentLine, name + " must be a music block."), assignmentRange);
    // The music is walked in place; \relative music is read as absolute pitches, from a copy.
    std::shared_ptr<const VdMusic> held = musicValue->music.shared();
    const VdMusic& written = *held;

    if (const auto* command = written.kind.get<K::Command>(); command && command->name == "relative") {
        std::optional<IntRange> range = assignmentRange;
        if (auto tokens = spans.tokenRange(written.position); tokens && spans.holds(*tokens) && !tokens->isEmpty()) {
            range = spans.tokens[static_cast<std::size_t>(tokens->lowerBound)].utf16Range;
        }
        if (source.kind != TrackKind::notes) {
            return fail(DialectError::disallowed("relative", written.position.line, std::nullopt), range);
        }
        try {
            held = std::make_shared<const VdMusic>(resolveRelative(written));
        } catch (...) {
            return fail(refusalOf(std::current_exception(), assignmentLine), range);
        }
        note(name + " is written \\relative: it is read as absolute pitches, and the next write makes it absolute.",
             Severity::info, FindingCode::relativeConverted, range);
    }

    if (voiceFailure) {
        reportFailure(context, *voiceFailure, name);
        return reading;
    }

    // The walk.
    const VdMusic& music = *held;
    std::optional<std::function<Meter(std::int64_t)>> meterSource = meterAt;
    if (!meterSource && form) meterSource = SkeletonExtractor::meterSource(*form);
    const VdMusic* body = &music;
    bool inChords = false;
    if (const auto* command = music.kind.get<K::Command>()) {
        const bool mode =
            command->name == "chordmode" || command->name == "drummode" || command->name == "figuremode";
        const VdMusic* inner = command->args.empty() ? nullptr : command->args.front().musicValue();
        if (mode && inner) {
            body = inner;
            inChords = command->name == "chordmode";
        }
    }
    SkeletonExtractor::Walker walker(source.comments, meterSource);
    walker.generatedModes = generatedModes;
    walker.track = name;
    walker.inChords = inChords;
    walker.trackKind = source.kind;
    walker.phrases = phrases;
    walker.phraseNames = {};
    walker.conversion = converting;
    walker.headPosition = body->position;
    walker.form = form;
    walker.voiceTrack = placement != VoicePlacement::none;
    walker.nodeOwner = held;
    std::vector<SkeletonItem> skeleton;
    std::optional<DialectError> walkError;
    try {
        walker.walkNodes(std::span<const VdMusic>(body, 1), skeleton);
    } catch (...) {
        walkError = refusalOf(std::current_exception(), body->position.line);
    }
    reading.extraction = walker.takeResult(skeleton, walkError.has_value());
    const SkeletonExtractor::Result& extraction = *reading.extraction;
    if (walkError) {
        std::optional<IntRange> range;
        if (walker.site->position) range = spans.range(*walker.site->position);
        return fail(*walkError, range);
    }

    // Key, meter and tempo belong in the form.
    for (const FormMark& mark : extraction.marks) {
        if (std::holds_alternative<FormMark::Key>(mark.value) || std::holds_alternative<FormMark::Meter>(mark.value) ||
            std::holds_alternative<FormMark::Tempo>(mark.value)) {
            return fail(DialectError::layout(mark.at().line,
                                             "\\key, \\time and \\tempo belong in form, not in " + name + "."),
                        spans.range(mark.at()));
        }
    }

    // A staff change must name a notes staff of the same group.
    for (const auto& [staffName, at] : extraction.staffChanges) {
        if (groupNotesStaves.contains(staffName)) continue;
        std::string where = name;
        for (const ExtractedBar& bar : extraction.bars) {
            if (extractedBarHolds(bar, at)) {
                where = "bar " + std::to_string(bar.number) + " of " + name;
                break;
            }
        }
        return fail(DialectError::layout(at.line, "\\change Staff names \"" + staffName + "\" in " + where +
                                                      ", which is not a notes track of the group " + name +
                                                      " is in."),
                    spans.range(at));
    }

    if (form) {
        if (auto departure = skeletonDepartureBar(extraction.skeleton, *form)) {
            std::optional<IntRange> range = assignmentRange;
            for (const ExtractedBar& bar : extraction.bars) {
                if (bar.number != *departure) continue;
                if (auto map = barMap(spans, bar)) range = map->range;
                break;
            }
            return fail(DialectError::skeleton(name, *departure), range, *departure);
        }
        for (const ExtractedBar& bar : extraction.bars) {
            if (bar.complete) continue;
            std::optional<IntRange> range;
            if (auto map = barMap(spans, bar)) range = map->range;
            return fail(DialectError::incompleteBar(name, bar.number), range, bar.number);
        }
    }

    if (lineFailure) {
        reportFailure(context, *lineFailure, name);
        return reading;
    }

    if (!source.kind || variableNameProblem(name)) return reading;
    const TrackKind kind = *source.kind;

    std::vector<Bar> trackBars = bars(extraction.bars, kind, spans);
    std::vector<TrackItem> items = trackItems(extraction.items, static_cast<std::int64_t>(trackBars.size()));
    std::optional<Track> track;
    try {
        track = makeTrack(name, kind, placement == VoicePlacement::laterVoice, reading.metadata, std::move(trackBars),
                          items);
    } catch (...) {
        return fail(refusalOf(std::current_exception(), 1), assignmentRange);
    }

    // The bars a phrase use stands for are the phrase's own, moved as the use says.
    for (const PlacedUse& placed : track->placedUses()) {
        auto phrase = phrases.find(placed.use.phrase);
        if (phrase == phrases.end()) continue;
        const std::vector<Bar>& phraseBars = phrase->second.bars;
        for (std::size_t j = 0; j < phraseBars.size(); ++j) {
            const std::int64_t target = placed.first - 1 + static_cast<std::int64_t>(j);
            if (target < 0 || target >= static_cast<std::int64_t>(track->bars.size())) continue;
            std::optional<Bar> moved =
                phraseBars[j].transposed(placed.use.interval(), placed.first + static_cast<std::int64_t>(j));
            if (!moved) continue;
            Bar& old = track->bars[static_cast<std::size_t>(target)];
            if (target == 0) {
                std::vector<Event> events = old.leadingClefs();
                Bar rest = moved->droppingLeadingEvents();
                events.insert(events.end(), rest.events.begin(), rest.events.end());
                rest.events = std::move(events);
                old = std::move(rest);
            } else {
                old = std::move(*moved);
            }
        }
    }

    if (!extraction.trailing.empty()) {
        note(name + ": a \\clef after the last note changes nothing and is dropped; the next write leaves it out.",
             Severity::warning, FindingCode::willBeDropped, spans.range(extraction.trailing.front()));
    }
    for (Finding& finding : barNotes(extraction.bars, name, name, spans)) context.findings.push_back(std::move(finding));

    reading.track = std::move(track);
    return reading;
}

} // namespace ondrel::sketch
