#pragma once

// The one routine every large download goes through: resume a partial file, retry failed
// attempts with growing pauses, check the finished file's SHA-256 digest, and start over once
// from nothing when a resumed file fails the check. The transfer is the caller's fetch.
// Everything here blocks the calling thread; it is meant for background work.

#include "ports/url.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <variant>

namespace ondrel::engine {

// The failure of one fetch attempt.
class FetchError : public std::exception {
public:
    // The server answered with a status that is not the expected one.
    struct Server {
        std::int64_t status = 0;
        bool operator==(const Server&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Offline {
        bool operator==(const Offline&) const = default;
    };
    struct Stalled {
        bool operator==(const Stalled&) const = default;
    };

    explicit FetchError(std::variant<Server, Failed, Offline, Stalled> value);

    static FetchError server(std::int64_t status) { return FetchError(Server{status}); }
    static FetchError failed(std::string message) { return FetchError(Failed{std::move(message)}); }
    static FetchError offline() { return FetchError(Offline{}); }
    static FetchError stalled() { return FetchError(Stalled{}); }

    // Worth another attempt: every case but a server status below 500 other than 408 and 429.
    bool isRetryable() const;
    const char* what() const noexcept override { return text.c_str(); }

    std::variant<Server, Failed, Offline, Stalled> value;

    bool operator==(const FetchError& other) const { return value == other.value; }

private:
    std::string text;
};

// The three effects a download needs besides the transfer, replaceable in tests.
class DownloadSteps {
public:
    virtual ~DownloadSteps() = default;

    // The file's digest as 64 lower-case hexadecimal digits.
    virtual std::string sha256(const std::filesystem::path& file, std::stop_token stop) = 0;
    // Removes a file; a failure is ignored.
    virtual void removeItem(const std::filesystem::path& file) = 0;
    // Pauses; throws ports::CancellationError when `stop` is requested.
    virtual void sleep(double seconds, std::stop_token stop) = 0;

protected:
    DownloadSteps() = default;
    DownloadSteps(const DownloadSteps&) = default;
    DownloadSteps& operator=(const DownloadSteps&) = default;
};

class DefaultDownloadSteps : public DownloadSteps {
public:
    std::string sha256(const std::filesystem::path& file, std::stop_token stop) override;
    void removeItem(const std::filesystem::path& file) override;
    // Waits on the monotonic clock, without tolerance.
    void sleep(double seconds, std::stop_token stop) override;
};

struct ResumableDownload {
    ResumableDownload() = delete;

    // The finished file does not have the expected digest.
    class Mismatch : public std::exception {
    public:
        const char* what() const noexcept override { return "The downloaded file is not the expected one."; }
    };

    // The pauses before the second, third and fourth attempt, in seconds.
    static constexpr std::array<double, 3> retryDelays{2, 4, 8};

    // Brings the file at its path up to the complete file, continuing from the bytes
    // already in it; reports a failed attempt as a FetchError.
    using Fetch = std::function<void(std::stop_token stop)>;

    // Downloads into `partialFile` until it has the expected digest (compared exactly) and
    // leaves it there. Throws Mismatch, the last FetchError, any other error of the fetch,
    // and the errors of creating the folder, hashing or pausing (CancellationError).
    static void run(const std::filesystem::path& partialFile, const std::string& expectedSHA256,
                    DownloadSteps& steps, const std::function<void(std::int64_t bytes)>& onRestart,
                    const Fetch& fetch, std::stop_token stop = {});
    // Runs the fetch, retrying a retryable FetchError up to three times after the pauses.
    static void withRetries(DownloadSteps& steps, const Fetch& fetch, std::stop_token stop = {});

    // Downloads come from HTTPS addresses only; any other address is refused with a
    // FetchError before anything is asked of the network.
    static void requireHTTPS(const ports::URL& source);
};

} // namespace ondrel::engine
