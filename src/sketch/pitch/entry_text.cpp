#include "sketch/pitch/entry_text.hpp"

#include "sketch/values/note_name.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/text/unicode_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace ondrel::sketch {

namespace {

struct QualityRow {
    const char* title;
    const char* suffix;
};

constexpr QualityRow qualityRows[] = {
    {"major", ""},
    {"minor", ":m"},
    {"dominant seventh", ":7"},
    {"major seventh", ":maj7"},
    {"minor seventh", ":m7"},
    {"diminished", ":dim"},
    {"diminished seventh", ":dim7"},
    {"half-diminished", ":m7.5-"},
    {"augmented", ":aug"},
    {"suspended second", ":sus2"},
    {"suspended fourth", ":sus4"},
    {"sixth", ":6"},
    {"minor sixth", ":m6"},
    {"ninth", ":9"},
};

const std::map<std::int64_t, std::string>& accidentalWords() {
    static const std::map<std::int64_t, std::string> words = {
        {-4, "double-flat"}, {-3, "three-quarter flat"}, {-2, "flat"}, {-1, "half-flat"},
        {1, "half-sharp"},   {2, "sharp"},               {3, "three-quarter sharp"}, {4, "double-sharp"},
    };
    return words;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

} // namespace

std::int64_t rawValue(EntryText::Letter letter) { return static_cast<std::int64_t>(letter); }
std::int64_t rawValue(EntryText::Accidental accidental) { return static_cast<std::int64_t>(accidental); }

std::string title(EntryText::Letter letter) { return std::string(1, "CDEFGAB"[rawValue(letter)]); }

std::string title(EntryText::Accidental accidental) {
    static const char* const titles[] = {"double flat", "three-quarter flat", "flat", "half-flat", "natural",
                                         "half-sharp", "sharp", "three-quarter sharp", "double sharp"};
    return titles[rawValue(accidental) + 4];
}

std::string title(EntryText::ChordQuality quality) { return qualityRows[static_cast<std::size_t>(quality)].title; }
std::string suffix(EntryText::ChordQuality quality) { return qualityRows[static_cast<std::size_t>(quality)].suffix; }

template <>
std::optional<EntryText::Letter> fromRawValue<EntryText::Letter>(std::int64_t raw) {
    if (raw < 0 || raw > 6) {
        return std::nullopt;
    }
    return static_cast<EntryText::Letter>(raw);
}

template <>
std::optional<EntryText::Accidental> fromRawValue<EntryText::Accidental>(std::int64_t raw) {
    if (raw < -4 || raw > 4) {
        return std::nullopt;
    }
    return static_cast<EntryText::Accidental>(raw);
}

template <>
std::vector<EntryText::Letter> allCases<EntryText::Letter>() {
    std::vector<EntryText::Letter> all;
    for (std::int64_t i = 0; i <= 6; ++i) {
        all.push_back(static_cast<EntryText::Letter>(i));
    }
    return all;
}

template <>
std::vector<EntryText::Accidental> allCases<EntryText::Accidental>() {
    std::vector<EntryText::Accidental> all;
    for (std::int64_t i = -4; i <= 4; ++i) {
        all.push_back(static_cast<EntryText::Accidental>(i));
    }
    return all;
}

template <>
std::vector<EntryText::ChordQuality> allCases<EntryText::ChordQuality>() {
    std::vector<EntryText::ChordQuality> all;
    for (std::size_t i = 0; i < std::size(qualityRows); ++i) {
        all.push_back(static_cast<EntryText::ChordQuality>(i));
    }
    return all;
}

std::string EntryText::noteText(Letter letter, Accidental accidental, std::int64_t octave) {
    return Pitch::vdName(rawValue(letter), rawValue(accidental), octave - 3).value_or("");
}

std::string EntryText::chordText(Letter letter, Accidental accidental, ChordQuality quality,
                                 const std::optional<Duration>& duration) {
    std::string text = Pitch::vdName(rawValue(letter), rawValue(accidental), 0).value_or("");
    if (duration) {
        text += duration->text();
    }
    return text + suffix(quality);
}

std::string AccidentalSymbols::symbol(std::int64_t accidental) {
    static const std::map<std::int64_t, std::string> table = {
        {-4, doubleFlat()}, {-3, halfFlat() + flat()}, {-2, flat()},  {-1, halfFlat()}, {0, ""},
        {1, halfSharp()},   {2, sharp()},              {3, sharp() + halfSharp()}, {4, doubleSharp()},
    };
    const auto found = table.find(accidental);
    return found == table.end() ? std::string() : found->second;
}

std::optional<std::string> AccidentalSymbols::symbol(std::string_view suffix) {
    for (const auto& [accidental, written] : NoteName::suffixes()) {
        if (written == suffix) {
            return symbol(accidental);
        }
    }
    return std::nullopt;
}

const std::set<std::string>& AccidentalSymbols::characters() {
    static const std::set<std::string> all = {flat(), sharp(), doubleFlat(), doubleSharp(), halfFlat(), halfSharp()};
    return all;
}

std::string AccidentalSymbols::replacingAccidentals(std::string_view text) {
    std::string out(text);
    replaceAll(out, halfFlat() + flat(), " three-quarter flat");
    replaceAll(out, sharp() + halfSharp(), " three-quarter sharp");
    replaceAll(out, doubleFlat(), " double flat");
    replaceAll(out, doubleSharp(), " double sharp");
    replaceAll(out, halfFlat(), " half-flat");
    replaceAll(out, halfSharp(), " half-sharp");
    replaceAll(out, flat(), " flat");
    replaceAll(out, sharp(), " sharp");
    return out;
}

std::string noteDisplayName(std::int64_t letter, std::int64_t accidental) {
    if (letter < 0 || letter > 6) {
        return "";
    }
    return std::string(1, "CDEFGAB"[letter]) + AccidentalSymbols::symbol(accidental);
}

std::string noteDisplayName(std::int64_t letter, std::int64_t accidental, std::int64_t octave) {
    return noteDisplayName(letter, accidental) + " " + std::to_string(octave);
}

std::string PitchWordDisplay::name(std::int64_t letter, std::int64_t accidental, std::int64_t octave) {
    if (letter < 0 || letter > 6) {
        std::fprintf(stderr, "PitchWordDisplay: letter number %lld outside 0-6\n", static_cast<long long>(letter));
        std::abort();
    }
    std::string text(1, "CDEFGAB"[letter]);
    if (const auto word = accidentalWords().find(accidental); word != accidentalWords().end()) {
        text += " " + word->second;
    }
    return text + " " + std::to_string(octave);
}

std::optional<std::pair<std::int64_t, std::int64_t>> parseChordRoot(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    static constexpr std::string_view letters = "cdefgab";
    const auto letter = letters.find(text.front());
    if (letter == std::string_view::npos) {
        return std::nullopt;
    }
    const auto rest = text.substr(1);
    const auto suffix = rest.substr(0, rest.find_first_of("',"));
    for (const auto& [accidental, written] : NoteName::suffixes()) {
        if (written == suffix) {
            return std::make_pair(static_cast<std::int64_t>(letter), accidental);
        }
    }
    return std::nullopt;
}

std::string NoteName::symbolText(std::string_view text) {
    const auto parsed = parse(text);
    if (!parsed) {
        return std::string(text);
    }
    std::string out(1, "cdefgab"[parsed->letter]);
    out += AccidentalSymbols::symbol(parsed->accidental);
    if (parsed->marks > 0) {
        out.append(static_cast<std::size_t>(parsed->marks), '\'');
    } else if (parsed->marks < 0) {
        out.append(static_cast<std::size_t>(-parsed->marks), ',');
    }
    return out;
}

std::string replacingNoteNames(std::string_view text, const std::vector<IntRange>& ranges) {
    const std::u16string units = text::toUtf16(text);
    std::u16string out;
    std::int64_t p = 0;
    const auto length = static_cast<std::int64_t>(units.size());
    for (const auto& range : ranges) {
        if (range.lowerBound < p || range.upperBound > length || range.upperBound < range.lowerBound) {
            continue;
        }
        out.append(units, static_cast<std::size_t>(p), static_cast<std::size_t>(range.lowerBound - p));
        const auto piece = text::fromUtf16(std::u16string_view(units).substr(
            static_cast<std::size_t>(range.lowerBound), static_cast<std::size_t>(range.count())));
        out += text::toUtf16(NoteName::symbolText(piece));
        p = range.upperBound;
    }
    out.append(units, static_cast<std::size_t>(p), std::u16string::npos);
    return text::fromUtf16(out);
}

} // namespace ondrel::sketch
