#include "output/smf.hpp"

#include <gtest/gtest.h>

namespace ondrel::output {
namespace {

MidiBytes chunkData(const SMF::Track& track) {
    const MidiBytes chunk = track.chunk();
    return MidiBytes(chunk.begin() + 8, chunk.end());
}

TEST(SMFBytes, Encoders) {
    EXPECT_EQ(SMF::variableLength(0), (MidiBytes{0x00}));
    EXPECT_EQ(SMF::variableLength(127), (MidiBytes{0x7F}));
    EXPECT_EQ(SMF::variableLength(128), (MidiBytes{0x81, 0x00}));
    EXPECT_EQ(SMF::variableLength(516), (MidiBytes{0x84, 0x04}));
    EXPECT_EQ(SMF::variableLength(-5), (MidiBytes{0x00}));
    EXPECT_EQ(SMF::variableLength(1'000'000'000), (MidiBytes{0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(SMF::bigEndian32(0x01020304), (MidiBytes{1, 2, 3, 4}));
    EXPECT_EQ(SMF::bigEndian32(-1), (MidiBytes{0, 0, 0, 0}));
    EXPECT_EQ(SMF::bigEndian16(70'000), (MidiBytes{0xFF, 0xFF}));
}

TEST(SMFBytes, AnEmptyTrackHoldsOnlyItsEnd) {
    EXPECT_EQ(SMF::Track().chunk(), (MidiBytes{'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SMFBytes, MessagesAsBuilt) {
    const struct {
        void (*build)(SMF::Track&);
        MidiBytes bytes;
    } cases[] = {
        {[](SMF::Track& t) { t.tempo(500'000, 0); }, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {[](SMF::Track& t) { t.tempo(99'999'999, 0); }, {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
        {[](SMF::Track& t) { t.timeSignature(6, 8, 0); }, {0xFF, 0x58, 0x04, 6, 3, 18, 8}},
        {[](SMF::Track& t) { t.timeSignature(5, 6, 0); }, {0xFF, 0x58, 0x04, 5, 3, 18, 8}},
        {[](SMF::Track& t) { t.timeSignature(300, 1, 0); }, {0xFF, 0x58, 0x04, 255, 0, 18, 8}},
        {[](SMF::Track& t) { t.timeSignature(3, 0, 0); }, {0xFF, 0x58, 0x04, 3, 0, 18, 8}},
        {[](SMF::Track& t) { t.noteOn(60, 0, 1, 0); }, {0x91, 60, 1}},
        {[](SMF::Track& t) { t.noteOn(200, 300, 17, 0); }, {0x91, 72, 127}},
        {[](SMF::Track& t) { t.noteOff(60, 15, 0); }, {0x8F, 60, 0}},
        {[](SMF::Track& t) { t.program(130, 9, 0); }, {0xC9, 2}},
        {[](SMF::Track& t) { t.control(7, 200, 0, 0); }, {0xB0, 7, 72}},
        {[](SMF::Track& t) { t.pedal(true, 2, 0); }, {0xB2, 0x40, 0x7F}},
        {[](SMF::Track& t) { t.pedal(false, 2, 0); }, {0xB2, 0x40, 0x00}},
        {[](SMF::Track& t) { t.text(6, "bar 1", 0); }, {0xFF, 0x06, 5, 'b', 'a', 'r', ' ', '1'}},
        {[](SMF::Track& t) { t.sysEx({1, 2, 0xF7}, 0); }, {0xF0, 3, 1, 2, 0xF7}},
    };
    for (const auto& c : cases) {
        SMF::Track track;
        c.build(track);
        ASSERT_EQ(track.events.size(), 1U);
        EXPECT_EQ(track.events[0].bytes, c.bytes);
    }
}

TEST(SMFBytes, EventsAtOneTickGoSetupOffOnPedal) {
    SMF::Track track;
    track.noteOn(60, 100, 0, 480);
    track.pedal(true, 0, 480);
    track.noteOff(60, 0, 480);
    track.tempo(500'000, 480);
    track.noteOff(62, 0, 10);
    EXPECT_EQ(chunkData(track), (MidiBytes{0x0A, 0x80, 62, 0,                               // tick 10
                                           0x83, 0x56, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tick 480
                                           0x00, 0x80, 60, 0, 0x00, 0x90, 60, 100, 0x00, 0xB0, 0x40, 0x7F,
                                           0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SMFBytes, ANegativeFirstTickIsWrittenWithoutDelay) {
    SMF::Track track;
    track.noteOn(60, 100, 0, -20);
    EXPECT_EQ(chunkData(track), (MidiBytes{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SMFBytes, FileHeaderIsAlwaysFormatOne) {
    const MidiBytes file = SMF::file(480, {SMF::Track()});
    EXPECT_EQ(MidiBytes(file.begin(), file.begin() + 14),
              (MidiBytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0}));
    EXPECT_EQ(file.size(), 14U + 12U);
}

TEST(KeyTunings, CentsBecomeSemitoneAndFraction) {
    const struct {
        double cents;
        KeyTuning::Entry entry;
    } cases[] = {
        {6000, {60, 0}},       {6050, {60, 8192}},   {6099.999, {61, 0}}, {6025, {60, 4096}},
        {12'700, {127, 0}},    {13'000, {127, 0}},   {12'699.9999, {127, 0}}, {-30, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyTuning::entry(c.cents), c.entry) << c.cents;
    EXPECT_EQ(KeyTuning::word(6050), 0x00'40'3CU);
    EXPECT_EQ(KeyTuning::cents(60, 0x40, 0), 6050);
}

TEST(KeyTunings, TheTuningMessageAndItsSelection) {
    std::vector<double> table(61);
    for (std::size_t key = 0; key < table.size(); ++key) table[key] = static_cast<double>(key) * 100;
    table[60] = 6050;
    const MidiBytes data = KeyTuning::sysExData(table, 0, 3);
    ASSERT_EQ(data.size(), 516U);
    EXPECT_EQ(MidiBytes(data.begin(), data.begin() + 7), (MidiBytes{0x7F, 0x7F, 0x08, 0x07, 0, 3, 0x7F}));
    EXPECT_EQ(MidiBytes(data.begin() + 7, data.begin() + 11), (MidiBytes{1, 1, 0, 0}));
    const std::size_t key60 = 7 + 59 * 4;
    EXPECT_EQ(MidiBytes(data.begin() + key60, data.begin() + key60 + 4), (MidiBytes{60, 60, 0x40, 0}));
    // Keys past the table's end stay at equal temperament.
    const std::size_t key100 = 7 + 99 * 4;
    EXPECT_EQ(MidiBytes(data.begin() + key100, data.begin() + key100 + 4), (MidiBytes{100, 100, 0, 0}));
    EXPECT_EQ(data.back(), 0xF7);

    SMF::Track track;
    track.keyTuning(table, 2, 2, 0);
    ASSERT_EQ(track.events.size(), 9U);
    EXPECT_EQ(MidiBytes(track.events[0].bytes.begin(), track.events[0].bytes.begin() + 3), (MidiBytes{0xF0, 0x84, 0x04}));
    const std::vector<MidiBytes> controls{{0xB2, 0x65, 0}, {0xB2, 0x64, 4},    {0xB2, 0x06, 0},    {0xB2, 0x65, 0},
                                          {0xB2, 0x64, 3}, {0xB2, 0x06, 2}, {0xB2, 0x65, 0x7F}, {0xB2, 0x64, 0x7F}};
    for (std::size_t n = 0; n < controls.size(); ++n) EXPECT_EQ(track.events[n + 1].bytes, controls[n]);
}

} // namespace
} // namespace ondrel::output
