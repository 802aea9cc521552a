#include "sketch/pitch/spelling.hpp"

#include "sketch/text/integer_math.hpp"

#include <gtest/gtest.h>

#include <random>

namespace ondrel::sketch {

namespace {

std::uint32_t maskOf(std::initializer_list<int> slots) {
    std::uint32_t m = 0;
    for (int s : slots) {
        m |= 1U << s;
    }
    return m;
}

Scale maskScale(std::uint32_t up, std::uint32_t down) {
    Scale scale;
    scale.up = up;
    scale.down = down;
    return scale;
}

std::vector<std::string> names(const Scale& scale, std::int64_t root, std::uint32_t mask) {
    std::vector<std::string> out;
    for (int i = 0; i < 24; ++i) {
        if ((mask >> i) & 1U) {
            out.push_back(scale.spell(72 + root + i, root).noteText());
        }
    }
    return out;
}

// The search as first described: plain depth-first, backtracking, upper key first.
bool naiveSearch(const std::vector<std::int64_t>& offsets, std::size_t at, std::int64_t root,
                 std::uint32_t used, KeyAssignment::Assignment& out) {
    if (at == offsets.size()) {
        return true;
    }
    for (auto key : KeyAssignment::candidates(floorMod(offsets[at] + root, 24))) {
        if (used & (1U << key)) {
            continue;
        }
        out[offsets[at]] = key;
        if (naiveSearch(offsets, at + 1, root, used | (1U << key), out)) {
            return true;
        }
        out.erase(offsets[at]);
    }
    return false;
}

std::optional<KeyAssignment::Assignment> naiveKeys(std::uint32_t mask, std::int64_t root) {
    std::vector<std::int64_t> offsets;
    for (int i = 0; i < 24; ++i) {
        if ((mask >> i) & 1U) {
            offsets.push_back(i);
        }
    }
    KeyAssignment::Assignment out;
    if (!naiveSearch(offsets, 0, root, 0, out)) {
        return std::nullopt;
    }
    return out;
}

} // namespace

TEST(KeyAssignment, CandidatesAndSearch) {
    EXPECT_EQ(KeyAssignment::candidates(7), (std::vector<std::int64_t>{4, 3}));
    EXPECT_EQ(KeyAssignment::candidates(23), (std::vector<std::int64_t>{0, 11}));
    EXPECT_EQ(KeyAssignment::candidates(8), (std::vector<std::int64_t>{4}));

    EXPECT_EQ(KeyAssignment::keys(maskOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0), std::nullopt);
    KeyAssignment::Assignment identity;
    for (int k = 0; k < 12; ++k) {
        identity[2 * k] = k;
    }
    EXPECT_EQ(KeyAssignment::keys(0x555555U, 0), identity);
    EXPECT_EQ(KeyAssignment::keys(maskOf({1, 2, 3}), 0), (KeyAssignment::Assignment{{1, 0}, {2, 1}, {3, 2}}));
    EXPECT_EQ(KeyAssignment::keys(maskOf({0, 1, 2, 3}), 0), std::nullopt);
    EXPECT_EQ(maskScale(maskOf({0, 4, 7, 10, 14, 18, 21}), maskOf({0, 4, 7, 10, 14, 18, 21})).keyAssignment(0),
              (KeyAssignment::Assignment{{0, 0}, {4, 2}, {7, 4}, {10, 5}, {14, 7}, {18, 9}, {21, 11}}));
}

TEST(KeyAssignment, PrunedSearchGivesTheBacktrackingAnswer) {
    std::mt19937 random(42);
    for (int round = 0; round < 3000; ++round) {
        std::uint32_t mask = 1;
        const int extra = 4 + static_cast<int>(random() % 9);
        for (int i = 0; i < extra; ++i) {
            mask |= 1U << (random() % 24);
        }
        const auto root = static_cast<std::int64_t>(random() % 24);
        ASSERT_EQ(KeyAssignment::keys(mask, root), naiveKeys(mask, root)) << mask << " @" << root;
    }
    // Dense quarter-tone masks with no assignment stay quick at every root: the search
    // cuts each branch that cannot be completed.
    for (std::uint32_t mask : {0x000FFFU, 0xAAAAABU, 0x7FF001U, 0x555557U}) {
        for (std::int64_t root = 0; root < 24; ++root) {
            EXPECT_EQ(KeyAssignment::keys(mask, root).has_value(), naiveKeys(mask, root).has_value());
        }
    }
}

TEST(KeyAssignment, HelpersAndMemoBound) {
    const KeyAssignment::Assignment a{{0, 0}, {7, 4}};
    EXPECT_EQ(KeyAssignment::firstAssigned({5, 4}, a), 4);
    EXPECT_EQ(KeyAssignment::firstAssigned({5, 6}, a), 5);
    EXPECT_EQ(KeyAssignment::firstAssigned({}, a), std::nullopt);
    EXPECT_EQ(KeyAssignment::assigned(7, a, {3, 9}), 4);
    EXPECT_EQ(KeyAssignment::assigned(3, a, {3, 9}), 9);
    EXPECT_EQ(KeyAssignment::assigned(3, std::nullopt, {3, std::nullopt}), std::nullopt);
    EXPECT_EQ(KeyAssignment::assigned(2, std::nullopt, {3, 9}), std::nullopt);

    const auto before = KeyAssignment::keys(maskOf({0, 4, 7}), 5);
    for (std::uint32_t i = 0; i < KeyAssignment::memoLimit + 10; ++i) {
        KeyAssignment::keys(0x1000000U | i, 0);
        ASSERT_LE(KeyAssignment::memoCount(), KeyAssignment::memoLimit);
    }
    EXPECT_LT(KeyAssignment::memoCount(), KeyAssignment::memoLimit);
    EXPECT_EQ(KeyAssignment::keys(maskOf({0, 4, 7}), 5), before);
}

TEST(Spelling, TonicLetter) {
    const auto major = maskOf({0, 4, 8, 10, 14, 18, 22});
    EXPECT_EQ(Spelling::rootLetter(major, major, 12), 4); // g flat, not f sharp
    EXPECT_EQ(Spelling::rootLetter(major, major, 2), 1);  // d flat
    EXPECT_EQ(Spelling::rootLetter(major, major, 4), 1);
    EXPECT_EQ(Spelling::rootLetter(major, major, 7), 2); // e half-flat
    const auto pentatonic = maskOf({0, 4, 8, 14, 18});
    EXPECT_EQ(Spelling::rootLetter(pentatonic, pentatonic, 0), std::nullopt);
    EXPECT_EQ(Spelling::rootLetter(major, maskOf({4, 8, 10, 14, 18, 22, 23}), 0), std::nullopt);
}

TEST(Spelling, ByScale) {
    const auto major = maskOf({0, 4, 8, 10, 14, 18, 22});
    const auto scale = maskScale(major, major);
    EXPECT_EQ(names(scale, 12, major), (std::vector<std::string>{"gf", "af", "bf", "cf'", "df'", "ef'", "f'"}));
    EXPECT_EQ(names(scale, 2, major), (std::vector<std::string>{"df", "ef", "f", "gf", "af", "bf", "c'"}));
    EXPECT_EQ(names(scale, 8, major), (std::vector<std::string>{"e", "fs", "gs", "a", "b", "cs'", "ds'"}));

    const auto arabic = maskOf({0, 4, 7, 10, 14, 18, 21});
    const auto rast = maskScale(arabic, arabic);
    EXPECT_EQ(names(rast, 0, arabic), (std::vector<std::string>{"c", "d", "eqf", "f", "g", "a", "bqf"}));
    EXPECT_EQ(rast.spell(72 + 8, 0).noteText(), "e");  // shares key 4 with e half-flat
    EXPECT_EQ(rast.spell(72 + 6, 0).noteText(), "ds"); // key 3 is no degree's: default
    EXPECT_EQ(rast.spell(72 + 20, 0).noteText(), "bf");
    EXPECT_EQ(rast.spell(72 + 22, 0).noteText(), "b");
    EXPECT_EQ(rast.spell(72 + 1, 0).noteText(), "cqs");
    EXPECT_EQ(rast.spell(0, 0), Pitch(0, 0, 0));
    EXPECT_EQ(rast.spell(-24, 0), Pitch(0, 0, -1));

    // Pentatonic: no tonic letter, so every slot takes the default spelling.
    const auto pentatonic = maskOf({0, 4, 8, 14, 18});
    EXPECT_EQ(names(maskScale(pentatonic, pentatonic), 6, pentatonic),
              (std::vector<std::string>{"ds", "f", "g", "bf", "c'"}));

    // Without a choice function an out-of-scale slot gets the default spelling.
    EXPECT_EQ(Scale::spell(72 + 8, {arabic, arabic}, 0, nullptr), Pitch(72 + 8));
    // A letter that would need more than a whole tone falls back to the default.
    const auto wide = maskOf({0, 2, 4, 8, 12, 16, 20});
    EXPECT_EQ(maskScale(wide, wide).spell(72 + 12, 0), Pitch(72 + 12));
}

TEST(Spelling, DownFormDegrees) {
    const auto up = maskOf({0, 4, 6, 10, 14, 18, 22});
    const auto down = maskOf({0, 4, 6, 10, 14, 16, 20});
    const auto scale = maskScale(up, down);
    EXPECT_EQ(scale.spell(72 + 4 + 16, 4).noteText(), "bf");
    EXPECT_EQ(scale.spell(72 + 4 + 20, 4).noteText(), "c'");
    EXPECT_EQ(scale.spell(72 + 4 + 22, 4).noteText(), "cs'");
}

} // namespace ondrel::sketch
