#pragma once

#include "ports/url.hpp"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace ondrel::ports {

// What a recording player reports by itself.
class RecordingPlayerEvent {
public:
    struct Failed {
        std::string message; // a sentence saying what went wrong
        bool operator==(const Failed&) const = default;
    };
    struct Ended {
        bool operator==(const Ended&) const = default;
    };
    struct Interrupted {
        bool operator==(const Interrupted&) const = default;
    };

    static RecordingPlayerEvent failed(std::string message) { return {Failed{std::move(message)}}; }
    static RecordingPlayerEvent ended() { return {Ended{}}; }
    static RecordingPlayerEvent interrupted() { return {Interrupted{}}; }

    std::variant<Failed, Ended, Interrupted> value;

    bool operator==(const RecordingPlayerEvent&) const = default;
};

// The one typed failure of a recording player. It carries no text: callers choose their own
// wording.
class RecordingPlayerError : public std::exception {
public:
    enum class Case { unreadable }; // the file cannot be played

    explicit RecordingPlayerError(Case which) : value(which) {}
    static RecordingPlayerError unreadable() { return RecordingPlayerError(Case::unreadable); }

    const char* what() const noexcept override { return "The recording cannot be played."; }
    bool operator==(const RecordingPlayerError& other) const { return value == other.value; }

    Case value;
};

// How a load ended: the recording's duration in seconds, or the error it failed with
// (a RecordingPlayerError, or the platform's own error unchanged).
struct RecordingLoadResult {
    std::optional<double> duration;
    std::exception_ptr error;

    static RecordingLoadResult success(double seconds) { return {seconds, nullptr}; }
    static RecordingLoadResult failure(std::exception_ptr failure) { return {std::nullopt, failure}; }
    // The duration; rethrows the error of a failed load.
    double value() const {
        if (error) {
            std::rethrow_exception(error);
        }
        return duration.value_or(0.0);
    }
};

// Plays audio recordings. A main-thread port: used only on the main thread, and its
// callbacks (the load completions among them) are called there.
class RecordingPlayerPort {
public:
    virtual ~RecordingPlayerPort() = default;

    // Loads a local audio file and hands its duration in seconds to `completion` when done.
    // A load first does what `unload()` does, so a failed load leaves nothing loaded. The
    // content type (a MIME type) tells the player the format where the file name does not.
    virtual void load(const URL& url, const std::string& contentType,
                      std::function<void(RecordingLoadResult)> completion) = 0;
    // Forgets the loaded recording: nothing is loaded, not playing, position 0.
    virtual void unload() = 0;
    // Plays from `currentTime()` at `rate()`; without a loaded recording it does nothing.
    virtual void play() = 0;
    // Stops playing and keeps the position.
    virtual void pause() = 0;
    // Moves the position to `seconds` clamped to the recording; without one it does nothing.
    virtual void seek(double seconds) = 0;
    virtual double currentTime() const = 0;
    virtual bool isPlaying() const = 0;
    // The playback speed as a factor, 1 for normal speed.
    virtual double rate() const = 0;
    virtual void setRate(double rate) = 0;

    // Receives every event the player reports.
    std::function<void(const RecordingPlayerEvent&)> onEvent;

protected:
    RecordingPlayerPort() = default;
    RecordingPlayerPort(const RecordingPlayerPort&) = default;
    RecordingPlayerPort& operator=(const RecordingPlayerPort&) = default;
};

} // namespace ondrel::ports
