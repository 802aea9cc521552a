#include "playback/sample_decoding.hpp"
#include "playback/sample_memory.hpp"

#include "playback_test_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::playback {
namespace {

DecodedSample wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, const std::string& data) {
    return DecodedSample::fromWavData(wavFile(tag, channels, 44100, bits, data), "/s/a.wav");
}

std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return out;
}

TEST(SampleDecoding, WavConversions) {
    EXPECT_EQ(wav(1, 1, 8, bytesOf({0x80, 0x00, 0xFF})).channels[0].high, (std::vector<std::int16_t>{0, -32768, 32512}));
    const DecodedSample f = wav(3, 1, 32, floats({1.0F, -1.0F, 2.0F, NAN}));
    EXPECT_EQ(f.channels[0].high, (std::vector<std::int16_t>{32767, -32768, 32767, 32767}));
    EXPECT_EQ(*f.channels[0].low, (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF, 0xFF}));
    const DecodedSample deep = wav(1, 1, 24, bytesOf({0x12, 0x34, 0x56}));
    EXPECT_EQ(deep.channels[0].high, (std::vector<std::int16_t>{0x5634}));
    EXPECT_EQ(*deep.channels[0].low, (std::vector<std::uint8_t>{0x12}));
    EXPECT_EQ(wav(1, 1, 32, bytesOf({0x01, 0x12, 0x34, 0x56})).channels[0].high, (std::vector<std::int16_t>{0x5634}));
    // 10 bytes of 16-bit stereo hold 2 frames.
    const DecodedSample stereo = wav(1, 2, 16, std::string(10, '\1'));
    EXPECT_EQ(stereo.channels.size(), 2U);
    EXPECT_EQ(stereo.frameCount(), 2);
    EXPECT_EQ(stereo.channels[0].low, std::nullopt);

    // The extensible form carries the format in its sub-format.
    std::string extensible = wavFile(0xFFFE, 1, 44100, 24, bytesOf({0, 0, 0x40}));
    extensible.replace(16, 4, std::string("\x1a\0\0\0", 4));
    std::string extra(10, '\0');
    extra[8] = 1; // sub-format tag 1 at offset 24 of the chunk
    extensible.insert(20 + 16, extra);
    extensible.replace(4, 4, std::string(1, static_cast<char>(extensible.size() - 8)) + std::string(3, '\0'));
    EXPECT_EQ(DecodedSample::fromWavData(extensible, "x").channels[0].high, (std::vector<std::int16_t>{0x4000}));
}

TEST(SampleDecoding, WavRefusals) {
    const auto failure = [](const std::string& bytes) -> std::string {
        try {
            DecodedSample::fromWavData(bytes, "/s/a.wav");
        } catch (const DecodeError& error) {
            return error.textualForm();
        }
        return "decoded";
    };
    EXPECT_EQ(failure(std::string("RIFF\0\0\0\0WAVE", 12)), "unreadable(\"/s/a.wav\")");
    EXPECT_EQ(failure(wavFile(1, 1, 44100, 12, "ab")), "unsupported(\"WAV format 1 at 12 bits\")");
    EXPECT_EQ(failure(wavFile(3, 1, 44100, 64, std::string(8, '\0'))), "unsupported(\"WAV format 3 at 64 bits\")");
    EXPECT_EQ(failure(wavFile(0xFFFE, 1, 44100, 24, "abc")), "unsupported(\"WAV format 65534 at 24 bits\")");
    EXPECT_EQ(failure(wavFile(1, 0, 44100, 16, "ab")), "unreadable(\"/s/a.wav\")");
    // A RIFF file of another form type still decodes.
    std::string form = wavFile(1, 1, 44100, 16, "ab");
    form.replace(8, 4, "XXXX");
    EXPECT_EQ(failure(form), "decoded");
    // A data chunk that claims more than the file holds is cut at the end.
    std::string cut = wavFile(1, 1, 44100, 16, "abcd");
    cut.resize(cut.size() - 2);
    EXPECT_EQ(DecodedSample::fromWavData(cut, "x").frameCount(), 1);
}

TEST(SampleDecoding, Loops) {
    EXPECT_EQ(DecodedSample::fromWavData(wavFile(1, 1, 44100, 16, "abcd", std::pair<std::uint32_t, std::uint32_t>{3, 9}), "x").loop,
              (std::pair<std::int64_t, std::int64_t>{3, 9}));
    std::string noLoops = wavFile(1, 1, 44100, 16, "abcd", std::pair<std::uint32_t, std::uint32_t>{3, 9});
    noLoops[12 + 8 + 16 + 8 + 28] = 0; // the loop count
    EXPECT_EQ(DecodedSample::fromWavData(noLoops, "x").loop, std::nullopt);
}

TEST(SampleDecoding, EveryPrefixOfAFileDecodesOrFailsCleanly) {
    ScratchFolder folder;
    std::vector<std::int32_t> interleaved;
    for (int i = 0; i < 3000; ++i) {
        interleaved.push_back(static_cast<std::int32_t>(std::lround(std::sin(i * 0.05) * 3000000)));
        interleaved.push_back(-interleaved.back() / 2);
    }
    ASSERT_TRUE(writeFlac(folder.path() / "whole.flac", interleaved, 2, 24, 48000));
    const std::string flac = readBytes(folder.path() / "whole.flac");
    const DecodedSample whole = DecodedSample::fromContentsOf(folder.path() / "whole.flac");
    EXPECT_EQ(whole.rate, 48000);
    EXPECT_EQ(whole.bits, 24);
    EXPECT_EQ(whole.frameCount(), 3000);
    EXPECT_EQ(whole.channels[0].high[10], static_cast<std::int16_t>(interleaved[20] >> 8));
    EXPECT_EQ((*whole.channels[0].low)[10], static_cast<std::uint8_t>(interleaved[20] & 0xFF));
    const std::string wave = wavFile(1, 2, 44100, 24, std::string(600, '\x31'), std::pair<std::uint32_t, std::uint32_t>{1, 5});

    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"cut.flac", flac}, {"cut.wav", wave}}) {
        for (std::size_t length = 0; length <= bytes.size(); length += (length < 200 ? 1 : 97)) {
            const std::filesystem::path file = folder.write(name, bytes.substr(0, length));
            try {
                const DecodedSample sample = DecodedSample::fromContentsOf(file);
                EXPECT_FALSE(sample.channels.empty()) << name << " " << length;
            } catch (const DecodeError& error) {
                EXPECT_EQ(error.which(), DecodeError::Case::unreadable) << name << " " << length;
            }
        }
    }
}

TEST(SampleDecoding, Onsets) {
    const auto onsetOf = [](const std::string& data, std::uint32_t rate) {
        return DecodedSample::fromWavData(wavFile(1, 1, rate, 16, data), "x");
    };
    const DecodedSample silent = onsetOf(std::string(4000, '\0'), 44100);
    EXPECT_EQ(SampleOnset::measure(silent.channels, 44100), (std::pair<SampleOnset::Points, double>{{0, 0}, -144}));
    const DecodedSample shortOne = onsetOf(sineData16(400, 440, 44100, 0.5), 44100);
    const auto [points, level] = SampleOnset::measure(shortOne.channels, 44100);
    EXPECT_EQ(points, (SampleOnset::Points{0, 0}));
    EXPECT_EQ(level, SampleOnset::overallLevelDB(shortOne.channels));
    // Two seconds of silence before a tone: the points stop at one second.
    const DecodedSample late = onsetOf(sineData16(44100 * 3, 440, 44100, 0.5, 88200), 44100);
    const auto [latePoints, lateLevel] = SampleOnset::measure(late.channels, 44100);
    EXPECT_EQ(latePoints, (SampleOnset::Points{44000, 44000}));
    // A tone after 0.1 s of silence: its lead-in lies just before it, in 110-frame windows.
    const DecodedSample tone = onsetOf(sineData16(44100, 440, 44100, 0.5, 4410), 44100);
    const auto [tonePoints, toneLevel] = SampleOnset::measure(tone.channels, 44100);
    EXPECT_EQ(tonePoints.leadIn % 110, 0);
    EXPECT_GE(tonePoints.leadIn, 4000);
    EXPECT_LE(tonePoints.leadIn, 4410);
    EXPECT_GE(tonePoints.body, tonePoints.leadIn);
    EXPECT_NEAR(toneLevel, 10 * std::log10(0.125 * 32767.0 * 32767 / 1073741824.0), 0.2);
    EXPECT_EQ(SampleOnset::measure(tone.channels, 300).first.leadIn % 1, 0);
}

TEST(WAV, WriterAndReader) {
    const std::string bytes = WAV::encode({0.5F, -1.5F, 2.0F}, {0, 0, 0, 0, 0}, 44100);
    EXPECT_EQ(bytes.size(), 44U + 12U);
    EXPECT_EQ(WAV::samples(bytes), (std::vector<std::int16_t>{16384, 0, -32767, 0, 32767, 0}));
    const std::string empty = WAV::encode({}, {}, 44100);
    EXPECT_EQ(empty.size(), 44U);
    EXPECT_EQ(empty.substr(4, 4), std::string("\x24\0\0\0", 4));
    EXPECT_EQ(empty.substr(40, 4), std::string("\0\0\0\0", 4));
    std::string odd = wavFile(1, 1, 44100, 16, "abc");
    EXPECT_EQ(WAV::samples(odd).size(), 1U);
    EXPECT_THROW(WAV::samples("RIFF"), WAV::Unreadable);
    try {
        WAV::samples(std::string("RIFF\0\0\0\0WAVE", 12));
    } catch (const WAV::Unreadable& error) {
        EXPECT_EQ(error.description(), "no data chunk");
    }
}

TEST(SampleMemory, ChannelsAndLedger) {
    const SampleChannel empty({}, std::nullopt);
    EXPECT_EQ(empty.storedFrames(), 64);
    EXPECT_EQ(empty.storedBytes(), 128);
    EXPECT_EQ(SampleChannel({}, std::vector<std::uint8_t>{}).storedBytes(), 192);
    EXPECT_EQ(SampleChannel(std::vector<std::int16_t>(48, 1), std::nullopt).storedFrames(), 64);
    const SampleChannel sound(std::vector<std::int16_t>(49, 7), std::nullopt);
    EXPECT_EQ(sound.storedFrames(), 65);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sound.highBase()[i], 0);
        EXPECT_EQ(sound.highBase()[sound.storedFrames() - 1 - i], 0);
    }
    EXPECT_EQ(sound.highBase()[8], 7);

    DecodedSample deep;
    deep.channels = {{std::vector<std::int16_t>(100000), std::vector<std::uint8_t>(100000)},
                     {std::vector<std::int16_t>(100000), std::vector<std::uint8_t>(100000)}};
    const PlayableSample playable(std::move(deep));
    EXPECT_EQ(playable.channels[0]->storedBytes(), 300048);
    EXPECT_EQ(playable.storedBytes(), 600096);
    const PlayableSample copy = playable;
    EXPECT_EQ(copy.channels[0].get(), playable.channels[0].get());

    DecodedByteLedger ledger;
    ledger.add(10);
    ledger.subtract(4);
    EXPECT_EQ(ledger.alive(), 6);
}

} // namespace
} // namespace ondrel::playback
