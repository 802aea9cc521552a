#include "sketch/values/shared_vector.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ondrel::sketch {
namespace {

TEST(SharedVector, CopiesShareUntilOneIsWritten) {
    SharedVector<int> original{1, 2, 3};
    SharedVector<int> copy = original;
    EXPECT_TRUE(copy.sharesStorageWith(original));

    // Reading through a const reference leaves the storage shared.
    EXPECT_EQ(std::as_const(copy)[1], 2);
    EXPECT_TRUE(copy.sharesStorageWith(original));

    copy[1] = 20;
    EXPECT_FALSE(copy.sharesStorageWith(original));
    EXPECT_EQ(original, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy, (std::vector<int>{1, 20, 3}));

    // A mutable vector reference taken from a shared copy writes that copy alone.
    SharedVector<int> third = original;
    std::vector<int>& items = third;
    items.push_back(4);
    EXPECT_EQ(original.size(), 3U);
    EXPECT_EQ(third, (std::vector<int>{1, 2, 3, 4}));
}

// Positions taken from the shared storage still name the same place once the storage is
// made the writer's own.
TEST(SharedVector, PositionsFromSharedStorageSurviveTheCopy) {
    SharedVector<int> original{1, 2, 3, 4};
    SharedVector<int> copy = original;
    copy.insert(std::as_const(copy).begin() + 1, 9);
    EXPECT_EQ(copy, (std::vector<int>{1, 9, 2, 3, 4}));

    SharedVector<int> erased = original;
    erased.erase(std::as_const(erased).begin() + 1, std::as_const(erased).begin() + 3);
    EXPECT_EQ(erased, (std::vector<int>{1, 4}));
    EXPECT_EQ(original, (std::vector<int>{1, 2, 3, 4}));

    SharedVector<int> cleared = original;
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(original.size(), 4U);
}

// Changing one event of one bar in a copied song copies the sequences on its path only.
TEST(SharedVector, ChangingOneBarOfACopiedSongLeavesTheOthersShared) {
    const Song song = songWith({Track("melody", Track::Kind::notes, false, {}, wholeNotes(400))});
    Song copy = song;
    EXPECT_TRUE(copy.tracks.sharesStorageWith(song.tracks));

    copy.tracks[0].bars[4].events[0] = Event::rest(Duration::whole());

    EXPECT_EQ(song.tracks[0].bars[4].events[0], Event::note(Pitch("c'"), Duration::whole()));
    EXPECT_EQ(copy.tracks[0].bars[4].events[0], Event::rest(Duration::whole()));
    EXPECT_FALSE(copy.tracks[0].bars[4].events.sharesStorageWith(song.tracks[0].bars[4].events));
    for (std::size_t i = 0; i < 400; ++i) {
        if (i == 4) continue;
        EXPECT_TRUE(copy.tracks[0].bars[i].events.sharesStorageWith(song.tracks[0].bars[i].events)) << "bar " << i + 1;
    }
}

} // namespace
} // namespace ondrel::sketch
