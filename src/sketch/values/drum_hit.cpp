#include "sketch/values/drum_hit.hpp"

#include <string_view>

namespace ondrel::sketch {

const std::map<std::string, std::int64_t, std::less<>>& DrumHit::midiNotes() {
    static const std::map<std::string, std::int64_t, std::less<>> notes{
        {"bd", 36},    {"ss", 37},    {"sn", 38},    {"hc", 39},    {"tomfl", 41}, {"hh", 42},    {"tomfh", 43},
        {"hhp", 44},   {"toml", 45},  {"hho", 46},   {"tomml", 47}, {"tommh", 48}, {"cymc", 49},  {"tomh", 50},
        {"cymr", 51},  {"cymch", 52}, {"rb", 53},    {"tamb", 54},  {"cyms", 55},  {"cb", 56},    {"cymcb", 57},
        {"vibs", 58},  {"cymrb", 59}, {"boh", 60},   {"bol", 61},   {"cghm", 62},  {"cgh", 63},   {"cgl", 64},
        {"timh", 65},  {"timl", 66},  {"agh", 67},   {"agl", 68},   {"cab", 69},   {"mar", 70},   {"whs", 71},
        {"whl", 72},   {"guis", 73},  {"guil", 74},  {"cl", 75},    {"wbh", 76},   {"wbl", 77},   {"cuim", 78},
        {"cuio", 79},  {"trim", 80},  {"tri", 81},
    };
    return notes;
}

namespace {

struct DrumRow {
    const char* group;
    const char* name;
    const char* title;
    char letter;
    bool option;
};

// The drum table in its fixed order, with each drum's typing key.
constexpr DrumRow drumTable[] = {
    {"Drums", "bd", "Bass Drum", 'K', false},
    {"Drums", "sn", "Snare", 'S', false},
    {"Drums", "ss", "Side Stick", 'X', false},
    {"Drums", "hc", "Hand Clap", 'A', false},
    {"Hi-hats", "hh", "Closed Hi-Hat", 'H', false},
    {"Hi-hats", "hho", "Open Hi-Hat", 'O', false},
    {"Hi-hats", "hhp", "Pedal Hi-Hat", 'P', false},
    {"Toms", "tomh", "High Tom", 'D', false},
    {"Toms", "tommh", "High-Mid Tom", 'E', false},
    {"Toms", "tomml", "Low-Mid Tom", 'F', false},
    {"Toms", "toml", "Low Tom", 'G', false},
    {"Toms", "tomfh", "High Floor Tom", 'U', false},
    {"Toms", "tomfl", "Low Floor Tom", 'V', false},
    {"Cymbals", "cymc", "Crash", 'C', false},
    {"Cymbals", "cymcb", "Crash 2", 'I', false},
    {"Cymbals", "cymr", "Ride", 'R', false},
    {"Cymbals", "cymrb", "Ride 2", 'L', false},
    {"Cymbals", "rb", "Ride Bell", 'B', false},
    {"Cymbals", "cyms", "Splash", 'Z', false},
    {"Cymbals", "cymch", "Chinese", 'Y', false},
    {"Percussion", "tamb", "Tambourine", 'M', false},
    {"Percussion", "cb", "Cowbell", 'J', false},
    {"Percussion", "vibs", "Vibraslap", 'V', true},
    {"Percussion", "boh", "High Bongo", 'B', true},
    {"Percussion", "bol", "Low Bongo", 'N', true},
    {"Percussion", "cghm", "Mute High Conga", 'M', true},
    {"Percussion", "cgh", "Open High Conga", 'H', true},
    {"Percussion", "cgl", "Low Conga", 'L', true},
    {"Percussion", "timh", "High Timbale", 'T', true},
    {"Percussion", "timl", "Low Timbale", 'Y', true},
    {"Percussion", "agh", "High Agogo", 'A', true},
    {"Percussion", "agl", "Low Agogo", 'S', true},
    {"Percussion", "cab", "Cabasa", 'Q', true},
    {"Percussion", "mar", "Maracas", 'R', true},
    {"Percussion", "whs", "Short Whistle", 'W', true},
    {"Percussion", "whl", "Long Whistle", 'E', true},
    {"Percussion", "guis", "Short Guiro", 'U', true},
    {"Percussion", "guil", "Long Guiro", 'I', true},
    {"Percussion", "cl", "Claves", 'K', true},
    {"Percussion", "wbh", "High Wood Block", 'O', true},
    {"Percussion", "wbl", "Low Wood Block", 'P', true},
    {"Percussion", "cuim", "Mute Cuica", 'D', true},
    {"Percussion", "cuio", "Open Cuica", 'F', true},
    {"Percussion", "trim", "Mute Triangle", 'X', true},
    {"Percussion", "tri", "Open Triangle", 'Z', true},
};

} // namespace

const std::vector<DrumHit::Voice>& DrumHit::voices() {
    static const std::vector<Voice> table = [] {
        std::vector<Voice> list;
        for (const DrumRow& row : drumTable) list.push_back(Voice{row.name, row.title, row.group});
        return list;
    }();
    return table;
}

std::string DrumLetters::Key::label() const {
    std::string text = option ? "\u2325" : "";
    text += letter;
    return text;
}

std::optional<DrumLetters::Key> DrumLetters::key(std::string_view drum) {
    for (const DrumRow& row : drumTable) {
        if (drum == row.name) return Key{row.letter, row.option};
    }
    return std::nullopt;
}

} // namespace ondrel::sketch
