#include "sketch/values/model_error.hpp"

#include "sketch/values/names.hpp"
#include "sketch/text/unicode_text.hpp"

#include <type_traits>
#include <utility>

namespace ondrel::sketch {

namespace {

std::string firstCharacters(const std::string& text, std::size_t count) {
    std::vector<std::string> chars = text::characterTexts(text);
    std::string result;
    for (std::size_t i = 0; i < chars.size() && i < count; ++i) {
        result += chars[i];
    }
    return result;
}

std::string num(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

ModelError::ModelError(Value value) : value(std::move(value)) {}

ModelError ModelError::rootOutOfRange(std::int64_t root) { return ModelError(RootOutOfRange{root}); }
ModelError ModelError::invalidHeaderField(std::string name) { return ModelError(InvalidHeaderField{std::move(name)}); }
ModelError ModelError::invalidMeter(std::string detail) { return ModelError(InvalidMeter{std::move(detail)}); }
ModelError ModelError::invalidDuration(std::string detail) { return ModelError(InvalidDuration{std::move(detail)}); }
ModelError ModelError::invalidKey(std::string detail) { return ModelError(InvalidKey{std::move(detail)}); }
ModelError ModelError::invalidTuplet(std::string detail) { return ModelError(InvalidTuplet{std::move(detail)}); }
ModelError ModelError::invalidForm(std::string detail) { return ModelError(InvalidForm{std::move(detail)}); }
ModelError ModelError::invalidTrackName(std::string name) { return ModelError(InvalidTrackName{std::move(name)}); }
ModelError ModelError::invalidTrackSetting(std::string track, std::string reason) {
    return ModelError(InvalidTrackSetting{std::move(track), std::move(reason)});
}
ModelError ModelError::eventNotAllowed(std::string track, std::int64_t bar, TrackKind kind) {
    return ModelError(EventNotAllowed{std::move(track), bar, kind});
}
ModelError ModelError::invalidGroup(std::string detail) { return ModelError(InvalidGroup{std::move(detail)}); }
ModelError ModelError::tooManyTracks(std::string track) { return ModelError(TooManyTracks{std::move(track)}); }
ModelError ModelError::tooManyVoices(std::string track) { return ModelError(TooManyVoices{std::move(track)}); }
ModelError ModelError::voiceWithoutStaff(std::string track) { return ModelError(VoiceWithoutStaff{std::move(track)}); }
ModelError ModelError::duplicateTrack(std::string name) { return ModelError(DuplicateTrack{std::move(name)}); }
ModelError ModelError::incompleteBar(std::string track, std::int64_t bar) {
    return ModelError(IncompleteBar{std::move(track), bar});
}
ModelError ModelError::barMismatch(std::string track, std::int64_t expected, std::int64_t found) {
    return ModelError(BarMismatch{std::move(track), expected, found});
}
ModelError ModelError::lyricsTarget(std::string variable, std::string track, std::optional<TrackKind> kind) {
    return ModelError(LyricsTarget{std::move(variable), std::move(track), kind});
}
ModelError ModelError::invalidKeptBlock(std::string text) { return ModelError(InvalidKeptBlock{std::move(text)}); }
ModelError ModelError::invalidLyrics(std::string name) { return ModelError(InvalidLyrics{std::move(name)}); }
ModelError ModelError::invalidPhraseName(std::string name) { return ModelError(InvalidPhraseName{std::move(name)}); }
ModelError ModelError::invalidPhrase(std::string name, std::string reason) {
    return ModelError(InvalidPhrase{std::move(name), std::move(reason)});
}
ModelError ModelError::duplicatePhrase(std::string name) { return ModelError(DuplicatePhrase{std::move(name)}); }
ModelError ModelError::invalidPhraseTransposition(std::string text) {
    return ModelError(InvalidPhraseTransposition{std::move(text)});
}
ModelError ModelError::unknownPhrase(std::string track, std::string phrase) {
    return ModelError(UnknownPhrase{std::move(track), std::move(phrase)});
}
ModelError ModelError::phraseKind(std::string phrase, std::string track) {
    return ModelError(PhraseKind{std::move(phrase), std::move(track)});
}
ModelError ModelError::invalidTrackItems(std::string track, std::string reason) {
    return ModelError(InvalidTrackItems{std::move(track), std::move(reason)});
}
ModelError ModelError::phraseDrift(std::string track, std::int64_t bar, std::string phrase) {
    return ModelError(PhraseDrift{std::move(track), bar, std::move(phrase)});
}
ModelError ModelError::phraseOutOfRange(std::string track, std::int64_t bar, std::string phrase) {
    return ModelError(PhraseOutOfRange{std::move(track), bar, std::move(phrase)});
}

std::string ModelError::message() const {
    return std::visit(
        [](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, RootOutOfRange>) {
                return "The root " + num(e.root) + " is outside 0 to 23.";
            } else if constexpr (std::is_same_v<T, InvalidHeaderField>) {
                return "\\header field \"" + e.name +
                       "\" is not allowed: a field starting with sketch belongs to an earlier Ondrel (convert the "
                       "file with brennic), and a field is named with letters only.";
            } else if constexpr (std::is_same_v<T, InvalidMeter>) {
                return "Invalid meter: " + e.detail + ".";
            } else if constexpr (std::is_same_v<T, InvalidDuration>) {
                return "Invalid duration: " + e.detail + ".";
            } else if constexpr (std::is_same_v<T, InvalidKey>) {
                return "Invalid key: " + e.detail + ".";
            } else if constexpr (std::is_same_v<T, InvalidTuplet>) {
                return "Invalid tuplet: " + e.detail + ".";
            } else if constexpr (std::is_same_v<T, InvalidForm>) {
                return "Invalid form: " + e.detail + ".";
            } else if constexpr (std::is_same_v<T, InvalidTrackName>) {
                std::string reason = variableNameProblem(e.name).value_or("tracks are named with letters only");
                return "\"" + e.name + "\" is not a usable track name: " + reason + ".";
            } else if constexpr (std::is_same_v<T, InvalidTrackSetting>) {
                return "Track " + e.track + ": " + e.reason + ".";
            } else if constexpr (std::is_same_v<T, EventNotAllowed>) {
                return "Bar " + num(e.bar) + " of " + e.track + " holds something a " + rawValue(e.kind) +
                       " track cannot hold.";
            } else if constexpr (std::is_same_v<T, InvalidGroup>) {
                return "Invalid group: " + e.detail + ".";
            } else if constexpr (std::is_same_v<T, TooManyTracks>) {
                return "A song holds at most 32 staves; " + e.track + " would be one too many.";
            } else if constexpr (std::is_same_v<T, TooManyVoices>) {
                return "A staff holds at most 4 voices; " + e.track + " would be one too many.";
            } else if constexpr (std::is_same_v<T, VoiceWithoutStaff>) {
                return e.track + " is a voice track, but no staff of its kind stands before it to play it.";
            } else if constexpr (std::is_same_v<T, DuplicateTrack>) {
                return "Track " + e.name + " appears more than once.";
            } else if constexpr (std::is_same_v<T, IncompleteBar>) {
                return "Bar " + num(e.bar) + " of " + e.track + " does not add up to the meter.";
            } else if constexpr (std::is_same_v<T, BarMismatch>) {
                return "Track " + e.track + " has " + num(e.found) + " bars but the form has " + num(e.expected) +
                       ".";
            } else if constexpr (std::is_same_v<T, LyricsTarget>) {
                if (e.kind) {
                    return "Lyrics " + e.variable + " attach to " + e.track + ", a " + rawValue(*e.kind) +
                           " track; lyrics attach to a notes track.";
                }
                return "Lyrics " + e.variable + " attach to " + e.track + ", but there is no track of that name.";
            } else if constexpr (std::is_same_v<T, InvalidKeptBlock>) {
                return "\"" + firstCharacters(e.text, 24) +
                       "\" is not a \\paper { \u2026 } or \\layout { \u2026 } block.";
            } else if constexpr (std::is_same_v<T, InvalidLyrics>) {
                return "The braces of the lyrics " + e.name + " do not balance.";
            } else if constexpr (std::is_same_v<T, InvalidPhraseName>) {
                std::string reason = variableNameProblem(e.name).value_or("phrases are named with letters only");
                return "\"" + e.name + "\" is not a usable phrase name: " + reason + ".";
            } else if constexpr (std::is_same_v<T, InvalidPhrase>) {
                return "Phrase " + e.name + ": " + e.reason + ".";
            } else if constexpr (std::is_same_v<T, DuplicatePhrase>) {
                return "The name " + e.name + " is already used by a phrase, a track or lyrics.";
            } else if constexpr (std::is_same_v<T, InvalidPhraseTransposition>) {
                return "\\transpose " + e.text + " is not an interval between two note names.";
            } else if constexpr (std::is_same_v<T, UnknownPhrase>) {
                return "Track " + e.track + " uses \\" + e.phrase + ", but no phrase of that name is defined.";
            } else if constexpr (std::is_same_v<T, PhraseKind>) {
                return e.phrase + " is a phrase for another kind of track, not for " + e.track + ".";
            } else if constexpr (std::is_same_v<T, InvalidTrackItems>) {
                return "Track " + e.track + ": " + e.reason + ".";
            } else if constexpr (std::is_same_v<T, PhraseDrift>) {
                return "Bar " + num(e.bar) + " of " + e.track + " differs from the phrase " + e.phrase + " it uses.";
            } else {
                static_assert(std::is_same_v<T, PhraseOutOfRange>);
                return "\\" + e.phrase + " in " + e.track + " at bar " + num(e.bar) +
                       " would put a note outside the range of pitches a sketch can hold.";
            }
        },
        value);
}

const char* ModelError::what() const noexcept {
    try {
        whatText_ = message();
    } catch (...) {
        return "ModelError";
    }
    return whatText_.c_str();
}

} // namespace ondrel::sketch
