#include "sketch/values/names.hpp"

#include "sketch/values/note_name.hpp"
#include "sketch/text/unicode_text.hpp"

#include <array>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ondrel::sketch {

namespace {

const std::unordered_set<std::string>& keyModeWords() {
    static const std::unordered_set<std::string> words{
        "major", "minor", "ionian", "dorian", "phrygian", "lydian", "mixolydian", "aeolian", "locrian",
        "bayati", "hijaz", "hijaz_kar", "kurd", "rast", "sikah", "huzam", "iraq", "nakriz"};
    return words;
}

const std::unordered_set<std::string>& reservedWords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set{
            // Words of the engraving language.
            "chords", "drums", "lyrics", "figures", "score", "header", "layout", "midi", "paper", "book", "new",
            "with", "context", "r", "s", "q", "bookpart", "relative", "fixed", "transpose", "transposition",
            "notemode", "drummode", "figuremode", "lyricmode", "addlyrics", "lyricsto", "simultaneous",
            "sequential", "grace", "acciaccatura", "appoggiatura", "partial", "unfold", "times", "tag", "remove",
            "consists", "override", "revert", "set", "unset", "once", "temporary", "change", "name",
            "accepts", "alias", "defaultchild", "denies", "description", "markuplist", "rest", "breathe",
            "fermata", "marcato", "staccato", "startTrillSpan", "stopTrillSpan", "startGraceMusic",
            "stopGraceMusic", "dashDash", "dashDot", "dashLarger", "dashUnderscore", "p", "pp", "ppp", "pppp",
            "ppppp", "mp", "mf", "fp", "sf", "sff", "sfp", "sfz", "rfz", "omit", "clef", "bar", "tuplet",
            "chordmodifiers", "pitchnames", "drumPitchNames", "ignatzekExceptions", "propertyOverride",
            "propertyTweak",
            // Commands of the sketch dialect.
            "version", "include", "language", "key", "time", "tempo", "sectionLabel", "section", "repeat",
            "alternative", "volta", "fine", "chordmode", "markup", "super", "unfoldRepeats",
            // Layout commands the reader keeps.
            "break", "noBreak", "pageBreak", "noPageBreak", "stemUp", "stemDown", "stemNeutral", "slurUp",
            "slurDown", "slurNeutral", "tieUp", "tieDown", "tieNeutral", "dynamicUp", "dynamicDown",
            "dynamicNeutral", "tupletUp", "tupletDown", "tupletNeutral", "autoBeamOn", "autoBeamOff",
            "hideNotes", "unHideNotes", "textLengthOn", "textLengthOff", "improvisationOn", "improvisationOff",
            "xNotesOn", "xNotesOff", "harmonicsOn", "harmonicsOff", "allowPageTurn", "noPageTurn", "pageTurn",
            "bassFigureExtendersOn", "bassFigureExtendersOff", "bassFigureStaffAlignmentUp",
            "bassFigureStaffAlignmentDown", "bassFigureStaffAlignmentNeutral", "slashedGrace", "incipit",
            "afterGrace", "mark", "textMark", "textEndMark", "ottava", "hide", "tweak", "shape",
            // Voice commands, line and size words.
            "voiceOne", "voiceTwo", "voiceThree", "voiceFour", "oneVoice", "slurSolid", "slurDashed",
            "slurDotted", "phrasingSlurSolid", "phrasingSlurDashed", "phrasingSlurDotted", "tieSolid",
            "tieDashed", "tieDotted", "normalsize", "small", "tiny", "teeny", "parenthesize", "footnote"};
        for (const auto& word : keyModeWords()) {
            set.insert(word);
        }
        return set;
    }();
    return words;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr std::array<std::pair<std::int64_t, std::string_view>, 13> romanPairs{{
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};

} // namespace

std::optional<std::string> variableNameProblem(std::string_view name) {
    bool lettersOnly = !name.empty();
    for (char c : name) {
        if (!isAsciiLetter(c)) {
            lettersOnly = false;
            break;
        }
    }
    if (!lettersOnly) {
        return std::string("tracks are named with letters only (no digits, spaces or symbols)");
    }
    if (name == "form") {
        return std::string("form is the name of the form");
    }
    if (name.substr(0, 6) == "sketch") {
        return std::string("names beginning with sketch are reserved by the dialect");
    }
    std::string word(name);
    if (keyModeWords().count(word) != 0) {
        return word + " is the name of a ViruDaza key mode";
    }
    if (reservedWords().count(word) != 0) {
        return word + " is reserved by ViruDaza";
    }
    if (NoteName::parse(name)) {
        return word + " is a note name, which ViruDaza reserves for pitches";
    }
    return std::nullopt;
}

bool isValidVariableName(std::string_view name) {
    return !variableNameProblem(name).has_value();
}

std::string displayName(std::string_view variableName) {
    std::vector<std::string> chars = text::characterTexts(variableName);
    if (chars.empty()) {
        return "";
    }
    std::string numeralWord;
    std::size_t runStart = chars.size();
    while (runStart > 0 && text::isUppercase(chars[runStart - 1])) {
        --runStart;
    }
    if (runStart < chars.size() && runStart > 0 && text::isLowercase(chars[runStart - 1])) {
        std::string run;
        for (std::size_t i = runStart; i < chars.size(); ++i) {
            run += chars[i];
        }
        if (auto number = RomanNumeral::value(run)) {
            chars.resize(runStart);
            if (*number != 1) {
                numeralWord = run;
            }
        }
    }
    std::vector<std::string> words;
    std::string current;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        bool split = false;
        if (i > 0 && text::isUppercase(chars[i])) {
            bool afterLower = text::isLowercase(chars[i - 1]);
            bool beforeLower = i + 1 < chars.size() && text::isLowercase(chars[i + 1]);
            split = afterLower || beforeLower;
        }
        if (split && !current.empty()) {
            words.push_back(current);
            current.clear();
        }
        current += chars[i];
    }
    if (!current.empty()) {
        words.push_back(current);
    }
    if (!numeralWord.empty()) {
        words.push_back(numeralWord);
    }
    std::string result;
    for (const auto& word : words) {
        std::vector<std::string> wordChars = text::characterTexts(word);
        if (!result.empty()) {
            result += ' ';
        }
        result += text::uppercased(wordChars.front());
        for (std::size_t i = 1; i < wordChars.size(); ++i) {
            result += wordChars[i];
        }
    }
    return result;
}

std::string RomanNumeral::text(std::int64_t number) {
    if (number < 1 || number > 3999) {
        return "";
    }
    std::string result;
    for (const auto& [value, letters] : romanPairs) {
        while (number >= value) {
            result += letters;
            number -= value;
        }
    }
    return result;
}

std::optional<std::int64_t> RomanNumeral::value(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::string_view rest = text;
    std::int64_t sum = 0;
    for (const auto& [value, letters] : romanPairs) {
        while (rest.substr(0, letters.size()) == letters) {
            rest.remove_prefix(letters.size());
            sum += value;
        }
    }
    if (!rest.empty() || RomanNumeral::text(sum) != text) {
        return std::nullopt;
    }
    return sum;
}

} // namespace ondrel::sketch
