#include "output/smf.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ondrel::output {

namespace {

constexpr std::int64_t largestVariableLength = 268'435'455;

std::uint8_t smfData(std::int64_t value) { return static_cast<std::uint8_t>(value & 0x7F); }
std::uint8_t smfStatus(std::uint8_t kind, std::int64_t channel) {
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}

void appendBytes(MidiBytes& out, const MidiBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

} // namespace

MidiBytes SMF::variableLength(std::int64_t value) {
    auto rest = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, largestVariableLength));
    MidiBytes groups{static_cast<std::uint8_t>(rest & 0x7F)};
    rest >>= 7;
    while (rest > 0) {
        groups.push_back(static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
        rest >>= 7;
    }
    std::reverse(groups.begin(), groups.end());
    return groups;
}

MidiBytes SMF::bigEndian32(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 4'294'967'295));
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

MidiBytes SMF::bigEndian16(std::int64_t value) {
    const auto v = static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65'535));
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

void SMF::Track::meta(std::uint8_t type, const MidiBytes& data, std::int64_t tick) {
    MidiBytes bytes{0xFF, type};
    appendBytes(bytes, variableLength(static_cast<std::int64_t>(data.size())));
    appendBytes(bytes, data);
    events.push_back({tick, Order::setup, std::move(bytes)});
}

void SMF::Track::text(std::uint8_t type, std::string_view text, std::int64_t tick) {
    meta(type, MidiBytes(text.begin(), text.end()), tick);
}

void SMF::Track::tempo(std::int64_t microseconds, std::int64_t tick) {
    const auto v = static_cast<std::uint32_t>(std::clamp<std::int64_t>(microseconds, 0, 16'777'215));
    events.push_back({tick, Order::setup,
                      {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v)}});
}

void SMF::Track::timeSignature(std::int64_t numerator, std::int64_t denominator, std::int64_t tick) {
    std::uint8_t power = 0;
    while (power < 63 && (std::int64_t{1} << power) < denominator) ++power;
    events.push_back({tick, Order::setup,
                      {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(std::clamp<std::int64_t>(numerator, 0, 255)), power,
                       18, 8}});
}

void SMF::Track::program(std::int64_t program, std::int64_t channel, std::int64_t tick) {
    events.push_back({tick, Order::setup, {smfStatus(0xC0, channel), smfData(program)}});
}

void SMF::Track::control(std::int64_t controller, std::int64_t value, std::int64_t channel, std::int64_t tick) {
    events.push_back({tick, Order::setup, {smfStatus(0xB0, channel), smfData(controller), smfData(value)}});
}

void SMF::Track::noteOn(std::int64_t key, std::int64_t velocity, std::int64_t channel, std::int64_t tick) {
    events.push_back({tick, Order::noteOn,
                      {smfStatus(0x90, channel), smfData(key),
                       static_cast<std::uint8_t>(std::clamp<std::int64_t>(velocity, 1, 127))}});
}

void SMF::Track::noteOff(std::int64_t key, std::int64_t channel, std::int64_t tick) {
    events.push_back({tick, Order::noteOff, {smfStatus(0x80, channel), smfData(key), 0}});
}

void SMF::Track::pedal(bool down, std::int64_t channel, std::int64_t tick) {
    events.push_back({tick, Order::pedal, {smfStatus(0xB0, channel), 0x40, static_cast<std::uint8_t>(down ? 0x7F : 0)}});
}

void SMF::Track::sysEx(const MidiBytes& data, std::int64_t tick) {
    MidiBytes bytes{0xF0};
    appendBytes(bytes, variableLength(static_cast<std::int64_t>(data.size())));
    appendBytes(bytes, data);
    events.push_back({tick, Order::setup, std::move(bytes)});
}

void SMF::Track::keyTuning(const std::vector<double>& table, std::int64_t channel, std::int64_t program,
                           std::int64_t tick) {
    sysEx(KeyTuning::sysExData(table, 0, program), tick);
    control(0x65, 0, channel, tick);
    control(0x64, 4, channel, tick);
    control(0x06, 0, channel, tick);
    control(0x65, 0, channel, tick);
    control(0x64, 3, channel, tick);
    control(0x06, program, channel, tick);
    control(0x65, 0x7F, channel, tick);
    control(0x64, 0x7F, channel, tick);
}

MidiBytes SMF::Track::chunk() const {
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (events[a].tick != events[b].tick) return events[a].tick < events[b].tick;
        return events[a].order < events[b].order;
    });

    MidiBytes data;
    std::int64_t previous = 0;
    for (std::size_t index : order) {
        const Event& event = events[index];
        std::int64_t delta = 0;
        if (__builtin_sub_overflow(event.tick, previous, &delta)) delta = largestVariableLength;
        appendBytes(data, variableLength(delta));
        appendBytes(data, event.bytes);
        previous = event.tick;
    }
    appendBytes(data, {0x00, 0xFF, 0x2F, 0x00});

    MidiBytes chunk{'M', 'T', 'r', 'k'};
    appendBytes(chunk, bigEndian32(static_cast<std::int64_t>(data.size())));
    appendBytes(chunk, data);
    return chunk;
}

MidiBytes SMF::file(std::int64_t division, const std::vector<Track>& tracks) {
    MidiBytes bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    appendBytes(bytes, bigEndian16(static_cast<std::int64_t>(tracks.size())));
    appendBytes(bytes, bigEndian16(division));
    for (const Track& track : tracks) appendBytes(bytes, track.chunk());
    return bytes;
}

KeyTuning::Entry KeyTuning::entry(double cents) {
    const double c = std::isnan(cents) ? 0 : std::clamp(cents, 0.0, 12'700.0);
    int semitone = static_cast<int>(std::floor(c / 100));
    int fraction = static_cast<int>(std::round((c - 100 * semitone) / 100 * 16'384));
    if (fraction >= 16'384) {
        fraction = 0;
        semitone = std::min(semitone + 1, 127);
    } else if (semitone >= 127) {
        // 7F 7F 7F would mean "no change".
        semitone = 127;
        fraction = std::min(fraction, 16'382);
    }
    return {semitone, fraction};
}

std::uint32_t KeyTuning::word(double cents) {
    const Entry e = entry(cents);
    return static_cast<std::uint32_t>(e.semitone) | (static_cast<std::uint32_t>(e.fraction >> 7) << 8) |
           (static_cast<std::uint32_t>(e.fraction & 0x7F) << 16);
}

double KeyTuning::cents(int semitone, int msb, int lsb) {
    return semitone * 100.0 + (msb * 128.0 + lsb) * 100.0 / 16'384.0;
}

MidiBytes KeyTuning::sysExData(const std::vector<double>& table, std::int64_t bank, std::int64_t program) {
    MidiBytes data{0x7F, 0x7F, 0x08, 0x07, smfData(bank), smfData(program), 0x7F};
    for (std::size_t key = 1; key <= 127; ++key) {
        const Entry e = entry(key < table.size() ? table[key] : static_cast<double>(key) * 100);
        data.insert(data.end(), {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(e.semitone),
                                 static_cast<std::uint8_t>(e.fraction >> 7), static_cast<std::uint8_t>(e.fraction & 0x7F)});
    }
    data.push_back(0xF7);
    return data;
}

} // namespace ondrel::output
