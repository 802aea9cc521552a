#include "engine/engraving/print_notice.hpp"
#include "engine/engraving/score_preview_job.hpp"
#include "engine/engraving/score_print_job.hpp"
#include "ports/cancellation.hpp"
#include "ports/in_memory/stub_confined_process.hpp"
#include "scratch_folder.hpp"
#include "session_harness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include "sketch/validation/parse_sketch.hpp"

namespace ondrel::engine {
namespace {

namespace fs = std::filesystem;
using engrave::EngravingRun;
using engrave::ViruDazaEngraver;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string bytesText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class EngravingJobs : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        temporary = root;
    }

    // The run folders left in the temporary folder.
    std::size_t leftovers() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(temporary)) {
            count += entry.path().filename().string().starts_with("OndrelPrint-") ? 1 : 0;
        }
        return count;
    }

    // An engraver behind the confined-process double that writes the given files into its
    // run folder and ends with the given status and log; the files' text is their name.
    EngraveOperation engraver(std::vector<std::string> files, std::int32_t status = 0, std::string log = "") {
        auto process = std::make_shared<ports::StubConfinedProcess>(ports::ConfinedRunResult{status, log});
        process->setRespond([files, status, log, this](const ports::ConfinedRunRequest& request) {
            requests.push_back(request);
            for (const auto& file : files) {
                std::ofstream(request.runFolder / file) << file;
            }
            return ports::ConfinedRunResult{status, log};
        });
        return engraveOperation(ViruDazaEngraver{ViruDazaEngraver::Host::live(
            process, {}, [] { return std::optional<fs::path>("/opt/kestrun/bin/kestrun"); })});
    }

    fs::path temporary;
    std::vector<ports::ConfinedRunRequest> requests;
};

TEST_F(EngravingJobs, PreviewPagesComeInPageOrderAndTheFolderGoes) {
    const auto output = ScorePreviewJob::run("\\score { }", "Panel", EngravingRun::excerpt, std::nullopt, temporary,
                                             engraver({"Panel-10.svg", "Panel-2.svg", "Panel-1.svg", "Other.svg"}, 0,
                                                      "fine\n"));
    std::vector<std::string> pages;
    for (const auto& page : output.pages) {
        pages.push_back(bytesText(page));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"Panel-1.svg", "Panel-2.svg", "Panel-10.svg"}));
    EXPECT_EQ(output.log, "fine\n");
    EXPECT_EQ(output.file.filename(), "Panel.vd");
    EXPECT_TRUE(output.file.parent_path().filename().string().starts_with("OndrelPrint-"));
    EXPECT_FALSE(fs::exists(output.file));
    EXPECT_EQ(leftovers(), 0U);
    ASSERT_EQ(requests.size(), 1U);
    // The engraver read the input the job wrote, with the house style staged beside it.
    EXPECT_EQ(requests[0].runFolder, output.file.parent_path());
    EXPECT_EQ(requests[0].arguments.back(), output.file.string());

    const auto single = ScorePreviewJob::run("x", "Panel", EngravingRun::preview, std::nullopt, temporary,
                                             engraver({"Panel.svg"}));
    EXPECT_EQ(single.pages.size(), 1U);
    EXPECT_EQ(ScorePreviewJob::pageNumber("Panel.svg", "Panel"), 0);
    EXPECT_EQ(ScorePreviewJob::pageNumber("Panel-12.svg", "Panel"), 12);
}

// The failure a job threw, with its underlying error rethrown into `check`.
template <typename Job, typename Check>
void expectFailure(const std::function<void()>& run, Check check) {
    try {
        run();
        FAIL() << "the job succeeded";
    } catch (const Job& failure) {
        EXPECT_FALSE(fs::exists(failure.file));
        try {
            std::rethrow_exception(failure.underlying);
        } catch (...) {
            check(failure);
        }
    }
}

TEST_F(EngravingJobs, PreviewFailures) {
    // Status 0 but no page.
    expectFailure<ScorePreviewJob::Failure>(
        [&] { ScorePreviewJob::run("x", "Panel", EngravingRun::excerpt, std::nullopt, temporary, engraver({})); },
        [](const ScorePreviewJob::Failure& failure) {
            EXPECT_THROW(std::rethrow_exception(failure.underlying), ScorePreviewJob::NoPages);
            EXPECT_STREQ(failure.what(), "The engraver wrote no page.");
        });
    // A non-zero status: the engraver's failure with its status and log; no page is read.
    expectFailure<ScorePreviewJob::Failure>(
        [&] {
            ScorePreviewJob::run("x", "Panel", EngravingRun::excerpt, std::nullopt, temporary,
                                 engraver({"Panel.svg"}, 1, "error: boom\n"));
        },
        [](const ScorePreviewJob::Failure& failure) {
            try {
                std::rethrow_exception(failure.underlying);
            } catch (const ViruDazaEngraver::Error& error) {
                EXPECT_EQ(error, ViruDazaEngraver::Error::failed(1, "error: boom\n"));
            }
        });
    // A temporary folder that cannot hold a folder.
    std::ofstream(temporary / "plain") << "not a folder";
    expectFailure<ScorePreviewJob::Failure>(
        [&] {
            ScorePreviewJob::run("x", "Panel", EngravingRun::excerpt, std::nullopt, temporary / "plain",
                                 engraver({"Panel.svg"}));
        },
        [](const ScorePreviewJob::Failure& failure) {
            EXPECT_THROW(std::rethrow_exception(failure.underlying), fs::filesystem_error);
        });
    // A missing engraver.
    auto process = std::make_shared<ports::StubConfinedProcess>(ports::ConfinedRunResult{});
    const auto missing = engraveOperation(
        ViruDazaEngraver{ViruDazaEngraver::Host::live(process, {}, [] { return std::optional<fs::path>(); })});
    expectFailure<ScorePreviewJob::Failure>(
        [&] { ScorePreviewJob::run("x", "Panel", EngravingRun::preview, std::nullopt, temporary, missing); },
        [](const ScorePreviewJob::Failure& failure) {
            EXPECT_EQ(PrintNotice::afterFailure(failure, "Song").text,
                      "Could not engrave. Ondrel's engraver is missing from the app; reinstall Ondrel.");
        });
    // Cancelled before the engraver starts: nothing runs.
    std::stop_source stop;
    stop.request_stop();
    expectFailure<ScorePreviewJob::Failure>(
        [&] {
            ScorePreviewJob::run("x", "Panel", EngravingRun::preview, std::nullopt, temporary, engraver({"Panel.svg"}),
                                 stop.get_token());
        },
        [](const ScorePreviewJob::Failure& failure) {
            EXPECT_THROW(std::rethrow_exception(failure.underlying), ports::CancellationError);
        });
    // Only the first two attempts reached the engraver.
    EXPECT_EQ(requests.size(), 2U);
    EXPECT_EQ(leftovers(), 0U);
}

TEST_F(EngravingJobs, APlantedLinkInTheRunFolderIsRefused) {
    std::ofstream(temporary / "secret.txt") << "secret";
    auto process = std::make_shared<ports::StubConfinedProcess>(ports::ConfinedRunResult{});
    process->setRespond([this](const ports::ConfinedRunRequest& request) {
        std::ofstream(request.runFolder / "Panel-1.svg") << "<svg/>";
        fs::create_symlink(temporary / "secret.txt", request.runFolder / "Panel-2.svg");
        fs::create_symlink(temporary / "secret.txt", request.runFolder / "Print.pdf");
        return ports::ConfinedRunResult{0, ""};
    });
    const auto planting = engraveOperation(ViruDazaEngraver{ViruDazaEngraver::Host::live(
        process, {}, [] { return std::optional<fs::path>("/opt/kestrun/bin/kestrun"); })});
    expectFailure<ScorePreviewJob::Failure>(
        [&] { ScorePreviewJob::run("x", "Panel", EngravingRun::preview, std::nullopt, temporary, planting); },
        [](const ScorePreviewJob::Failure& failure) {
            EXPECT_THROW(std::rethrow_exception(failure.underlying), std::system_error);
        });
    expectFailure<ScorePrintJob::Failure>(
        [&] { ScorePrintJob::run("x", "Print", EngravingRun::print, std::nullopt, temporary, planting); },
        [](const ScorePrintJob::Failure& failure) {
            EXPECT_THROW(std::rethrow_exception(failure.underlying), std::system_error);
        });
    EXPECT_EQ(readText(temporary / "secret.txt"), "secret");
    EXPECT_EQ(leftovers(), 0U);
}

TEST_F(EngravingJobs, ConcurrentRunsKeepApart) {
    std::vector<std::string> seen(2);
    {
        std::vector<std::jthread> runs;
        for (std::size_t i = 0; i < 2; ++i) {
            runs.emplace_back([&, i] {
                const EngraveOperation writesItsFolder = [](const fs::path& input, const fs::path& output,
                                                            const std::optional<fs::path>&, const fs::path&,
                                                            EngravingRun, std::stop_token) {
                    std::ofstream(output.string() + ".svg") << input.parent_path().filename().string();
                    return std::string();
                };
                seen[i] = bytesText(ScorePreviewJob::run("x", "Panel", EngravingRun::excerpt, std::nullopt, temporary,
                                                         writesItsFolder)
                                        .pages.at(0));
            });
        }
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(leftovers(), 0U);
}

TEST_F(EngravingJobs, PrintReadsThePDF) {
    const auto output = ScorePrintJob::run("x", "Score", EngravingRun::print, std::nullopt, temporary,
                                           engraver({"Score.pdf"}, 0, "warning: tight\n"));
    EXPECT_EQ(bytesText(output.pdf), "Score.pdf");
    EXPECT_EQ(output.log, "warning: tight\n");
    EXPECT_EQ(leftovers(), 0U);
    // A name never reaches outside the run folder.
    const auto slashed = ScorePrintJob::run("x", "AC/DC", EngravingRun::part, std::nullopt, temporary,
                                            engraver({"AC-DC.pdf"}));
    EXPECT_EQ(slashed.file.filename(), "AC-DC.vd");
    expectFailure<ScorePrintJob::Failure>(
        [&] { ScorePrintJob::run("x", "Score", EngravingRun::print, std::nullopt, temporary, engraver({})); },
        [](const ScorePrintJob::Failure& failure) {
            EXPECT_THROW(std::rethrow_exception(failure.underlying), std::system_error);
        });
    EXPECT_EQ(leftovers(), 0U);
}

TEST(PrintNotices, TheirSentences) {
    const fs::path input = "/tmp/OndrelPrint-X/Score.vd";
    const std::string threeWarnings = "warning: loose\n" + input.string() + ":7:2: warning: crowded bar\n" +
                                      input.string() + ":9:1: warning: third\n";
    const auto warned = PrintNotice::warnings(threeWarnings, input);
    ASSERT_TRUE(warned);
    EXPECT_EQ(warned->text, "The engraver warned: loose line 7: crowded bar");
    EXPECT_EQ(warned->line, 7);
    EXPECT_TRUE(warned->isWarning);
    EXPECT_EQ(PrintNotice::warnings("all good\n", input), std::nullopt);

    const std::string oneError = "Processing...\n" + input.string() + ":12:4: error: unknown command\n";
    const PrintNotice failed = PrintNotice::failure(oneError, input, "Song");
    EXPECT_EQ(failed.text, "Could not engrave Song. line 12: unknown command");
    EXPECT_EQ(failed.line, 12);
    EXPECT_FALSE(failed.isWarning);
    EXPECT_EQ(PrintNotice::failure(oneError, std::nullopt, "Song").line, std::nullopt);
    // Notices made twice are equal though their ids differ.
    const PrintNotice again = PrintNotice::failure(oneError, input, "Song");
    EXPECT_EQ(again, failed);
    EXPECT_NE(again.id, failed.id);

    const std::vector<std::pair<std::string, std::string>> details{
        {"warning: only a warning\n", "Could not engrave Song. only a warning"},
        {"\n \t\n  Segmentation fault  \nmore\n", "Could not engrave Song.   Segmentation fault  "},
        {"", "Could not engrave Song. it reported no error."},
    };
    for (const auto& [log, text] : details) {
        EXPECT_EQ(PrintNotice::failure(log, std::nullopt, "Song").text, text);
    }
    EXPECT_EQ(PrintNotice::couldNotEngrave("Song", std::make_exception_ptr(ScorePreviewJob::NoPages())).text,
              "Could not engrave Song. The engraver wrote no page.");
    const EngravingJobFailure engraverFailed(
        std::make_exception_ptr(ViruDazaEngraver::Error::failed(1, oneError)), input);
    EXPECT_EQ(PrintNotice::afterFailure(engraverFailed, "Song"), failed);
    EXPECT_EQ(PrintNotice::afterFailure(engraverFailed, "Song", false).line, std::nullopt);
}

TEST(PrintAvailabilities, FollowTheSessionsParse) {
    ManualRuntime manual;
    const auto sessionOver = [&](const std::string& text, DocumentSession::Parser parser = {}) {
        return DocumentSession::make(manual.runtime(), std::make_shared<MemoryDocument>(text), true, {}, {}, {},
                                     std::move(parser));
    };
    EXPECT_EQ(currentPrintAvailability(*sessionOver(cleanSketchText())), PrintAvailability::ready);
    EXPECT_EQ(currentPrintAvailability(*sessionOver("melody = { c'4 \n")), PrintAvailability::documentHasErrors);
    const auto songless = sessionOver("x", [](const std::string& text, sketch::ReadOptions) {
        return sketch::ParseResult(text);
    });
    EXPECT_EQ(currentPrintAvailability(*songless), PrintAvailability::documentHasErrors);

    EXPECT_EQ(message(PrintAvailability::documentHasErrors), "Fix the errors shown in Source first.");
    EXPECT_EQ(hint(PrintAvailability::documentHasErrors), "fix the errors in Source first");
    EXPECT_EQ(message(PrintAvailability::ready), std::nullopt);
    EXPECT_EQ(sourceErrorsHint("Print\u2026", true), "Print\u2026 \u2014 fix the errors in Source first");
    EXPECT_EQ(sourceErrorsHint("Print\u2026", false), "Print\u2026");

    EngravingChoices choices;
    EXPECT_TRUE(choices.engravingText(sketch::parseSketch(cleanSketchText())));
    EXPECT_FALSE(choices.engravingText(sketch::parseSketch("melody = { c'4 \n")));
}

} // namespace
} // namespace ondrel::engine
