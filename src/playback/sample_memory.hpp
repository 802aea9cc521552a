#pragma once

// Decoded SFZ samples in fixed-address buffers that the synthesizer plays in place, with
// zero guard frames around the sound, and the running count of the bytes they hold.

#include "playback/sample_decoding.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ondrel::playback {

// One channel of a sample: 8 zero frames, the sound, and at least 8 more zero frames.
class SampleChannel {
public:
    SampleChannel(const std::vector<std::int16_t>& high, const std::optional<std::vector<std::uint8_t>>& low);
    SampleChannel(const SampleChannel&) = delete;
    SampleChannel& operator=(const SampleChannel&) = delete;

    std::int64_t frames() const { return frames_; }
    std::int64_t storedFrames() const { return storedFrames_; }
    const std::int16_t* highBase() const { return high_.get(); }
    // None for sources of 16 bits or fewer.
    const std::uint8_t* lowBase() const { return low_.get(); }
    std::int64_t storedBytes() const;

private:
    std::int64_t frames_;
    std::int64_t storedFrames_;
    std::unique_ptr<std::int16_t[]> high_;
    std::unique_ptr<std::uint8_t[]> low_;
};

struct PlayableSample {
    std::int64_t rate = 0;
    std::int64_t bits = 0;
    std::vector<std::shared_ptr<const SampleChannel>> channels;
    std::optional<std::pair<std::int64_t, std::int64_t>> loop;
    SampleOnset::Points onset;
    double levelDB = -144;

    explicit PlayableSample(DecodedSample&& decoded);

    std::int64_t storedBytes() const;
};

// How many bytes the samples of all living decoded programs of one cache hold.
class DecodedByteLedger {
public:
    void add(std::int64_t bytes);
    void subtract(std::int64_t bytes);
    std::int64_t alive() const;

private:
    mutable std::mutex lock_;
    std::int64_t alive_ = 0;
};

} // namespace ondrel::playback
