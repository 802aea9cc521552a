#pragma once

// The one refusal type of structural and note-level song edits. Every case
// carries exactly what its sentence needs.

#include "sketch/grid/form_spec.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/values/track_kind.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// Why the music of a song cannot be laid into changed bars.
class RebarRefusal : public std::exception {
public:
    enum class Held { keptText, voices, wholeBarTuplet, triplet, cadenza };

    struct KeptBar {
        std::string track;
        std::int64_t bar{};
        Held held{};
        std::int64_t more{};
        bool operator==(const KeptBar&) const = default;
    };
    struct OwnLengthRemoved {
        std::int64_t bar{};
        bool operator==(const OwnLengthRemoved&) const = default;
    };
    struct OwnLengthNotShorter {
        std::int64_t bar{};
        bool operator==(const OwnLengthNotShorter&) const = default;
    };
    struct RoadmapMark {
        std::string text;
        bool operator==(const RoadmapMark&) const = default;
    };
    struct PickupNotShorter {
        bool operator==(const PickupNotShorter&) const = default;
    };

    using Value = std::variant<KeptBar, OwnLengthRemoved, OwnLengthNotShorter, RoadmapMark, PickupNotShorter>;
    Value value;

    explicit RebarRefusal(Value v);

    static RebarRefusal keptBar(std::string track, std::int64_t bar, Held held, std::int64_t more) {
        return RebarRefusal(KeptBar{std::move(track), bar, held, more});
    }
    static RebarRefusal ownLengthRemoved(std::int64_t bar) { return RebarRefusal(OwnLengthRemoved{bar}); }
    static RebarRefusal ownLengthNotShorter(std::int64_t bar) { return RebarRefusal(OwnLengthNotShorter{bar}); }
    static RebarRefusal roadmapMark(std::string text) { return RebarRefusal(RoadmapMark{std::move(text)}); }
    static RebarRefusal pickupNotShorter() { return RebarRefusal(PickupNotShorter{}); }

    std::string description() const;
    std::string errorDescription() const { return description(); }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const RebarRefusal& other) const { return value == other.value; }

private:
    std::string text_;
};

// The phrase a refusal uses for what a kept bar holds.
std::string phrase(RebarRefusal::Held held);

class GridError : public std::exception {
public:
    struct GridNotOffered {
        Meter meter;
        bool operator==(const GridNotOffered&) const = default;
    };
    struct FreeBar {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const FreeBar&) const = default;
    };
    struct VerbatimBar {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const VerbatimBar&) const = default;
    };
    struct NoSuchTrack {
        std::int64_t index{};
        bool operator==(const NoSuchTrack&) const = default;
    };
    struct UnknownTrack {
        std::string name;
        bool operator==(const UnknownTrack&) const = default;
    };
    struct UnknownPreset {
        std::string name;
        bool operator==(const UnknownPreset&) const = default;
    };
    struct NoSuchBar {
        std::int64_t bar{};
        bool operator==(const NoSuchBar&) const = default;
    };
    struct NoSuchStep {
        std::int64_t index{};
        bool operator==(const NoSuchStep&) const = default;
    };
    struct NoSuchSection {
        std::int64_t index{};
        bool operator==(const NoSuchSection&) const = default;
    };
    struct ContentNotAllowed {
        TrackKind kind;
        bool operator==(const ContentNotAllowed&) const = default;
    };
    struct InvalidTrackName {
        std::string name;
        bool operator==(const InvalidTrackName&) const = default;
    };
    struct GroupShape {
        std::string text;
        bool operator==(const GroupShape&) const = default;
    };
    struct NoSuchGroup {
        std::int64_t index{};
        bool operator==(const NoSuchGroup&) const = default;
    };
    struct CannotMoveTrack {
        std::int64_t index{};
        bool operator==(const CannotMoveTrack&) const = default;
    };
    struct InvalidForm {
        FormSpecError error;
        bool operator==(const InvalidForm&) const = default;
    };
    struct UnknownScale {
        std::string name;
        bool operator==(const UnknownScale&) const = default;
    };
    struct TranspositionOutOfRange {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const TranspositionOutOfRange&) const = default;
    };
    struct TranspositionOutOfRangeInUse {
        std::int64_t track{}; std::int64_t bar{}; std::string phrase;
        bool operator==(const TranspositionOutOfRangeInUse&) const = default;
    };
    struct TieAtUseEdge {
        std::string phrase; std::int64_t track{}; std::int64_t bar{};
        bool operator==(const TieAtUseEdge&) const = default;
    };
    struct PhrasePitchOutOfRange {
        std::string phrase; std::int64_t track{}; std::int64_t bar{};
        bool operator==(const PhrasePitchOutOfRange&) const = default;
    };
    struct NoSuchPhrase {
        std::string name;
        bool operator==(const NoSuchPhrase&) const = default;
    };
    struct Phrase {
        std::string text;
        bool operator==(const Phrase&) const = default;
    };
    struct Replacement {
        std::string text;
        bool operator==(const Replacement&) const = default;
    };
    struct TieFromKeptBar {
        std::int64_t track{}; std::int64_t bar{}; std::int64_t next{};
        bool operator==(const TieFromKeptBar&) const = default;
    };
    struct TieIntoNothing {
        std::int64_t track{}; std::int64_t bar{}; std::int64_t next{}; std::string start;
        bool operator==(const TieIntoNothing&) const = default;
    };
    struct CrossesRun {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const CrossesRun&) const = default;
    };
    struct GridCutsRun {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const GridCutsRun&) const = default;
    };
    struct TransformRefused {
        std::string reason;
        bool operator==(const TransformRefused&) const = default;
    };
    struct NothingToTransform {
        std::string reason;
        bool operator==(const NothingToTransform&) const = default;
    };
    struct NoGridHoldsLength {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const NoGridHoldsLength&) const = default;
    };
    struct LengthTooFine {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const LengthTooFine&) const = default;
    };
    struct NothingToTie {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const NothingToTie&) const = default;
    };
    struct InvalidEntryPosition {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const InvalidEntryPosition&) const = default;
    };
    struct NoNoteAt {
        std::int64_t track{}; std::int64_t bar{}; std::int64_t step{};
        bool operator==(const NoNoteAt&) const = default;
    };
    struct PitchAlreadyPresent {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const PitchAlreadyPresent&) const = default;
    };
    struct NoSuchVoice {
        std::int64_t track{}; std::int64_t bar{}; std::int64_t voice{};
        bool operator==(const NoSuchVoice&) const = default;
    };
    struct InsertPassesBarEnd {
        std::int64_t track{}; std::int64_t bar{}; std::vector<std::string> notes;
        bool operator==(const InsertPassesBarEnd&) const = default;
    };
    struct TieContinuation {
        std::int64_t track{}; std::int64_t bar{};
        bool operator==(const TieContinuation&) const = default;
    };
    struct RebarRefused {
        RebarRefusal refusal;
        bool operator==(const RebarRefused&) const = default;
    };
    struct Model {
        ModelError error;
        bool operator==(const Model&) const = default;
    };
    struct HoldAtStepZero {
        bool operator==(const HoldAtStepZero&) const = default;
    };
    struct TrackLimit {
        bool operator==(const TrackLimit&) const = default;
    };
    struct NoChordsTrack {
        bool operator==(const NoChordsTrack&) const = default;
    };
    struct NoChordsToDerive {
        bool operator==(const NoChordsToDerive&) const = default;
    };
    struct DeriveTrackLimit {
        bool operator==(const DeriveTrackLimit&) const = default;
    };
    struct FormNotEditable {
        bool operator==(const FormNotEditable&) const = default;
    };

    using Value = std::variant<GridNotOffered, FreeBar, VerbatimBar, NoSuchTrack, UnknownTrack, UnknownPreset, NoSuchBar, NoSuchStep, NoSuchSection, ContentNotAllowed, InvalidTrackName, GroupShape, NoSuchGroup, CannotMoveTrack, InvalidForm, UnknownScale, TranspositionOutOfRange, TranspositionOutOfRangeInUse, TieAtUseEdge, PhrasePitchOutOfRange, NoSuchPhrase, Phrase, Replacement, TieFromKeptBar, TieIntoNothing, CrossesRun, GridCutsRun, TransformRefused, NothingToTransform, NoGridHoldsLength, LengthTooFine, NothingToTie, InvalidEntryPosition, NoNoteAt, PitchAlreadyPresent, NoSuchVoice, InsertPassesBarEnd, TieContinuation, RebarRefused, Model, HoldAtStepZero, TrackLimit, NoChordsTrack, NoChordsToDerive, DeriveTrackLimit, FormNotEditable>;
    Value value;

    explicit GridError(Value v);

    static GridError gridNotOffered(Meter meter) { return GridError(GridNotOffered{std::move(meter)}); }
    static GridError freeBar(std::int64_t track, std::int64_t bar) { return GridError(FreeBar{track, bar}); }
    static GridError verbatimBar(std::int64_t track, std::int64_t bar) { return GridError(VerbatimBar{track, bar}); }
    static GridError noSuchTrack(std::int64_t index) { return GridError(NoSuchTrack{index}); }
    static GridError unknownTrack(std::string name) { return GridError(UnknownTrack{std::move(name)}); }
    static GridError unknownPreset(std::string name) { return GridError(UnknownPreset{std::move(name)}); }
    static GridError noSuchBar(std::int64_t bar) { return GridError(NoSuchBar{bar}); }
    static GridError noSuchStep(std::int64_t index) { return GridError(NoSuchStep{index}); }
    static GridError noSuchSection(std::int64_t index) { return GridError(NoSuchSection{index}); }
    static GridError contentNotAllowed(TrackKind kind) { return GridError(ContentNotAllowed{std::move(kind)}); }
    static GridError invalidTrackName(std::string name) { return GridError(InvalidTrackName{std::move(name)}); }
    static GridError groupShape(std::string text) { return GridError(GroupShape{std::move(text)}); }
    static GridError noSuchGroup(std::int64_t index) { return GridError(NoSuchGroup{index}); }
    static GridError cannotMoveTrack(std::int64_t index) { return GridError(CannotMoveTrack{index}); }
    static GridError invalidForm(FormSpecError error) { return GridError(InvalidForm{std::move(error)}); }
    static GridError unknownScale(std::string name) { return GridError(UnknownScale{std::move(name)}); }
    static GridError transpositionOutOfRange(std::int64_t track, std::int64_t bar) { return GridError(TranspositionOutOfRange{track, bar}); }
    static GridError transpositionOutOfRangeInUse(std::int64_t track, std::int64_t bar, std::string phrase) { return GridError(TranspositionOutOfRangeInUse{track, bar, std::move(phrase)}); }
    static GridError tieAtUseEdge(std::string phrase, std::int64_t track, std::int64_t bar) { return GridError(TieAtUseEdge{std::move(phrase), track, bar}); }
    static GridError phrasePitchOutOfRange(std::string phrase, std::int64_t track, std::int64_t bar) { return GridError(PhrasePitchOutOfRange{std::move(phrase), track, bar}); }
    static GridError noSuchPhrase(std::string name) { return GridError(NoSuchPhrase{std::move(name)}); }
    static GridError phrase(std::string text) { return GridError(Phrase{std::move(text)}); }
    static GridError replacement(std::string text) { return GridError(Replacement{std::move(text)}); }
    static GridError tieFromKeptBar(std::int64_t track, std::int64_t bar, std::int64_t next) { return GridError(TieFromKeptBar{track, bar, next}); }
    static GridError tieIntoNothing(std::int64_t track, std::int64_t bar, std::int64_t next, std::string start) { return GridError(TieIntoNothing{track, bar, next, std::move(start)}); }
    static GridError crossesRun(std::int64_t track, std::int64_t bar) { return GridError(CrossesRun{track, bar}); }
    static GridError gridCutsRun(std::int64_t track, std::int64_t bar) { return GridError(GridCutsRun{track, bar}); }
    static GridError transformRefused(std::string reason) { return GridError(TransformRefused{std::move(reason)}); }
    static GridError nothingToTransform(std::string reason) { return GridError(NothingToTransform{std::move(reason)}); }
    static GridError noGridHoldsLength(std::int64_t track, std::int64_t bar) { return GridError(NoGridHoldsLength{track, bar}); }
    static GridError lengthTooFine(std::int64_t track, std::int64_t bar) { return GridError(LengthTooFine{track, bar}); }
    static GridError nothingToTie(std::int64_t track, std::int64_t bar) { return GridError(NothingToTie{track, bar}); }
    static GridError invalidEntryPosition(std::int64_t track, std::int64_t bar) { return GridError(InvalidEntryPosition{track, bar}); }
    static GridError noNoteAt(std::int64_t track, std::int64_t bar, std::int64_t step) { return GridError(NoNoteAt{track, bar, step}); }
    static GridError pitchAlreadyPresent(std::int64_t track, std::int64_t bar) { return GridError(PitchAlreadyPresent{track, bar}); }
    static GridError noSuchVoice(std::int64_t track, std::int64_t bar, std::int64_t voice) { return GridError(NoSuchVoice{track, bar, voice}); }
    static GridError insertPassesBarEnd(std::int64_t track, std::int64_t bar, std::vector<std::string> notes) { return GridError(InsertPassesBarEnd{track, bar, std::move(notes)}); }
    static GridError tieContinuation(std::int64_t track, std::int64_t bar) { return GridError(TieContinuation{track, bar}); }
    static GridError rebarRefused(RebarRefusal refusal) { return GridError(RebarRefused{std::move(refusal)}); }
    static GridError model(ModelError error) { return GridError(Model{std::move(error)}); }
    static GridError holdAtStepZero() { return GridError(HoldAtStepZero{}); }
    static GridError trackLimit() { return GridError(TrackLimit{}); }
    static GridError noChordsTrack() { return GridError(NoChordsTrack{}); }
    static GridError noChordsToDerive() { return GridError(NoChordsToDerive{}); }
    static GridError deriveTrackLimit() { return GridError(DeriveTrackLimit{}); }
    static GridError formNotEditable() { return GridError(FormNotEditable{}); }

    // Wraps any thrown error: model errors keep their case where the grid has
    // a shorter sentence for it; anything else becomes an invalid-form model error.
    static GridError wrapping(const std::exception& error);
    // The same, for the exception in flight (call inside a catch block).
    static GridError wrappingCurrent();

    std::string errorDescription() const;
    std::string description() const { return errorDescription(); }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const GridError& other) const { return value == other.value; }

private:
    std::string text_;
};

} // namespace ondrel::sketch
