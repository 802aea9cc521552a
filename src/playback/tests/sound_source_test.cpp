#include "playback/sound_source.hpp"

#include <gtest/gtest.h>

namespace ondrel::playback {
namespace {

TEST(SoundCatalog, BuiltInSources) {
    EXPECT_EQ(SoundCatalog::bundledPath(TrackSound::bass), "strings/bass.sf2");
    EXPECT_EQ(SoundCatalog::bundledPath(TrackSound::choirPad), "synths/choirPad.sf2");
    const SoundSource recorder = SoundCatalog::source(TrackSound::recorder);
    EXPECT_EQ(recorder.program, 33);
    EXPECT_EQ(recorder.releaseSeconds, 0.4);
    EXPECT_EQ(recorder.gainDB, 0);
    EXPECT_EQ(recorder.bank, 0);
    EXPECT_EQ(recorder.kind, SoundSource::Kind::sf2);
    EXPECT_EQ(recorder.octaveOffset, 0);
    EXPECT_FALSE(recorder.dynamicLoading);
    EXPECT_FALSE(recorder.isDrumKit());
    SoundSource loaded = recorder;
    loaded.dynamicLoading = true;
    EXPECT_NE(loaded, recorder);
}

TEST(SoundCatalog, InstrumentsMatchBuiltInSoundsByExactName) {
    EXPECT_EQ(trackSoundFromInstrument(*sketch::Instrument::named("cello")), TrackSound::cello);
    EXPECT_EQ(trackSoundFromInstrument(*sketch::Instrument::named("french horn")), TrackSound::horn);
    EXPECT_EQ(trackSoundFromInstrument(sketch::Instrument::standardKit()), std::nullopt);
    sketch::Instrument shouting = *sketch::Instrument::named("cello");
    shouting.name = "Cello";
    EXPECT_EQ(trackSoundFromInstrument(shouting), std::nullopt);
    EXPECT_EQ(SoundCatalog::builtInSource(shouting), SoundCatalog::source(TrackSound::piano));
    EXPECT_EQ(midiProgram(TrackSound::piano), 1);
    EXPECT_EQ(sketch::fromRawValue<TrackSound>("warmPad"), TrackSound::warmPad);
    EXPECT_EQ(sketch::allCases<TrackSound>().size(), 21U);
    EXPECT_EQ(title(TrackSound::squareLead), "Square Lead");
}

} // namespace
} // namespace ondrel::playback
