#include "sketch/model/direction_overrides.hpp"

#include "sketch/model/track.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Strings = std::vector<std::string>;

Event quarterWith(Strings commands) {
    Event event = quarter();
    event.commands = std::move(commands);
    return event;
}

Track upperTrack(std::vector<Bar> bars) { return Track("upper", Track::Kind::notes, false, {}, std::move(bars)); }

Bar keptBar(std::int64_t n, std::string text) {
    Bar bar(n, {});
    bar.verbatim = Verbatim{std::move(text), VerbatimReason::voices(), {}, {}, {}, {}};
    return bar;
}

RestatementRecord record(const Track& track, const DirectionMap& directions) {
    RestatementRecord result;
    trackDirectionOverrides(track, directions, recordRestatement(result));
    return result;
}

} // namespace

TEST(DirectionOverrides, CommandsOfKeptText) {
    EXPECT_EQ(directionCommands("\\stemUp c4 \\once \\slurDown d \\override Voice.Stem.direction = #DOWN e "
                                "\\revert Tie.direction \\voiceTwo f \\stemUpper \\tieNeutral << \\stemDown >>"),
              (Strings{"\\stemUp", "\\override Voice.Stem.direction = #DOWN", "\\revert Tie.direction", "\\voiceTwo",
                       "\\tieNeutral"}));
    EXPECT_EQ(directionCommands("\\override Staff.Stem.direction = #UP \\oneVoiceX \\once\\stemUp"),
              (Strings{"\\stemUp"})); // "\once" without a space does not take the command
    EXPECT_TRUE(directionCommands("").empty());
}

TEST(DirectionOverrides, ParsingOneCommand) {
    struct Case {
        std::string text;
        std::optional<DirectionCommand> parsed;
    };
    const std::vector<Case> cases{
        {"  \\stemUp ", DirectionCommand{"Stem", "\\stemUp"}},
        {"\\tupletNeutral", DirectionCommand{"TupletBracket", std::nullopt}},
        {"\\phrasingSlurDown", DirectionCommand{"PhrasingSlur", "\\phrasingSlurDown"}},
        {"\\override Voice.Script.direction = #UP", DirectionCommand{"Script", "\\override Voice.Script.direction = #UP"}},
        {"\\revert Stem.direction", DirectionCommand{"Stem", std::nullopt}},
        {"\\override Staff.Stem.direction = #UP", std::nullopt},
        {"\\override Beam.direction = #UP", std::nullopt},
        {"\\once \\stemUp", std::nullopt},
        {"\\stemUpx", std::nullopt},
        {"\\voiceOne", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDirectionCommand(c.text), c.parsed) << c.text;
    }
}

TEST(DirectionOverrides, SettingReplacesAndResets) {
    DirectionOverrides overrides;
    for (const auto* command : {"\\stemUp", "\\slurDown", "\\override Stem.direction = #DOWN", "\\fermata"}) {
        setDirectionOverride(command, overrides);
    }
    EXPECT_EQ(overrides, (DirectionOverrides{{"Slur", "\\slurDown"}, {"Stem", "\\override Stem.direction = #DOWN"}}));
    setDirectionOverride("\\revert Voice.Stem.direction", overrides);
    setDirectionOverride("\\slurNeutral", overrides);
    EXPECT_TRUE(overrides.empty());
}

TEST(DirectionOverrides, RestatementLeavesOutKeysTheEventSets) {
    const DirectionOverrides overrides{{"Stem", "\\stemUp"}, {"Tie", "\\tieDown"}};
    EXPECT_EQ(directionRestatement({"\\stemDown"}, overrides), (Strings{"\\tieDown"}));
    EXPECT_EQ(directionRestatement({"\\tieNeutral", "\\fermata"}, overrides), (Strings{"\\stemUp"}));
}

TEST(DirectionOverrides, WriterRestatesAtAnInsertedOneVoice) {
    const Track track = upperTrack({Bar(1, {quarterWith({"\\stemUp"}), quarter(), quarter(), quarter()}),
                                 Bar(2, {quarterWith({"\\tieDown"}), quarter(), quarter(), quarter()}),
                                 Bar(3, {quarterWith({"\\fermata"}), quarter(), quarter(), quarter()})});
    // Without a oneVoice there is nothing to restate.
    EXPECT_TRUE(record(track, {{{1, 0}, VoiceDirection::voiceOne}}).empty());
    const DirectionMap directions{{{0, 2}, VoiceDirection::oneVoice}, {{1, 1}, VoiceDirection::voiceOne},
                                  {{2, 0}, VoiceDirection::oneVoice}};
    // Bar 1's stemUp is set while a numbered voice is in force: not tracked.
    EXPECT_EQ(record(track, directions), (RestatementRecord{{{2, 0}, {"\\tieDown"}}}));
    const DirectionMap later{{{0, 0}, VoiceDirection::oneVoice}, {{1, 1}, VoiceDirection::voiceOne},
                             {{2, 0}, VoiceDirection::oneVoice}};
    EXPECT_EQ(record(track, later), (RestatementRecord{{{2, 0}, {"\\stemUp", "\\tieDown"}}}));
}

TEST(DirectionOverrides, TupletRunsAndKeptBars) {
    Bar tuplet(2, {quarter(), quarter(), quarter(), quarter()});
    tuplet.runs.push_back(TupletRun{TupletRatio::triplet(), Fraction(0), Fraction(1, 2), false});
    tuplet.events[0].scale = Fraction(2, 3);
    const Track inRun = upperTrack({Bar(1, {quarterWith({"\\slurUp"}), quarter(), quarter(), quarter()}), tuplet});
    const DirectionMap directions{{{0, 0}, VoiceDirection::oneVoice}, {{0, 1}, VoiceDirection::voiceOne},
                                  {{1, 0}, VoiceDirection::oneVoice}};
    EXPECT_TRUE(record(inRun, directions).empty());

    // "\voiceOne" in a kept bar suspends tracking; the "<<" text is tracked before its voices.
    const Track kept = upperTrack({Bar(1, {quarter(), quarter(), quarter(), quarter()}), keptBar(2, "\\voiceOne c4 \\stemUp d e f"),
                                keptBar(3, "\\tieUp << { c2 \\slurUp } \\\\ { a2 } >>"),
                                Bar(4, {quarter(), quarter(), quarter(), quarter()})});
    const DirectionMap keptMap{{{0, 0}, VoiceDirection::oneVoice}, {{3, 0}, VoiceDirection::oneVoice}};
    EXPECT_EQ(record(kept, keptMap), (RestatementRecord{{{3, 0}, {"\\tieUp"}}}));
}

TEST(DirectionOverrides, ReaderStripsTheRestatement) {
    Track track = upperTrack({Bar(1, {quarterWith({"\\stemUp"}), quarterWith({"\\tieDown"}), quarter(), quarter()}),
                           Bar(2, {quarterWith({"\\stemUp", "\\tieUp"}), quarterWith({"\\stemUp"}), quarter(), quarter()})});
    const DirectionMap directions{{{0, 0}, VoiceDirection::oneVoice}, {{0, 2}, VoiceDirection::voiceOne},
                                  {{1, 0}, VoiceDirection::oneVoice}};
    trackDirectionOverrides(track, directions, stripRestatement());
    EXPECT_EQ(track.bars[1].events[0].commands, (Strings{"\\tieUp"}));
    EXPECT_EQ(track.bars[1].events[1].commands, (Strings{"\\stemUp"}));
    // Commands that are not the restatement stay.
    Track other = upperTrack({Bar(1, {quarterWith({"\\stemUp"}), quarter(), quarter(), quarter()}),
                           Bar(2, {quarterWith({"\\slurDown"}), quarter(), quarter(), quarter()})});
    const DirectionMap map{{{0, 0}, VoiceDirection::oneVoice}, {{0, 2}, VoiceDirection::voiceOne},
                           {{1, 0}, VoiceDirection::oneVoice}};
    trackDirectionOverrides(other, map, stripRestatement());
    EXPECT_EQ(other.bars[1].events[0].commands, (Strings{"\\slurDown"}));
}

} // namespace ondrel::sketch
