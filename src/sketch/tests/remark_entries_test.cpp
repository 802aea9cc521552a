#include "sketch/writer/remark_entries.hpp"

#include "sketch/model/song.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Event remarked(Event event, std::string text) {
    event.remark = Remark{std::move(text), "0 . 3"};
    return event;
}

} // namespace

TEST(RemarkEntries, ListsRemarksByTrackBarOnsetAndVoice) {
    Bar second(2, {quarter(), Event::clef("bass"), remarked(quarter(), "main"), Event::rest(Duration::half())});
    second.voices = {BarVoice(Fraction(1, 4), {remarked(quarter(), "voice at 1/4")}),
                     BarVoice(Fraction(0), {remarked(quarter(), "early voice")})};
    Bar first(1, {remarked(Event::rest(Duration::whole()), "first bar")});
    TrackMetadata named;
    named.name = "Lead Line";
    Song song;
    song.tracks = {Track("upper", TrackKind::notes, false, named, {second, first}),
                   Track("lowerPart", TrackKind::notes, false, {}, {Bar(1, {remarked(quarter(), "low")})})};

    const auto entries = remarkEntries(song);
    ASSERT_EQ(entries.size(), 5U);
    EXPECT_EQ(entries[0], (RemarkEntry{"upper", "Lead Line", 1, Fraction(0), 0, Remark{"first bar", "0 . 3"}}));
    EXPECT_EQ(entries[1].remark.text, "early voice");
    EXPECT_EQ(entries[1].voice, 2);
    EXPECT_EQ(entries[2].remark.text, "main");
    EXPECT_EQ(entries[2].onset, Fraction(1, 4));
    EXPECT_EQ(entries[3].remark.text, "voice at 1/4");
    EXPECT_EQ(entries[3].voice, 1);
    EXPECT_EQ(entries[4].trackName, "Lower Part");
    EXPECT_TRUE(remarkEntries(Song{}).empty());
}

} // namespace ondrel::sketch
