#include "sketch/sourcemap/text_edit_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

TEST(TextEditLink, ReadsLineAndColumnFromTheEnd) {
    struct Case {
        std::string link;
        std::optional<LinkPosition> answer;
    };
    const std::vector<Case> cases = {
        {"textedit:///home/me/song.vd:12:4:5", LinkPosition{12, 4}},
        {"textedit:///dir/a:b/c:d.vd:12:4:5", LinkPosition{12, 4}},
        {"textedit:/x.vd:3:+4:5", LinkPosition{3, 4}},
        {"textedit:/x.vd:-3:0:", LinkPosition{-3, 0}},
        {"textedit:x:9223372036854775807:-9223372036854775808:0",
         LinkPosition{9223372036854775807, INT64_MIN}},
        // Four pieces: the path stands where the line is read.
        {"textedit:7:4:5", LinkPosition{7, 4}},
        {"textedit:/x.vd:4:5", std::nullopt},
        {"textedit://x.vd:4:5", std::nullopt},
        {"textedit", std::nullopt},
        {"", std::nullopt},
        // Prefix is exact and case-sensitive.
        {"TextEdit:///x.vd:12:4:5", std::nullopt},
        {"TEXTEDIT:///x.vd:12:4:5", std::nullopt},
        {"file:///x.vd:12:4:5", std::nullopt},
        {" textedit:///x.vd:12:4:5", std::nullopt},
        // Malformed numbers.
        {"textedit:///x.vd::4:5", std::nullopt},
        {"textedit:///x.vd:12::5", std::nullopt},
        {"textedit:///x.vd:12:4 :5", std::nullopt},
        {"textedit:///x.vd:12: 4:5", std::nullopt},
        {"textedit:///x.vd:12:4a:5", std::nullopt},
        {"textedit:///x.vd:12:+:5", std::nullopt},
        {"textedit:///x.vd:12:+-4:5", std::nullopt},
        {"textedit:///x.vd:1e3:4:5", std::nullopt},
        {"textedit:///x.vd:\xd9\xa3:4:5", std::nullopt},  // an Arabic-Indic digit
        {"textedit:///x.vd:9223372036854775808:4:5", std::nullopt},
        {"textedit:///x.vd:12:-9223372036854775809:5", std::nullopt},
        {"textedit:///x.vd:99999999999999999999999999999:4:5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextEditLink::parse(c.link), c.answer) << c.link;
    }
}

TEST(TextEditLink, LocationsWithoutPrefixShareTheFieldRules) {
    EXPECT_EQ(locationLineAndColumn("x.vd:3:4:5"), (LinkPosition{3, 4}));
    EXPECT_EQ(locationLineAndColumn("textedit:///dir/a:b.vd:3:4:5"), (LinkPosition{3, 4}));
    EXPECT_FALSE(locationLineAndColumn("3:4:5"));
    EXPECT_FALSE(locationLineAndColumn("a.vd::4:5"));
    EXPECT_FALSE(locationLineAndColumn("a.vd:3:x:5"));
}

} // namespace
} // namespace ondrel::sketch
