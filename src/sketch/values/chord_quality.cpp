#include "sketch/values/chord_quality.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace ondrel::sketch {

namespace {

// Natural interval of each chord degree; degree 7 is the minor seventh.
constexpr std::array<std::pair<int, int>, 10> kDegrees{{
    {1, 0}, {2, 4}, {3, 8}, {4, 10}, {5, 14}, {6, 18}, {7, 20}, {9, 28}, {11, 34}, {13, 42},
}};

std::optional<int> degreeInterval(int degree) {
    for (const auto& [d, quarterTones] : kDegrees) {
        if (d == degree) {
            return quarterTones;
        }
    }
    return std::nullopt;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// One or two ASCII digits at the front; a longer run reads as no number and consumes nothing.
std::optional<int> readNumber(std::string_view& rest) {
    std::size_t length = 0;
    while (length < rest.size() && isAsciiDigit(rest[length])) {
        ++length;
    }
    if (length == 0 || length > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        value = value * 10 + (rest[i] - '0');
    }
    rest.remove_prefix(length);
    return value;
}

int readSigns(std::string_view& rest) {
    int alteration = 0;
    while (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        alteration += rest.front() == '+' ? 2 : -2;
        rest.remove_prefix(1);
    }
    return alteration;
}

bool skipWord(std::string_view& rest, std::string_view word) {
    if (rest.starts_with(word)) {
        rest.remove_prefix(word.size());
        return true;
    }
    return false;
}

} // namespace

std::optional<ChordQualityParser::Spec> ChordQualityParser::parse(std::string_view text) {
    Spec spec;
    std::string_view rest = text;
    bool afterWord = false;
    bool numberAllowed = true;
    static constexpr std::array<std::string_view, 6> kWords{"maj", "min", "m", "dim", "aug", "sus"};

    while (!rest.empty()) {
        if (afterWord) {
            for (std::string_view word : kWords) {
                if (rest.starts_with(word)) {
                    return std::nullopt; // a word may not follow a word directly
                }
            }
        }
        if (skipWord(rest, "maj")) {
            spec.major = true;
            afterWord = true;
        } else if (skipWord(rest, "min") || skipWord(rest, "m")) {
            spec.minor = true;
            afterWord = true;
        } else if (skipWord(rest, "dim")) {
            spec.diminished = true;
            afterWord = true;
        } else if (skipWord(rest, "aug")) {
            spec.augmented = true;
            afterWord = true;
        } else if (skipWord(rest, "sus")) {
            spec.sus = rest.starts_with("2") ? 2 : 4;
            if (rest.starts_with("2") || rest.starts_with("4")) {
                rest.remove_prefix(1);
                afterWord = false;
            } else {
                afterWord = true;
            }
        } else if (skipWord(rest, ".")) {
            auto number = readNumber(rest);
            if (!number || !degreeInterval(*number)) {
                return std::nullopt;
            }
            spec.added.push_back({*number, readSigns(rest)});
            afterWord = false;
        } else if (skipWord(rest, "^")) {
            auto number = readNumber(rest);
            if (!number) {
                return std::nullopt;
            }
            // A removal list ends the text.
            while (true) {
                if (!degreeInterval(*number)) {
                    return std::nullopt;
                }
                spec.removed.push_back(*number);
                if (rest.empty()) {
                    return spec;
                }
                if (rest.front() != ',' && rest.front() != '.') {
                    return std::nullopt;
                }
                rest.remove_prefix(1);
                number = readNumber(rest);
                if (!number) {
                    return std::nullopt;
                }
            }
        } else {
            auto number = readNumber(rest);
            static constexpr std::array<int, 8> kMainNumbers{1, 3, 5, 6, 7, 9, 11, 13};
            if (!number || !numberAllowed ||
                std::find(kMainNumbers.begin(), kMainNumbers.end(), *number) == kMainNumbers.end()) {
                return std::nullopt;
            }
            spec.number = *number;
            while (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
                if (*number <= 4) {
                    return std::nullopt;
                }
                spec.numberAlteration += rest.front() == '+' ? 2 : -2;
                rest.remove_prefix(1);
            }
            numberAllowed = false;
            afterWord = false;
        }
    }
    return spec;
}

std::vector<int> ChordQualityParser::Spec::intervals() const {
    std::map<int, int> degrees{{1, 0}};
    const int n = number.value_or(3);
    bool skipNumber = false;
    if (n == 1) {
        skipNumber = true;
    } else if (n == 6) {
        degrees[3] = 8;
        degrees[5] = 14;
        degrees[6] = 18;
    } else if (n == 5) {
        degrees[5] = 14;
        if (numberAlteration != 0) {
            degrees[3] = 8; // an altered fifth keeps the third: "5+" is the augmented triad
        }
    } else {
        degrees[3] = 8;
        degrees[5] = 14;
        if (n < 7) {
            skipNumber = true;
        } else {
            degrees[7] = 20;
            if (n >= 9) {
                degrees[9] = 28;
            }
            if (n >= 11) {
                degrees[11] = 34;
            }
            if (n >= 13) {
                degrees[13] = 42;
            }
        }
    }
    if (!skipNumber) {
        if (auto natural = degreeInterval(n)) {
            degrees[n] = *natural + numberAlteration;
        }
    }
    if (major) {
        degrees[7] = 22;
    }
    if (minor && degrees.contains(3)) {
        degrees[3] = 6;
    }
    if (diminished) {
        if (degrees.contains(3)) {
            degrees[3] = 6;
        }
        if (degrees.contains(5)) {
            degrees[5] = 12;
        }
        if (degrees.contains(7)) {
            degrees[7] = 18;
        }
    }
    if (augmented && degrees.contains(5)) {
        degrees[5] = 16;
    }
    if (sus) {
        degrees.erase(3);
        degrees[*sus] = *sus == 2 ? 4 : 10;
    }
    for (const Added& add : added) {
        const int base = (add.step == 7 && major) ? 22 : degreeInterval(add.step).value_or(0);
        degrees[add.step] = base + add.alteration;
    }
    const bool eleventhAdded =
        std::any_of(added.begin(), added.end(), [](const Added& add) { return add.step == 11; });
    if (n >= 13 && degrees.contains(3) && degrees[3] == 8 && !eleventhAdded) {
        degrees.erase(11); // a major thirteenth chord drops its eleventh unless it is added
    }
    for (int step : removed) {
        degrees.erase(step);
    }
    std::vector<int> result;
    result.reserve(degrees.size());
    for (const auto& [degree, quarterTones] : degrees) {
        result.push_back(quarterTones);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<std::vector<int>> ChordQualityParser::intervals(const std::optional<std::string>& quality) {
    if (!quality || quality->empty()) {
        return defaultIntervals();
    }
    auto spec = parse(*quality);
    if (!spec) {
        return std::nullopt;
    }
    return spec->intervals();
}

const std::vector<int>& ChordQualityParser::defaultIntervals() {
    static const std::vector<int> triad{0, 8, 14};
    return triad;
}

} // namespace ondrel::sketch
