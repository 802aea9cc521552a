#pragma once

// The reading of a sketch's \score block: its staves, the voices inside staves, the
// brackets over staves and the lyrics attached to tracks. Reading never fails; every
// shape the dialect does not take becomes a problem that the song builder reports.

#include "sketch/model/track_group.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct ScorePlan {
    struct Context {
        TrackKind kind = TrackKind::notes;
        std::optional<std::string> id;
        std::optional<std::string> variable;
        std::optional<std::string> name;
        std::optional<std::string> midiInstrument;
        VdPosition position;
        std::optional<std::int64_t> group;
        std::optional<std::string> voice;
        std::optional<std::int64_t> voiceOf;
        std::optional<std::int64_t> voiceNumber;
        bool operator==(const Context&) const = default;
    };
    struct Group {
        TrackGroup::Kind kind = TrackGroup::Kind::pianoStaff;
        std::optional<std::string> name;
        VdPosition position;
        std::vector<std::int64_t> members;
        bool operator==(const Group&) const = default;
    };
    struct Problem {
        VdPosition position;
        std::string message;
        FindingCode code = FindingCode::layout;
        bool operator==(const Problem&) const = default;
    };
    struct LyricsUse {
        std::optional<std::string> variable;
        std::string target;
        VdPosition position;
        bool isAddLyrics = false;
        std::optional<std::int64_t> context;
        bool operator==(const LyricsUse&) const = default;
    };
    // A voice of a staff with voices, while the staff is read.
    struct VoiceContext {
        std::optional<std::string> id;
        std::vector<std::string> variables;
        VdPosition position;
    };

    bool hasScore = false;
    std::vector<Context> contexts;
    std::vector<Group> groups;
    std::vector<Problem> problems;
    std::vector<LyricsUse> lyrics;

    // Reads the first \score item of the file; later ones are ignored.
    static ScorePlan read(const VdFile& file);
    // Variable to kind; a variable keeps the kind of the first context that plays it.
    std::map<std::string, TrackKind> trackKinds() const;

    bool operator==(const ScorePlan&) const = default;
};

} // namespace ondrel::sketch
