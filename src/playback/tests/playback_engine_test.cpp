#include "engine_test_support.hpp"
#include "playback_test_support.hpp"

#include "playback/sfz_loader.hpp"

#include <cmath>

namespace ondrel::playback {
namespace {

using sketch::Articulation;
using sketch::TrackKind;

template <typename F>
std::string errorOf(F&& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(PlaybackEngine, RenderBoxAndErrors) {
    EngineRig rig;
    const auto withoutOutput = PlaybackEngine::make(std::shared_ptr<PlaybackOutput>(), rig.ports());
    EXPECT_EQ(errorOf([&] { withoutOutput->renderBox(); }), "There is no audio output to play through.");
    const auto engine = rig.realtime();
    EXPECT_EQ(errorOf([&] { engine->start(0); }), "Nothing is prepared to play.");
    EXPECT_EQ(errorOf([&] { engine->movePlayhead(2); }), "Nothing is prepared to play.");
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(errorOf([&] { engine->renderOffline(1); }), "Offline rendering needs an offline engine.");

    const auto box = engine->renderBox();
    EXPECT_EQ(engine->renderBox(), box);
    rig.prepare(*engine, performanceOf({engineNote("piano", "acoustic grand", 0, 1)}));
    engine->start(0);
    EXPECT_FALSE(engine->channelsInUse().empty());
    rig.output->rate = 48000;
    const auto other = engine->renderBox();
    EXPECT_NE(other, box);
    EXPECT_EQ(other->sampleRate(), 48000);
    EXPECT_TRUE(engine->channelsInUse().empty());
}

TEST(PlaybackEngine, MixReachesTheBox) {
    EngineRig rig;
    const auto engine = rig.offline();
    LibraryStore store = LibraryStore::builtIn();
    store.placement = [](const sketch::Instrument& instrument) -> std::optional<Placement> {
        if (instrument.name == "violin") return Placement(0, 1);
        return std::nullopt;
    };
    store.entry = [](const sketch::Instrument& instrument) -> std::optional<LibraryStore::Entry> {
        if (instrument.name != "viola") return std::nullopt;
        SoundSource quieter = SoundCatalog::source(TrackSound::viola);
        quieter.gainDB = -6;
        return LibraryStore::Entry::chosen(quieter);
    };
    engine->setLibrary(InstrumentLibrary(store));
    rig.prepare(*engine, performanceOf({engineNote("a", "violin", 0, 1), engineNote("b", "viola", 0, 1)}));
    const auto generatorsAt = [&](const std::map<std::string, float>& gains) {
        engine->setGains(gains);
        RenderBox::Shared copy{engine->box()->emptyScheduler(), {}, {}, {}, Room::off, Room::off};
        engine->box()->withShared([&](RenderBox::Shared& shared) {
            copy.gains = shared.gains;
            copy.wanted = shared.wanted;
        });
        return copy;
    };
    EXPECT_EQ(generatorsAt({{"a", 2}}).wanted[0].reverbSend, 900);
    EXPECT_EQ(generatorsAt({{"a", 3}}).wanted[0].reverbSend, 1000);
    const auto silent = generatorsAt({{"a", 0}});
    EXPECT_EQ(silent.wanted[0].reverbSend, 0);
    EXPECT_EQ(silent.gains[0], 0);
    EXPECT_NEAR(silent.gains[1], 0.501, 0.001);
    EXPECT_EQ(silent.gains[5], 0); // indexes no track uses

    // Two room changes between renders: only the last reaches the synthesizer.
    store.room = Room::studio;
    engine->setLibrary(InstrumentLibrary(store));
    store.room = Room::chamber;
    engine->setLibrary(InstrumentLibrary(store));
    engine->start(0);
    engine->renderOffline(0.01);
    EXPECT_EQ(engine->box()->synth->room(), Room::chamber);
}

TEST(PlaybackEngine, SoundsAndFallbacks) {
    EngineRig rig;
    const auto engine = rig.offline();
    rig.prepare(*engine, performanceOf({engineNote("left", "acoustic grand", 0, 1), engineNote("right", "acoustic grand", 0, 1),
                                        engineNote("kit", "", 0, 1, 3600, TrackKind::drums),
                                        engineNote("harp", "orchestral harp", 0, 1)}));
    EXPECT_EQ(engine->box()->synth->bankLoads(), 1);
    EXPECT_EQ(engine->trackIndexes().at("right"), 1);
    std::vector<std::string> messages;
    for (const SoundFallback& fallback : engine->fallbacks()) messages.push_back(fallback.message());
    EXPECT_EQ(messages, (std::vector<std::string>{"The drums are silent on this Mac: the drum kit has no sound."}));
    EXPECT_FALSE(engine->resolved().contains("kit"));

    // A broken SFZ program: the violin plays the piano and says why.
    ScratchFolder folder;
    const auto broken = folder.write("violin.sfz", "<region> sample=nothing-here.wav");
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [broken](const sketch::Instrument& instrument) -> std::optional<LibraryStore::Entry> {
        if (instrument.name != "violin") return std::nullopt;
        return LibraryStore::Entry::chosen(SoundSource::sfz(broken, 0, false, 0.5, 0));
    };
    engine->setLibrary(InstrumentLibrary(store));
    const std::set<std::filesystem::path> before = engine->box()->synth->loadedBanks();
    rig.prepare(*engine, performanceOf({engineNote("solo", "violin", 0, 1)}));
    ASSERT_EQ(engine->fallbacks().size(), 1U);
    EXPECT_EQ(engine->fallbacks()[0].message(), "The sound bank violin.sfz could not be read; Violin plays as Piano.");
    EXPECT_EQ(engine->resolved().at("solo"), PlaybackEngine::pianoSource());
    EXPECT_EQ(engine->box()->synth->loadedBanks(), before);
    // Nothing of the failed program is kept: the next preparation tries it again.
    EXPECT_FALSE(SFZProgramCache::shared()->isReady(broken));
}

TEST(PlaybackEngine, WantedSoundsAndExtraSounds) {
    EngineRig rig;
    const auto engine = rig.offline();
    std::vector<sketch::PerformedNote> notes{engineNote("strings", "violin", 0, 1),
                                             engineNote("strings", "violin", 1, 1, 6000, TrackKind::notes, Articulation::pizzicato),
                                             engineNote("strings", "violin", 2, 1, 6000, TrackKind::notes, Articulation::pizzicato),
                                             engineNote("strings", "flute", 3, 1)};
    const std::vector<Wanted> wanted = engine->wantedSounds(notes);
    ASSERT_EQ(wanted.size(), 3U);
    EXPECT_EQ(wanted[1].track, std::string("strings\x01violin\x01pizzicato"));
    EXPECT_TRUE(wanted[1].isExtra);
    EXPECT_EQ(wanted[2].track, std::string("strings\x01" "flute\x01none"));
    rig.prepare(*engine, performanceOf(notes));
    EXPECT_TRUE(engine->resolved().contains(wanted[1].track));
    EXPECT_FALSE(engine->trackGainsDB().contains(wanted[1].track));

    std::vector<sketch::PerformedNote> many;
    for (int t = 0; t < 33; ++t) many.push_back(engineNote("t" + std::to_string(100 + t), "acoustic grand", t, 1));
    rig.prepare(*engine, performanceOf(many));
    EXPECT_EQ(engine->trackIndexes().size(), 32U);
    EXPECT_EQ(engine->trackIndexes().at("t131"), 31);
    EXPECT_FALSE(engine->trackIndexes().contains("t132"));

    sketch::PerformedNote joined = engineNote("x", "violin", 0, 0.004);
    joined.joinsNext = true;
    EXPECT_EQ(PlaybackEngine::adaptedNotes({joined}, {SoundSource::sfz("/a.sfz", 0, false, 0, 0)})[0].durationSeconds, 0.008);
    EXPECT_EQ(PlaybackEngine::adaptedNotes({joined}, {PlaybackEngine::pianoSource()})[0].durationSeconds, 0.004);
}

TEST(PlaybackEngine, OfflineRenderingInBlocks) {
    EngineRig rig;
    const auto engine = rig.offline();
    rig.prepare(*engine, performanceOf({engineNote("p", "acoustic grand", 0.75, 0.2)}));
    engine->start(0);
    std::vector<std::int64_t> steps;
    engine->box()->stepObserver = [&](std::int64_t frames) { steps.push_back(frames); };
    EXPECT_EQ(engine->renderOffline(0.2).left.size(), 8820U);
    EXPECT_EQ(steps, (std::vector<std::int64_t>{4096, 4096, 628}));
    steps.clear();
    EXPECT_EQ(engine->renderOffline(0.05).left.size(), 2205U);
    EXPECT_EQ(steps, std::vector<std::int64_t>{2205});
    engine->box()->stepObserver = nullptr;
    EXPECT_EQ(engine->renderOffline(176400.0 / 44100).left.size(), 176400U);
    EXPECT_TRUE(engine->renderOffline(0).left.empty());

    // A note at 0.75 s sounds in the second of two half-second renders, 0.25 s into it.
    const auto fresh = rig.offline();
    rig.prepare(*fresh, performanceOf({engineNote("p", "acoustic grand", 0.75, 0.2)}));
    fresh->start(0);
    const RenderedAudio first = fresh->renderOffline(0.5);
    const RenderedAudio second = fresh->renderOffline(0.5);
    const auto firstSound = [](const std::vector<float>& samples) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 1e-4) return static_cast<std::int64_t>(i);
        return std::int64_t{-1};
    };
    EXPECT_EQ(firstSound(first.left), -1);
    EXPECT_NEAR(static_cast<double>(firstSound(second.left)), 11025, 64);
}

TEST(PlaybackEngine, PlayheadAndPause) {
    EngineRig rig;
    const auto engine = rig.offline();
    rig.prepare(*engine, performanceOf({engineNote("p", "acoustic grand", 0, 30)}, 30));
    engine->start(-2);
    EXPECT_EQ(engine->startOffset(), 0);
    engine->start(10);
    engine->renderOffline(2.5);
    EXPECT_EQ(engine->currentTime(), 12.5);
    engine->movePlayhead(-5);
    EXPECT_EQ(engine->currentTime(), 7.5);
    engine->movePlayhead(-20);
    EXPECT_EQ(engine->currentTime(), 0);
    engine->start(3);
    engine->pause();
    EXPECT_EQ(engine->currentTime(), 3);
    engine->movePlayhead(2);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->currentTime(), 5);
    engine->stop();
    EXPECT_FALSE(engine->performance());
}

TEST(PlaybackEngine, ProgrammingChannels) {
    EngineRig rig;
    const auto engine = rig.offline();
    engine->setLibrary(sineLibrary());
    std::vector<sketch::PerformedNote> notes;
    for (int t = 0; t < 9; ++t) notes.push_back(engineNote("t" + std::to_string(t), "flute", 0, 1));
    notes.push_back(engineNote("t5", "flute", 0, 1, 6050));
    notes.push_back(engineNote("t9", "", 0, 1, 3600, TrackKind::drums));
    rig.prepare(*engine, performanceOf(notes));
    engine->start(0);
    EXPECT_TRUE(engine->channelsInUse().contains(5));
    EXPECT_TRUE(engine->channelsInUse().contains(37));
    EXPECT_TRUE(engine->channelsInUse().contains(9));
    EXPECT_EQ(engine->drumChannels(), std::set<std::int64_t>{9});

    // A track whose bank has gone from the synthesizer cannot be programmed.
    engine->box()->synth->retireAllBanks();
    engine->box()->synth->unloadRetired(true);
    EXPECT_EQ(errorOf([&] { engine->start(0); }), "The synthesiser call bank not loaded failed.");
    EXPECT_FALSE(engine->isPlaying());
}

TEST(PlaybackEngine, RescheduleKeepsUntouchedNotes) {
    EngineRig rig;
    const auto engine = rig.offline();
    engine->setLibrary(sineLibrary());
    const std::vector<sketch::PerformedNote> chord{engineNote("a", "flute", 0, 4, 6000), engineNote("a", "flute", 0, 4, 6400),
                                                   engineNote("b", "oboe", 0, 2, 7200)};
    rig.prepare(*engine, performanceOf(chord));
    engine->start(0);
    engine->renderOffline(1);
    const std::int64_t offsBefore = engine->box()->synth->noteOffs();
    const std::int64_t onsBefore = engine->box()->synth->noteOns();
    // The edit shortens b's note: the chord of a goes on, b's note is released at the swap.
    std::vector<sketch::PerformedNote> edited = chord;
    edited[2].durationSeconds = 1.5;
    rig.prepare(*engine, performanceOf(edited));
    bool done = false;
    engine->reschedule(0, [&](std::exception_ptr error) { done = !error; });
    rig.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(engine->box()->synth->noteOffs() - offsBefore, 1);
    EXPECT_EQ(engine->box()->synth->noteOns(), onsBefore);
    EXPECT_EQ(engine->currentTime(), 1);

    // Two requests in a row: only the second build is installed.
    const std::int64_t token = engine->scheduleToken();
    engine->reschedule(0.5, [](std::exception_ptr) {});
    engine->reschedule(0.25, [](std::exception_ptr) {});
    rig.settle();
    EXPECT_EQ(engine->scheduleToken(), token + 2);
    EXPECT_EQ(engine->currentTime(), 1.25);

    // While paused a reschedule starts playing at the shifted offset.
    engine->pause();
    engine->reschedule(0.5, [](std::exception_ptr) {});
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->startOffset(), 0.5);
}

TEST(PlaybackEngine, AuditionsAndHeldNotes) {
    EngineRig rig;
    const auto engine = rig.realtime();
    engine->setLibrary(sineLibrary());
    // The bank is not loaded yet: the held note waits for it; released first, it never sounds.
    const auto waiting = engine->holdNotes({engineNote("m", "flute", 0, 0.6)});
    ASSERT_TRUE(waiting);
    engine->release(*waiting);
    rig.settle();
    EXPECT_EQ(engine->box()->synth->noteOns(), 0);

    const auto synth = engine->box()->synth;
    engine->audition({engineNote("m", "flute", 0, 1.0), engineNote("m", "flute", 0, 2.5, 6400)});
    EXPECT_EQ(synth->noteOns(), 2);
    engine->audition({engineNote("m", "flute", 0, 0.6, 6700)});
    EXPECT_EQ(synth->noteOffs(), 2); // the first audition ended before the second began
    rig.clock->advance(0.59);
    EXPECT_EQ(engine->voiceCounts().size(), 1U);
    rig.clock->advance(0.02);
    EXPECT_TRUE(engine->voiceCounts().empty());
    rig.clock->advance(3);
    EXPECT_EQ(synth->noteOffs(), 3); // the first audition's timer never fired

    // The same key held twice: the second release sends the note-off.
    const auto first = engine->holdNotes({engineNote("m", "flute", 0, 0.6)});
    const auto second = engine->holdNotes({engineNote("m", "flute", 0, 0.6)}, true);
    const std::int64_t offs = synth->noteOffs();
    engine->release(*first);
    EXPECT_EQ(synth->noteOffs(), offs);
    engine->release(*second);
    EXPECT_EQ(synth->noteOffs(), offs + 1);

    // A capped held note ends after 4 seconds, an uncapped one when released.
    const auto capped = engine->holdNotes({engineNote("m", "flute", 0, 0.6)});
    const auto uncapped = engine->holdNotes({engineNote("m", "flute", 0, 0.6, 6200)}, true);
    rig.clock->advance(3.99);
    EXPECT_EQ(engine->voiceCounts().size(), 2U);
    rig.clock->advance(0.02);
    EXPECT_EQ(engine->voiceCounts().size(), 1U);
    engine->releaseAllHeld();
    EXPECT_TRUE(engine->voiceCounts().empty());
    (void)capped;
    (void)uncapped;

    // The output rests 5 seconds after the last sound, unless something sounds meanwhile.
    std::vector<float> left(44100);
    std::vector<float> right(44100);
    const auto pull = [&] { engine->box()->render(44100, left.data(), right.data()); }; // the releases die away
    const int stops = rig.output->stops;
    pull();
    rig.clock->advance(4.9);
    engine->audition({engineNote("m", "flute", 0, 0.1)});
    rig.clock->advance(0.2);
    pull();
    EXPECT_EQ(rig.output->stops, stops);
    rig.clock->advance(4.85);
    EXPECT_EQ(rig.output->stops, stops);
    rig.clock->advance(0.1);
    EXPECT_EQ(rig.output->stops, stops + 1);

    rig.prepare(*engine, performanceOf({engineNote("m", "flute", 0, 1)}));
    engine->start(0);
    EXPECT_EQ(engine->holdNotes({engineNote("m", "flute", 0, 0.6)}), std::nullopt);
}

TEST(PlaybackEngine, MetronomeClick) {
    EngineRig rig;
    const auto engine = rig.realtime();
    engine->setLibrary(sineLibrary());
    const auto clickRun = [&]() {
        std::optional<ClickRun> run;
        engine->box()->withShared([&](RenderBox::Shared& shared) { run = shared.scheduler.click; });
        return run;
    };
    // The kit loads for 1.3 seconds: two beats have passed, the click begins 0.2 s later on beat 2.
    engine->startClick({0.5, 0.5, 4, 0});
    rig.clock->advance(1.3);
    rig.settle();
    ASSERT_TRUE(clickRun());
    EXPECT_EQ(clickRun()->start, 8820);
    EXPECT_EQ(clickRun()->firstBeatInBar, 2);

    engine->startClick({0.5, 0.5, 4, 0});
    const std::optional<ClickRun> run = clickRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->start, 22050);
    EXPECT_EQ(run->samplesPerBeat, 22050);
    EXPECT_EQ(run->downbeatKey, 76);
    EXPECT_EQ(run->downbeatVelocity, 127);
    EXPECT_EQ(run->beatKey, 37);
    EXPECT_EQ(run->beatVelocity, 50);
    EXPECT_EQ(run->noteSamples, 2646);
    EXPECT_TRUE(run->isDownbeat(0));
    EXPECT_FALSE(run->isDownbeat(1));
    EXPECT_EQ(engine->clickChannel(), engine->trackIndexes().at("(click)"));

    std::vector<float> left(22051);
    std::vector<float> right(22051);
    const std::int64_t ons = engine->box()->synth->noteOns();
    engine->box()->render(22051, left.data(), right.data());
    EXPECT_EQ(engine->box()->synth->noteOns(), ons + 1);

    engine->startClick({0, 0.5, 0, 0});
    EXPECT_EQ(clickRun()->beatsPerBar, 1);
    EXPECT_TRUE(clickRun()->isDownbeat(3));
    engine->stopClick();
    EXPECT_FALSE(clickRun());

    rig.prepare(*engine, performanceOf({engineNote("m", "flute", 0, 1)}));
    engine->start(0);
    engine->startClick({0.5, 0.5, 4, 0});
    EXPECT_FALSE(clickRun());
}

TEST(PlaybackEngine, SampleProgramsWarmAhead) {
    ScratchFolder folder;
    folder.write("tone.wav", wavFile(1, 1, 44100, 16, sineData16(4410, 440, 44100, 0.5)));
    const auto program = folder.write("warm.sfz", "<region> sample=tone.wav");
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [program](const sketch::Instrument& instrument) -> std::optional<LibraryStore::Entry> {
        if (instrument.name != "oboe") return std::nullopt;
        return LibraryStore::Entry::chosen(SoundSource::sfz(program, 0, false, 0.2, 0));
    };
    EngineRig rig;
    const auto engine = rig.offline();
    engine->setLibrary(InstrumentLibrary(store));
    const std::vector<sketch::PerformedNote> notes{engineNote("a", "oboe", 0, 1), engineNote("b", "oboe", 0, 1),
                                                   engineNote("c", "flute", 0, 1)};
    EXPECT_EQ(engine->soundsStillLoading(notes), std::vector<std::string>{"oboe"});
    engine->prepareSamplePrograms(notes);
    EXPECT_EQ(rig.runner->runPending(), 1U);
    EXPECT_TRUE(engine->soundsStillLoading(notes).empty());
}

TEST(HeldQuantiser, ClickBeatsLaterOn) {
    using B = sketch::HeldQuantiser::ClickBeats;
    EXPECT_EQ((B{0.5, 0.5, 4, 0}.advanced(1.3)), (B{0.5 + 2 * 0.5 - 1.3, 0.5, 4, 2}));
    EXPECT_EQ((B{0.5, 0.5, 4, 0}.advanced(0.2)), (B{0.3, 0.5, 4, 0}));
    EXPECT_EQ((B{0.5, 0.5, 0, 3}.advanced(1.3)).beatsPerBar, 1);
    EXPECT_EQ((B{0.5, 0, 4, 1}.advanced(2)), (B{-1.5, 0, 4, 1}));
}

TEST(PlaybackEngine, SecondSampleBankLoadedMidSongKeepsTheFirstTracksSound) {
    ScratchFolder folder;
    const auto [low, high] = twoPitchPrograms(folder);
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [low, high](const sketch::Instrument& instrument) -> std::optional<LibraryStore::Entry> {
        return LibraryStore::Entry::chosen(SoundSource::sfz(instrument.name == "flute" ? low : high, 0, false, 0.2, 0));
    };
    store.room = Room::off;
    EngineRig rig;
    const auto engine = rig.offline();
    engine->setLibrary(InstrumentLibrary(store));
    const auto first = engineNote("a", "flute", 0, 20, 6900);
    rig.prepare(*engine, performanceOf({first}, 20));
    engine->start(0);
    engine->renderOffline(0.5);
    rig.prepare(*engine, performanceOf({first, engineNote("b", "oboe", 10, 1, 6900)}, 20));
    engine->reschedule(0, [](std::exception_ptr) {});
    rig.settle();
    EXPECT_EQ(engine->box()->synth->loadedBanks().size(), 2U);
    const RenderedAudio after = engine->renderOffline(0.5);
    EXPECT_NEAR(zeroCrossingHz(after.left, 0, after.left.size(), 44100), 440, 2);
}

} // namespace
} // namespace ondrel::playback
