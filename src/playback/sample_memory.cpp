#include "playback/sample_memory.hpp"

#include <algorithm>

namespace ondrel::playback {

SampleChannel::SampleChannel(const std::vector<std::int16_t>& high, const std::optional<std::vector<std::uint8_t>>& low)
    : frames_(static_cast<std::int64_t>(high.size())), storedFrames_(std::max<std::int64_t>(frames_, 48) + 16),
      high_(std::make_unique<std::int16_t[]>(static_cast<std::size_t>(storedFrames_))) {
    std::copy(high.begin(), high.end(), high_.get() + 8);
    if (low) {
        low_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(storedFrames_));
        std::copy_n(low->begin(), std::min(low->size(), high.size()), low_.get() + 8);
    }
}

std::int64_t SampleChannel::storedBytes() const { return storedFrames_ * 2 + (low_ ? storedFrames_ : 0); }

PlayableSample::PlayableSample(DecodedSample&& decoded)
    : rate(decoded.rate), bits(decoded.bits), loop(decoded.loop), onset(decoded.onset), levelDB(decoded.levelDB) {
    for (DecodedChannel& channel : decoded.channels) {
        channels.push_back(std::make_shared<const SampleChannel>(channel.high, channel.low));
        channel = DecodedChannel{};
    }
}

std::int64_t PlayableSample::storedBytes() const {
    std::int64_t bytes = 0;
    for (const auto& channel : channels) bytes += channel->storedBytes();
    return bytes;
}

void DecodedByteLedger::add(std::int64_t bytes) {
    std::lock_guard guard(lock_);
    alive_ += bytes;
}

void DecodedByteLedger::subtract(std::int64_t bytes) {
    std::lock_guard guard(lock_);
    alive_ -= bytes;
}

std::int64_t DecodedByteLedger::alive() const {
    std::lock_guard guard(lock_);
    return alive_;
}

} // namespace ondrel::playback
