// The "% sketch:" line above a track variable: the track's range, transposition and follow
// binding; in a read of the earlier format also its scale and velocity, which go into the
// conversion notes.

#include "sketch/reader/song_builder.hpp"

#include "sketch/plan/sketch_settings.hpp"
#include "sketch/values/note_name.hpp"

#include <string>
#include <vector>

namespace ondrel::sketch {

namespace {

// The pieces of a text cut at every occurrence of a separator, empty pieces kept.
std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<Pitch> notePitch(const std::string& text) {
    auto components = NoteName::parse(text);
    if (!components) return std::nullopt;
    if (components->letter < 0 || components->letter > 6 || components->accidental < -4 ||
        components->accidental > 4) {
        return std::nullopt;
    }
    return Pitch(components->letter, components->accidental, components->octave());
}

std::string inQuotes(const std::string& value) { return "\"" + value + "\""; }

} // namespace

TrackMetadata SongBuilder::readTrackLine(const std::optional<std::string>& text, std::int64_t line,
                                         std::optional<TrackKind> kind, bool earlierFormat,
                                         const std::string& variable, ConversionNotes& conversion) {
    TrackMetadata metadata;
    if (!text) return metadata;
    auto refuse = [line](std::string message) { return DialectError::layout(line, std::move(message)); };

    if (*text == "track" || text->starts_with("track ")) {
        throw refuse("A track's name and sound belong on its staff in the \\score (instrumentName, "
                     "midiInstrument), not in a `% sketch: track` comment.");
    }
    const std::map<std::string, std::string> settings = parseSketchSettings(*text);
    auto setting = [&settings](const char* key) -> const std::string* {
        auto found = settings.find(key);
        return found == settings.end() ? nullptr : &found->second;
    };

    if (const std::string* scale = setting("scale")) {
        if (!earlierFormat) {
            throw refuse("A track plays the key in force: remove scale= from the `% sketch:` line (an earlier "
                         "sketch converts with brennic).");
        }
        if (*scale != "inherit") {
            std::vector<std::string> pieces;
            for (std::string& piece : splitKeepingEmpty(*scale, ':')) {
                if (!piece.empty()) pieces.push_back(std::move(piece));
            }
            std::optional<std::int64_t> root = pieces.size() == 2 ? decimalInteger(pieces[1]) : std::nullopt;
            if (!root) throw refuse("scale must be CODE:root, not " + inQuotes(*scale) + ".");
            if (*root < 0 || *root > 23) throw DialectError::model(ModelError::rootOutOfRange(*root));
            conversion.droppedScales.insert_or_assign(variable, ScaleRef(pieces[0], *root));
        }
    }

    if (const std::string* velocity = setting("velocity")) {
        if (!earlierFormat) {
            throw refuse("velocity is not a track setting: a track's loudness comes from the dynamics written in "
                         "its bars (\\p, \\mf, \\<); an earlier sketch converts with brennic.");
        }
        std::optional<std::int64_t> value = decimalInteger(*velocity);
        if (!value || *value < 1 || *value > 127) {
            throw refuse("velocity must be a number from 1 to 127, not " + inQuotes(*velocity) + ".");
        }
        conversion.velocities.insert_or_assign(variable, *value);
    }

    const std::string* range = setting("range");
    const std::string* transposition = setting("transposition");
    const std::string* follows = setting("follows");

    if (kind == TrackKind::drums || kind == TrackKind::figures) {
        if (range) throw refuse("A " + rawValue(*kind) + " track takes no range; remove it from the `% sketch:` line.");
        if (transposition) {
            throw refuse("A " + rawValue(*kind) +
                         " track takes no transposition; remove it from the `% sketch:` line.");
        }
    }

    if (range) {
        std::vector<std::string> pieces = splitKeepingEmpty(*range, '-');
        std::optional<Pitch> low = pieces.size() == 2 ? notePitch(pieces[0]) : std::nullopt;
        std::optional<Pitch> high = pieces.size() == 2 ? notePitch(pieces[1]) : std::nullopt;
        if (!low || !high || *high < *low) {
            throw refuse("range must be two pitches such as c'-a'', not " + inQuotes(*range) + ".");
        }
        metadata.range = ClosedRange<Pitch>{*low, *high};
    }

    if (transposition) {
        if (kind == TrackKind::chords) {
            throw refuse("A chords track takes no transposition; only a notes track can transpose.");
        }
        std::optional<Pitch> pitch = notePitch(*transposition);
        if (!pitch || pitch->slot() >= 96) {
            throw refuse("transposition must be a pitch below c', with , marks for lower octaves, such as bf or "
                         "bf, not " +
                         inQuotes(*transposition) + ".");
        }
        metadata.transposition = *pitch;
    }

    if (follows) {
        std::optional<TrackFollows> binding = fromRawValue<TrackFollows>(*follows);
        if (!binding) {
            throw refuse("follows must be one of scale, chord, bass or pitch, not " + inQuotes(*follows) + ".");
        }
        if (kind == TrackKind::chords || kind == TrackKind::drums || kind == TrackKind::figures) {
            throw refuse("A " + rawValue(*kind) + " track has no binding; remove follows from the `% sketch:` line.");
        }
        metadata.follows = binding;
    }
    return metadata;
}

} // namespace ondrel::sketch
