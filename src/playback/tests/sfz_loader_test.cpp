#include "playback/fluid_synthesizer.hpp"
#include "playback/sfz_loader.hpp"

#include "playback_test_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::playback {
namespace {

struct LoaderFixture {
    ScratchFolder folder;
    std::shared_ptr<SFZProgramCache> cache = std::make_shared<SFZProgramCache>(1 << 30);
    std::shared_ptr<FluidSynthesizer> synth = FluidSynthesizer::make(1, 4096, std::nullopt, cache, 44100, 0.5);

    LoaderFixture() {
        folder.write("mono.wav", wavFile(1, 1, 44100, 16, sineData16(4410, 440, 44100, 0.5)));
        std::string stereo;
        const std::string mono = sineData16(4410, 440, 44100, 0.5);
        for (std::size_t i = 0; i < mono.size(); i += 2) stereo += mono.substr(i, 2) + mono.substr(i, 2);
        folder.write("stereo.wav", wavFile(1, 2, 44100, 16, stereo));
        folder.write("quad.wav", wavFile(1, 4, 44100, 16, stereo + stereo));
        folder.write("looped.wav", wavFile(1, 1, 44100, 16, mono, std::pair<std::uint32_t, std::uint32_t>{100, 4409}));
    }

    int load(const std::string& name, const std::string& text, bool percussion = false) {
        return synth->loadBank(folder.write(name, text), false, percussion);
    }

    std::int64_t voicesOf(int font, std::int64_t bank, std::int64_t key, std::int64_t velocity = 100) {
        synth->allSoundsOff(0);
        std::vector<float> left(64);
        std::vector<float> right(64);
        float* l[] = {left.data()};
        float* r[] = {right.data()};
        synth->renderGroups(64, l, r, nullptr, nullptr);
        synth->selectProgram(0, font, bank, 0);
        synth->noteOn(0, key, velocity, NoteJoin{});
        return synth->activeVoiceCount();
    }
};

TEST(SFZLoader, VoicesPerRegionAndChannel) {
    LoaderFixture f;
    EXPECT_EQ(f.voicesOf(f.load("mono.sfz", "<region> sample=mono.wav"), 0, 60), 1);
    EXPECT_EQ(f.voicesOf(f.load("stereo.SFZ", "<region> sample=stereo.wav"), 0, 60), 2);
    EXPECT_EQ(f.voicesOf(f.load("quad.sfz", "<region> sample=quad.wav"), 0, 60), 2);
    // Layers of one key sound together; velocity ranges choose among them.
    const int layers = f.load("layers.sfz", "<region> sample=mono.wav hivel=60 <region> sample=stereo.wav lovel=61");
    EXPECT_EQ(f.voicesOf(layers, 0, 60, 40), 1);
    EXPECT_EQ(f.voicesOf(layers, 0, 60, 100), 2);
}

TEST(SFZLoader, KeyMapsOfMelodicAndDrumPrograms) {
    LoaderFixture f;
    const std::string text = "<region> sample=mono.wav key=60 <region> sample=mono.wav key=64";
    const int melodic = f.load("melodic.sfz", text);
    EXPECT_EQ(f.voicesOf(melodic, 0, 62), 1);
    const int drums = f.load("drums.sfz", text, true);
    EXPECT_EQ(f.voicesOf(drums, 128, 60), 1);
    EXPECT_EQ(f.voicesOf(drums, 128, 62), 0);
}

TEST(SFZLoader, SharedSamplesAndReports) {
    LoaderFixture f;
    f.load("shared.sfz", "<region> sample=mono.wav key=60 pitch_keycenter=60 <region> sample=mono.wav key=61 pitch_keycenter=60");
    EXPECT_EQ(f.synth->loadReport(f.folder.path() / "shared.sfz")->sampleBytes, 4410 * 2);
    f.load("apart.sfz", "<region> sample=mono.wav key=60 <region> sample=mono.wav key=61 x=1");
    const SFZLoadReport apart = *f.synth->loadReport(f.folder.path() / "apart.sfz");
    EXPECT_EQ(apart.sampleBytes, 4410 * 2 * 2);
    EXPECT_EQ(apart.info, "Ignored: opcodes x.");
    EXPECT_EQ(apart.gainDB, 0);
    EXPECT_EQ(f.cache->players(f.folder.path() / "apart.sfz"), 1);
    f.synth.reset();
    waitForSfzReleases();
    EXPECT_EQ(f.cache->players(f.folder.path() / "apart.sfz"), 0);
}

TEST(SFZLoader, LoopsFromTheFileUnlessTheRegionSaysOtherwise) {
    const auto soundAfterTheSample = [](const std::string& opcodes) {
        LoaderFixture f;
        const int font = f.load("loop.sfz", "<region> sample=looped.wav ampeg_release=0.01 " + opcodes);
        f.synth->selectProgram(0, font, 0, 0);
        f.synth->noteOn(0, 60, 100, NoteJoin{});
        std::vector<float> left(8820);
        std::vector<float> right(8820);
        float* l[] = {left.data()};
        float* r[] = {right.data()};
        f.synth->renderGroups(8820, l, r, nullptr, nullptr);
        double late = 0;
        for (std::size_t i = 6615; i < 8820; ++i) late += static_cast<double>(left[i]) * left[i];
        return late;
    };
    EXPECT_GT(soundAfterTheSample(""), 1);
    EXPECT_EQ(soundAfterTheSample("loop_mode=one_shot"), 0);
    EXPECT_GT(soundAfterTheSample("loop_mode=loop_continuous loop_end=999999"), 1);
}

TEST(SFZLoader, FailuresAndRepairs) {
    LoaderFixture f;
    SFZLoaderContext context;
    context.cache = f.cache;
    const auto failure = [&](const std::string& name) {
        EXPECT_EQ(context.loadProgram((f.folder.path() / name).string()), nullptr);
        return context.lastFailure.value_or("");
    };
    const std::string missing = (f.folder.path() / "none.sfz").string();
    EXPECT_EQ(failure("none.sfz"), missing + " could not be read");
    f.folder.write("empty.sfz", "<group> lovel=1");
    EXPECT_EQ(failure("empty.sfz"), (f.folder.path() / "empty.sfz").string() + " names no playable region");
    f.folder.write("gone.sfz", "<region> sample=gone.wav");
    EXPECT_EQ(failure("gone.sfz"), "gone.wav: unreadable(\"gone.wav\")");
    // After the sample is there, the next load succeeds: nothing failed was kept.
    f.folder.write("gone.wav", wavFile(1, 1, 44100, 16, sineData16(441, 440, 44100, 0.5)));
    EXPECT_NO_THROW(f.synth->loadBank(f.folder.path() / "gone.sfz", false, false));
    EXPECT_EQ(VelocityCurve::gain(127), 1);
    EXPECT_EQ(VelocityCurve::decibels(0), -INFINITY);
}

} // namespace
} // namespace ondrel::playback
