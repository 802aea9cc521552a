#include "output/midi_file_writer.hpp"
#include "midi_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace ondrel::output {
namespace {

MidiBytes metaBytes(std::uint8_t type, const std::string& text) {
    MidiBytes bytes{0xFF, type, static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The events of a track whose first byte has the given high nibble (or equals it, for FF and F0).
std::vector<ReadEvent> eventsOf(const std::vector<ReadEvent>& track, std::uint8_t status) {
    std::vector<ReadEvent> found;
    for (const ReadEvent& event : track) {
        const std::uint8_t first = event.bytes.at(0);
        if (first == status || (status < 0xF0 && (first & 0xF0) == status)) found.push_back(event);
    }
    return found;
}

struct HeardNote {
    std::int64_t channel, key, velocity, start, end;
    bool operator==(const HeardNote&) const = default;
};

// Pairs note-ons with the next note-off of the same channel and key.
std::vector<HeardNote> heardNotes(const std::vector<ReadEvent>& track) {
    std::vector<HeardNote> notes;
    std::map<std::pair<int, int>, std::vector<std::size_t>> open;
    for (const ReadEvent& event : track) {
        const int kind = event.bytes[0] & 0xF0;
        const int channel = event.bytes[0] & 0x0F;
        if (kind == 0x90) {
            open[{channel, event.bytes[1]}].push_back(notes.size());
            notes.push_back({channel, event.bytes[1], event.bytes[2], event.tick, -1});
        } else if (kind == 0x80) {
            auto& waiting = open[{channel, event.bytes[1]}];
            if (waiting.empty()) throw std::runtime_error("a note-off without a note-on");
            notes[waiting.front()].end = event.tick;
            waiting.erase(waiting.begin());
        }
    }
    return notes;
}

TEST(MidiExport, OnePianoTrackAtASteadyTempo) {
    const sketch::Song song = midiSong({midiTrack("piano")});
    const std::vector<sketch::PerformedNote> notes{midiNote("piano", 6000, 0, 0.5, 80), midiNote("piano", 6400, 0.5, 1.5, 90),
                                                   midiNote("piano", 6050, 2.25, 0.25, 100)};
    const MidiExport result = MidiFileWriter::exportSong(song, notes, steadyBars({1, 2}), {}, "Little Song");
    const ReadFile file = readMidiFile(result.data);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 480);
    ASSERT_EQ(file.tracks.size(), 2U);
    EXPECT_TRUE(result.omittedTracks.empty());

    EXPECT_EQ(file.tracks[0], (std::vector<ReadEvent>{{0, metaBytes(3, "Little Song")},
                                                      {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                                      {0, {0xFF, 0x58, 0x04, 4, 2, 18, 8}},
                                                      {0, metaBytes(6, "bar 1 pass 1")},
                                                      {1920, metaBytes(6, "bar 2 pass 1")}}));

    const std::vector<ReadEvent>& piano = file.tracks[1];
    EXPECT_EQ(piano.at(0), (ReadEvent{0, metaBytes(3, "piano")}));
    // Two channels, for the quarter-tone note: bank, program and key tuning for each.
    EXPECT_EQ(eventsOf(piano, 0xC0), (std::vector<ReadEvent>{{0, {0xC0, 0}}, {0, {0xC1, 0}}}));
    const std::vector<ReadEvent> tunings = eventsOf(piano, 0xF0);
    ASSERT_EQ(tunings.size(), 2U);
    const std::size_t key60 = 3 + 7 + 59 * 4;
    EXPECT_EQ(MidiBytes(tunings[0].bytes.begin() + 8, tunings[0].bytes.begin() + 10), (MidiBytes{0, 0x7F}));
    EXPECT_EQ(MidiBytes(tunings[0].bytes.begin() + static_cast<std::ptrdiff_t>(key60),
                        tunings[0].bytes.begin() + static_cast<std::ptrdiff_t>(key60) + 4),
              (MidiBytes{60, 60, 0, 0}));
    EXPECT_EQ(MidiBytes(tunings[1].bytes.begin() + static_cast<std::ptrdiff_t>(key60),
                        tunings[1].bytes.begin() + static_cast<std::ptrdiff_t>(key60) + 4),
              (MidiBytes{60, 60, 0x40, 0}));
    EXPECT_EQ(tunings[1].bytes[8], 1);

    EXPECT_EQ(heardNotes(piano), (std::vector<HeardNote>{{0, 60, 80, 0, 480}, {0, 64, 90, 480, 1920},
                                                         {1, 60, 100, 2160, 2400}}));
    EXPECT_EQ(result.allocation.tracks.at(0).channels, (std::vector<std::int64_t>{0, 1}));
}

TEST(MidiExport, PitchedTracksBeyondTheLimitAreLeftOut) {
    std::vector<sketch::Track> tracks;
    std::vector<sketch::PerformedNote> notes;
    const std::vector<std::string> names{"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                         "j", "k", "l", "m", "n", "o", "horn", "tuba"};
    for (const std::string& name : names) {
        tracks.push_back(midiTrack(name));
        notes.push_back(midiNote(name, 6000, 0));
    }
    const MidiExport result = MidiFileWriter::exportSong(midiSong(tracks), notes, steadyBars({1}), {}, "Band");
    EXPECT_EQ(result.omittedTracks, (std::vector<std::string>{"horn", "tuba"}));
    const ReadFile file = readMidiFile(result.data);
    ASSERT_EQ(file.tracks.size(), 16U);
    EXPECT_EQ(file.tracks[0].at(1),
              (ReadEvent{0, metaBytes(1, "A MIDI file holds 15 pitched tracks and the drums. Left out: horn, tuba.")}));
    EXPECT_FALSE(result.allocation.overflow);
    EXPECT_EQ(result.allocation.channelOfNote[15], 0);
}

TEST(MidiExport, DrumsPlayOnChannelNineWithOneProgramChange) {
    const sketch::Song song = midiSong({midiTrack("kit", sketch::TrackKind::drums), midiTrack("toms", sketch::TrackKind::drums),
                                        midiTrack("silent")});
    const auto drum = [](const std::string& track, double cents, double start) {
        return midiNote(track, cents, start, 0.1, 100, sketch::TrackKind::drums);
    };
    const MidiExport result = MidiFileWriter::exportSong(
        song, {drum("kit", 3600, 0), drum("toms", 4500, 0.5), drum("kit", 3800, 1)}, steadyBars({1}), {}, "Beat");
    const ReadFile file = readMidiFile(result.data);
    ASSERT_EQ(file.tracks.size(), 4U);
    EXPECT_EQ(eventsOf(file.tracks[1], 0xC0), (std::vector<ReadEvent>{{0, {0xC9, 0}}}));
    EXPECT_TRUE(eventsOf(file.tracks[2], 0xC0).empty());
    EXPECT_TRUE(eventsOf(file.tracks[1], 0xF0).empty());
    EXPECT_EQ(heardNotes(file.tracks[1]), (std::vector<HeardNote>{{9, 36, 100, 0, 96}, {9, 38, 100, 960, 1056}}));
    EXPECT_EQ(heardNotes(file.tracks[2]), (std::vector<HeardNote>{{9, 45, 100, 480, 576}}));
    // A track without notes holds only its name.
    EXPECT_EQ(file.tracks[3], (std::vector<ReadEvent>{{0, metaBytes(3, "silent")}}));
}

TEST(MidiExport, RepeatsShortNotesAndPedals) {
    sketch::Song song = midiSong({midiTrack("piano")}, sketch::Meter(3, 4));
    std::vector<sketch::PlayheadMark> marks = steadyBars({1, 2, 1, 2});
    marks[2].pass = 2;
    marks[3].pass = 2;
    const std::vector<sketch::PerformedNote> notes{midiNote("piano", 6000, 0, 0.0005), midiNote("piano", 6050, 1)};
    const std::vector<sketch::PedalEvent> pedals{{"piano", 0.25, true}, {"other", 0.5, true}, {"piano", 1.5, false}};
    const MidiExport result = MidiFileWriter::exportSong(song, notes, marks, pedals, "Again");
    const ReadFile file = readMidiFile(result.data);

    EXPECT_EQ(eventsOf(file.tracks[0], 0xFF),
              (std::vector<ReadEvent>{{0, metaBytes(3, "Again")},
                                      {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                      {0, {0xFF, 0x58, 0x04, 3, 2, 18, 8}},
                                      {0, metaBytes(6, "bar 1 pass 1")},
                                      {1920, metaBytes(6, "bar 2 pass 1")},
                                      {3840, metaBytes(6, "bar 1 pass 2")},
                                      {5760, metaBytes(6, "bar 2 pass 2")}}));

    const std::vector<ReadEvent>& piano = file.tracks[1];
    EXPECT_EQ(heardNotes(piano), (std::vector<HeardNote>{{0, 60, 90, 0, 1}, {1, 60, 90, 960, 1440}}));
    EXPECT_EQ(eventsOf(piano, 0xB0).size(), 2U * (2 + 8) + 4);
    std::vector<ReadEvent> sustain;
    for (const ReadEvent& event : eventsOf(piano, 0xB0)) {
        if (event.bytes[1] == 0x40) sustain.push_back(event);
    }
    EXPECT_EQ(sustain, (std::vector<ReadEvent>{{240, {0xB0, 0x40, 0x7F}}, {240, {0xB1, 0x40, 0x7F}},
                                               {1440, {0xB0, 0x40, 0x00}}, {1440, {0xB1, 0x40, 0x00}}}));
    EXPECT_EQ(MidiFileWriter::pedalsByTrack(pedals).at("piano").size(), 2U);
}

} // namespace
} // namespace ondrel::output
