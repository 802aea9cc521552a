#include "playback/offline_render.hpp"
#include "playback/sample_decoding.hpp"

#include "engine_test_support.hpp"
#include "playback_test_support.hpp"

#include "sketch/model/song.hpp"
#include "sketch/validation/parse_sketch.hpp"

#include <cmath>

namespace ondrel::playback {
namespace {

// A piano plays A4 at 0.5 s, a contrabass A2 at 1 s, at 120 quarter notes per minute.
sketch::Performance smallSong(const InstrumentLibrary& library) {
    const std::string text =
        "\\version \"2.24.0\"\n\\language \"english\"\nform = {\n  \\key c \\major \\time 4/4 \\tempo 4 = 120 s1 |\n}\n\n"
        "piano = {\n  r4 a'4 r2 |\n}\n\nbass = {\n  r2 a,2 |\n}\n\n\\score {\n  <<\n"
        "    \\new Staff = \"piano\" \\with { midiInstrument = \"acoustic grand\" } << \\form \\piano >>\n"
        "    \\new Staff = \"bass\" \\with { midiInstrument = \"contrabass\" } << \\form \\bass >>\n  >>\n}\n";
    const sketch::ParseResult read = sketch::parseSketch(text);
    if (!read.song) throw std::logic_error("the song does not read");
    return library.performance(*read.song);
}

double zeroCrossingRate(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    return zeroCrossingHz(samples, from, to, 44100);
}

double energyOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    return energy(samples.data() + from, to - from);
}

TEST(OfflineRender, SmallSongToWav) {
    const InstrumentLibrary library = sineLibrary(Room::off, 0.2);
    const sketch::Performance performance = smallSong(library);
    const std::string wav = OfflineRender::wavData(performance, std::nullopt, library);
    // The last note-off is at 1.99 s (frame 87759); the tail is the 0.2 s release.
    const std::uint32_t frames = 87760 + 8820;
    std::string header = "RIFF";
    appendLittleEndian(header, frames * 4 + 36, 4);
    header += "WAVEfmt ";
    for (auto [value, bytes] : {std::pair{16, 4}, {1, 2}, {2, 2}, {44100, 4}, {44100 * 4, 4}, {4, 2}, {16, 2}})
        appendLittleEndian(header, static_cast<std::uint64_t>(value), bytes);
    header += "data";
    appendLittleEndian(header, frames * 4, 4);
    ASSERT_EQ(wav.size(), 44 + frames * 4U);
    EXPECT_EQ(wav.substr(0, 44), header);
    EXPECT_EQ(OfflineRender::wavData(performance, std::nullopt, library), wav);

    const std::vector<std::int16_t> samples = WAV::samples(wav);
    std::vector<float> left;
    std::vector<float> right;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        left.push_back(static_cast<float>(samples[i]) / 32767.0F);
        right.push_back(static_cast<float>(samples[i + 1]) / 32767.0F);
    }
    // Silence until the first note, sound within 64 frames of it.
    EXPECT_EQ(energyOf(left, 0, 22050) + energyOf(right, 0, 22050), 0);
    EXPECT_GT(energyOf(left, 22050, 22050 + 64), 0);
    EXPECT_NEAR(zeroCrossingRate(left, 26460, 39690), 440, 8);
    EXPECT_NEAR(zeroCrossingRate(right, 52920, 79380), 110, 4);
    // The piano stands left of centre, the contrabass right.
    EXPECT_GT(energyOf(left, 26460, 39690), 1.5 * energyOf(right, 26460, 39690));
    EXPECT_GT(energyOf(right, 52920, 79380), 1.5 * energyOf(left, 52920, 79380));
}

TEST(OfflineRender, ThroughTheGeneralMidiBank) {
    const std::filesystem::path bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(bank)) GTEST_SKIP() << "TimGM6mb is not installed";
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [bank](const sketch::Instrument& instrument) -> std::optional<LibraryStore::Entry> {
        SoundSource source;
        source.bankFile = bank;
        source.program = static_cast<std::uint8_t>(instrument.program);
        source.bank = instrument.isStandardKit() ? 128 : 0;
        source.releaseSeconds = 1;
        return LibraryStore::Entry::chosen(source);
    };
    store.room = Room::off;
    const InstrumentLibrary library(store);
    const OfflineRender::Audio audio = OfflineRender::render(smallSong(library), std::nullopt, library);
    EXPECT_TRUE(audio.fallbacks.empty());
    EXPECT_EQ(energyOf(audio.left, 0, 22050), 0);
    EXPECT_GT(energyOf(audio.left, 22050, 44100), 1);
    EXPECT_GT(energyOf(audio.left, 26460, 39690), energyOf(audio.right, 26460, 39690));
    EXPECT_GT(energyOf(audio.right, 52920, 79380), 0.01);
}

TEST(OfflineRender, LengthsFallbacksAndMissingBanks) {
    EXPECT_TRUE(OfflineRender::render({}, std::nullopt, sineLibrary(Room::off)).left.empty());
    EXPECT_EQ(OfflineRender::render({}, std::nullopt, sineLibrary(Room::concertHall)).left.size(), 176400U);
    EXPECT_EQ(OfflineRender::render(performanceOf({engineNote("a", "acoustic grand", 0, 1)}), std::nullopt,
                                    sineLibrary(Room::off, 0.5), 44100, 0)
                  .left.size(),
              44100U + 1);

    // The built-in library: a harp and a timpani fall back to the piano, the kit is silent.
    const OfflineRender::Audio fallen = OfflineRender::render(
        performanceOf({engineNote("h", "orchestral harp", 0, 1), engineNote("h2", "orchestral harp", 0, 1),
                       engineNote("k", "", 0, 1, 3600, sketch::TrackKind::drums)}),
        std::nullopt, InstrumentLibrary::builtIn());
    std::vector<std::string> messages;
    for (const SoundFallback& fallback : fallen.fallbacks) messages.push_back(fallback.message());
    EXPECT_EQ(messages, (std::vector<std::string>{"Harp plays as Piano on this Mac.",
                                                  "The drums are silent on this Mac: the drum kit has no sound."}));
    EXPECT_GT(energyOf(fallen.left, 0, 22050), 0);

    ScratchFolder folder;
    try {
        OfflineRender::render(performanceOf({engineNote("c", "cello", 0, 1)}), folder.path(), InstrumentLibrary::builtIn());
        ADD_FAILURE();
    } catch (const OfflineRender::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "sound bank strings/cello.sf2 not found");
    }
    std::filesystem::create_directories(folder.path() / "strings");
    std::filesystem::copy_file(*SoundCatalog::bankURL(TrackSound::cello), folder.path() / "strings" / "cello.sf2");
    EXPECT_GT(OfflineRender::render(performanceOf({engineNote("c", "cello", 0, 1)}), folder.path(), InstrumentLibrary::builtIn())
                  .left.size(),
              44100U);

    const auto broken = folder.write("violin.sfz", "<region> sample=nothing-here.wav");
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [broken](const sketch::Instrument&) -> std::optional<LibraryStore::Entry> {
        return LibraryStore::Entry::chosen(SoundSource::sfz(broken, 0, false, 0.5, 0));
    };
    try {
        OfflineRender::render(performanceOf({engineNote("v", "violin", 0, 1)}), std::nullopt, InstrumentLibrary(store));
        ADD_FAILURE();
    } catch (const FluidSynthesizer::Failure& failure) {
        EXPECT_EQ(failure.message(), "The sound bank violin.sfz could not be loaded.");
    }
}

} // namespace
} // namespace ondrel::playback
