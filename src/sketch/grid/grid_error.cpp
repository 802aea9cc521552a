#include "sketch/grid/grid_error.hpp"
#include "sketch/text/joined.hpp"

#include "sketch/pitch/component_version.hpp"

#include <limits>
#include <stdexcept>

namespace ondrel::sketch {

namespace {

std::string n(std::int64_t value) { return std::to_string(value); }

// A zero-based index written one-based, without overflowing at the top.
std::string n1(std::int64_t index) {
    if (index == std::numeric_limits<std::int64_t>::max()) return std::to_string(static_cast<std::uint64_t>(index) + 1);
    return std::to_string(index + 1);
}


struct Sentence {
        std::string operator()(const GridError::GridNotOffered& e) const { return "That grid is not offered for " + e.meter.description() + "."; }
        std::string operator()(const GridError::FreeBar& e) const { return "Bar " + n(e.bar) + " does not fit a grid; quantise it, or edit the bar as text."; }
        std::string operator()(const GridError::VerbatimBar& e) const { return "Bar " + n(e.bar) + " is kept as written, so it takes no step edits; edit the bar as text."; }
        std::string operator()(const GridError::NoSuchTrack& e) const { return "There is no track " + n1(e.index) + "."; }
        std::string operator()(const GridError::UnknownTrack& e) const { return "There is no track named \"" + e.name + "\"."; }
        std::string operator()(const GridError::UnknownPreset& e) const { return "There is no track preset \"" + e.name + "\"."; }
        std::string operator()(const GridError::NoSuchBar& e) const { return "There is no bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::NoSuchStep& e) const { return "There is no step " + n1(e.index) + "."; }
        std::string operator()(const GridError::NoSuchSection& e) const { return "There is no section " + n1(e.index) + "."; }
        std::string operator()(const GridError::ContentNotAllowed& e) const { return "That cannot go in a " + rawValue(e.kind) + " track."; }
        std::string operator()(const GridError::InvalidTrackName& e) const { return "\"" + e.name + "\" is not a usable track name."; }
        std::string operator()(const GridError::GroupShape& e) const { return e.text; }
        std::string operator()(const GridError::NoSuchGroup& e) const { return "There is no group " + n1(e.index) + "."; }
        std::string operator()(const GridError::CannotMoveTrack& e) const { return "Track " + n1(e.index) + " cannot move that way."; }
        std::string operator()(const GridError::InvalidForm& e) const { return e.error.description(); }
        std::string operator()(const GridError::UnknownScale& e) const { return "There is no scale \"" + e.name + "\"."; }
        std::string operator()(const GridError::TranspositionOutOfRange& e) const { return "Transposing would move a note in track " + n1(e.track) + ", bar " + n(e.bar) + ", out of the range of pitches a sketch can hold."; }
        std::string operator()(const GridError::TranspositionOutOfRangeInUse& e) const { return "Transposing would move a note of " + e.phrase + ", used in track " + n1(e.track) + " at bar " + n(e.bar) + ", out of the range of pitches a sketch can hold."; }
        std::string operator()(const GridError::TieAtUseEdge& e) const { return "A tie across the edge of " + e.phrase + " (the use at bar " + n(e.bar) + ") would change the bars around it. Detach the use first."; }
        std::string operator()(const GridError::PhrasePitchOutOfRange& e) const { return "That would put a note of " + e.phrase + " outside the range of pitches in the use at bar " + n(e.bar) + " of track " + n1(e.track) + "."; }
        std::string operator()(const GridError::NoSuchPhrase& e) const { return "There is no phrase " + e.name + "."; }
        std::string operator()(const GridError::Phrase& e) const { return e.text; }
        std::string operator()(const GridError::Replacement& e) const { return e.text; }
        std::string operator()(const GridError::TieFromKeptBar& e) const { return "Bar " + n(e.bar) + " is kept as written and ends tied into bar " + n(e.next) + ", which no longer continues the tie; edit bars " + n(e.bar) + "\u2013" + n(e.next) + " together."; }
        std::string operator()(const GridError::TieIntoNothing& e) const { return "The tie at the end of bar " + n(e.bar) + " goes to nothing: bar " + n(e.next) + " starts with " + e.start + "."; }
        std::string operator()(const GridError::CrossesRun& e) const { return "That would cross the edge of the triplet in bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::GridCutsRun& e) const { return "That grid has no step at the edge of the triplet in bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::TransformRefused& e) const { return e.reason; }
        std::string operator()(const GridError::NothingToTransform& e) const { return e.reason; }
        std::string operator()(const GridError::NoGridHoldsLength& e) const { return "No step grid of bar " + n(e.bar) + " holds that length without changing the bar; pick a shorter or longer one."; }
        std::string operator()(const GridError::LengthTooFine& e) const { return "No step grid of bar " + n(e.bar) + "'s meter is fine enough for that length (a sixty-fourth is the finest)."; }
        std::string operator()(const GridError::NothingToTie& e) const { return "There is no note to tie to in bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::InvalidEntryPosition& e) const { return "That is not a place in bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::NoNoteAt& e) const { return "There is no note at step " + n1(e.step) + " of bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::PitchAlreadyPresent& e) const { return "That pitch is in the note already (bar " + n(e.bar) + ")."; }
        std::string operator()(const GridError::NoSuchVoice& e) const { return "Bar " + n(e.bar) + " has no voice " + n1(e.voice) + "."; }
        std::string operator()(const GridError::InsertPassesBarEnd& e) const { return "Inserting there would push " + text::joined(e.notes, ", ") + " past the end of bar " + n(e.bar) + "."; }
        std::string operator()(const GridError::TieContinuation& e) const { return "Bar " + n(e.bar) + " starts with a tie; a rest cannot go inside it."; }
        std::string operator()(const GridError::RebarRefused& e) const { return e.refusal.description(); }
        std::string operator()(const GridError::Model& e) const { return e.error.message(); }
        std::string operator()(const GridError::HoldAtStepZero&) const { return "There is no note in the previous bar to hold."; }
        std::string operator()(const GridError::TrackLimit&) const { return "A song holds at most 32 staves."; }
        std::string operator()(const GridError::NoChordsTrack&) const { return "Add a Chords track first"; }
        std::string operator()(const GridError::NoChordsToDerive&) const { return "The chords track has no chords"; }
        std::string operator()(const GridError::DeriveTrackLimit&) const { return "The song already has 32 staves"; }
        std::string operator()(const GridError::FormNotEditable&) const { return "This form was written by hand and cannot be edited as sections."; }
};

} // namespace

std::string phrase(RebarRefusal::Held held) {
    switch (held) {
    case RebarRefusal::Held::keptText: return "is kept as written";
    case RebarRefusal::Held::voices: return "holds more than one voice";
    case RebarRefusal::Held::wholeBarTuplet: return "is one tuplet across the whole bar";
    case RebarRefusal::Held::triplet: return "holds a triplet that the new bar line would cut";
    case RebarRefusal::Held::cadenza: return "is a cadenza bar";
    }
    return "";
}

RebarRefusal::RebarRefusal(Value v) : value(std::move(v)) { text_ = description(); }

std::string RebarRefusal::description() const {
    struct Visitor {
        std::string operator()(const KeptBar& e) const {
            std::string more;
            if (e.more != 0) more = " (" + n(e.more) + " more bar" + (e.more == 1 ? "" : "s") + " like it)";
            return "Bar " + n(e.bar) + " of " + e.track + " " + phrase(e.held) +
                   ", so the music cannot be cut again at another bar length" + more +
                   ". Edit it as text or clear it first.";
        }
        std::string operator()(const OwnLengthRemoved& e) const {
            return "Bar " + n(e.bar) + " has a length of its own, and the new bar count would remove it; keep a place for it.";
        }
        std::string operator()(const OwnLengthNotShorter& e) const {
            return "Bar " + n(e.bar) + " has a length of its own that the new bar is not longer than; clear its length first.";
        }
        std::string operator()(const RoadmapMark& e) const {
            return e.text + " would fall inside a bar of the new meter; move it first.";
        }
        std::string operator()(const PickupNotShorter&) const {
            return "The pickup must be shorter than the bar; shorten the pickup first.";
        }
    };
    return std::visit(Visitor{}, value);
}

GridError::GridError(Value v) : value(std::move(v)) { text_ = errorDescription(); }

std::string GridError::errorDescription() const { return std::visit(Sentence{}, value); }

GridError GridError::wrapping(const std::exception& error) {
    if (const auto* modelError = dynamic_cast<const ModelError*>(&error)) {
        if (const auto* bad = std::get_if<ModelError::InvalidTrackName>(&modelError->value))
            return invalidTrackName(bad->name);
        if (const auto* group = std::get_if<ModelError::InvalidGroup>(&modelError->value))
            return groupShape(group->detail);
        return model(*modelError);
    }
    return model(ModelError::invalidForm(describeError(error)));
}

GridError GridError::wrappingCurrent() {
    try {
        throw;
    } catch (const std::exception& error) {
        return wrapping(error);
    } catch (...) {
        return model(ModelError::invalidForm("unknown error"));
    }
}

} // namespace ondrel::sketch
