#include "sketch/syntax/span_table.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::sketch {
namespace {

TEST(SpanTable, TheLastRecordForAPositionWins) {
    SpanTable table;
    table.record(VdPosition{2, 5}, IntRange{3, 4});
    table.record(VdPosition{1, 1}, IntRange{0, 9});
    table.record(VdPosition{2, 5}, IntRange{3, 7});
    table.record(VdPosition{2, 1}, IntRange{1, 2});
    // Before it is sealed, as after.
    ASSERT_NE(table.find(VdPosition{2, 5}), nullptr);
    EXPECT_EQ(*table.find(VdPosition{2, 5}), (IntRange{3, 7}));
    EXPECT_EQ(table.size(), 3u);
    table.seal();
    EXPECT_EQ(table.at(VdPosition{2, 5}), (IntRange{3, 7}));
    EXPECT_EQ(table.at(VdPosition{1, 1}), (IntRange{0, 9}));
    EXPECT_EQ(table.at(VdPosition{2, 1}), (IntRange{1, 2}));
    EXPECT_EQ(table.size(), 3u);
    // Positions between, before and after the recorded lines answer nothing.
    for (const VdPosition p : {VdPosition{2, 3}, VdPosition{1, 2}, VdPosition{0, 1}, VdPosition{3, 1},
                               VdPosition{-7, 2}, VdPosition{1LL << 40, 1}}) {
        EXPECT_EQ(table.find(p), nullptr) << p.description();
    }
    EXPECT_THROW((void)table.at(VdPosition{9, 9}), std::out_of_range);
}

TEST(SpanTable, LinesFarApartAreStillFound) {
    // Too spread out for the per-line index: the lookup searches the whole table.
    SpanTable table;
    table.record(VdPosition{1, 1}, IntRange{0, 1});
    table.record(VdPosition{1LL << 40, 3}, IntRange{5, 6});
    table.record(VdPosition{-4, 2}, IntRange{2, 3});
    table.seal();
    EXPECT_EQ(table.at(VdPosition{1LL << 40, 3}), (IntRange{5, 6}));
    EXPECT_EQ(table.at(VdPosition{-4, 2}), (IntRange{2, 3}));
    EXPECT_EQ(table.find(VdPosition{2, 1}), nullptr);
}

TEST(SpanTable, EqualityIgnoresRecordingOrder) {
    SpanTable a;
    a.record(VdPosition{1, 1}, IntRange{0, 2});
    a.record(VdPosition{3, 2}, IntRange{4, 5});
    SpanTable b;
    b.record(VdPosition{3, 2}, IntRange{4, 5});
    b.record(VdPosition{1, 1}, IntRange{0, 1});
    b.record(VdPosition{1, 1}, IntRange{0, 2});
    EXPECT_EQ(a, b);
    b.seal();
    EXPECT_EQ(a, b);
    const SpanTable fromMap(std::unordered_map<VdPosition, IntRange>{{VdPosition{1, 1}, IntRange{0, 2}},
                                                                      {VdPosition{3, 2}, IntRange{4, 5}}});
    EXPECT_EQ(fromMap, a);
    b.record(VdPosition{3, 2}, IntRange{4, 6});
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(SpanTable().empty());
    EXPECT_EQ(SpanTable().find(VdPosition{1, 1}), nullptr);
}

} // namespace
} // namespace ondrel::sketch
