#include "playback/event_scheduler.hpp"
#include "playback/fluid_synthesizer.hpp"

#include "playback_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::playback {
namespace {

const std::filesystem::path sinesBank = std::filesystem::path(ONDREL_TEST_FIXTURES) / "looped-sines.sf2";

// Renders every track of the synthesizer into pairs of `frames` samples.
struct Pairs {
    std::vector<std::vector<float>> left;
    std::vector<std::vector<float>> right;
    std::vector<float> roomLeft;
    std::vector<float> roomRight;

    Pairs(FluidSynthesizer& synth, std::int64_t frames)
        : left(static_cast<std::size_t>(synth.trackCount), std::vector<float>(static_cast<std::size_t>(frames))),
          right(left), roomLeft(static_cast<std::size_t>(frames)), roomRight(static_cast<std::size_t>(frames)) {
        std::vector<float*> l;
        std::vector<float*> r;
        for (auto& b : left) l.push_back(b.data());
        for (auto& b : right) r.push_back(b.data());
        synth.renderGroups(frames, l.data(), r.data(), roomLeft.data(), roomRight.data());
    }
};

TEST(FluidSynthesizer, Creation) {
    for (std::int64_t count : {0, 33}) {
        try {
            FluidSynthesizer::make(count, 4096);
            ADD_FAILURE() << count;
        } catch (const FluidSynthesizer::Failure& failure) {
            EXPECT_EQ(failure, FluidSynthesizer::Failure::invalidTrackCount(count));
            EXPECT_EQ(failure.message(), "A synthesiser needs 1 to 32 tracks, not " + std::to_string(count) + ".");
        }
    }
    EXPECT_EQ(FluidSynthesizer::make(1, 64)->audioGroups, 1);
    EXPECT_EQ(FluidSynthesizer::make(3, 64)->audioGroups, 4);
    EXPECT_EQ(FluidSynthesizer::make(32, 64, std::nullopt)->audioGroups, 32);
    EXPECT_THROW(FluidSynthesizer::make(1, 64, "fdn", nullptr, 1), FluidSynthesizer::Failure);
    EXPECT_EQ(FluidSynthesizer::Failure::setting("synth.gain").message(), "The synthesiser setting synth.gain was refused.");
    EXPECT_FALSE(FluidSynthesizer::version().empty());
}

TEST(FluidSynthesizer, TracksRenderIntoTheirOwnPairs) {
    auto synth = FluidSynthesizer::make(3, 4096, "fdn", nullptr, 44100, 0.5);
    const int font = synth->loadBank(sinesBank, false, false);
    synth->selectProgram(66, font, 0, 0);
    synth->noteOn(66, 69, 100, NoteJoin{});
    const Pairs pairs(*synth, 2048);
    EXPECT_GT(energy(pairs.left[2].data(), 2048), 1);
    EXPECT_EQ(energy(pairs.left[0].data(), 2048), 0);
    EXPECT_EQ(energy(pairs.left[1].data(), 2048), 0);
    // Room concert hall without a reverb send: the room stays silent.
    synth->setRoom(Room::concertHall);
    EXPECT_EQ(synth->room(), Room::concertHall);
    const Pairs dry(*synth, 2048);
    EXPECT_EQ(energy(dry.roomLeft.data(), 2048), 0);
    synth->setGenerator(66, ChannelGenerator::reverbSend, 500);
    EXPECT_TRUE(synth->roomFed());
    EXPECT_EQ(synth->noteOns(), 1);
}

TEST(FluidSynthesizer, EventsOutOfRangeAreDropped) {
    auto synth = FluidSynthesizer::make(1, 64);
    synth->noteOn(0, 128, 10, NoteJoin{});
    synth->noteOn(128, 60, 10, NoteJoin{});
    EXPECT_EQ(synth->noteOns(), 0);
    synth->noteOn(0, 60, 0, NoteJoin{});
    EXPECT_EQ(synth->noteOns(), 1);
    synth->noteOff(0, -1);
    EXPECT_EQ(synth->noteOffs(), 0);
    try {
        synth->setKeyTuning(0, std::vector<double>(127, 0));
        ADD_FAILURE();
    } catch (const FluidSynthesizer::Failure& failure) {
        EXPECT_EQ(failure, FluidSynthesizer::Failure::call("fluid_synth_activate_key_tuning"));
    }
    EXPECT_THROW(synth->selectProgram(128, 1, 0, 0), FluidSynthesizer::Failure);
    EXPECT_THROW(synth->setDrumChannel(-1), FluidSynthesizer::Failure);
    synth->setKeyTuning(5, std::vector<double>(128, 6000));
    synth->resetTuning(5);
}

TEST(FluidSynthesizer, BanksLoadOnceAndUnloadWhenSilent) {
    ScratchFolder folder;
    auto synth = FluidSynthesizer::make(2, 4096);
    const int font = synth->loadBank(sinesBank, false, false);
    const std::filesystem::path other = sinesBank.parent_path() / ".." / "fixtures" / "looped-sines.sf2";
    EXPECT_EQ(synth->loadBank(other, false, false), font);
    EXPECT_EQ(synth->bankLoads(), 1);
    EXPECT_EQ(synth->fontID(other), font);

    const std::filesystem::path notABank = folder.write("broken.sf2", "not a sound bank");
    try {
        synth->loadBank(notABank, false, false);
        ADD_FAILURE();
    } catch (const FluidSynthesizer::Failure& failure) {
        EXPECT_EQ(failure, FluidSynthesizer::Failure::bankNotLoaded(notABank));
        EXPECT_EQ(failure.message(), "The sound bank broken.sf2 could not be loaded.");
    }
    EXPECT_EQ(synth->loadedBanks().size(), 1U);

    synth->selectProgram(0, font, 0, 0);
    synth->noteOn(0, 60, 100, NoteJoin{});
    EXPECT_EQ(synth->retireAllBanks(), 1);
    EXPECT_EQ(synth->unloadRetired(false), 1);
    EXPECT_EQ(synth->fontCount(), 1);
    EXPECT_EQ(synth->unloadRetired(true), 0);
    EXPECT_EQ(synth->retiredCount(), 0);
    EXPECT_EQ(synth->fontCount(), 0);
}

TEST(FluidSynthesizer, LoadingAnotherBankKeepsTheChannelsSounds) {
    ScratchFolder folder;
    const auto [low, high] = twoPitchPrograms(folder);
    auto synth = FluidSynthesizer::make(1, 8192, std::nullopt, std::make_shared<SFZProgramCache>(1 << 30), 44100, 0.5);
    const int first = synth->loadBank(low, false, false);
    synth->selectProgram(0, first, 0, 0);
    const auto pitchOfKey69 = [&] {
        synth->noteOn(0, 69, 100, NoteJoin{});
        const Pairs pairs(*synth, 8192);
        synth->allSoundsOff(0);
        return zeroCrossingHz(pairs.left[0], 2048, 8192, 44100);
    };
    EXPECT_NEAR(pitchOfKey69(), 440, 2);
    synth->loadBank(high, false, false);
    EXPECT_NEAR(pitchOfKey69(), 440, 2);
    ASSERT_TRUE(synth->loadReport(low));
    EXPECT_EQ(synth->loadReport(low)->sampleBytes, 44100 * 2);
    EXPECT_EQ(synth->loadReport(sinesBank), std::nullopt);
}

} // namespace
} // namespace ondrel::playback
