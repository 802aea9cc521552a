#pragma once

// Where an instrument sounds on the stage (pan and distance) and the reverberant room all
// instruments share.

#include "sketch/values/enum_text.hpp"
#include "sketch/values/instrument.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::playback {

enum class Room { off, studio, chamber, concertHall };

std::string rawValue(Room room);
std::string title(Room room);
// The reverb unit's parameters for the room.
double roomSize(Room room);
double damping(Room room);
double width(Room room);
double level(Room room);
// How long an offline render goes on after the music so that the reverb dies away.
double tailSeconds(Room room);

// The generator of the synthesizer that each channel setting of a placement drives.
enum class ChannelGenerator { pan, attenuation, filterCutoff, reverbSend };

struct Placement {
    // Offsets added to a preset's own generators on every channel of the instrument's track.
    struct ChannelGenerators {
        double pan = 0;          // tenths of a percent, -500 ... 500
        double attenuation = 0;  // centibels
        double filterCutoff = 0; // cents
        double reverbSend = 0;   // tenths of a percent, 0 ... 1000

        static ChannelGenerators neutral() { return {}; }
        double value(ChannelGenerator generator) const;

        bool operator==(const ChannelGenerators&) const = default;
    };

    Placement() = default;
    // Clamps pan into -1 ... 1 and distance into 0 ... 1; a NaN becomes 0.
    Placement(double pan, double distance);

    double pan() const { return pan_; }
    double distance() const { return distance_; }
    void setPan(double pan);
    void setDistance(double distance);

    static Placement neutral() { return {}; }
    static Placement defaultPlacement(const sketch::Instrument& instrument);

    double levelDB() const { return -5.5 * distance_; }
    double cutoffCents() const { return -2400 * distance_; }
    double reverbAmount() const { return 0.08 + 0.37 * distance_; }
    // The generator offsets at a linear level (1 = unchanged); the level scales the reverb send.
    ChannelGenerators channelGenerators(double level) const;

    bool operator==(const Placement&) const = default;

private:
    double pan_ = 0;
    double distance_ = 0;
};

} // namespace ondrel::playback

namespace ondrel::sketch {
template <>
std::optional<playback::Room> fromRawValue<playback::Room>(std::string_view text);
template <>
std::vector<playback::Room> allCases<playback::Room>();
template <>
std::vector<playback::ChannelGenerator> allCases<playback::ChannelGenerator>();
} // namespace ondrel::sketch
