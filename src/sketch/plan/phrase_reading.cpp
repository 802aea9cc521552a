#include "sketch/plan/walker.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/pitch/component_version.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <span>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

} // namespace

SkeletonExtractor::PhraseReading SkeletonExtractor::readPhrase(
    const VdMusic& music, const std::string& name, const std::vector<DialectComment>& comments,
    const std::optional<std::map<std::int64_t, Fraction>>& lengths, std::shared_ptr<const void> owner) {
    std::optional<Walker> made;
    try {
        const Meter fourFour(4, 4);
        made.emplace(comments, Walker::MeterFunction([fourFour](std::int64_t) { return fourFour; }));
    } catch (const std::exception&) {
        // Nothing was read: no bars, no marks and no failure position to point at.
        PhraseReading empty;
        empty.error = DialectError::layout(music.position.line, "The phrase could not be read.");
        return empty;
    }
    Walker& walker = *made;
    walker.track = name;
    walker.phraseMode = true;
    if (lengths) {
        walker.phraseLengths = *lengths;
        walker.measuringPhrase = false;
    } else {
        walker.measuringPhrase = true;
    }
    const VdMusic* body = &music;
    if (const auto* command = music.kind.get<K::Command>()) {
        const bool mode = command->name == "chordmode" || command->name == "drummode" || command->name == "figuremode";
        const VdMusic* inner = command->args.empty() ? nullptr : command->args.front().musicValue();
        if (mode && inner) {
            body = inner;
            if (command->name == "chordmode") walker.inChords = true;
        }
    }
    std::vector<SkeletonItem> skeleton;
    std::optional<DialectError> error;
    try {
        if (owner) {
            walker.nodeOwner = std::move(owner);
            walker.walkNodes(std::span<const VdMusic>(body, 1), skeleton);
        } else {
            walker.walk({*body}, skeleton);
        }
    } catch (const DialectError& e) {
        error = e;
    } catch (const std::exception& e) {
        error = DialectError::layout(music.position.line, describeError(e));
    }
    PhraseReading reading;
    reading.result.skeleton = mergeBarRanges(skeleton);
    reading.result.bars = std::move(walker.bars);
    reading.result.marks = std::move(walker.marks);
    if (error) reading.result.failurePosition = walker.site->position;
    reading.error = std::move(error);
    return reading;
}

SkeletonExtractor::PhraseReading SkeletonExtractor::extractResolving(const VdMusic& music, const std::string& name,
                                                                     const std::vector<DialectComment>& comments,
                                                                     std::shared_ptr<const void> owner) {
    PhraseReading first = readPhrase(music, name, comments, std::nullopt, owner);
    if (first.error) return first;
    std::map<std::int64_t, Fraction> table;
    for (const ExtractedBar& bar : first.result.bars) {
        std::vector<BarVoice> voices;
        for (const ExtractedVoice& voice : bar.voices) voices.emplace_back(voice.onset, voice.events);
        table[bar.number] = Bar(bar.number, bar.events, {}, std::nullopt, std::move(voices)).filledLength();
    }
    return readPhrase(music, name, comments, table, std::move(owner));
}

} // namespace ondrel::sketch
