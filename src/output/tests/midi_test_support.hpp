#pragma once

// Songs, performances and a small Standard MIDI file reader for the MIDI tests.

#include "output/smf.hpp"
#include "sketch/model/song.hpp"
#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ondrel::output {

inline sketch::Track midiTrack(const std::string& variable, sketch::TrackKind kind = sketch::TrackKind::notes,
                               std::optional<std::string> sound = std::nullopt, bool isVoice = false) {
    sketch::TrackMetadata metadata;
    metadata.sound = std::move(sound);
    return sketch::Track(variable, kind, isVoice, metadata);
}

// A song of the given tracks whose form is one section of 4/4 over bars 1 to 8.
inline sketch::Song midiSong(std::vector<sketch::Track> tracks, sketch::Meter meter = sketch::Meter(4, 4)) {
    sketch::Song song;
    song.form = sketch::Form({sketch::Section{std::nullopt, meter, sketch::Tempo{}, std::nullopt, sketch::BarRange{1, 8}}},
                             {sketch::SkeletonItem::bars(1, 8)});
    song.tracks = std::move(tracks);
    return song;
}

inline sketch::PerformedNote midiNote(const std::string& track, double cents, double start, double duration = 0.5,
                                      std::int64_t velocity = 90, sketch::TrackKind kind = sketch::TrackKind::notes,
                                      std::optional<std::string> sound = std::nullopt) {
    return sketch::PerformedNote(track, track, kind, sketch::Instrument(sound, kind), start, duration, cents, velocity);
}

// Played bars of four quarter notes at a steady tempo, one after another from 0 seconds.
inline std::vector<sketch::PlayheadMark> steadyBars(std::vector<std::int64_t> printed, double bpm = 120) {
    std::vector<sketch::PlayheadMark> marks;
    const sketch::TempoCurve curve{bpm, bpm, 4};
    double start = 0;
    for (std::size_t n = 0; n < printed.size(); ++n) {
        marks.push_back({start, curve.seconds(), static_cast<std::int64_t>(n) + 1, printed[n], 1, 0, curve});
        start += curve.seconds();
    }
    return marks;
}

// One event of a read file at its absolute tick.
struct ReadEvent {
    std::int64_t tick = 0;
    MidiBytes bytes;

    bool operator==(const ReadEvent&) const = default;
};

struct ReadFile {
    std::int64_t format = 0;
    std::int64_t division = 0;
    std::vector<std::vector<ReadEvent>> tracks;
};

// Reads a file back without running status, as the writer never uses it.
inline ReadFile readMidiFile(const MidiBytes& data) {
    std::size_t at = 0;
    const auto need = [&](std::size_t count) {
        if (at + count > data.size()) throw std::runtime_error("the file ends early");
    };
    const auto number = [&](std::size_t count) {
        need(count);
        std::int64_t value = 0;
        for (std::size_t n = 0; n < count; ++n) value = value * 256 + data[at++];
        return value;
    };
    const auto variable = [&] {
        std::int64_t value = 0;
        for (int n = 0; n < 4; ++n) {
            need(1);
            const std::uint8_t byte = data[at++];
            value = value * 128 + (byte & 0x7F);
            if ((byte & 0x80) == 0) return value;
        }
        throw std::runtime_error("a variable-length number runs over four bytes");
    };
    const auto tag = [&](const char* expected) {
        need(4);
        if (std::string(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at) + 4) != expected)
            throw std::runtime_error(std::string("no ") + expected);
        at += 4;
    };

    ReadFile file;
    tag("MThd");
    if (number(4) != 6) throw std::runtime_error("header length");
    file.format = number(2);
    const std::int64_t count = number(2);
    file.division = number(2);
    for (std::int64_t t = 0; t < count; ++t) {
        tag("MTrk");
        const auto end = at + static_cast<std::size_t>(number(4));
        std::vector<ReadEvent> events;
        std::int64_t tick = 0;
        while (at < end) {
            tick += variable();
            const std::size_t start = at;
            need(1);
            const std::uint8_t status = data[at++];
            if (status == 0xFF) {
                need(1);
                ++at;
                at += static_cast<std::size_t>(variable());
            } else if (status == 0xF0) {
                at += static_cast<std::size_t>(variable());
            } else if ((status & 0xF0) == 0xC0) {
                at += 1;
            } else if (status >= 0x80) {
                at += 2;
            } else {
                throw std::runtime_error("running status");
            }
            need(0);
            events.push_back({tick, MidiBytes(data.begin() + static_cast<std::ptrdiff_t>(start),
                                              data.begin() + static_cast<std::ptrdiff_t>(at))});
        }
        if (at != end || events.empty() || events.back().bytes != MidiBytes{0xFF, 0x2F, 0x00})
            throw std::runtime_error("track end");
        events.pop_back();
        file.tracks.push_back(std::move(events));
    }
    if (at != data.size()) throw std::runtime_error("bytes after the last track");
    return file;
}

} // namespace ondrel::output
