#pragma once

// The per-track mix of a document while it plays: volume, mute and solo, and the gain at
// which each track sounds. The mix is not written into the sketch.

#include <map>
#include <string>

namespace ondrel::playback {

struct TrackMix {
    static constexpr float defaultVolume = 0.8F;

    float volume = defaultVolume;
    bool isMuted = false;
    bool isSoloed = false;

    bool operator==(const TrackMix&) const = default;
};

struct MixerState {
    // By the track's variable name.
    std::map<std::string, TrackMix> tracks;

    TrackMix mix(const std::string& track) const;
    float volume(const std::string& track) const { return mix(track).volume; }
    bool isMuted(const std::string& track) const { return mix(track).isMuted; }
    bool isSoloed(const std::string& track) const { return mix(track).isSoloed; }
    bool hasSolo() const;
    // Clamped into 0 ... 1.
    void setVolume(float volume, const std::string& track);
    void setMuted(bool muted, const std::string& track);
    void setSoloed(bool soloed, const std::string& track);
    // While any track is soloed, the soloed tracks' volumes and silence elsewhere; otherwise
    // the volume of every track that is not muted.
    float gain(const std::string& track) const;

    bool operator==(const MixerState&) const = default;
};

} // namespace ondrel::playback
