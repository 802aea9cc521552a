#include "sketch/transforms/derived_track.hpp"
#include "sketch/edit/follow_report.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using F = Track::Follows;

FollowReport report(std::string heading) {
    FollowReport r;
    r.heading = std::move(heading);
    return r;
}

TEST(FollowReport, EmptyReportsSayNothing) {
    FollowReport r = report("H");
    r.followed.push_back({"bass", "Bass", F::bass, 0});
    r.keptAtOffset = 4;
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(FollowReport::empty().isEmpty());
    EXPECT_EQ(r.summary(), "");
    EXPECT_EQ(r.text(), "");
    EXPECT_FALSE(r.phraseSentence());
}

TEST(FollowReport, Summaries) {
    FollowReport unplaced = report("H");
    unplaced.unplaced = 3;
    EXPECT_EQ(unplaced.summary(), "H: 0 tracks followed, 0 notes moved, 3 kept where they were");

    FollowReport one = report("C to F");
    one.followed.push_back({"lead", "Lead", F::scale, 1});
    one.notesMoved = 1;
    EXPECT_EQ(one.summary(), "C to F: 1 track followed, 1 note moved");

    FollowReport full = report("H");
    full.followed = {{"bass", "Bass", F::bass, 3}, {"lead", "Lead", F::scale, 2}};
    full.notesMoved = 5;
    full.keptAtOffset = 1;
    full.leftAsWritten = {{"Bass", 3}, {"Lead", 9}, {"Bass", 4}};
    EXPECT_EQ(full.summary(), "H: 2 tracks followed, 5 notes moved, 1 kept at their offset, bars 3, 4 of Bass kept as "
                              "written, bar 9 of Lead kept as written");
}

TEST(FollowReport, PhraseSentences) {
    FollowReport r = report("H");
    r.notesMoved = 2;
    r.phrases = {{"Hook", false}};
    EXPECT_EQ(r.phraseSentence(), "Hook rendered from its first use; its uses under another scale derive");
    r.phrases = {{"A", false}, {"B", true}, {"C", false}};
    EXPECT_EQ(r.phraseSentence(), "A, B and C rendered from their first use; their other uses derive");
    r.phrases = {{"Riff", true}, {"Hook", true}};
    EXPECT_EQ(r.phraseSentence(), "Riff and Hook rendered from their first use; their transposed uses derive");
    EXPECT_EQ(r.text(), "H: 0 tracks followed, 2 notes moved \u00b7 Riff and Hook rendered from their first use; "
                        "their transposed uses derive");
    EXPECT_EQ(englishList({}), "");
}

TEST(FollowReport, BindingSentenceAndNotices) {
    FollowReport r = report("H");
    r.followed = {{"bass", "Bass", F::bass, 1}, {"piano", "Piano", F::chord, 1}, {"strings", "Strings", F::chord, 1}};
    r.notesMoved = 3;
    EXPECT_EQ(r.bindingSentence({"bass", "piano", "strings"}),
              "Bass follows the bass line, Piano and Strings follow the chord (Tracks tab \u203a Follows)");
    EXPECT_EQ(r.bindingSentence({"drums"}), "");

    FollowIntroductions window;
    EXPECT_EQ(window.notice(r, {"Riff changed"}),
              "H: 3 tracks followed, 3 notes moved \u00b7 Riff changed \u00b7 Bass follows the bass line, Piano and "
              "Strings follow the chord (Tracks tab \u203a Follows)");
    EXPECT_EQ(window.notice(r, {}), "H: 3 tracks followed, 3 notes moved");
    EXPECT_EQ(window.notice(FollowReport::empty(), {}), "");
    EXPECT_EQ(title(F::bass), "Bass");
}

TEST(DerivedTrack, TitlesAndSummaries) {
    EXPECT_EQ(DerivedTrack::bass(DeriveBassMode::roots).title(), "Bass from Chords");
    EXPECT_EQ(DerivedTrack::bass(DeriveBassMode::rootAndFifth).title(), "Bass from Chords");
    EXPECT_NE(DerivedTrack::bass(DeriveBassMode::roots), DerivedTrack::bass(DeriveBassMode::rootAndFifth));
    EXPECT_NE(DerivedTrack::bass(DeriveBassMode::roots), DerivedTrack::pad());
    EXPECT_EQ(DerivedTrack::bass(DeriveBassMode::roots).summary(1, 0), "Added Bass from Chords (1 bar)");
    EXPECT_EQ(DerivedTrack::pad().summary(16, 0), "Added Pad from Chords (16 bars)");
    EXPECT_EQ(DerivedTrack::bass(DeriveBassMode::roots).summary(8, 1),
              "Added Bass from Chords (8 bars, 1 bar left as a rest)");
    EXPECT_EQ(DerivedTrack::pad().summary(12, 3), "Added Pad from Chords (12 bars, 3 bars left as rests)");
    EXPECT_EQ(allCases<DeriveBassMode>(), (std::vector{DeriveBassMode::roots, DeriveBassMode::rootAndFifth}));
}

} // namespace
} // namespace ondrel::sketch
