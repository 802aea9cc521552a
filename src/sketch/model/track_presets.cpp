#include "sketch/model/track_presets.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/values/names.hpp"

#include <algorithm>
#include <array>

namespace ondrel::sketch {

namespace {

struct PresetRow {
    const char* family;
    const char* id;
    const char* title;
    TrackKind kind;
    const char* sound;
    const char* clef;          // nullptr: none
    const char* transposition; // English note name; nullptr: concert pitch
};

constexpr TrackKind N = TrackKind::notes;

// Every one-part preset in table order; the two-part keyboard preset is inserted after
// the fourth row.
const PresetRow kPresetRows[] = {
    {"Basics", "melody", "Melody", N, "flute", nullptr, nullptr},
    {"Basics", "harmony", "Chords", TrackKind::chords, "acoustic grand", nullptr, nullptr},
    {"Basics", "bass", "Bass", N, "electric bass (finger)", "bass", nullptr},
    {"Basics", "pad", "Pad", N, "string ensemble 1", nullptr, nullptr},
    {"Keys", "ePiano", "E-Piano", N, "electric piano 2", nullptr, nullptr},
    {"Keys", "organ", "Organ", N, "church organ", nullptr, nullptr},
    {"Keys", "harpsichord", "Harpsichord", N, "harpsichord", nullptr, nullptr},
    {"Keys", "clavinet", "Clavinet", N, "clav", nullptr, nullptr},
    {"Keys", "electricOrgan", "Electric Organ", N, "drawbar organ", nullptr, nullptr},
    {"Strings", "violin", "Violin", N, "violin", nullptr, nullptr},
    {"Strings", "viola", "Viola", N, "viola", "alto", nullptr},
    {"Strings", "cello", "Cello", N, "cello", "bass", nullptr},
    {"Strings", "contrabass", "Contrabass", N, "contrabass", "bass", nullptr},
    {"Strings", "strings", "Strings", N, "string ensemble 1", nullptr, nullptr},
    {"Strings", "pizzicatoStrings", "Pizzicato Strings", N, "pizzicato strings", nullptr, nullptr},
    {"Strings", "stringsTremolo", "Strings Tremolo", N, "tremolo strings", nullptr, nullptr},
    {"Winds", "flute", "Flute", N, "flute", nullptr, nullptr},
    {"Winds", "piccolo", "Piccolo", N, "piccolo", nullptr, nullptr},
    {"Winds", "recorder", "Recorder", N, "recorder", nullptr, nullptr},
    {"Winds", "ney", "Ney", N, "shakuhachi", nullptr, nullptr},
    {"Winds", "oboe", "Oboe", N, "oboe", nullptr, nullptr},
    {"Winds", "clarinet", "Clarinet in B\u266D", N, "clarinet", nullptr, "bf"},
    {"Winds", "bassoon", "Bassoon", N, "bassoon", "bass", nullptr},
    {"Winds", "sopranoSax", "Soprano Sax in B\u266D", N, "soprano sax", nullptr, "bf"},
    {"Winds", "altoSax", "Alto Sax in E\u266D", N, "alto sax", nullptr, "ef"},
    {"Winds", "tenorSax", "Tenor Sax in B\u266D", N, "tenor sax", nullptr, "bf,"},
    {"Winds", "baritoneSax", "Baritone Sax in E\u266D", N, "baritone sax", nullptr, "ef,"},
    {"Winds", "harmonica", "Harmonica", N, "harmonica", nullptr, nullptr},
    {"Winds", "ocarina", "Ocarina", N, "ocarina", nullptr, nullptr},
    {"Brass", "trumpet", "Trumpet in B\u266D", N, "trumpet", nullptr, "bf"},
    {"Brass", "mutedTrumpet", "Muted Trumpet in B\u266D", N, "muted trumpet", nullptr, "bf"},
    {"Brass", "horn", "Horn in F", N, "french horn", nullptr, "f"},
    {"Brass", "trombone", "Trombone", N, "trombone", "bass", nullptr},
    {"Brass", "tuba", "Tuba", N, "tuba", "bass", nullptr},
    {"Plucked", "harp", "Harp", N, "orchestral harp", nullptr, nullptr},
    {"Guitar & Bass", "classicalGuitar", "Classical Guitar", N, "acoustic guitar (nylon)", "treble_8", nullptr},
    {"Guitar & Bass", "jazzGuitar", "Jazz Guitar", N, "electric guitar (jazz)", "treble_8", nullptr},
    {"Guitar & Bass", "electricGuitar", "Electric Guitar", N, "electric guitar (clean)", "treble_8", nullptr},
    {"Guitar & Bass", "mutedGuitar", "Muted Guitar", N, "electric guitar (muted)", "treble_8", nullptr},
    {"Guitar & Bass", "bassGuitar", "Bass Guitar", N, "electric bass (finger)", "bass", nullptr},
    {"Guitar & Bass", "pickedBass", "Picked Bass", N, "electric bass (pick)", "bass", nullptr},
    {"Synths", "squareLead", "Square Lead", N, "lead 1 (square)", nullptr, nullptr},
    {"Synths", "sawLead", "Saw Lead", N, "lead 2 (sawtooth)", nullptr, nullptr},
    {"Synths", "warmPad", "Warm Pad", N, "pad 2 (warm)", nullptr, nullptr},
    {"Synths", "choirPad", "Choir Pad", N, "pad 4 (choir)", nullptr, nullptr},
    {"Synths", "synthStrings", "Synth Strings", N, "synthstrings 1", nullptr, nullptr},
    {"Synths", "synthBass", "Synth Bass", N, "synth bass 1", "bass", nullptr},
    {"Synths", "synthBrass", "Synth Brass", N, "synthbrass 1", nullptr, nullptr},
    {"Mallets", "glockenspiel", "Glockenspiel", N, "glockenspiel", nullptr, nullptr},
    {"Mallets", "vibraphone", "Vibraphone", N, "vibraphone", nullptr, nullptr},
    {"Mallets", "marimba", "Marimba", N, "marimba", nullptr, nullptr},
    {"Mallets", "xylophone", "Xylophone", N, "xylophone", nullptr, nullptr},
    {"Mallets", "tubularBells", "Tubular Bells", N, "tubular bells", nullptr, nullptr},
    {"World", "kalimba", "Kalimba", N, "kalimba", nullptr, nullptr},
    {"World", "koto", "Koto", N, "koto", nullptr, nullptr},
    {"Percussion", "timpani", "Timpani", N, "timpani", "bass", nullptr},
    {"Percussion", "drumKit", "Drum kit", TrackKind::drums, "standard kit", nullptr, nullptr},
};

constexpr std::array<std::string_view, 31> kInstanceWords{
    "Two",        "Three",       "Four",        "Five",       "Six",        "Seven",     "Eight",
    "Nine",       "Ten",         "Eleven",      "Twelve",     "Thirteen",   "Fourteen",  "Fifteen",
    "Sixteen",    "Seventeen",   "Eighteen",    "Nineteen",   "Twenty",     "TwentyOne", "TwentyTwo",
    "TwentyThree", "TwentyFour", "TwentyFive",  "TwentySix",  "TwentySeven", "TwentyEight", "TwentyNine",
    "Thirty",     "ThirtyOne",   "ThirtyTwo",
};

std::optional<Pitch> transpositionOf(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    try {
        return Pitch(std::string_view(name));
    } catch (const NoteName::Error&) {
        return std::nullopt; // a part that cannot be read plays at concert pitch
    }
}

TrackPreset presetOf(const PresetRow& row) {
    TrackPreset::Part part;
    part.stem = row.id;
    part.displayName = std::string(row.id) == "drumKit" ? "Drum Kit" : row.title;
    part.kind = row.kind;
    part.sound = row.sound;
    if (row.clef != nullptr) {
        part.clef = row.clef;
    }
    part.transposition = transpositionOf(row.transposition);
    return TrackPreset{row.id, row.family, row.title, {std::move(part)}, std::nullopt};
}

TrackPreset piano() {
    TrackPreset::Part right{"rightHand", "Right Hand", TrackKind::notes, "acoustic grand", std::nullopt, std::nullopt,
                            std::nullopt};
    TrackPreset::Part left{"leftHand", "Left Hand", TrackKind::notes, "acoustic grand", "bass", std::nullopt,
                           std::nullopt};
    return TrackPreset{"piano", "Keys", "Piano", {std::move(right), std::move(left)},
                       std::make_pair(TrackGroupKind::pianoStaff, std::string("Piano"))};
}

} // namespace

const std::vector<TrackPreset>& TrackPreset::all() {
    static const std::vector<TrackPreset> table = [] {
        std::vector<TrackPreset> presets;
        for (std::size_t i = 0; i < std::size(kPresetRows); ++i) {
            if (i == 4) {
                presets.push_back(piano());
            }
            presets.push_back(presetOf(kPresetRows[i]));
        }
        return presets;
    }();
    return table;
}

const std::vector<std::pair<std::string, std::vector<TrackPreset>>>& TrackPreset::families() {
    static const auto grouped = [] {
        std::vector<std::pair<std::string, std::vector<TrackPreset>>> list;
        for (const TrackPreset& preset : all()) {
            auto family = std::find_if(list.begin(), list.end(),
                                       [&](const auto& entry) { return entry.first == preset.family; });
            if (family == list.end()) {
                list.emplace_back(preset.family, std::vector<TrackPreset>{preset});
            } else {
                family->second.push_back(preset);
            }
        }
        return list;
    }();
    return grouped;
}

std::optional<TrackPreset> TrackPreset::preset(std::string_view id) {
    for (const TrackPreset& preset : all()) {
        if (preset.id == id) {
            return preset;
        }
    }
    return std::nullopt;
}

std::pair<std::vector<std::string>, std::int64_t> TrackPreset::variableNames(
    const std::set<std::string, std::less<>>& taken) const {
    if (parts.empty()) {
        return {{}, 1};
    }
    for (std::size_t k = 0; k <= kInstanceWords.size(); ++k) {
        const std::string_view suffix = k == 0 ? std::string_view() : kInstanceWords[k - 1];
        std::vector<std::string> names;
        bool rejected = false;
        for (const Part& part : parts) {
            std::string name = part.stem + std::string(suffix);
            if (taken.contains(name) || variableNameProblem(name)) {
                rejected = true;
                break;
            }
            names.push_back(std::move(name));
        }
        if (!rejected) {
            return {std::move(names), static_cast<std::int64_t>(k) + 1};
        }
    }
    std::vector<std::string> stems;
    for (const Part& part : parts) {
        stems.push_back(part.stem);
    }
    return {std::move(stems), 1};
}

std::optional<std::string> TrackPreset::Part::trackName(std::string_view variable, std::int64_t number) const {
    if (displayName == sketch::displayName(stem)) {
        return std::nullopt;
    }
    std::string candidate = displayName;
    if (number >= 2) {
        candidate += " " + RomanNumeral::text(number);
    }
    if (candidate == sketch::displayName(variable)) {
        return std::nullopt;
    }
    return candidate;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::TrackPreset::Part>::operator()(
    const ondrel::sketch::TrackPreset::Part& part) const noexcept {
    using ondrel::sketch::hashInto;
    std::size_t seed = 0;
    hashInto(seed, part.stem);
    hashInto(seed, part.displayName);
    hashInto(seed, ondrel::sketch::rawValue(part.kind));
    hashInto(seed, part.sound);
    hashInto(seed, part.clef);
    hashInto(seed, part.transposition.has_value());
    if (part.transposition) {
        hashInto(seed, part.transposition->slot());
        hashInto(seed, part.transposition->letter);
    }
    hashInto(seed, part.range.has_value());
    if (part.range) {
        hashInto(seed, part.range->lowerBound.slot());
        hashInto(seed, part.range->lowerBound.letter);
        hashInto(seed, part.range->upperBound.slot());
        hashInto(seed, part.range->upperBound.letter);
    }
    return seed;
}
