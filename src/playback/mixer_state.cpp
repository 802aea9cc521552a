#include "playback/mixer_state.hpp"

#include <algorithm>

namespace ondrel::playback {

TrackMix MixerState::mix(const std::string& track) const {
    auto found = tracks.find(track);
    return found == tracks.end() ? TrackMix{} : found->second;
}

bool MixerState::hasSolo() const {
    return std::any_of(tracks.begin(), tracks.end(), [](const auto& entry) { return entry.second.isSoloed; });
}

void MixerState::setVolume(float volume, const std::string& track) {
    tracks[track].volume = !(volume > 0) ? 0.0F : std::min(volume, 1.0F);
}

void MixerState::setMuted(bool muted, const std::string& track) { tracks[track].isMuted = muted; }

void MixerState::setSoloed(bool soloed, const std::string& track) { tracks[track].isSoloed = soloed; }

float MixerState::gain(const std::string& track) const {
    const TrackMix m = mix(track);
    if (hasSolo()) return m.isSoloed ? m.volume : 0.0F;
    return m.isMuted ? 0.0F : m.volume;
}

} // namespace ondrel::playback
