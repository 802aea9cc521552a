#include "engine/downloads/resumable_download.hpp"

#include "engine/downloads/file_digest.hpp"
#include "ports/cancellation.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ondrel::engine {

namespace {

std::string fetchErrorText(const std::variant<FetchError::Server, FetchError::Failed, FetchError::Offline,
                                              FetchError::Stalled>& value) {
    if (const auto* server = std::get_if<FetchError::Server>(&value)) {
        return "The server answered with status " + std::to_string(server->status) + ".";
    }
    if (const auto* failed = std::get_if<FetchError::Failed>(&value)) {
        return failed->message;
    }
    if (std::holds_alternative<FetchError::Offline>(value)) {
        return "There is no network connection.";
    }
    return "The download stopped receiving data.";
}

} // namespace

FetchError::FetchError(std::variant<Server, Failed, Offline, Stalled> value)
    : value(std::move(value)), text(fetchErrorText(this->value)) {}

bool FetchError::isRetryable() const {
    if (const auto* server = std::get_if<Server>(&value)) {
        return server->status == 408 || server->status == 429 || server->status >= 500;
    }
    return true;
}

std::string DefaultDownloadSteps::sha256(const std::filesystem::path& file, std::stop_token stop) {
    return sha256Hex(file, std::move(stop));
}

void DefaultDownloadSteps::removeItem(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void DefaultDownloadSteps::sleep(double seconds, std::stop_token stop) {
    std::mutex lock;
    std::condition_variable_any never;
    std::unique_lock guard(lock);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    never.wait_until(guard, stop, deadline, [] { return false; });
    if (stop.stop_requested()) {
        throw ports::CancellationError();
    }
}

void ResumableDownload::withRetries(DownloadSteps& steps, const Fetch& fetch, std::stop_token stop) {
    std::size_t retries = 0;
    for (;;) {
        try {
            fetch(stop);
            return;
        } catch (const FetchError& error) {
            if (retries == retryDelays.size() || !error.isRetryable()) {
                throw;
            }
        }
        steps.sleep(retryDelays[retries], stop);
        ++retries;
    }
}

void ResumableDownload::run(const std::filesystem::path& partialFile, const std::string& expectedSHA256,
                            DownloadSteps& steps, const std::function<void(std::int64_t bytes)>& onRestart,
                            const Fetch& fetch, std::stop_token stop) {
    if (partialFile.has_parent_path()) {
        std::filesystem::create_directories(partialFile.parent_path());
    }
    std::int64_t sizeOnDisk = fileSize(partialFile);
    bool restarted = false;
    for (;;) {
        withRetries(steps, fetch, stop);
        if (stop.stop_requested()) {
            throw ports::CancellationError();
        }
        if (steps.sha256(partialFile, stop) == expectedSHA256) {
            return;
        }
        steps.removeItem(partialFile);
        if (restarted || sizeOnDisk <= 0) {
            throw Mismatch();
        }
        if (onRestart) {
            onRestart(0);
        }
        restarted = true;
        sizeOnDisk = fileSize(partialFile);
    }
}

void ResumableDownload::requireHTTPS(const ports::URL& source) {
    const std::string text = source.absoluteString();
    std::string scheme = text.substr(0, 8);
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (scheme != "https://") {
        throw FetchError::failed("Downloads are made over HTTPS only; " + text + " is not an HTTPS address.");
    }
}

} // namespace ondrel::engine
