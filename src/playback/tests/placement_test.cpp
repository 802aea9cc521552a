#include "playback/module_resources.hpp"
#include "playback/placement.hpp"
#include "playback/sound_source.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::playback {
namespace {

using sketch::Instrument;

TEST(Placement, ClampingAndDefaults) {
    EXPECT_EQ(Placement(3, -1), Placement(1, 0));
    EXPECT_EQ(Placement(NAN, NAN), Placement(0, 0));
    Placement written(0.2, 0.2);
    written.setPan(1.5);
    EXPECT_EQ(written.pan(), 1);

    Instrument cello = *Instrument::named("cello");
    cello.family = Instrument::Family::keys;
    EXPECT_EQ(Placement::defaultPlacement(cello), Placement(0.5, 0.3));
    EXPECT_EQ(Placement::defaultPlacement(Instrument::standardKit()), Placement(0, 0.8));
    EXPECT_EQ(Placement::defaultPlacement(*Instrument::named("reverse cymbal")), Placement(0, 0.8));
    Instrument harp = *Instrument::named("orchestral harp");
    harp.name = "lyre";
    EXPECT_EQ(Placement::defaultPlacement(harp), Placement(-0.6, 0.4));
    EXPECT_EQ(Placement::defaultPlacement(*Instrument::named("electric grand")), Placement(-0.4, 0.35));
}

TEST(Placement, Generators) {
    using G = Placement::ChannelGenerators;
    EXPECT_EQ(Placement(0.5, 0).channelGenerators(1), (G{250, 0, 0, 80}));
    EXPECT_EQ(Placement(0, 1).channelGenerators(1), (G{0, 55, -2400, 450}));
    EXPECT_EQ(Placement(0, 1).channelGenerators(0).reverbSend, 0);
    EXPECT_EQ(Placement(0, 1).channelGenerators(2).reverbSend, 900);
    EXPECT_EQ(Placement(0, 1).channelGenerators(3).reverbSend, 1000);
    EXPECT_EQ(Placement(0, 1).channelGenerators(1).value(ChannelGenerator::filterCutoff), -2400);
}

TEST(Room, Values) {
    EXPECT_EQ(sketch::fromRawValue<Room>("concertHall"), Room::concertHall);
    EXPECT_EQ(sketch::fromRawValue<Room>("Concert Hall"), std::nullopt);
    EXPECT_EQ(title(Room::concertHall), "Concert Hall");
    EXPECT_EQ(tailSeconds(Room::chamber), 2.5);
    EXPECT_EQ(level(Room::studio), 0.5);
    EXPECT_EQ(sketch::allCases<Room>().size(), 4U);
}

TEST(SoundFallback, Messages) {
    const Instrument violin = *Instrument::named("violin");
    using R = SoundFallback::Reason;
    const struct {
        SoundFallback fallback;
        const char* message;
    } cases[] = {
        {SoundFallback(TrackSound::piano, "keys/piano.sf2", R::missing, std::nullopt),
         "The sound bank keys/piano.sf2 is missing from the app; Piano is silent."},
        {SoundFallback(TrackSound::viola, "", R::noOwnSound, TrackSound::violin), "Viola plays as Violin on this Mac."},
        {SoundFallback(violin, "strings/violin.sf2", R::unreadable, Instrument::acousticGrand()),
         "The sound bank strings/violin.sf2 could not be read; Violin plays as Piano."},
        {SoundFallback(violin, "", R::noKit, Instrument::acousticGrand()),
         "The drums are silent on this Mac: the drum kit has no sound."},
        {SoundFallback(Instrument::standardKit(), "", R::downloadMissing, std::nullopt),
         "The sound chosen for Drum Kit is missing. Drum Kit is silent on this Mac."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fallback.message(), c.message);
    const SoundSource sfz = SoundSource::sfz("/a/b.sfz", -1, true, 0.3, 2);
    EXPECT_TRUE(sfz.isDrumKit());
    EXPECT_EQ(sfz.kind, SoundSource::Kind::sfz);
    EXPECT_EQ(sfz.bundledPath, std::nullopt);
}

TEST(ModuleResources, BanksAndLicences) {
    ASSERT_TRUE(resourceBundle());
    EXPECT_EQ(SoundCatalog::bankURL(TrackSound::cello), *resourceBundle() / "Sounds/strings/cello.sf2");
    EXPECT_EQ(SoundCatalog::source(TrackSound::cello).bankFile, SoundCatalog::bankURL(TrackSound::cello));
    for (const std::string& name : BundledLicenses::names()) EXPECT_TRUE(BundledLicenses::url(name)) << name;
    EXPECT_EQ(BundledLicenses::url("no-such-licence"), std::nullopt);
}

} // namespace
} // namespace ondrel::playback
