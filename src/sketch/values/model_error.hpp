#pragma once

#include "sketch/values/track_kind.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace ondrel::sketch {

// The single error of the song model: every constructor and check that can
// refuse a value throws one of these cases, and each case has one fixed
// English sentence (message()).
class ModelError : public std::exception {
public:
    struct RootOutOfRange { std::int64_t root; bool operator==(const RootOutOfRange&) const = default; };
    struct InvalidHeaderField { std::string name; bool operator==(const InvalidHeaderField&) const = default; };
    struct InvalidMeter { std::string detail; bool operator==(const InvalidMeter&) const = default; };
    struct InvalidDuration { std::string detail; bool operator==(const InvalidDuration&) const = default; };
    struct InvalidKey { std::string detail; bool operator==(const InvalidKey&) const = default; };
    struct InvalidTuplet { std::string detail; bool operator==(const InvalidTuplet&) const = default; };
    struct InvalidForm { std::string detail; bool operator==(const InvalidForm&) const = default; };
    struct InvalidTrackName { std::string name; bool operator==(const InvalidTrackName&) const = default; };
    struct InvalidTrackSetting {
        std::string track;
        std::string reason;
        bool operator==(const InvalidTrackSetting&) const = default;
    };
    struct EventNotAllowed {
        std::string track;
        std::int64_t bar;
        TrackKind kind;
        bool operator==(const EventNotAllowed&) const = default;
    };
    struct InvalidGroup { std::string detail; bool operator==(const InvalidGroup&) const = default; };
    struct TooManyTracks { std::string track; bool operator==(const TooManyTracks&) const = default; };
    struct TooManyVoices { std::string track; bool operator==(const TooManyVoices&) const = default; };
    struct VoiceWithoutStaff { std::string track; bool operator==(const VoiceWithoutStaff&) const = default; };
    struct DuplicateTrack { std::string name; bool operator==(const DuplicateTrack&) const = default; };
    struct IncompleteBar {
        std::string track;
        std::int64_t bar;
        bool operator==(const IncompleteBar&) const = default;
    };
    struct BarMismatch {
        std::string track;
        std::int64_t expected;
        std::int64_t found;
        bool operator==(const BarMismatch&) const = default;
    };
    struct LyricsTarget {
        std::string variable;
        std::string track;
        std::optional<TrackKind> kind;
        bool operator==(const LyricsTarget&) const = default;
    };
    struct InvalidKeptBlock { std::string text; bool operator==(const InvalidKeptBlock&) const = default; };
    struct InvalidLyrics { std::string name; bool operator==(const InvalidLyrics&) const = default; };
    struct InvalidPhraseName { std::string name; bool operator==(const InvalidPhraseName&) const = default; };
    struct InvalidPhrase {
        std::string name;
        std::string reason;
        bool operator==(const InvalidPhrase&) const = default;
    };
    struct DuplicatePhrase { std::string name; bool operator==(const DuplicatePhrase&) const = default; };
    struct InvalidPhraseTransposition {
        std::string text;
        bool operator==(const InvalidPhraseTransposition&) const = default;
    };
    struct UnknownPhrase {
        std::string track;
        std::string phrase;
        bool operator==(const UnknownPhrase&) const = default;
    };
    struct PhraseKind {
        std::string phrase;
        std::string track;
        bool operator==(const PhraseKind&) const = default;
    };
    struct InvalidTrackItems {
        std::string track;
        std::string reason;
        bool operator==(const InvalidTrackItems&) const = default;
    };
    struct PhraseDrift {
        std::string track;
        std::int64_t bar;
        std::string phrase;
        bool operator==(const PhraseDrift&) const = default;
    };
    struct PhraseOutOfRange {
        std::string track;
        std::int64_t bar;
        std::string phrase;
        bool operator==(const PhraseOutOfRange&) const = default;
    };

    using Value = std::variant<RootOutOfRange, InvalidHeaderField, InvalidMeter, InvalidDuration, InvalidKey,
                               InvalidTuplet, InvalidForm, InvalidTrackName, InvalidTrackSetting, EventNotAllowed,
                               InvalidGroup, TooManyTracks, TooManyVoices, VoiceWithoutStaff, DuplicateTrack,
                               IncompleteBar, BarMismatch, LyricsTarget, InvalidKeptBlock, InvalidLyrics,
                               InvalidPhraseName, InvalidPhrase, DuplicatePhrase, InvalidPhraseTransposition,
                               UnknownPhrase, PhraseKind, InvalidTrackItems, PhraseDrift, PhraseOutOfRange>;

    explicit ModelError(Value value);

    Value value;

    static ModelError rootOutOfRange(std::int64_t root);
    static ModelError invalidHeaderField(std::string name);
    static ModelError invalidMeter(std::string detail);
    static ModelError invalidDuration(std::string detail);
    static ModelError invalidKey(std::string detail);
    static ModelError invalidTuplet(std::string detail);
    static ModelError invalidForm(std::string detail);
    static ModelError invalidTrackName(std::string name);
    static ModelError invalidTrackSetting(std::string track, std::string reason);
    static ModelError eventNotAllowed(std::string track, std::int64_t bar, TrackKind kind);
    static ModelError invalidGroup(std::string detail);
    static ModelError tooManyTracks(std::string track);
    static ModelError tooManyVoices(std::string track);
    static ModelError voiceWithoutStaff(std::string track);
    static ModelError duplicateTrack(std::string name);
    static ModelError incompleteBar(std::string track, std::int64_t bar);
    static ModelError barMismatch(std::string track, std::int64_t expected, std::int64_t found);
    static ModelError lyricsTarget(std::string variable, std::string track, std::optional<TrackKind> kind);
    static ModelError invalidKeptBlock(std::string text);
    static ModelError invalidLyrics(std::string name);
    static ModelError invalidPhraseName(std::string name);
    static ModelError invalidPhrase(std::string name, std::string reason);
    static ModelError duplicatePhrase(std::string name);
    static ModelError invalidPhraseTransposition(std::string text);
    static ModelError unknownPhrase(std::string track, std::string phrase);
    static ModelError phraseKind(std::string phrase, std::string track);
    static ModelError invalidTrackItems(std::string track, std::string reason);
    static ModelError phraseDrift(std::string track, std::int64_t bar, std::string phrase);
    static ModelError phraseOutOfRange(std::string track, std::int64_t bar, std::string phrase);

    // The fixed English sentence of the case, with its payload put in.
    std::string message() const;
    std::string errorDescription() const { return message(); }
    const char* what() const noexcept override;

    bool operator==(const ModelError& other) const { return value == other.value; }

private:
    mutable std::string whatText_;
};

} // namespace ondrel::sketch
