#include "sketch/model/key.hpp"
#include "sketch/model/matching_close_brace.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/pitch/scale.hpp"
#include "sketch/text/unicode_text.hpp"

#include <unordered_map>

namespace ondrel::sketch {

Key::Key(std::int64_t tonic, std::string mode) : tonic(tonic), mode(std::move(mode)) {
    if (tonic < 0 || tonic > 23) {
        throw ModelError::invalidKey("tonic slot " + std::to_string(tonic));
    }
    if (this->mode.empty()) {
        throw ModelError::invalidKey("empty mode");
    }
}

Key::Key(std::int64_t tonic, KeyMode keyMode) : Key(tonic, rawValue(keyMode)) {}

namespace {

struct ModeRow {
    KeyMode mode;
    const char* raw;
    const char* code;
};

constexpr ModeRow modeRows[] = {
    {KeyMode::major, "major", "MAJ"},       {KeyMode::minor, "minor", "MIN"},
    {KeyMode::ionian, "ionian", "MAJ"},     {KeyMode::dorian, "dorian", "DOR"},
    {KeyMode::phrygian, "phrygian", "PHRY"}, {KeyMode::lydian, "lydian", "LYD"},
    {KeyMode::mixolydian, "mixolydian", "MIX"}, {KeyMode::aeolian, "aeolian", "MIN"},
    {KeyMode::locrian, "locrian", "LOC"},   {KeyMode::bayati, "bayati", "BAYAT"},
    {KeyMode::hijaz, "hijaz", "HIJAZ"},     {KeyMode::hijazKar, "hijaz_kar", "HJKAR"},
    {KeyMode::kurd, "kurd", "KURD"},        {KeyMode::rast, "rast", "RAST"},
    {KeyMode::sikah, "sikah", "SIKAH"},     {KeyMode::huzam, "huzam", "HUZAM"},
    {KeyMode::iraq, "iraq", "IRAQ"},        {KeyMode::nakriz, "nakriz", "NIKRZ"},
};

const ModeRow& row(KeyMode mode) {
    return modeRows[static_cast<std::size_t>(mode)];
}

} // namespace

std::string rawValue(KeyMode mode) {
    return row(mode).raw;
}

std::string scaleCode(KeyMode mode) {
    return row(mode).code;
}

bool isRavor(KeyMode mode) {
    return static_cast<int>(mode) >= static_cast<int>(KeyMode::bayati);
}

const std::set<KeyMode>& newerArabicModes() {
    static const std::set<KeyMode> modes{KeyMode::huzam, KeyMode::nakriz};
    return modes;
}

std::optional<KeyMode> keyModeFromScaleCode(std::string_view code) {
    static const std::unordered_map<std::string, KeyMode> table = [] {
        std::unordered_map<std::string, KeyMode> map;
        for (const auto& r : modeRows) {
            map.emplace(r.code, r.mode);
        }
        const std::pair<std::vector<const char*>, KeyMode> further[] = {
            {{"AJAM", "JIHRK", "CHR", "PEN", "DIMHW", "DIMWH"}, KeyMode::major},
            {{"NAHAW", "HARM", "MEL", "MPEN", "BLUES", "WHOLE"}, KeyMode::minor},
            {{"SABA", "HUSNI", "BSHRI"}, KeyMode::bayati},
            {{"MAHUR", "SUZNK", "NAIRZ"}, KeyMode::rast},
            {{"PHDOM"}, KeyMode::hijaz},
            {{"BSTNK"}, KeyMode::sikah},
        };
        for (const auto& [codes, mode] : further) {
            for (const char* c : codes) {
                map.emplace(c, mode);
            }
        }
        return map;
    }();
    auto found = table.find(std::string(code));
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<KeyMode> keyMode(const Scale& scale) {
    if (scale.set == ScaleSet::custom) {
        return std::nullopt;
    }
    return keyModeFromScaleCode(scale.code);
}

template <>
std::optional<KeyMode> fromRawValue<KeyMode>(std::string_view text) {
    for (const auto& r : modeRows) {
        if (text == r.raw) {
            return r.mode;
        }
    }
    return std::nullopt;
}

template <>
std::vector<KeyMode> allCases<KeyMode>() {
    std::vector<KeyMode> modes;
    for (const auto& r : modeRows) {
        modes.push_back(r.mode);
    }
    return modes;
}

ScaleRef::ScaleRef(std::string code, std::int64_t root) : code(std::move(code)), root(root) {
    if (root < 0 || root > 23) {
        throw ModelError::rootOutOfRange(root);
    }
}

const Tempo& Tempo::standard() {
    static const Tempo tempo{Duration::quarter(), 120, std::nullopt};
    return tempo;
}

Tempo Tempo::withText(std::optional<std::string> newText) const {
    Tempo copy = *this;
    copy.text = std::move(newText);
    return copy;
}

bool Tempo::sameMetronome(const Tempo& other) const {
    return unit == other.unit && bpm == other.bpm;
}

double Tempo::quarterNotesPerMinute() const {
    Fraction length = unit.length();
    return static_cast<double>(length.numerator) * static_cast<double>(bpm) /
           static_cast<double>(length.denominator) * 4.0;
}

std::optional<std::size_t> matchingBrace(const std::vector<std::string>& characters, std::size_t start) {
    const std::vector<std::string_view> views(characters.begin(), characters.end());
    return matchingCloseBrace(views, start);
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::Key>::operator()(const ondrel::sketch::Key& k) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, k.tonic);
    ondrel::sketch::hashInto(seed, k.mode);
    return seed;
}

std::size_t std::hash<ondrel::sketch::ScaleRef>::operator()(const ondrel::sketch::ScaleRef& r) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, r.code);
    ondrel::sketch::hashInto(seed, r.root);
    return seed;
}

std::size_t std::hash<ondrel::sketch::Tempo>::operator()(const ondrel::sketch::Tempo& t) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, t.unit);
    ondrel::sketch::hashInto(seed, t.bpm);
    ondrel::sketch::hashInto(seed, t.text);
    return seed;
}
