#include "sketch/syntax/command_text.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Texts = std::vector<std::string>;

Event commandedNote(Duration d, Texts commands = {}) {
    Event e = Event::note(Pitch(0, 0, 4), d);
    e.commands = std::move(commands);
    return e;
}

Event commandedRest(Duration d, Texts commands = {}) {
    Event e = Event::rest(d);
    e.commands = std::move(commands);
    return e;
}

TEST(CommandText, PropertyPaths) {
    EXPECT_FALSE(isUntimedPropertyPath("Score.currentBarNumber"));
    EXPECT_FALSE(isUntimedPropertyPath("Timing.x"));
    EXPECT_TRUE(isUntimedPropertyPath("Staff.TimeSignature.stencil"));
    EXPECT_FALSE(isUntimedPropertyPath("Staff.midiInstrument"));
    EXPECT_FALSE(isUntimedPropertyPath("..."));
    EXPECT_TRUE(isUntimedPropertyPath("Staff.Score"));  // only the first word names a context
}

TEST(CommandText, Anchorable) {
    EXPECT_FALSE(isAnchorableCommand("bassFigureExtendersOn", {}));
    EXPECT_TRUE(isAnchorableCommand("break", {}));
    EXPECT_TRUE(isAnchorableCommand("ottava", {Argument::scheme("#1")}));
    EXPECT_TRUE(isAnchorableCommand("tweak", {}));
    EXPECT_TRUE(isAnchorableCommand("override", {Argument::word("Staff.TimeSignature.stencil"), Argument::scheme("##f")}));
    EXPECT_FALSE(isAnchorableCommand("set", {Argument::word("Timing.measureLength")}));
    EXPECT_FALSE(isAnchorableCommand("omit", {}));
    EXPECT_FALSE(isAnchorableCommand("grace", {}));
    EXPECT_FALSE(isAnchorableCommand("time", {}));
}

TEST(CommandText, Partition) {
    EXPECT_EQ(partitionTweakCommands({}), (PartitionedCommands{}));
    EXPECT_EQ(partitionTweakCommands({"\\tweak a", "\\break", "\\tweak a", "\\onceMore", "\\shape x"}),
              (PartitionedCommands{{"\\tweak a", "\\tweak a", "\\onceMore", "\\shape x"}, {"\\break"}}));
}

TEST(CommandText, Onsets) {
    std::vector<Event> events = {commandedNote(Duration::quarter()), Event::clef("bass"), commandedNote(Duration::half())};
    EXPECT_EQ(eventOnsets(events), (std::vector<Fraction>{Fraction::zero(), Fraction(1, 4), Fraction(1, 4)}));
    EXPECT_EQ(eventsEnd(Fraction(1, 4), events), Fraction(3, 4));
    EXPECT_EQ(eventsEnd(Fraction(1, 4), {}), Fraction(1, 4));
    EXPECT_TRUE(eventOnsets({}).empty());
}

TEST(CommandText, CarryEventCommands) {
    // The tweak on the note at 0 stays with the new note at 0; the tweak at 1/4 starts no
    // new event and is dropped while its plain command moves on to the next timed event.
    // Trailing tweaks never survive; trailing plain commands land at the old music's end.
    std::vector<Event> oldEvents = {commandedNote(Duration::quarter(), {"\\once \\hide", "\\break"}),
                                    commandedNote(Duration::quarter(), {"\\tweak color #red", "\\stemUp"})};
    std::vector<Event> newEvents = {commandedNote(Duration::half()), commandedNote(Duration::quarter())};
    auto carried = carryEventCommands(oldEvents, {"\\tweak x", "\\pageBreak"}, newEvents, {"\\noBreak"}, std::nullopt);
    EXPECT_EQ(carried.events[0].commands, (Texts{"\\once \\hide", "\\break"}));
    EXPECT_EQ(carried.events[1].commands, (Texts{"\\stemUp", "\\pageBreak"}));
    EXPECT_EQ(carried.trailing, (Texts{"\\noBreak"}));

    // A tweak on a rest goes only to a rest or spacer at the same onset.
    auto restCarried = carryEventCommands({commandedRest(Duration::quarter(), {"\\tweak a"})}, {},
                                          {commandedNote(Duration::quarter())}, {}, std::nullopt);
    EXPECT_TRUE(restCarried.events[0].commands.empty());
    auto restToRest = carryEventCommands({commandedRest(Duration::quarter(), {"\\tweak a"})}, {},
                                         {Event::spacer(Duration::quarter())}, {}, std::nullopt);
    EXPECT_EQ(restToRest.events[0].commands, (Texts{"\\tweak a"}));

    // With a map, tweaks follow the map; an answer out of range drops them.
    auto mapped = carryEventCommands({commandedNote(Duration::quarter(), {"\\tweak a"}), commandedNote(Duration::quarter(), {"\\tweak b"})},
                                     {}, {commandedNote(Duration::half())}, {},
                                     [](std::int64_t i) -> std::optional<std::int64_t> { return i == 1 ? 0 : 5; });
    EXPECT_EQ(mapped.events[0].commands, (Texts{"\\tweak b"}));
}

TEST(CommandText, AttachCommands) {
    Bar bar(1, {Event::clef("bass"), commandedNote(Duration::quarter()), commandedNote(Duration::quarter())});
    attachCommands({"\\break"}, bar, Fraction(1, 4));
    EXPECT_EQ(bar.events[2].commands, (Texts{"\\break"}));
    attachCommands({"\\x"}, bar, Fraction(3, 4));
    EXPECT_EQ(bar.trailingCommands, (Texts{"\\x"}));
    attachCommands({}, bar, Fraction::zero());
    EXPECT_TRUE(bar.events[1].commands.empty());
}

TEST(CommandText, CarryStepCommands) {
    auto n = StepContent::note(Pitch(0, 0, 4));
    auto h = StepContent::hold();
    auto carried = carryStepCommands({{"\\a"}, {"\\b", "\\tweak t"}, {"\\c"}, {"\\own"}, {"\\d"}},
                                     {n, h, h, n, h}, {"\\end"});
    EXPECT_EQ(carried.steps, (std::vector<Texts>{{"\\a"}, {}, {}, {"\\b", "\\c", "\\own"}, {}}));
    EXPECT_EQ(carried.trailing, (Texts{"\\d", "\\end"}));
}

} // namespace
} // namespace ondrel::sketch

namespace ondrel::sketch {
namespace {

struct ReadMusic {
    std::string text;
    ParsedSource source;
    std::vector<VdMusic> items;  // the items of the first assignment's braces
};

ReadMusic readAssignedMusic(std::string text) {
    ReadMusic read{text, ASTParser::parseSource(Tokenizer::tokenize(text, Tokenizer::Options::editor())), {}};
    const auto& value = read.source.file.items.at(0).kind.get<VdTopLevelItem::Kind::Assignment>()->assignment.value;
    read.items = std::get<VdMusic::Kind::Sequential>(std::get<VdValue::Music>(value.value).music->kind.value).items;
    return read;
}

std::optional<CommandTexts> textsOf(const ReadMusic& read, std::vector<AnchoredCommand> commands,
                                    std::vector<VdPosition> positions) {
    SpanIndex spans(read.text, read.source.tokens, read.source.spans);
    return commandTexts(commands, static_cast<std::int64_t>(positions.size()), positions, spans);
}

TEST(CommandText, CommandTexts) {
    auto read = readAssignedMusic("x = { \\once  \\override\n\tNoteHead.color = #red c4 d4 \\break }");
    auto texts = textsOf(read, {{read.items[0], "once", 0}, {read.items[3], "break", 2}},
                         {read.items[1].position, read.items[2].position});
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->byEvent, (std::map<std::int64_t, Texts>{{0, {"\\once \\override NoteHead.color = #red"}}}));
    EXPECT_EQ(texts->trailing, (Texts{"\\break"}));

    // A command whose music holds the event is cut where the event begins.
    auto tweak = readAssignedMusic("x = { \\tweak color #red c4 }");
    VdMusic inner = *std::get<Argument::Music>(
                         std::get<VdMusic::Kind::Command>(tweak.items[0].kind.value).args[2].value).music;
    auto cut = textsOf(tweak, {{tweak.items[0], "tweak", 0}}, {inner.position});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->byEvent.at(0), (Texts{"\\tweak color #red"}));

    // A comment inside a command gives no texts for the whole bar.
    auto commented = readAssignedMusic("x = { \\override Staff.X % why\n = 1 c4 }");
    EXPECT_FALSE(textsOf(commented, {{commented.items[0], "override", 0}}, {commented.items[1].position}));

    EXPECT_EQ(textsOf(read, {}, {}), CommandTexts{});
}

} // namespace
} // namespace ondrel::sketch
