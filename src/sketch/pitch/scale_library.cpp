#include "sketch/pitch/scale_library.hpp"

#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/pitch/embedded_scales.hpp"
#include "sketch/pitch/spelling.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace ondrel::sketch {

namespace {

// Letters with accents that searches treat as their base letters.
const std::unordered_map<char32_t, std::string>& searchReplacements() {
    static const std::unordered_map<char32_t, std::string> table = [] {
        static const std::pair<const char*, const char*> rows[] = {
        {"a", "ÀÁÂÃÄÅàáâãäåĀāĂăĄąǍǎǞǟǠǡǺǻȀȁȂȃȦȧḀḁẠạẢảẤấẦầẨẩẪẫẬậẮắẰằẲẳẴẵẶặ"},
        {"aʾ", "ẚ"},
        {"b", "ḂḃḄḅḆḇ"},
        {"c", "ÇçĆćĈĉĊċČčḈḉ"},
        {"d", "ĎďḊḋḌḍḎḏḐḑḒḓ"},
        {"e", "ÈÉÊËèéêëĒēĔĕĖėĘęĚěȄȅȆȇȨȩḔḕḖḗḘḙḚḛḜḝẸẹẺẻẼẽẾếỀềỂểỄễỆệ"},
        {"f", "Ḟḟ"},
        {"g", "ĜĝĞğĠġĢģǦǧǴǵḠḡ"},
        {"h", "ĤĥȞȟḢḣḤḥḦḧḨḩḪḫẖ"},
        {"i", "ÌÍÎÏìíîïĨĩĪīĬĭĮįİǏǐȈȉȊȋḬḭḮḯỈỉỊị"},
        {"j", "Ĵĵǰ"},
        {"k", "ĶķǨǩḰḱḲḳḴḵ"},
        {"l", "ĹĺĻļĽľḶḷḸḹḺḻḼḽ"},
        {"m", "ḾḿṀṁṂṃ"},
        {"n", "ÑñŃńŅņŇňǸǹṄṅṆṇṈṉṊṋ"},
        {"o", "ÒÓÔÕÖòóôõöŌōŎŏŐőƠơǑǒǪǫǬǭȌȍȎȏȪȫȬȭȮȯȰȱṌṍṎṏṐṑṒṓỌọỎỏỐốỒồỔổỖỗỘộỚớỜờỞởỠỡỢợ"},
        {"p", "ṔṕṖṗ"},
        {"r", "ŔŕŖŗŘřȐȑȒȓṘṙṚṛṜṝṞṟ"},
        {"s", "ŚśŜŝŞşŠšſȘșṠṡṢṣṤṥṦṧṨṩẛ"},
        {"ss", "ßẞ"},
        {"t", "ŢţŤťȚțṪṫṬṭṮṯṰṱẗ"},
        {"u", "ÙÚÛÜùúûüŨũŪūŬŭŮůŰűŲųƯưǓǔǕǖǗǘǙǚǛǜȔȕȖȗṲṳṴṵṶṷṸṹṺṻỤụỦủỨứỪừỬửỮữỰự"},
        {"v", "ṼṽṾṿ"},
        {"w", "ŴŵẀẁẂẃẄẅẆẇẈẉẘ"},
        {"x", "ẊẋẌẍ"},
        {"y", "ÝýÿŶŷŸȲȳẎẏẙỲỳỴỵỶỷỸỹ"},
        {"z", "ŹźŻżŽžẐẑẒẓẔẕ"},
        {"æ", "ǢǣǼǽ"},
        {"ø", "Ǿǿ"},
        {"ʒ", "Ǯǯ"},
        {"ʼn", "ŉ"},
        {"i", "ı"},
        };
        std::unordered_map<char32_t, std::string> map;
        for (const auto& [replacement, scalars] : rows) {
            for (const char32_t scalar : text::scalars(scalars)) {
                map.emplace(scalar, replacement);
            }
        }
        return map;
    }();
    return table;
}

std::int64_t nextRevision() {
    static std::atomic<std::int64_t> counter{0};
    std::int64_t value = counter.load();
    while (!counter.compare_exchange_weak(value, value + 1)) {
    }
    return value + 1;
}

std::int64_t setPosition(ScaleSet set) {
    switch (set) {
    case ScaleSet::west: return 0;
    case ScaleSet::arab: return 1;
    case ScaleSet::custom: return 2;
    }
    return 2;
}

[[noreturn]] void stopProgram(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

struct CurrentLibrary {
    std::mutex lock;
    std::shared_ptr<const ScaleLibrary> library;
};

CurrentLibrary& currentLibrary() {
    static CurrentLibrary instance;
    return instance;
}

std::shared_ptr<const ScaleLibrary> builtInShared() {
    static const std::shared_ptr<const ScaleLibrary> library = [] {
        try {
            return std::make_shared<const ScaleLibrary>(ScaleLibrary::builtInTexts(), std::nullopt, "custom.txt");
        } catch (const ScaleError& error) {
            if (!error.file && !error.line && !error.code &&
                error.message == "bundled Scales directory is missing") {
                stopProgram(error.message);
            }
            stopProgram("bundled scale data is invalid: " + describeError(error));
        }
    }();
    return library;
}

std::optional<std::string> readUtf8File(const std::filesystem::path& file, std::string& failure) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) {
        failure = "the file could not be read";
        return std::nullopt;
    }
    std::string text = contents.str();
    if (!text::isValidUtf8(text)) {
        failure = "the file is not UTF-8 text";
        return std::nullopt;
    }
    return text;
}

void makeCurrent(std::shared_ptr<const ScaleLibrary> library) {
    auto& current = currentLibrary();
    std::lock_guard guard(current.lock);
    current.library = std::move(library);
}

} // namespace

std::string searchKey(std::string_view text) {
    const auto& replacements = searchReplacements();
    std::string folded;
    for (const char32_t scalar : text::scalars(text)) {
        if (scalar >= 0x300 && scalar <= 0x36F) {
            continue;
        }
        if (const auto found = replacements.find(scalar); found != replacements.end()) {
            folded += found->second;
        } else {
            text::appendScalar(folded, scalar);
        }
    }
    return trimmed(text::lowercased(folded), false);
}

ScaleLibrary::ScaleLibrary(const std::map<ScaleSet, std::string>& texts,
                           const std::optional<std::string>& customText, const std::string& customFileName) {
    std::vector<ParsedScale> parsed;
    for (const auto set : builtInScaleSets()) {
        const auto text = texts.find(set);
        if (text == texts.end()) {
            throw ScaleError(fileName(set) + ": missing scale file");
        }
        auto read = ParsedScale::read(text->second, fileName(set), set);
        parsed.insert(parsed.end(), read.begin(), read.end());
    }
    std::optional<std::string> custom = customText;
    if (!custom) {
        if (const auto text = texts.find(ScaleSet::custom); text != texts.end()) {
            custom = text->second;
        }
    }
    if (custom) {
        auto read = ParsedScale::read(*custom, customFileName, ScaleSet::custom);
        parsed.insert(parsed.end(), read.begin(), read.end());
    }

    std::map<std::string, std::string> codePlaces;
    std::map<std::string, std::string> wordOwners;
    for (const auto& p : parsed) {
        const auto fail = [&](const std::string& message) { return ScaleError(p.file, p.line, p.code, message); };
        if (const auto earlier = codePlaces.find(p.code); earlier != codePlaces.end()) {
            throw fail("duplicate code (also " + earlier->second + ")");
        }
        codePlaces.emplace(p.code, p.file + ":" + std::to_string(p.line));
        std::vector<std::string> words{p.name};
        words.insert(words.end(), p.aliases.begin(), p.aliases.end());
        for (const auto& word : words) {
            const auto key = std::to_string(setPosition(p.set)) + ":" + searchKey(word);
            if (const auto owner = wordOwners.find(key); owner != wordOwners.end()) {
                throw fail("name or alias '" + word + "' is already the name or alias of " + owner->second);
            }
            wordOwners.emplace(key, p.code);
        }
    }

    for (std::size_t position = 0; position < parsed.size(); ++position) {
        Scale scale(parsed[position], static_cast<std::int64_t>(position));
        const auto mask = scale.allSlots();
        for (std::int64_t root = 0; root < 24; ++root) {
            if (!KeyAssignment::keys(mask, root)) {
                throw ScaleError(parsed[position].file, parsed[position].line, parsed[position].code,
                                 "does not fit 12 keys at root " + std::to_string(root) + " (" +
                                     std::to_string(std::popcount(mask)) +
                                     " grid positions across up and down)");
            }
        }
        scales.push_back(std::move(scale));
    }
    for (std::size_t position = 0; position < scales.size(); ++position) {
        indexByCode.emplace(scales[position].code, static_cast<std::int64_t>(position));
    }
    revision = nextRevision();
}

ScaleLibrary::ScaleLibrary(const std::filesystem::path& directory)
    : ScaleLibrary(builtInTexts(directory), std::nullopt, "custom.txt") {}

std::map<ScaleSet, std::string> ScaleLibrary::builtInTexts() {
    if (!embeddedScaleText(rawValue(ScaleSet::west))) {
        throw ScaleError("bundled Scales directory is missing");
    }
    std::map<ScaleSet, std::string> texts;
    for (const auto set : builtInScaleSets()) {
        const auto text = embeddedScaleText(rawValue(set));
        if (!text) {
            throw ScaleError(fileName(set) + ": missing scale file");
        }
        texts.emplace(set, std::string(*text));
    }
    return texts;
}

std::map<ScaleSet, std::string> ScaleLibrary::builtInTexts(const std::filesystem::path& directory) {
    std::map<ScaleSet, std::string> texts;
    for (const auto set : builtInScaleSets()) {
        const auto path = directory / fileName(set);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            throw ScaleError(path.string() + ": missing scale file");
        }
        std::string failure;
        auto text = readUtf8File(path, failure);
        if (!text) {
            throw ScaleError(fileName(set), std::nullopt, std::nullopt, "cannot read the scale file: " + failure);
        }
        texts.emplace(set, std::move(*text));
    }
    return texts;
}

const ScaleLibrary& ScaleLibrary::builtIn() { return *builtInShared(); }

std::shared_ptr<const ScaleLibrary> ScaleLibrary::currentShared() {
    auto& current = currentLibrary();
    std::lock_guard guard(current.lock);
    if (!current.library) {
        current.library = builtInShared();
    }
    return current.library;
}

ScaleLibrary ScaleLibrary::current() { return *currentShared(); }

void ScaleLibrary::installCustom(const std::string& text, const std::string& fileName) {
    auto library = std::make_shared<const ScaleLibrary>(builtInTexts(), text, fileName);
    makeCurrent(std::move(library));
}

void ScaleLibrary::loadCustom(const std::filesystem::path& file) {
    const auto name = file.filename().string();
    std::string failure;
    const auto text = readUtf8File(file, failure);
    if (!text) {
        throw ScaleError(name, std::nullopt, std::nullopt, "cannot read the scale file: " + failure);
    }
    installCustom(*text, name);
}

void ScaleLibrary::resetToBuiltIn() { makeCurrent(builtInShared()); }

std::optional<Scale> ScaleLibrary::scale(std::string_view code) const {
    const auto found = indexByCode.find(std::string(code));
    if (found == indexByCode.end()) {
        return std::nullopt;
    }
    return scales[static_cast<std::size_t>(found->second)];
}

std::vector<Scale> ScaleLibrary::scalesIn(ScaleSet set) const {
    std::vector<Scale> out;
    for (const auto& s : scales) {
        if (s.set == set) {
            out.push_back(s);
        }
    }
    return out;
}

bool ScaleLibrary::hasCustomScales() const {
    return std::any_of(scales.begin(), scales.end(), [](const Scale& s) { return s.set == ScaleSet::custom; });
}

std::vector<ScaleLibrary::SearchMatch> ScaleLibrary::search(std::string_view query) const {
    const auto normalised = searchKey(query);
    std::vector<SearchMatch> matches;
    if (normalised.empty()) {
        for (const auto& s : scales) {
            matches.push_back({s, std::nullopt});
        }
        return matches;
    }
    struct Hit {
        int rank;
        SearchMatch match;
    };
    std::vector<Hit> hits;
    for (const auto& s : scales) {
        std::optional<Hit> best;
        const auto consider = [&](const std::string& word, std::optional<std::string> alias) {
            const auto key = searchKey(word);
            int rank = 3;
            if (key == normalised) {
                rank = 0;
            } else if (key.starts_with(normalised)) {
                rank = 1;
            } else if (key.find(normalised) != std::string::npos) {
                rank = 2;
            }
            if (rank < 3 && (!best || rank < best->rank)) {
                best = Hit{rank, {s, std::move(alias)}};
            }
        };
        consider(s.code, std::nullopt);
        consider(s.name, std::nullopt);
        for (const auto& alias : s.aliases) {
            consider(alias, alias);
        }
        if (best) {
            hits.push_back(std::move(*best));
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
    for (auto& hit : hits) {
        matches.push_back(std::move(hit.match));
    }
    return matches;
}

std::filesystem::path userScalesDirectory() {
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        std::error_code error;
        base = std::filesystem::temp_directory_path(error);
    }
    return base / "Ondrel" / "Scales";
}

std::filesystem::path customScaleFile() { return userScalesDirectory() / "custom.txt"; }

std::size_t hashValue(const ScaleLibrary::SearchMatch& match) {
    std::size_t seed = hashValue(match.scale);
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    if (match.matchedAlias) {
        mix(1);
        mix(std::hash<std::string>{}(*match.matchedAlias));
    } else {
        mix(0);
    }
    return seed;
}

} // namespace ondrel::sketch
