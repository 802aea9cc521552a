#include "sketch/model/lyrics.hpp"

#include "sketch/model/track.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Event markedNote(std::vector<std::string> marks = {}, bool tied = false) {
    return Event::note(Pitch(std::int64_t{96}), Duration::quarter(), tied, std::move(marks));
}

using Place = MusicXMLLyrics::Place;

std::vector<Place> placesOf(std::vector<Bar> bars) {
    return MusicXMLLyrics::places(Track("melody", Track::Kind::notes, false, {}, std::move(bars)));
}

} // namespace

TEST(LyricPlaces, SlursAndTiesMakeMelismas) {
    // Notes 1-3 under one slur, then note 4.
    EXPECT_EQ(placesOf({Bar(1, {markedNote({"("}), markedNote(), markedNote({")"}), markedNote()})}), (std::vector<Place>{{0, 0}, {0, 3}}));
    // A note tied to the next: the next takes no syllable, across the bar line too.
    EXPECT_EQ(placesOf({Bar(1, {markedNote(), markedNote({}, true)}), Bar(2, {markedNote(), markedNote()})}),
              (std::vector<Place>{{0, 0}, {0, 1}, {1, 1}}));
    // A rest in between ends the tie.
    EXPECT_EQ(placesOf({Bar(1, {markedNote({}, true), Event::rest(Duration::quarter()), markedNote()})}),
              (std::vector<Place>{{0, 0}, {0, 2}}));
    // Phrasing slurs make no melisma; a slur written with a direction does; a stray end
    // does not take the depth below zero.
    EXPECT_EQ(placesOf({Bar(1, {markedNote({")"}), markedNote({"\\("}), markedNote({"^("}), markedNote({"_)"}), markedNote()})}),
              (std::vector<Place>{{0, 0}, {0, 1}, {0, 2}, {0, 4}}));
    // Chord symbols, clefs and spacers are passed over; extra voices are not read.
    Bar bar(1, {Event::clef("bass"), markedNote(), Event::spacer(Duration::quarter()), markedNote()});
    bar.voices.push_back(BarVoice(Fraction(0), {markedNote(), markedNote()}));
    EXPECT_EQ(placesOf({bar}), (std::vector<Place>{{0, 1}, {0, 3}}));
}

} // namespace ondrel::sketch
