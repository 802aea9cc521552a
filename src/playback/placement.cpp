#include "playback/placement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace ondrel::playback {

namespace {

struct RoomRow {
    const char* raw;
    const char* title;
    double size;
    double damping;
    double width;
    double level;
    double tail;
};

constexpr std::array<RoomRow, 4> roomRows{{
    {"off", "Off", 0, 0, 0, 0, 0},
    {"studio", "Studio", 0, 0.4, 0.6, 0.5, 1.5},
    {"chamber", "Chamber", 0.35, 0.5, 0.8, 0.35, 2.5},
    {"concertHall", "Concert Hall", 0.6, 0.5, 1.0, 0.27, 4.0},
}};

const RoomRow& roomRow(Room room) { return roomRows.at(static_cast<std::size_t>(room)); }

double clampedOrZero(double value, double low, double high) { return std::isnan(value) ? 0 : std::clamp(value, low, high); }

} // namespace

std::string rawValue(Room room) { return roomRow(room).raw; }
std::string title(Room room) { return roomRow(room).title; }
double roomSize(Room room) { return roomRow(room).size; }
double damping(Room room) { return roomRow(room).damping; }
double width(Room room) { return roomRow(room).width; }
double level(Room room) { return roomRow(room).level; }
double tailSeconds(Room room) { return roomRow(room).tail; }

double Placement::ChannelGenerators::value(ChannelGenerator generator) const {
    switch (generator) {
    case ChannelGenerator::pan: return pan;
    case ChannelGenerator::attenuation: return attenuation;
    case ChannelGenerator::filterCutoff: return filterCutoff;
    case ChannelGenerator::reverbSend: return reverbSend;
    }
    return 0;
}

Placement::Placement(double pan, double distance)
    : pan_(clampedOrZero(pan, -1, 1)), distance_(clampedOrZero(distance, 0, 1)) {}

void Placement::setPan(double pan) { pan_ = clampedOrZero(pan, -1, 1); }
void Placement::setDistance(double distance) { distance_ = clampedOrZero(distance, 0, 1); }

Placement Placement::defaultPlacement(const sketch::Instrument& instrument) {
    static const std::map<std::string, Placement, std::less<>> byName = [] {
        std::map<std::string, Placement, std::less<>> table;
        const auto group = [&](std::initializer_list<const char*> names, double pan, double distance) {
            for (const char* name : names) table.emplace(name, Placement(pan, distance));
        };
        group({"violin", "fiddle"}, -0.6, 0.25);
        group({"viola"}, 0.3, 0.3);
        group({"cello"}, 0.5, 0.3);
        group({"contrabass", "acoustic bass"}, 0.7, 0.4);
        group({"string ensemble 1", "string ensemble 2", "tremolo strings", "pizzicato strings"}, 0, 0.3);
        group({"piccolo", "flute", "oboe", "english horn", "clarinet", "bassoon", "soprano sax", "alto sax",
               "tenor sax", "baritone sax"},
              0, 0.45);
        group({"french horn"}, -0.3, 0.55);
        group({"trumpet", "muted trumpet", "brass section"}, 0.3, 0.6);
        group({"trombone"}, 0.4, 0.6);
        group({"tuba"}, 0.7, 0.6);
        group({"timpani", "taiko drum", "melodic tom", "woodblock", "agogo", "synth drum", "reverse cymbal",
               "standard kit"},
              0, 0.8);
        group({"orchestral harp"}, -0.6, 0.4);
        return table;
    }();
    if (auto found = byName.find(instrument.name); found != byName.end()) return found->second;
    using F = sketch::Instrument::Family;
    switch (instrument.family) {
    case F::keys: return {-0.4, 0.35};
    case F::strings: return {0, 0.3};
    case F::brass: return {0.3, 0.6};
    case F::plucked: return {-0.6, 0.4};
    case F::percussion: return {0, 0.8};
    case F::winds:
    case F::voice:
    case F::guitars:
    case F::synths:
    case F::mallets:
    case F::world: return {0, 0.5};
    }
    return {0, 0.5};
}

Placement::ChannelGenerators Placement::channelGenerators(double level) const {
    ChannelGenerators generators;
    generators.pan = 500 * pan_;
    generators.attenuation = 5.5 * distance_ * 10;
    generators.filterCutoff = -2400 * distance_;
    const double r = reverbAmount();
    generators.reverbSend = (!(level > 0) || !(r * level > 0)) ? 0 : std::min(1.0, r * level) * 1000;
    return generators;
}

} // namespace ondrel::playback

namespace ondrel::sketch {

template <>
std::optional<playback::Room> fromRawValue<playback::Room>(std::string_view text) {
    for (playback::Room room : allCases<playback::Room>())
        if (playback::rawValue(room) == text) return room;
    return std::nullopt;
}

template <>
std::vector<playback::Room> allCases<playback::Room>() {
    return {playback::Room::off, playback::Room::studio, playback::Room::chamber, playback::Room::concertHall};
}

template <>
std::vector<playback::ChannelGenerator> allCases<playback::ChannelGenerator>() {
    return {playback::ChannelGenerator::pan, playback::ChannelGenerator::attenuation,
            playback::ChannelGenerator::filterCutoff, playback::ChannelGenerator::reverbSend};
}

} // namespace ondrel::sketch
