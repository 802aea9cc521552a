#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Puts the marks of an event into plain English words for spoken and written descriptions.
struct MarkWords {
    using Table = std::map<std::string, std::string, std::less<>>;

    static const Table& spannerWords();
    static const Table& shorthandWords();
    static const Table& commandWords();

    // The words of one mark; a mark of no known form comes back as written.
    static std::string words(std::string_view mark);
    // The words of each mark, joined with ", ".
    static std::string words(const std::vector<std::string>& marks);
    // "with " and the texts joined with ", "; empty for no texts.
    static std::string withPhrase(const std::vector<std::string>& texts);
    static std::string words(const std::vector<std::string>& marks, const std::vector<std::string>& with);
    // A command name in lower-case words: "sustainOn" gives "sustain on".
    static std::string spelledOut(std::string_view name);
};

} // namespace ondrel::sketch
