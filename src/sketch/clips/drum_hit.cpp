#include "sketch/clips/drum_hit.hpp"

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

} // namespace ondrel::sketch
