#include "sketch/values/note_name.hpp"

#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace ondrel::sketch {

std::string pitchClassName(std::int64_t slot) {
    static const std::array<const char*, 24> names{"c",   "cqs", "cs",  "dqf", "d",  "dqs", "ds",  "eqf",
                                                   "e",   "fqf", "f",   "fqs", "fs", "gqf", "g",   "gqs",
                                                   "gs",  "aqf", "a",   "aqs", "bf", "bqf", "b",   "cqf"};
    return names[static_cast<std::size_t>(floorMod(slot, std::int64_t{24}))];
}

const std::map<std::int64_t, std::string>& NoteName::suffixes() {
    static const std::map<std::int64_t, std::string> table = {
        {-4, "ff"}, {-3, "tqf"}, {-2, "f"}, {-1, "qf"}, {0, ""},
        {1, "qs"},  {2, "s"},    {3, "tqs"}, {4, "ss"},
    };
    return table;
}

namespace {

std::optional<std::int64_t> letterNumber(char c) {
    static constexpr std::string_view letters = "cdefgab";
    const auto at = letters.find(c);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(at);
}

// Every reading suffix, longest first; "x" is accepted for +4 but never written.
const std::vector<std::pair<std::string, std::int64_t>>& readingSuffixes() {
    static const std::vector<std::pair<std::string, std::int64_t>> table = [] {
        std::vector<std::pair<std::string, std::int64_t>> all;
        for (const auto& [accidental, suffix] : NoteName::suffixes()) {
            all.emplace_back(suffix, accidental);
        }
        all.emplace_back("x", 4);
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return a.first.size() > b.first.size();
        });
        return all;
    }();
    return table;
}

// Marks after the suffix: only ' or only , (or nothing).
std::optional<std::int64_t> readMarks(std::string_view rest) {
    if (rest.empty()) {
        return 0;
    }
    const char mark = rest.front();
    if (mark != '\'' && mark != ',') {
        return std::nullopt;
    }
    if (rest.find_first_not_of(mark) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(rest.size());
    return mark == '\'' ? count : -count;
}

} // namespace

// Byte-wise reading is exact here: every accepted name is plain ASCII, and any
// other byte (a combining mark, say) makes the text no note name either way.
std::optional<NoteName::Components> NoteName::parse(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto letter = letterNumber(text.front());
    if (!letter) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(1);
    for (const auto& [suffix, accidental] : readingSuffixes()) {
        if (!rest.starts_with(suffix)) {
            continue;
        }
        if (const auto marks = readMarks(rest.substr(suffix.size()))) {
            return Components{*letter, accidental, *marks};
        }
    }
    return std::nullopt;
}

} // namespace ondrel::sketch
