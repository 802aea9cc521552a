#include "ports/in_memory/in_memory_recording_player.hpp"

#include <algorithm>
#include <exception>

namespace ondrel::ports {

void InMemoryRecordingPlayer::load(const URL& url, const std::string& contentType,
                                   std::function<void(RecordingLoadResult)> completion) {
    unload();
    ++loads;
    if (holdsLoads) {
        held.push_back([this, url, contentType, completion = std::move(completion)] {
            finishLoad(url, contentType, completion);
        });
        return;
    }
    finishLoad(url, contentType, completion);
}

void InMemoryRecordingPlayer::finishLoad(const URL& url, const std::string& contentType,
                                         const std::function<void(RecordingLoadResult)>& completion) {
    if (unreadable.contains(url)) {
        if (completion) {
            completion(RecordingLoadResult::failure(
                std::make_exception_ptr(RecordingPlayerError::unreadable())));
        }
        return;
    }
    loadedURL = url;
    loadedContentType = contentType;
    const auto known = durations.find(url);
    duration = known != durations.end() ? known->second : defaultDuration;
    if (completion) {
        completion(RecordingLoadResult::success(duration));
    }
}

void InMemoryRecordingPlayer::unload() {
    loadedURL.reset();
    loadedContentType.reset();
    playing = false;
    position = 0;
    duration = 0;
}

void InMemoryRecordingPlayer::play() {
    if (loadedURL) {
        playing = true;
    }
}

void InMemoryRecordingPlayer::pause() { playing = false; }

void InMemoryRecordingPlayer::seek(double seconds) {
    if (!loadedURL) {
        return;
    }
    position = std::clamp(seconds, 0.0, duration);
    seekPositions.push_back(position);
}

void InMemoryRecordingPlayer::releaseHeldLoads() {
    auto waiting = std::move(held);
    held.clear();
    for (auto& resume : waiting) {
        resume();
    }
}

void InMemoryRecordingPlayer::advance(double seconds) {
    if (!playing) {
        return;
    }
    position = std::min(duration, position + seconds * speed);
    if (position >= duration) {
        playing = false;
        if (onEvent) {
            onEvent(RecordingPlayerEvent::ended());
        }
    }
}

void InMemoryRecordingPlayer::interrupt() {
    if (!playing) {
        return;
    }
    playing = false;
    if (onEvent) {
        onEvent(RecordingPlayerEvent::interrupted());
    }
}

} // namespace ondrel::ports
