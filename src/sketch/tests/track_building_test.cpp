#include "sketch/reader/song_builder.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

TEST(TrackBuilding, VoiceTakesNoSettingsAndBadNamesAreRefused) {
    TrackMetadata settings;
    settings.name = "Lead";
    Track voice = SongBuilder::makeTrack("melodyTwo", TrackKind::notes, true, settings, {}, {});
    EXPECT_EQ(voice.metadata, TrackMetadata{});
    Track staff = SongBuilder::makeTrack("melody", TrackKind::notes, false, settings, {}, {});
    EXPECT_EQ(staff.metadata.name, "Lead");
    EXPECT_THROW(SongBuilder::makeTrack("form", TrackKind::notes, false, std::nullopt, {}, {}), ModelError);
    try {
        SongBuilder::makeTrack("violin2", TrackKind::notes, false, std::nullopt, {}, {});
    } catch (const ModelError& error) {
        EXPECT_EQ(error, ModelError::invalidTrackName("violin2"));
    }
}

TEST(TrackBuilding, SkeletonDepartureFollowsFormOrPlainBars) {
    Form form;
    form.skeleton = {SkeletonItem::bars(1, 2), SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(3, 4)})};
    EXPECT_EQ(SongBuilder::skeletonDepartureBar({SkeletonItem::bars(1, 4)}, form), std::nullopt);
    EXPECT_EQ(SongBuilder::skeletonDepartureBar(form.skeleton, form), std::nullopt);
    auto departure = SongBuilder::skeletonDepartureBar(
        {SkeletonItem::bars(1, 3), SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(4, 4)})}, form);
    ASSERT_TRUE(departure);
    EXPECT_GE(*departure, 3);
}

} // namespace
} // namespace ondrel::sketch
