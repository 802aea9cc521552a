#include "sketch/model/mark_words.hpp"

#include "sketch/text/joined.hpp"

#include "sketch/model/event.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <charconv>

namespace ondrel::sketch {

namespace {

bool onlyNumeric(std::string_view body) {
    if (body.empty()) {
        return false;
    }
    for (char32_t scalar : text::scalars(body)) {
        if (!text::isNumeric(scalar)) {
            return false;
        }
    }
    return true;
}

bool onlyLetters(std::string_view body) {
    if (body.empty()) {
        return false;
    }
    for (char32_t scalar : text::scalars(body)) {
        if (!text::isLetter(scalar)) {
            return false;
        }
    }
    return true;
}

// The tremolo division a ":N" mark writes, when N is one of the divisions an event can carry.
std::optional<std::int64_t> tremoloDivision(std::string_view mark) {
    if (!mark.starts_with(":")) {
        return std::nullopt;
    }
    const std::string_view digits = mark.substr(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    const auto& divisions = Event::tremoloDivisions();
    if (std::find(divisions.begin(), divisions.end(), value) == divisions.end()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

const MarkWords::Table& MarkWords::spannerWords() {
    static const Table table{
        {"(", "slur begins"},        {")", "slur ends"},          {"\\(", "phrasing slur begins"},
        {"\\)", "phrasing slur ends"}, {"[", "beam begins"},       {"]", "beam ends"},
        {"\\<", "crescendo begins"}, {"\\>", "decrescendo begins"}, {"\\!", "hairpin ends"},
        {"~", "tie"},
    };
    return table;
}

const MarkWords::Table& MarkWords::shorthandWords() {
    static const Table table = [] {
        const std::pair<const char*, const char*> shorthands[] = {
            {".", "staccato"}, {">", "accent"},  {"-", "tenuto"},        {"_", "portato"},
            {"+", "stopped"},  {"!", "staccatissimo"}, {"^", "marcato"},
        };
        Table words;
        for (const char* direction : {"-", "^", "_"}) {
            for (const auto& [shorthand, word] : shorthands) {
                words.emplace(std::string(direction) + shorthand, word);
            }
        }
        return words;
    }();
    return table;
}

const MarkWords::Table& MarkWords::commandWords() {
    static const Table table{
        {"ppppp", "pianissimo piano piano"},
        {"pppp", "pianississimo piano"},
        {"ppp", "pianississimo"},
        {"pp", "pianissimo"},
        {"p", "piano"},
        {"mp", "mezzo piano"},
        {"mf", "mezzo forte"},
        {"f", "forte"},
        {"ff", "fortissimo"},
        {"fff", "fortississimo"},
        {"ffff", "forte fortississimo"},
        {"fffff", "fortississimo forte"},
        {"fp", "forte piano"},
        {"sf", "sforzando"},
        {"sff", "sforzando forte"},
        {"sp", "sforzando piano"},
        {"spp", "sforzando pianissimo"},
        {"sfz", "sforzato"},
        {"rfz", "rinforzando"},
        {"n", "niente"},
        {"cresc", "crescendo"},
        {"decresc", "decrescendo"},
        {"dim", "diminuendo"},
        {"endcresc", "crescendo ends"},
        {"enddecresc", "decrescendo ends"},
        {"enddim", "diminuendo ends"},
    };
    return table;
}

std::string MarkWords::words(std::string_view mark) {
    if (auto tweaks = splitMarkTweaks(mark)) {
        std::string said = words(std::string_view(tweaks->rest));
        if (markIsHidden(mark)) {
            said += ", hidden";
        }
        return said;
    }
    const MarkWithoutTweaks unwrapped = markWithoutTweaks(mark);
    if (unwrapped.parenthesized) {
        return words(std::string_view(unwrapped.text)) + ", editorial";
    }
    if (text::characterCount(mark) >= 2 && (mark.front() == '-' || mark.front() == '^' || mark.front() == '_')) {
        const auto& shorthands = shorthandWords();
        if (auto found = shorthands.find(mark); found != shorthands.end()) {
            return found->second;
        }
        if (auto name = markName(mark)) {
            return words(std::string_view(*name));
        }
        const std::string_view body = mark.substr(1);
        if (body.starts_with("\\")) {
            return words(body);
        }
        if (body.starts_with("\"")) {
            return "text " + std::string(body);
        }
        if (onlyNumeric(body)) {
            return "finger " + std::string(body);
        }
        return std::string(mark);
    }
    const auto& spanners = spannerWords();
    if (auto found = spanners.find(mark); found != spanners.end()) {
        return found->second;
    }
    if (auto division = tremoloDivision(mark)) {
        return "tremolo, note value " + std::to_string(*division);
    }
    if (mark.starts_with("\\")) {
        const std::string_view command = mark.substr(1);
        if (command.starts_with("markup")) {
            return "text";
        }
        if (onlyLetters(command)) {
            const auto& commands = commandWords();
            if (auto found = commands.find(command); found != commands.end()) {
                return found->second;
            }
            return spelledOut(command);
        }
    }
    return std::string(mark);
}

std::string MarkWords::words(const std::vector<std::string>& marks) {
    std::vector<std::string> parts;
    parts.reserve(marks.size());
    for (const std::string& mark : marks) {
        parts.push_back(words(std::string_view(mark)));
    }
    return text::joined(parts, ", ");
}

std::string MarkWords::withPhrase(const std::vector<std::string>& texts) {
    if (texts.empty()) {
        return {};
    }
    return "with " + text::joined(texts, ", ");
}

std::string MarkWords::words(const std::vector<std::string>& marks, const std::vector<std::string>& with) {
    std::vector<std::string> parts;
    for (std::string part : {words(marks), withPhrase(with)}) {
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
    }
    return text::joined(parts, ", ");
}

std::string MarkWords::spelledOut(std::string_view name) {
    std::string spelled;
    for (const text::CharacterSpan& span : text::characters(name)) {
        const std::string_view character = span.in(name);
        const std::string lower = text::lowercased(character);
        if (lower != character && !spelled.empty()) {
            spelled += ' ';
        }
        spelled += lower;
    }
    return spelled;
}

} // namespace ondrel::sketch
