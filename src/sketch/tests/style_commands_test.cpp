#include "sketch/writer/style_commands.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Strings = std::vector<std::string>;

Event noteWith(std::vector<std::string> marks = {}) {
    return Event::note(Pitch(std::int64_t{96}), Duration::quarter(), false, std::move(marks));
}

} // namespace

TEST(StyleCommands, ClefCommands) {
    EXPECT_EQ(clefCommand("treble"), "\\clef treble");
    EXPECT_EQ(clefCommand(""), "\\clef \"\"");
    EXPECT_EQ(clefCommand("treble_8"), "\\clef \"treble_8\"");
    EXPECT_EQ(clefCommand("G^8"), "\\clef \"G^8\"");
}

TEST(StyleCommands, SwitchesAndResetsWithinABar) {
    StyleState state;
    Event dashed = noteWith({"^("});
    dashed.slurLine = CurveLine::dashed;
    EXPECT_EQ(styleSwitches(dashed, state), Strings{"\\slurDashed"});
    Event again = noteWith({"("});
    again.slurLine = CurveLine::dashed;
    EXPECT_TRUE(styleSwitches(again, state).empty());
    // "(" elsewhere in a mark is no slur start.
    Event text = noteWith({"^\"(x\""});
    EXPECT_TRUE(styleSwitches(text, state).empty());

    Event smallRest = Event::rest(Duration::quarter());
    smallRest.size = NoteSize::small;
    EXPECT_EQ(styleSwitches(smallRest, state), Strings{"\\small"});
    Event spacer = Event::spacer(Duration::quarter());
    spacer.size = NoteSize::tiny;
    EXPECT_TRUE(styleSwitches(spacer, state).empty());

    Event untied = noteWith();
    untied.size = NoteSize::small;
    untied.tieLine = CurveLine::dotted;
    EXPECT_TRUE(styleSwitches(untied, state).empty());
    Event tied = Event::note(Pitch(std::int64_t{96}), Duration::quarter(), true);
    tied.size = NoteSize::small;
    tied.tieLine = CurveLine::dotted;
    tied.phrasingSlurLine = CurveLine::dotted;
    tied.marks = {"\\("};
    EXPECT_EQ(styleSwitches(tied, state), (Strings{"\\phrasingSlurDotted", "\\tieDotted"}));

    EXPECT_EQ(styleResets(state), (Strings{"\\normalsize", "\\slurSolid", "\\phrasingSlurSolid", "\\tieSolid"}));
    EXPECT_EQ(state, StyleState{});
    EXPECT_TRUE(styleResets(state).empty());
}

TEST(StyleCommands, MarkKeysAndColumns) {
    EXPECT_EQ(slurMarkKey("_("), "(");
    EXPECT_EQ(slurMarkKey("\\("), "\\(");
    EXPECT_EQ(slurMarkKey("-\\parenthesize -("), "(");
    EXPECT_EQ(slurMarkKey("-."), "-.");
    std::vector<std::string> tokens;
    std::int64_t column = 0;
    appendToken("c'4", tokens, column);
    appendToken("é8", tokens, column);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(tokenColumns(tokens, {0, 2}), (std::vector<std::int64_t>{0, 1, 7}));
}

} // namespace ondrel::sketch
