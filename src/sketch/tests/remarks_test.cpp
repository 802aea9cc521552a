#include "sketch/quantise/remark_entries.hpp"

#include "sketch/model/song.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Event remarkedQuarter(std::string text, std::string offset = "0 . 3") {
    Event event = Event::note(Pitch(std::int64_t{96}), Duration::quarter());
    event.remark = Remark{std::move(text), std::move(offset)};
    return event;
}

Song songOf(std::vector<Track> tracks) {
    Song song;
    song.tracks = std::move(tracks);
    return song;
}

} // namespace

TEST(RemarkCounts, CountsRemovedRemarksByTrackAndText) {
    const Track melody("melody", TrackKind::notes, false, {},
                       {Bar(1, {remarkedQuarter("same"), remarkedQuarter("same")}), Bar(2, {remarkedQuarter("kept")})});
    const Song before = songOf({melody});
    EXPECT_EQ(remarkCounts(before), (std::map<std::string, std::int64_t>{{"melody\x01same", 2}, {"melody\x01kept", 1}}));

    // Deleting the bar with two remarks of the same text counts 2.
    Track shorter = melody;
    shorter.bars.erase(shorter.bars.begin());
    EXPECT_EQ(removedRemarkCount(before, songOf({shorter})), 2);

    // Changing one remark's text counts 1; moving it in its track or changing
    // its offset counts nothing.
    Track changed = melody;
    changed.bars[1].events[0].remark->text = "other";
    EXPECT_EQ(removedRemarkCount(before, songOf({changed})), 1);
    Track moved("melody", TrackKind::notes, false, {},
                {Bar(1, {remarkedQuarter("kept", "1 . 1")}), Bar(2, {remarkedQuarter("same"), remarkedQuarter("same")})});
    EXPECT_EQ(removedRemarkCount(before, songOf({moved})), 0);

    // A remark that moves to another track counts as removed; added ones never count.
    Track renamed = melody;
    renamed.variableName = "other";
    EXPECT_EQ(removedRemarkCount(before, songOf({renamed})), 3);
    EXPECT_EQ(removedRemarkCount(songOf({}), before), 0);
}

} // namespace ondrel::sketch
