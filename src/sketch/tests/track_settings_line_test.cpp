#include "sketch/writer/track_settings_line.hpp"

#include "sketch/model/track.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Track settingsTrack(Track::Kind kind, TrackMetadata metadata) {
    return Track("part", kind, false, std::move(metadata));
}

} // namespace

TEST(TrackSettingsLine, ItemsInFixedOrderAndDefaultsLeftOut) {
    struct Case {
        Track::Kind kind;
        TrackMetadata metadata;
        std::optional<std::string> line;
    };
    const auto bass = std::optional<std::string>("electric bass (finger)");
    const std::vector<Case> cases{
        {Track::Kind::notes,
         {std::nullopt, bass, ClosedRange<Pitch>{Pitch("e,,"), Pitch("g'")}, Pitch("c,"), TrackFollows::scale},
         "% sketch: range=e,,-g' transposition=c, follows=scale"},
        {Track::Kind::notes, {std::nullopt, bass, std::nullopt, std::nullopt, TrackFollows::bass}, std::nullopt},
        {Track::Kind::notes, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, TrackFollows::scale}, std::nullopt},
        {Track::Kind::notes, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, TrackFollows::bass},
         "% sketch: follows=bass"},
        {Track::Kind::chords, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, TrackFollows::chord},
         "% sketch: follows=chord"},
        {Track::Kind::notes, {std::nullopt, std::nullopt, ClosedRange<Pitch>{Pitch("c"), Pitch("c")}, std::nullopt,
                              std::nullopt},
         "% sketch: range=c-c"},
        {Track::Kind::notes, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sketchLine(settingsTrack(c.kind, c.metadata)), c.line) << c.line.value_or("(none)");
    }
    EXPECT_EQ(writtenPitchName(Pitch("cs'''")), "cs'''");
}

} // namespace ondrel::sketch
