#include "playback/channel_planner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace ondrel::playback {

namespace {

struct PlannedChannel {
    std::array<std::optional<double>, 128> slots;
    std::vector<double> table;

    PlannedChannel() : table(128) {
        for (std::size_t key = 0; key < table.size(); ++key) table[key] = static_cast<double>(key) * 100;
    }

    bool takes(std::size_t key, double value) const { return !slots[key] || *slots[key] == value; }
    void assign(std::size_t key, double value) {
        slots[key] = value;
        table[key] = value;
    }
};

struct PlannerDecision {
    std::int64_t channel = 0;
    std::int64_t key = 0;
    bool mistuned = false;
};

// Performances never hold broken times, but a NaN start must not break the sort: it goes last.
bool plannedBefore(const sketch::PerformedNote& a, std::size_t ia, const sketch::PerformedNote& b, std::size_t ib) {
    const double x = a.startSeconds;
    const double y = b.startSeconds;
    const bool xNaN = std::isnan(x);
    const bool yNaN = std::isnan(y);
    if (xNaN != yNaN) return yNaN;
    if (!xNaN && x != y) return x < y;
    return ia < ib;
}

} // namespace

ChannelPlanner::Plan ChannelPlanner::plan(const std::vector<sketch::PerformedNote>& notes, std::int64_t octaveOffset,
                                          const std::optional<std::vector<std::int64_t>>& octaveOffsets,
                                          std::int64_t maxChannels) {
    Plan result;
    result.channelOfNote.assign(notes.size(), 0);
    result.keyOfNote.assign(notes.size(), 0);
    if (notes.empty()) return result;

    if (notes.front().kind == sketch::TrackKind::drums) {
        for (std::size_t i = 0; i < notes.size(); ++i) result.keyOfNote[i] = notes[i].midiNote;
        result.channelCount = 1;
        return result;
    }

    const std::size_t limit = static_cast<std::size_t>(std::max<std::int64_t>(maxChannels, 1));
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return plannedBefore(notes[a], a, notes[b], b); });

    std::vector<PlannedChannel> channels;
    std::unordered_map<double, PlannerDecision> memo;
    for (std::size_t i : order) {
        const std::int64_t octaves =
            octaveOffsets && i < octaveOffsets->size() ? (*octaveOffsets)[i] : octaveOffset;
        const double pitch = static_cast<double>(octaves) * 1200 + notes[i].cents;

        PlannerDecision decision;
        if (auto found = memo.find(pitch); found != memo.end()) {
            decision = found->second;
        } else {
            const double rawKey = std::floor(pitch / 100 + 0.25);
            // A NaN pitch lands on key 0 tuned to 0, and is mistuned like any pitch off the keyboard.
            const std::size_t key = !(rawKey >= 0) ? 0 : rawKey > 127 ? 127 : static_cast<std::size_t>(rawKey);
            const double value = !(pitch >= 0) ? 0 : std::min(pitch, 12700.0);
            const bool clamped = value != pitch || static_cast<double>(key) != rawKey;

            auto free = std::find_if(channels.begin(), channels.end(),
                                     [&](const PlannedChannel& channel) { return channel.takes(key, value); });
            if (free == channels.end() && channels.size() < limit) {
                channels.emplace_back();
                free = channels.end() - 1;
            }
            if (free != channels.end()) {
                free->assign(key, value);
                decision = {free - channels.begin(), static_cast<std::int64_t>(key), clamped};
            } else {
                std::size_t nearest = 0;
                for (std::size_t c = 1; c < channels.size(); ++c) {
                    if (std::fabs(channels[c].table[key] - value) < std::fabs(channels[nearest].table[key] - value))
                        nearest = c;
                }
                decision = {static_cast<std::int64_t>(nearest), static_cast<std::int64_t>(key), true};
            }
            memo.emplace(pitch, decision);
        }
        result.channelOfNote[i] = decision.channel;
        result.keyOfNote[i] = decision.key;
        if (decision.mistuned) result.mistuned.insert(static_cast<std::int64_t>(i));
    }

    result.channelCount = static_cast<std::int64_t>(channels.size());
    for (PlannedChannel& channel : channels) result.tables.push_back(std::move(channel.table));
    return result;
}

} // namespace ondrel::playback
