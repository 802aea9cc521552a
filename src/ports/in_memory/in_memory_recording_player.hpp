#pragma once

#include "ports/recording_player_port.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::ports {

// A recording player without audio, for tests: durations and unreadable files are told to
// it, time moves only through `advance(by)`, and loads can be held back until released.
class InMemoryRecordingPlayer : public RecordingPlayerPort {
public:
    explicit InMemoryRecordingPlayer(double defaultDuration) : defaultDuration(defaultDuration) {}

    void load(const URL& url, const std::string& contentType,
              std::function<void(RecordingLoadResult)> completion) override;
    void unload() override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double currentTime() const override { return position; }
    bool isPlaying() const override { return playing; }
    double rate() const override { return speed; }
    void setRate(double rate) override { speed = rate; }

    // Resumes every held load, in the order they began waiting.
    void releaseHeldLoads();
    // While playing, moves the position by `seconds` times the rate, up to the end; reaching
    // the end stops playing and reports `ended`.
    void advance(double seconds);
    // While playing, stops playing and reports `interrupted`.
    void interrupt();

    const std::optional<URL>& loaded() const { return loadedURL; }
    const std::optional<std::string>& loadedType() const { return loadedContentType; }
    std::ptrdiff_t loadCount() const { return loads; }
    // Every position set by `seek`, after clamping.
    const std::vector<double>& seeks() const { return seekPositions; }
    std::size_t heldCount() const { return held.size(); }

    double defaultDuration;                // duration of a recording not in `durations`
    std::map<URL, double> durations;       // duration per recording
    std::set<URL> unreadable;              // recordings whose load fails
    bool holdsLoads = false;               // when true, loads wait until released

private:
    void finishLoad(const URL& url, const std::string& contentType,
                    const std::function<void(RecordingLoadResult)>& completion);

    std::optional<URL> loadedURL;
    std::optional<std::string> loadedContentType;
    std::ptrdiff_t loads = 0;
    std::vector<double> seekPositions;
    bool playing = false;
    double position = 0;
    double speed = 1;
    double duration = 0;
    std::vector<std::function<void()>> held;
};

} // namespace ondrel::ports
