#include "sketch/syntax/kept_commands.hpp"
#include "sketch/syntax/ast_parser.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Arg = ArgSpec;

TEST(KeptCommands, Tables) {
    EXPECT_EQ(KeptCommands::shapes().size(), 60u);
    EXPECT_EQ(KeptCommands::shape("afterGrace"), KeptCommands::Shape::timedThenUntimed);
    EXPECT_EQ(KeptCommands::shape("bassFigureStaffAlignmentNeutral"), KeptCommands::Shape::none);
    EXPECT_EQ(KeptCommands::shape("transpose"), std::nullopt);

    const auto shapes = KeptCommands::commandShapes();
    EXPECT_EQ(shapes.size(), 65u);  // the kept commands and the five voice commands
    EXPECT_EQ(shapes.at("voiceTwo"), std::vector<Arg>{});
    EXPECT_EQ(shapes.at("afterGrace"), (std::vector<Arg>{Arg::optionalFraction, Arg::music, Arg::music}));
    EXPECT_EQ(shapes.at("tweak"), (std::vector<Arg>{Arg::path, Arg::value, Arg::music}));
    EXPECT_EQ(shapes.at("shape"), (std::vector<Arg>{Arg::value, Arg::path}));
    EXPECT_EQ(shapes.at("mark"), std::vector<Arg>{Arg::markValue});
    EXPECT_EQ(shapes.at("override"), std::vector<Arg>{});

    EXPECT_EQ(EditorialCommands::switches().size(), 13u);
    EXPECT_EQ(EditorialCommands::switches().at("tieDotted"),
              (EditorialCommands::Switch{EditorialCommands::Switch::Target::tie,
                                         EditorialCommands::Switch::Setting::dotted}));
    const auto editorial = EditorialCommands::commandShapes();
    EXPECT_EQ(editorial.size(), 15u);
    EXPECT_EQ(editorial.at("parenthesize"), std::vector<Arg>{Arg::music});

    EXPECT_EQ(layoutCommandNames().size(), 24u);
    EXPECT_EQ(keyModeCommandNames().size(), 18u);
    EXPECT_TRUE(keyModeCommandNames().contains("hijaz_kar"));
    EXPECT_EQ(voiceCommandNames().size(), 5u);
    EXPECT_EQ(editorialWrapperNames().size(), 2u);
}

TEST(KeptCommands, ParserTableIsTheUnion) {
    const auto& table = ASTParser::commandShapes();
    EXPECT_EQ(ASTParser::baseCommandShapes().size(), 34u);
    EXPECT_EQ(table.size(), 34u + 65u + 15u);  // the three tables share no name
    EXPECT_EQ(table.at("layout"), std::vector<Arg>{Arg::assignments});
    EXPECT_EQ(table.at("ottava"), std::vector<Arg>{Arg::scheme});
    EXPECT_EQ(table.at("small"), std::vector<Arg>{});
}

} // namespace
} // namespace ondrel::sketch
