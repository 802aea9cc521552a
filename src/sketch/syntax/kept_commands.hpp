#pragma once

// The commands that a sketch keeps as command text inside music, and the editorial
// switches, with the argument shapes the parser reads them by.

#include "sketch/syntax/arg_spec.hpp"
#include "sketch/values/name_set.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

struct KeptCommands {
    enum class Shape {
        none,
        untimedMusic,
        timedThenUntimed,
        string,
        markValue,
        schemeNumber,
        path,
        pathValue,
        tweak,
        shape,
        changeStaff,
        once,
    };

    // Command name to shape, for the 60 commands kept as text inside music.
    static const std::map<std::string, Shape, std::less<>>& shapes();
    static std::optional<Shape> shape(std::string_view name);

    // The parser's argument shapes for the kept commands and the voice commands.
    static CommandShapeTable commandShapes();
};

struct EditorialCommands {
    // What an editorial switch sets: the line style of slurs, phrasing slurs or ties, or
    // the note size.
    struct Switch {
        enum class Target { slur, phrasingSlur, tie, noteSize };
        enum class Setting { solid, dashed, dotted, normalsize, small, tiny, teeny };
        Target target;
        Setting setting;
        bool operator==(const Switch&) const = default;
    };

    static const std::map<std::string, Switch, std::less<>>& switches();

    // The parser's argument shapes for the switches, parenthesize and footnote.
    static CommandShapeTable commandShapes();
};

// The 24 command names that the sketch layout reads.
const NameSet& layoutCommandNames();
// voiceOne ... voiceFour, oneVoice.
const NameSet& voiceCommandNames();
// parenthesize, footnote.
const NameSet& editorialWrapperNames();
// The dialect commands of the 18 key modes.
const NameSet& keyModeCommandNames();

} // namespace ondrel::sketch
