#pragma once

#include "sketch/values/enum_text.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

struct Song;
struct RemarkEntry;

// The engraving writers' settings and constants.
struct EngravingSettings {
    // Where editorial remarks go when engraving.
    enum class Remarks { foot, commentsPage, hidden };

    // The US letter page and its margin, in millimetres.
    static constexpr double letterWidth = 215.9;
    static constexpr double letterHeight = 279.4;
    static constexpr double letterMargin = 15.0;
    // The staff sizes a web engraving steps down through when a page is over-full, largest first.
    static constexpr std::array<int, 5> staffSizes{20, 18, 16, 14, 13};
};

std::string rawValue(EngravingSettings::Remarks remarks);
template <>
std::optional<EngravingSettings::Remarks> fromRawValue<EngravingSettings::Remarks>(std::string_view text);
template <>
std::vector<EngravingSettings::Remarks> allCases<EngravingSettings::Remarks>();

// The kinds of editorial additions a song's notation uses.
struct EditorialAdditions {
    bool parentheses = false;
    bool slursAndTies = false;
    bool smallNotes = false;

    bool operator==(const EditorialAdditions&) const = default;
};

// The additions in the named tracks (every track when no set is given).
EditorialAdditions editorialAdditions(const Song& song, const std::optional<std::set<std::string>>& inTracks);
// "Editorial additions: ..." listing what the tracks use, or none.
std::optional<std::string> editionNote(const Song& song, const std::optional<std::set<std::string>>& forTracks);
// The header line that carries an edition note; no line without a note.
std::vector<std::string> editionNoteHeaderLines(const std::optional<std::string>& note);

// The comments page listing the remarks after the music; no lines without remarks.
std::vector<std::string> commentsPageLines(const std::vector<RemarkEntry>& entries);

// The text without the footnotes the bar writer writes (a one-string text or a
// \markup \column of strings), each with the white space after it.
std::string stripFootnotes(std::string_view text);

} // namespace ondrel::sketch
