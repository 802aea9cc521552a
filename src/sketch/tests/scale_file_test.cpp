#include "sketch/pitch/scale.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

ScaleError readError(std::string_view text) {
    try {
        ParsedScale::read(text, "custom.txt", ScaleSet::custom);
    } catch (const ScaleError& e) {
        return e;
    }
    return ScaleError("(no error)");
}

// Builds the first scale of a one-scale text, with the given up/down/from lines.
ScaleError buildError(const std::string& lines) {
    const auto parsed = ParsedScale::read("scale test \"Test\" home C\n" + lines, "custom.txt",
                                          ScaleSet::custom);
    try {
        Scale scale(parsed.at(0), 0);
    } catch (const ScaleError& e) {
        return e;
    }
    return ScaleError("(no error)");
}

} // namespace

TEST(ScaleSets, NamesAndTitles) {
    EXPECT_EQ(allCases<ScaleSet>(), (std::vector<ScaleSet>{ScaleSet::west, ScaleSet::arab, ScaleSet::custom}));
    EXPECT_EQ(fromRawValue<ScaleSet>("arab"), ScaleSet::arab);
    EXPECT_EQ(fromRawValue<ScaleSet>("Arab"), std::nullopt);
    EXPECT_EQ(fileName(ScaleSet::custom), "custom.txt");
    EXPECT_EQ(title(ScaleSet::west), "Western");
    EXPECT_EQ(tag(ScaleSet::arab), "ARAB");
    EXPECT_EQ(builtInScaleSets(), (std::vector<ScaleSet>{ScaleSet::west, ScaleSet::arab}));
}

TEST(ScaleFileLines, BreaksAndLastLine) {
    EXPECT_EQ(scaleFileLines(""), std::vector<std::string>{});
    EXPECT_EQ(scaleFileLines("a\r\nb\rc\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(scaleFileLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(scaleFileLines("a\x1C" "b\u2029c\u0085"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(scaleFileLines("\r\r\n"), (std::vector<std::string>{"", ""}));
}

TEST(ScaleFileRead, ReadsTheExampleFile) {
    const auto scales = ParsedScale::read(
        "\n# a file comment\n"
        "scale ionia \"Major\" home C # the major scale \n"
        "  alias \"Ionian\"\n"
        "up 1 9/8 5/4 4/3 3/2 5/3 15/8 # just\n"
        "from 1\n"
        "\n"
        "scale  x\u00A0\"Two words\"  home\tD+\n"
        "alias \"\"\n",
        "west.txt", ScaleSet::west);
    ASSERT_EQ(scales.size(), 2U);
    ParsedScale first;
    first.code = "ionia";
    first.name = "Major";
    first.home = "C";
    first.set = ScaleSet::west;
    first.file = "west.txt";
    first.line = 3;
    first.up = std::vector<std::string>{"1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8"};
    first.aliases = {"Ionian"};
    first.comment = "the major scale";
    first.upComment = "just";
    first.from = std::vector<std::string>{"1"};
    // "down\t1.0" has no blank after the keyword, so it is an unknown keyword: see below.
    EXPECT_EQ(readError("scale a \"A\" home C\ndown\t1.0 2\n").message, "unexpected or repeated 'down\t1.0'");
    const auto withoutTab = ParsedScale::read(
        "scale ionia \"Major\" home C # the major scale \n  alias \"Ionian\"\n"
        "up 1 9/8 5/4 4/3 3/2 5/3 15/8 # just\nfrom 1 # gone\n",
        "west.txt", ScaleSet::west);
    first.line = 1;
    EXPECT_EQ(withoutTab.at(0), first);
    EXPECT_EQ(scales[1].name, "Two words");
    EXPECT_EQ(scales[1].home, "D+");
    EXPECT_EQ(scales[1].line, 8);
    EXPECT_EQ(scales[0].line, 3);
    EXPECT_EQ(scales[0].aliases, first.aliases);
    EXPECT_EQ(scales[1].aliases, std::vector<std::string>{""});
}

TEST(ScaleFileRead, EmptyAndCommentOnlyFiles) {
    EXPECT_TRUE(ParsedScale::read("", "a.txt", ScaleSet::custom).empty());
    EXPECT_TRUE(ParsedScale::read("# only\n\n   # comments\n\t\n", "a.txt", ScaleSet::custom).empty());
}

TEST(ScaleFileRead, ErrorsNameTheLine) {
    const auto outside = readError("\nup 1 9/8\n");
    EXPECT_EQ(outside, ScaleError("custom.txt", 2, std::nullopt, "line outside a scale: up 1 9/8"));
    EXPECT_EQ(outside.text(), "custom.txt:2: line outside a scale: up 1 9/8");
    EXPECT_EQ(readError("scale a 'A' home C").message, "line outside a scale: scale a 'A' home C");
    const auto single = readError("scale a \"A\" home C\nscale b 'B' home C\n");
    EXPECT_EQ(single, ScaleError("custom.txt", 2, "a", "unexpected or repeated 'scale'"));
    EXPECT_EQ(single.text(), "custom.txt:2: scale a: unexpected or repeated 'scale'");
    EXPECT_EQ(readError("scale a \"A\" home C\nup\t1 9/8\n").message, "unexpected or repeated 'up\t1'");
    EXPECT_EQ(readError("scale a \"A\" home C\nup 1\nup 2\n"),
              ScaleError("custom.txt", 3, "a", "unexpected or repeated 'up'"));
    EXPECT_EQ(readError("scale a \"A\" home C\nmode x\n").message, "unexpected or repeated 'mode'");
    for (const char* alias : {"alias Ionian", "alias \"a\"b\"", "alias", "alias \"x"}) {
        EXPECT_EQ(readError(std::string("scale a \"A\" home C\n") + alias).message, "alias needs a quoted name")
            << alias;
    }
    EXPECT_EQ(readError("scale a \"A\" home C extra\n").message,
              "line outside a scale: scale a \"A\" home C extra");
}

TEST(ScaleBuild, BuildsMasksCentsAndOffsets) {
    const auto parsed = ParsedScale::read(
        "scale rast \"Rast\" home C # maqam\nalias \"Rast on C\"\n"
        "up 0.0 200.0 350.0 500.0 700.0 900.0 1050.0 2 # neutral b\n"
        "down 2/1 1000.0 900.0 700.0 500.0 350.0 200.0 1 # flat b\n",
        "arab.txt", ScaleSet::arab);
    const Scale rast(parsed.at(0), 7);
    EXPECT_EQ(rast.index, 7);
    EXPECT_EQ(rast.code, "rast");
    EXPECT_EQ(rast.homePitchClass, 0);
    const auto mask = [](std::initializer_list<int> slots) {
        std::uint32_t m = 0;
        for (int s : slots) {
            m |= 1U << s;
        }
        return m;
    };
    EXPECT_EQ(rast.up, mask({0, 4, 7, 10, 14, 18, 21}));
    EXPECT_EQ(rast.down, mask({0, 4, 7, 10, 14, 18, 20}));
    EXPECT_EQ(rast.allSlots(), mask({0, 4, 7, 10, 14, 18, 20, 21}));
    EXPECT_DOUBLE_EQ(rast.exactCents[7], 350.0);
    EXPECT_EQ(rast.cents(20), 1000.0);
    EXPECT_EQ(rast.cents(1), std::nullopt);
    EXPECT_EQ(rast.cents(24), std::nullopt);
    EXPECT_EQ(rast.offset(7), 0);
    EXPECT_EQ(rast.upComment, "neutral b");
    EXPECT_EQ(rast.downComment, "flat b");
    EXPECT_EQ(rast.comment, "maqam");

    const auto just = ParsedScale::read("scale j \"Just\" home Eb\nup 1 9/8 5/4 4/3 3/2 5/3 15/8\n",
                                        "custom.txt", ScaleSet::custom);
    const Scale major(just.at(0), 0);
    EXPECT_EQ(major.homePitchClass, 6);
    EXPECT_EQ(major.up, major.down);
    EXPECT_EQ(major.offset(8), -14); // 5/4 is 386.3 c: slot 8, 14 c low
    EXPECT_EQ(major.offset(14), 2);
    EXPECT_NEAR(*major.cents(22), 1088.27, 0.01);
    EXPECT_EQ(std::hash<Scale>{}(major), std::hash<Scale>{}(Scale(just.at(0), 0)));
}

TEST(ScaleBuild, ChecksInOrderWithExactMessages) {
    struct Case { std::string lines; std::string message; };
    const std::string five = "up 0.0 200.0 400.0 700.0 900.0\n";
    const Case cases[] = {
        {"", "no 'up' line"},
        {"up 1 2 3\n", "up: 2 degrees (need 5..12)"},
        {"up 0.0 100.0 200.0 300.0 400.0 500.0 600.0 700.0 800.0 900.0 1000.0 1100.0 1150.0\n",
         "up: 13 degrees (need 5..12)"},
        {"up 100.0 200.0 400.0 700.0 900.0 1000.0\n", "up: slot 0 (the tonic) missing"},
        {"up 0.0 25.0 200.0 400.0 700.0\n", "up: value 25.0 (25.0000 c) is on a grid midpoint"},
        {"up 0.0 10.5 200.0 400.0 700.0\n",
         "up: value 10.5 is 10.5000 c, its offset +10.5000 c from the grid is within 0.001 c of a "
         "whole-cent rounding tie"},
        {"up 0.0 x 200.0\n", "up: bad value 'x' (Invalid literal for Fraction: 'x')"},
        {"up 0.0 1.2.3\n", "up: bad value '1.2.3' (could not convert string to float: '1.2.3')"},
        {"up 0.0 -1\n", "up: bad value '-1' (ratio must be positive)"},
        {"from 9/8 10/9\n" + five, "'from' takes one value"},
        {"from\n" + five, "'from' takes one value"},
        {"from 0/1\n" + five, "ratio must be positive"},
        {"from 9/8\nup 1 5/4 4/3 3/2 5/3\n", "up: slot 0 (the tonic) missing"},
        {five + "down 0.0 200.0 400.1 700.0 900.0\n",
         "slot 8 has exact pitches 400.00 and 400.10 c (down value 400.1)"},
        {"up 0.0 203.48 400.0 700.0 900.0\ndown 0.0 203.52 400.0 700.0 900.0\n",
         "slot 4: both forms give different whole-cent offsets +3 and +4"},
        {five + "down 0.0 200.0 400.0 700.0\n", "down: 4 degrees (need 5..12)"},
    };
    for (const auto& c : cases) {
        const auto error = buildError(c.lines);
        EXPECT_EQ(error.message, c.message) << c.lines;
        EXPECT_EQ(error.file, "custom.txt");
        EXPECT_EQ(error.line, 1);
        EXPECT_EQ(error.code, "test");
    }
    // Accepted: just past the midpoint, and the tonic reached through the reference.
    EXPECT_EQ(buildError("up 0.0 25.0005 200.0 400.0 700.0\n").message, "(no error)");
    EXPECT_EQ(buildError("from 9/8\nup 9/8 5/4 4/3 3/2 5/3 9/4\n").message, "(no error)");
    EXPECT_EQ(buildError("up 0.0 200.0 200.04 400.0 700.0 900.0 2\n").message, "(no error)");
}

TEST(ScaleBuild, NameAndCodeChecks) {
    const auto build = [](const std::string& text) -> std::string {
        try {
            Scale(ParsedScale::read(text, "c.txt", ScaleSet::custom).at(0), 0);
        } catch (const ScaleError& e) {
            return e.text();
        }
        return "(no error)";
    };
    const std::string up = "\nup 0.0 200.0 400.0 700.0 900.0\n";
    EXPECT_EQ(build("scale ABCDEF \"A\" home C" + up), "c.txt:1: scale ABCDEF: code 'ABCDEF' longer than 5 characters");
    EXPECT_EQ(build("scale \u00C9E\u0301ABC \"A\" home C" + up), "(no error)"); // five characters
    EXPECT_EQ(build("scale A \"\" home C" + up), "c.txt:1: scale A: name '' empty or longer than 24 UTF-8 bytes");
    EXPECT_EQ(build("scale A \"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\" home C" + up),
              "(no error)"); // 24 bytes
    EXPECT_EQ(build("scale A \"N\" home C\nalias \"1234567890123456789012345\"" + up),
              "c.txt:1: scale A: alias '1234567890123456789012345' empty or longer than 24 UTF-8 bytes");
    EXPECT_EQ(build("scale A \"N\" home c" + up),
              "c.txt:1: scale A: bad home note 'c' (letter A..G + optional b # d +)");
}

} // namespace ondrel::sketch
