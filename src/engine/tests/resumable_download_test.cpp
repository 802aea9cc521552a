#include "engine/downloads/file_digest.hpp"
#include "engine/downloads/resumable_download.hpp"
#include "ports/cancellation.hpp"
#include "scratch_folder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

namespace ondrel::engine {
namespace {

namespace fs = std::filesystem;

// Steps that pause without waiting and answer scripted digests, noting what was asked.
class ScriptedSteps : public DownloadSteps {
public:
    std::string sha256(const fs::path&, std::stop_token) override {
        ++hashes;
        std::string digest = digests.front();
        if (digests.size() > 1) {
            digests.pop_front();
        }
        return digest;
    }
    void removeItem(const fs::path& file) override {
        removed.push_back(file);
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    void sleep(double seconds, std::stop_token stop) override {
        pauses.push_back(seconds);
        if (cancelDuringPause) {
            cancelDuringPause->request_stop();
        }
        if (stop.stop_requested()) {
            throw ports::CancellationError();
        }
    }

    std::deque<std::string> digests{"good"};
    std::vector<double> pauses;
    std::vector<fs::path> removed;
    int hashes = 0;
    std::stop_source* cancelDuringPause = nullptr;
};

// A fetch that fails with the scripted errors in turn, then appends bytes to the file.
struct ScriptedFetch {
    std::deque<std::exception_ptr> failures;
    fs::path file;
    int attempts = 0;

    ResumableDownload::Fetch fetch() {
        return [this](std::stop_token) {
            ++attempts;
            if (!failures.empty()) {
                const std::exception_ptr failure = failures.front();
                failures.pop_front();
                std::rethrow_exception(failure);
            }
            std::ofstream(file, std::ios::app) << "bytes";
        };
    }
};

class Downloads : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        folder = root / "downloads";
        partial = folder / "nested" / "archive.part";
        fetch.file = partial;
    }

    template <typename Error>
    void failWith(Error error, int times = 1) {
        for (int i = 0; i < times; ++i) {
            fetch.failures.push_back(std::make_exception_ptr(error));
        }
    }

    fs::path folder;
    fs::path partial;
    ScriptedSteps steps;
    ScriptedFetch fetch;
};

TEST_F(Downloads, RetriesWithGrowingPausesThenGivesTheServerErrorUp) {
    failWith(FetchError::server(503), 10);
    try {
        ResumableDownload::run(partial, "good", steps, {}, fetch.fetch());
        FAIL() << "the download succeeded";
    } catch (const FetchError& error) {
        EXPECT_EQ(error, FetchError::server(503));
    }
    EXPECT_EQ(fetch.attempts, 4);
    EXPECT_EQ(steps.pauses, (std::vector<double>{2, 4, 8}));
    EXPECT_TRUE(fs::is_directory(partial.parent_path()));
}

TEST_F(Downloads, WhichFailuresAreRetried) {
    struct Case {
        std::exception_ptr failure;
        bool retried;
    };
    const std::vector<Case> cases{
        {std::make_exception_ptr(FetchError::server(404)), false},
        {std::make_exception_ptr(FetchError::server(416)), false},
        {std::make_exception_ptr(FetchError::server(408)), true},
        {std::make_exception_ptr(FetchError::server(429)), true},
        {std::make_exception_ptr(FetchError::server(500)), true},
        {std::make_exception_ptr(FetchError::offline()), true},
        {std::make_exception_ptr(FetchError::stalled()), true},
        {std::make_exception_ptr(FetchError::failed("reset")), true},
        {std::make_exception_ptr(std::runtime_error("disk full")), false},
    };
    for (const Case& c : cases) {
        ScriptedSteps fresh;
        ScriptedFetch once;
        once.file = partial;
        once.failures.push_back(c.failure);
        EXPECT_NO_THROW(try {
            ResumableDownload::withRetries(fresh, once.fetch());
            EXPECT_TRUE(c.retried);
        } catch (...) { EXPECT_FALSE(c.retried); });
        EXPECT_EQ(fresh.pauses, c.retried ? std::vector<double>{2} : std::vector<double>{});
    }
}

TEST_F(Downloads, CancellingDuringAPauseEndsWithTheCancellation) {
    failWith(FetchError::offline(), 2);
    std::stop_source stop;
    steps.cancelDuringPause = &stop;
    EXPECT_THROW(ResumableDownload::run(partial, "good", steps, {}, fetch.fetch(), stop.get_token()),
                 ports::CancellationError);
    EXPECT_EQ(fetch.attempts, 1);
}

TEST_F(Downloads, AWrongDigestFromNothingFailsAtOnce) {
    steps.digests = {"GOOD"};
    std::vector<std::int64_t> restarts;
    EXPECT_THROW(ResumableDownload::run(partial, "good", steps, [&](std::int64_t bytes) { restarts.push_back(bytes); },
                                        fetch.fetch()),
                 ResumableDownload::Mismatch);
    EXPECT_EQ(fetch.attempts, 1);
    EXPECT_TRUE(restarts.empty());
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(Downloads, AResumedFileThatFailsTheCheckIsFetchedOnceMoreFromNothing) {
    fs::create_directories(partial.parent_path());
    std::ofstream(partial) << "half";
    steps.digests = {"bad", "good"};
    std::vector<std::int64_t> restarts;
    ResumableDownload::run(partial, "good", steps, [&](std::int64_t bytes) { restarts.push_back(bytes); },
                           fetch.fetch());
    EXPECT_EQ(restarts, std::vector<std::int64_t>{0});
    EXPECT_EQ(fetch.attempts, 2);
    EXPECT_EQ(fileSize(partial), 5);

    std::ofstream(partial, std::ios::app) << "more";
    ScriptedSteps twice;
    twice.digests = {"bad"};
    EXPECT_THROW(ResumableDownload::run(partial, "good", twice, {}, fetch.fetch()), ResumableDownload::Mismatch);
    EXPECT_EQ(twice.hashes, 2);
}

TEST_F(Downloads, DigestsAndSizes) {
    const std::string abc = "abc";
    EXPECT_EQ(sha256Hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    fs::create_directories(folder);
    const fs::path file = folder / "abc.txt";
    std::ofstream(file) << abc;
    DefaultDownloadSteps real;
    EXPECT_EQ(real.sha256(file, {}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(fileSize(file), 3);
    EXPECT_EQ(fileSize(folder / "missing"), 0);
    EXPECT_THROW(sha256Hex(folder / "missing"), std::system_error);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(sha256Hex(file, stop.get_token()), ports::CancellationError);
    EXPECT_THROW(real.sleep(30, stop.get_token()), ports::CancellationError);
    real.removeItem(file);
    real.removeItem(file);
    EXPECT_FALSE(fs::exists(file));
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xff};
    EXPECT_EQ(hexPairs(bytes), (std::vector<std::string>{"00", "0f", "ff"}));
}

TEST_F(Downloads, OnlyHTTPSAddresses) {
    EXPECT_NO_THROW(ResumableDownload::requireHTTPS(*ports::URL::make("https://example.org/a.tar.gz")));
    EXPECT_NO_THROW(ResumableDownload::requireHTTPS(*ports::URL::make("HTTPS://example.org/a.tar.gz")));
    EXPECT_THROW(ResumableDownload::requireHTTPS(*ports::URL::make("http://example.org/a.tar.gz")), FetchError);
    EXPECT_THROW(ResumableDownload::requireHTTPS(ports::URL::fileURL("/etc/passwd")), FetchError);
}

} // namespace
} // namespace ondrel::engine
