#include "playback/sfz_program.hpp"

#include "sketch/text/c_number.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace ondrel::playback {

namespace text = sketch::text;

namespace {

// Program files, included files and the preprocessed text together never grow beyond
// this: a file that includes itself or defines that expand into each other stop here.
constexpr std::size_t sfzTextLimit = 16 * 1024 * 1024;

using OpcodeMap = std::map<std::string, std::string>;

std::optional<std::string> readSfzFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > sfzTextLimit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text::repairedUtf8(bytes.str());
}

bool isSpaceOrTabByte(char c) { return c == ' ' || c == '\t'; }

std::string_view trimSpacesTabs(std::string_view s) {
    while (!s.empty() && isSpaceOrTabByte(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpaceOrTabByte(s.back())) s.remove_suffix(1);
    return s;
}

std::string normalisedLineEnds(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

// Removes every block comment, always the first opener first; an unterminated one stays.
std::string withoutBlockComments(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (!out.empty() && out.back() == '/' && in[i] == '*') {
            const std::size_t close = in.find("*/", i + 1);
            if (close == std::string_view::npos) break;
            out.pop_back();
            i = close + 2;
        } else if (in.substr(i, 2) == "/*") {
            const std::size_t close = in.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            i = close + 2;
        } else {
            out.push_back(in[i++]);
        }
    }
    out.append(in.substr(std::min(i, in.size())));
    return out;
}

// Replaces every define in the text, longest names first; a replacement that would grow
// the text beyond the limit is left out.
std::string substituted(std::string line, const std::map<std::string, std::string>& defines) {
    if (defines.empty()) return line;
    std::vector<const std::pair<const std::string, std::string>*> order;
    for (const auto& define : defines)
        if (!define.first.empty()) order.push_back(&define);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        if (a->first.size() != b->first.size()) return a->first.size() > b->first.size();
        return a->first < b->first;
    });
    for (const auto* define : order) {
        const std::string& name = define->first;
        const std::string& value = define->second;
        std::size_t count = 0;
        for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + name.size())) ++count;
        if (count == 0) continue;
        if (value.size() > name.size() &&
            (value.size() - name.size()) > (sfzTextLimit - std::min(sfzTextLimit, line.size())) / count)
            continue;
        std::string next;
        next.reserve(line.size() + count * value.size());
        std::size_t from = 0;
        for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, from)) {
            next.append(line, from, at - from);
            next.append(value);
            from = at + name.size();
        }
        next.append(line, from);
        line = std::move(next);
    }
    return line;
}

struct SfzPreprocessor {
    std::filesystem::path directory;
    std::map<std::string, std::string> defines;
    std::vector<std::string> includes;
    std::size_t produced = 0;

    std::string run(std::string_view source, int depth) {
        const std::string uncommented = withoutBlockComments(normalisedLineEnds(source));
        std::vector<std::string> kept;
        std::size_t start = 0;
        while (start <= uncommented.size()) {
            std::size_t end = uncommented.find('\n', start);
            if (end == std::string::npos) end = uncommented.size();
            std::string_view line(uncommented.data() + start, end - start);
            if (const std::size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
            const std::string_view trimmed = trimSpacesTabs(line);
            if (trimmed.starts_with("#define")) {
                define(trimmed);
            } else if (depth < 8 && trimmed.starts_with("#include") && trimmed.find('"') != trimmed.rfind('"')) {
                const std::size_t first = trimmed.find('"');
                std::string path(trimmed.substr(first + 1, trimmed.rfind('"') - first - 1));
                std::replace(path.begin(), path.end(), '\\', '/');
                path = substituted(std::move(path), defines);
                includes.push_back(path);
                if (auto included = readSfzFile(directory / path)) {
                    std::string result = run(*included, depth + 1);
                    if (result.size() <= sfzTextLimit - std::min(sfzTextLimit, produced)) keep(kept, std::move(result));
                }
            } else {
                std::string line2 = substituted(std::string(line), defines);
                if (line2.size() <= sfzTextLimit - std::min(sfzTextLimit, produced)) keep(kept, std::move(line2));
            }
            if (end == uncommented.size()) break;
            start = end + 1;
        }
        std::string joined;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i > 0) joined.push_back('\n');
            joined += kept[i];
        }
        return joined;
    }

    void keep(std::vector<std::string>& kept, std::string line) {
        produced += line.size() + 1;
        kept.push_back(std::move(line));
    }

    void define(std::string_view line) {
        std::vector<std::string_view> parts;
        std::size_t i = 0;
        while (i < line.size() && parts.size() < 2) {
            while (i < line.size() && isSpaceOrTabByte(line[i])) ++i;
            std::size_t j = i;
            while (j < line.size() && !isSpaceOrTabByte(line[j])) ++j;
            if (j > i) parts.push_back(line.substr(i, j - i));
            i = j;
        }
        while (i < line.size() && isSpaceOrTabByte(line[i])) ++i;
        if (parts.size() == 2 && i < line.size()) defines[std::string(parts[1])] = std::string(trimSpacesTabs(line.substr(i)));
    }
};

bool isSfzNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isSfzNameCharacter(char c) { return isSfzNameStart(c) || (c >= '0' && c <= '9'); }

// The white space character (a Unicode White_Space scalar) at a byte offset, by its length.
std::size_t whiteSpaceAt(std::string_view body, std::size_t at) {
    const text::DecodedScalar decoded = text::decodeScalar(body, at);
    return decoded.valid && text::isWhiteSpace(decoded.scalar) ? decoded.length : 0;
}

std::string_view trimmedUnicode(std::string_view value) { return text::trimmedWhiteSpace(value); }

OpcodeMap opcodesIn(std::string_view body) {
    struct Match {
        std::size_t begin;
        std::size_t nameBegin;
        std::size_t nameEnd;
    };
    std::vector<Match> matches;
    std::size_t at = 0;
    while (at < body.size()) {
        std::size_t nameBegin = std::string_view::npos;
        if (at == 0 && isSfzNameStart(body[0])) {
            nameBegin = 0;
        } else if (const std::size_t space = whiteSpaceAt(body, at); space > 0) {
            nameBegin = at + space;
        }
        if (nameBegin != std::string_view::npos && nameBegin < body.size() && isSfzNameStart(body[nameBegin])) {
            std::size_t nameEnd = nameBegin;
            while (nameEnd < body.size() && isSfzNameCharacter(body[nameEnd])) ++nameEnd;
            if (nameEnd < body.size() && body[nameEnd] == '=') {
                matches.push_back({at, nameBegin, nameEnd});
                at = nameEnd + 1;
                continue;
            }
        }
        at += std::max<std::size_t>(1, text::decodeScalar(body, at).length);
    }
    OpcodeMap opcodes;
    for (std::size_t m = 0; m < matches.size(); ++m) {
        const std::size_t valueBegin = matches[m].nameEnd + 1;
        const std::size_t valueEnd = m + 1 < matches.size() ? matches[m + 1].begin : body.size();
        opcodes[std::string(body.substr(matches[m].nameBegin, matches[m].nameEnd - matches[m].nameBegin))] =
            std::string(trimmedUnicode(body.substr(valueBegin, valueEnd - valueBegin)));
    }
    return opcodes;
}

std::optional<std::int64_t> sfzInteger(std::string_view value) {
    std::string_view digits = value;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t result = 0;
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), result);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return result;
}

std::optional<double> sfzFloat(std::string_view value) { return text::parseCDouble(value); }

std::optional<std::string> opcodeValue(const OpcodeMap& map, const char* name) {
    auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

std::string slashed(std::string value) {
    std::replace(value.begin(), value.end(), '\\', '/');
    return value;
}

void overlay(OpcodeMap& into, const OpcodeMap& from) {
    for (const auto& [name, value] : from) into[name] = value;
}

} // namespace

SFZProgram::Failure::Failure(std::string path) : std::runtime_error("unreadable: " + path), path_(std::move(path)) {}

SFZProgram::SFZProgram(std::filesystem::path directory) : directory(std::move(directory)) {}

const std::vector<std::string>& SFZProgram::knownOpcodes() {
    static const std::vector<std::string> names{
        "sample",    "lokey",     "hikey",         "key",          "pitch_keycenter", "lovel",          "hivel",
        "loop_mode", "loopmode",  "loop_start",    "loopstart",    "loop_end",        "loopend",        "tune",
        "transpose", "volume",    "ampeg_release", "ampeg_attack", "amp_veltrack",    "amplitude",      "pitch_keytrack",
        "default_path", "lorand", "hirand",        "seq_position", "seq_length",
    };
    return names;
}

std::optional<std::int64_t> SFZProgram::noteNumber(std::string_view value) {
    if (auto integer = sfzInteger(value)) return integer;
    const std::string lower = text::lowercased(value);
    if (lower.empty()) return std::nullopt;
    static constexpr std::string_view letters = "cdefgab";
    static constexpr std::int64_t letterValues[] = {0, 2, 4, 5, 7, 9, 11};
    const std::size_t letter = letters.find(lower.front());
    if (letter == std::string_view::npos) return std::nullopt;
    std::int64_t accidental = 0;
    std::size_t octaveAt = 1;
    if (lower.size() > 1 && (lower[1] == '#' || lower[1] == 'b')) {
        accidental = lower[1] == '#' ? 1 : -1;
        octaveAt = 2;
    }
    const std::optional<std::int64_t> octave = sfzInteger(std::string_view(lower).substr(octaveAt));
    if (!octave) return std::nullopt;
    std::int64_t result = 0;
    if (__builtin_add_overflow(*octave, 1, &result) || __builtin_mul_overflow(result, 12, &result) ||
        __builtin_add_overflow(result, letterValues[letter] + accidental, &result))
        return std::nullopt;
    return result;
}

SFZProgram SFZProgram::fromContentsOf(const std::filesystem::path& file) {
    const std::optional<std::string> text = readSfzFile(file);
    if (!text) throw Failure::unreadable(file.string());
    return fromText(*text, file.parent_path());
}

SFZProgram SFZProgram::fromText(std::string_view source, const std::filesystem::path& directory) {
    SFZProgram program(directory);
    SfzPreprocessor preprocessor{directory, {}, {}, 0};
    const std::string text = preprocessor.run(source, 0);
    program.includes = std::move(preprocessor.includes);

    struct Header {
        std::string name;
        std::size_t bodyBegin;
        std::size_t matchBegin;
    };
    std::vector<Header> headers;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '<') continue;
        std::size_t end = at + 1;
        while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
        if (end == at + 1 || end >= text.size() || text[end] != '>') continue;
        headers.push_back({text.substr(at + 1, end - at - 1), end + 1, at});
        at = end;
    }

    OpcodeMap control;
    OpcodeMap global;
    OpcodeMap master;
    OpcodeMap group;
    for (std::size_t h = 0; h < headers.size(); ++h) {
        const std::size_t bodyEnd = h + 1 < headers.size() ? headers[h + 1].matchBegin : text.size();
        const OpcodeMap opcodes = opcodesIn(std::string_view(text).substr(headers[h].bodyBegin, bodyEnd - headers[h].bodyBegin));
        const std::string& name = headers[h].name;
        if (name == "control") {
            overlay(control, opcodes);
        } else if (name == "global") {
            global = opcodes;
            master.clear();
            group.clear();
        } else if (name == "master") {
            master = opcodes;
            group.clear();
        } else if (name == "group") {
            group = opcodes;
        } else if (name == "region") {
            OpcodeMap merged = global;
            overlay(merged, master);
            overlay(merged, group);
            overlay(merged, opcodes);
            program.addRegion(merged, control);
        } else {
            ++program.ignored["<" + name + ">"];
        }
    }
    return program;
}

void SFZProgram::addRegion(const std::map<std::string, std::string>& opcodes,
                           const std::map<std::string, std::string>& control) {
    const std::vector<std::string>& known = knownOpcodes();
    for (const auto& [name, value] : opcodes) {
        if (name.starts_with("amp_velcurve_")) continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) ++ignored[name];
    }
    const std::optional<std::string> sample = opcodeValue(opcodes, "sample");
    if (!sample) return;
    const std::optional<std::string> lorand = opcodeValue(opcodes, "lorand");
    const std::optional<std::string> sequence = opcodeValue(opcodes, "seq_position");
    const std::optional<double> lorandValue = lorand ? sfzFloat(*lorand) : std::nullopt;
    const std::optional<std::int64_t> sequenceValue = sequence ? sfzInteger(*sequence) : std::nullopt;
    if ((lorandValue && *lorandValue > 0.0001) || (sequenceValue && *sequenceValue >= 2)) {
        ++roundRobinsSkipped;
        return;
    }

    SFZRegion region;
    region.sample = slashed(opcodeValue(control, "default_path").value_or("")) + slashed(*sample);
    const auto note = [&](const char* name) -> std::optional<std::int64_t> {
        const std::optional<std::string> value = opcodeValue(opcodes, name);
        return value ? noteNumber(*value) : std::nullopt;
    };
    const auto integer = [&](const char* name) -> std::optional<std::int64_t> {
        const std::optional<std::string> value = opcodeValue(opcodes, name);
        return value ? sfzInteger(*value) : std::nullopt;
    };
    const auto real = [&](const char* name) -> std::optional<double> {
        const std::optional<std::string> value = opcodeValue(opcodes, name);
        return value ? sfzFloat(*value) : std::nullopt;
    };
    if (auto key = note("key")) region.lokey = region.hikey = region.keycenter = *key;
    if (auto key = note("lokey")) region.lokey = *key;
    if (auto key = note("hikey")) region.hikey = *key;
    if (auto key = note("pitch_keycenter")) region.keycenter = *key;
    if (auto v = integer("lovel")) region.lovel = *v;
    if (auto v = integer("hivel")) region.hivel = *v;
    region.loopMode = opcodeValue(opcodes, "loop_mode");
    if (!region.loopMode) region.loopMode = opcodeValue(opcodes, "loopmode");
    region.loopStart = opcodes.contains("loop_start") ? integer("loop_start") : integer("loopstart");
    region.loopEnd = opcodes.contains("loop_end") ? integer("loop_end") : integer("loopend");
    region.tuneCents = real("tune").value_or(0) + 100 * real("transpose").value_or(0);
    region.volumeDB = real("volume").value_or(0);
    if (auto amplitude = real("amplitude")) region.amplitudePercent = *amplitude >= 0 ? *amplitude : 0;
    if (auto track = real("amp_veltrack")) region.ampVelTrack = *track;
    for (const auto& [name, value] : opcodes) {
        if (!name.starts_with("amp_velcurve_")) continue;
        const std::optional<std::int64_t> point = sfzInteger(std::string_view(name).substr(13));
        const std::optional<double> gain = sfzFloat(value);
        if (point && gain) region.ampVelCurve[*point] = *gain;
    }
    if (auto release = real("ampeg_release")) region.releaseSeconds = *release;
    region.attackSeconds = real("ampeg_attack").value_or(0);
    region.keytrack = integer("pitch_keytrack").value_or(100) != 0;
    if (auto trigger = opcodeValue(opcodes, "trigger")) region.trigger = text::lowercased(*trigger);
    regions.push_back(std::move(region));
}

std::optional<std::string> SFZProgram::ignoredSummary() const {
    std::vector<std::string> parts;
    if (roundRobinsSkipped >= 1)
        parts.push_back(std::to_string(roundRobinsSkipped) + " later round robin" + (roundRobinsSkipped == 1 ? "" : "s") +
                        " (the first sample plays)");
    std::vector<std::string> keyswitches;
    std::vector<std::string> others;
    for (const auto& [name, count] : ignored) (name.starts_with("sw_") ? keyswitches : others).push_back(name);
    const auto joinedNames = [](const std::vector<std::string>& names) {
        std::string out;
        for (std::size_t i = 0; i < names.size(); ++i) out += (i > 0 ? ", " : "") + names[i];
        return out;
    };
    if (!keyswitches.empty()) parts.push_back("keyswitches (" + joinedNames(keyswitches) + ")");
    if (!others.empty()) parts.push_back("opcodes " + joinedNames(others));
    if (parts.empty()) return std::nullopt;
    std::string summary = "Ignored: ";
    for (std::size_t i = 0; i < parts.size(); ++i) summary += (i > 0 ? "; " : "") + parts[i];
    return summary + ".";
}

std::vector<std::int64_t> SFZProgram::keyMap(bool fillingGaps) const {
    std::vector<bool> covered(128, false);
    for (const SFZRegion& region : regions) {
        if (region.hikey < 0 || region.lokey > 127 || region.hikey < region.lokey) continue;
        for (std::int64_t k = std::max<std::int64_t>(region.lokey, 0); k <= std::min<std::int64_t>(region.hikey, 127); ++k)
            covered[static_cast<std::size_t>(k)] = true;
    }
    std::vector<std::int64_t> map(128, -1);
    for (std::int64_t k = 0; k < 128; ++k) {
        if (covered[static_cast<std::size_t>(k)]) {
            map[static_cast<std::size_t>(k)] = k;
            continue;
        }
        if (!fillingGaps) continue;
        std::optional<std::int64_t> below;
        std::optional<std::int64_t> above;
        for (std::int64_t b = k - 1; b >= 0 && !below; --b)
            if (covered[static_cast<std::size_t>(b)]) below = b;
        for (std::int64_t a = k + 1; a < 128 && !above; ++a)
            if (covered[static_cast<std::size_t>(a)]) above = a;
        if (below && (!above || k - *below <= *above - k)) {
            map[static_cast<std::size_t>(k)] = *below;
        } else if (above) {
            map[static_cast<std::size_t>(k)] = *above;
        }
    }
    return map;
}

std::vector<SFZRegion> SFZProgram::regionsForKey(std::int64_t key, std::int64_t velocity, bool fillingGaps) const {
    if (key < 0 || key > 127) return {};
    const std::int64_t k = keyMap(fillingGaps)[static_cast<std::size_t>(key)];
    if (k < 0) return {};
    std::vector<SFZRegion> found;
    for (const SFZRegion& region : regions)
        if (region.contains(k, velocity)) found.push_back(region);
    return found;
}

double SFZProgram::loudestGainDB() const {
    if (regions.empty()) return 0;
    double loudest = -std::numeric_limits<double>::infinity();
    for (const SFZRegion& region : regions) loudest = std::max(loudest, region.gainDB());
    return loudest;
}

double SFZRegion::gainDB() const {
    if (amplitudePercent > 0) return volumeDB + 20 * std::log10(amplitudePercent / 100);
    return volumeDB - 144;
}

bool SFZRegion::contains(std::int64_t key, std::int64_t velocity) const {
    return lokey <= key && key <= hikey && lovel <= velocity && velocity <= hivel;
}

double SFZRegion::velocityGain(std::int64_t velocity) const {
    auto v = static_cast<double>(std::clamp<std::int64_t>(velocity, 0, 127));
    if (ampVelTrack < 0) v = 127 - v;
    double c = 0;
    if (ampVelCurve.empty()) {
        c = std::pow(v / 127, 1.5);
    } else {
        std::map<std::int64_t, double> points;
        for (const auto& [key, value] : ampVelCurve)
            if (key >= 0 && key <= 127) points[key] = value;
        points.try_emplace(0, 0.0);
        points.try_emplace(127, 1.0);
        const auto vk = static_cast<std::int64_t>(v);
        auto hi = points.lower_bound(vk);
        auto lo = points.upper_bound(vk);
        --lo;
        if (lo->first == hi->first) {
            c = lo->second;
        } else {
            c = lo->second + (v - static_cast<double>(lo->first)) * (hi->second - lo->second) /
                                 static_cast<double>(hi->first - lo->first);
        }
    }
    const double f = std::min(std::fabs(ampVelTrack) / 100, 1.0);
    return f * c + (1 - f);
}

double SFZRegion::attenuationCentibels(std::int64_t velocity) const {
    const double g = velocityGain(velocity);
    if (!(g > 0)) return 1440;
    return std::clamp(-200 * std::log10(g), 0.0, 1440.0);
}

} // namespace ondrel::playback
