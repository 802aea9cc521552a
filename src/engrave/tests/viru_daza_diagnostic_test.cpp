#include "engrave/viru_daza_diagnostic.hpp"

#include "engrave_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ondrel::engrave {
namespace {

namespace fs = std::filesystem;
using Severity = ViruDazaDiagnostic::Severity;
using testing::EngraveScratch;
using testing::writeScratchFile;

ViruDazaDiagnostic located(Severity severity, std::string file, std::int64_t line, std::int64_t column,
                           std::string message) {
    return {severity, std::move(file), line, column, std::move(message)};
}

ViruDazaDiagnostic plain(Severity severity, std::string message) {
    return {severity, std::nullopt, std::nullopt, std::nullopt, std::move(message)};
}

TEST(ViruDazaDiagnostic, LinesAndTheDiagnosticsTheyGive) {
    using enum Severity;
    struct Case {
        std::string line;
        std::optional<ViruDazaDiagnostic> diagnostic;
    };
    const Case cases[] = {
        {"/runs/A/score.vd:12:7: error: syntax error, unexpected '}'",
         located(error, "/runs/A/score.vd", 12, 7, "syntax error, unexpected '}'")},
        {"score.vd:3:1: warning: barcheck failed at: 3/4", located(warning, "score.vd", 3, 1, "barcheck failed at: 3/4")},
        // The message is kept untrimmed.
        {"a.vd:1:2: error:  two spaces ", located(error, "a.vd", 1, 2, " two spaces ")},
        {"error: cannot open file", plain(error, "cannot open file")},
        {"warning: no \\version statement found", plain(warning, "no \\version statement found")},
        {"error: ", plain(error, "")},
        // A drive letter and its colon stay in the file name.
        {"C:\\songs\\a.vd:4:9: error: boom", located(error, "C:\\songs\\a.vd", 4, 9, "boom")},
        {"+4:-2:+3: error: signs", located(error, "+4", -2, 3, "signs")},
        {":12:7: error: no file", located(error, "", 12, 7, "no file")},
        // Without a column the head has two fields only.
        {"score.vd:12: warning: no column", std::nullopt},
        {"score.vd:x:7: error: line is not a number", std::nullopt},
        {"score.vd: 12:7: error: spaced", std::nullopt},
        {"score.vd:12:7 : error: spaced", std::nullopt},
        {"score.vd:99999999999999999999:7: error: too big", std::nullopt},
        // A bad located error falls back to the warning forms.
        {"warning: score.vd:x:7: error: bad error part", plain(warning, "score.vd:x:7: error: bad error part")},
        {"a.vd:x:1: error: bad a.vd:2:3: warning: good", located(warning, "a.vd:x:1: error: bad a.vd", 2, 3, "good")},
        // Errors are tried first, in both forms.
        {"warning: a.vd:1:2: error: both", located(error, "warning: a.vd", 1, 2, "both")},
        {"a.vd:1:2: warning: and a.vd:3:4: error: both", located(error, "a.vd:1:2: warning: and a.vd", 3, 4, "both")},
        {"Error: capitalised", std::nullopt},
        {"error:no space", std::nullopt},
        {"Processing `score.vd'", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViruDazaDiagnostic::fromLine(c.line), c.diagnostic) << c.line;
    }
    EXPECT_EQ(rawValue(Severity::error), "error");
    EXPECT_EQ(rawValue(Severity::warning), "warning");
}

TEST(ViruDazaDiagnostic, ParseKeepsLogOrder) {
    const std::string log = "Processing `score.vd'\n\nscore.vd:1:2: warning: w\nx.vd:1:1: error: GLib-GObject noise\n"
                            "error: e\nscore.vd:3:4: error: x\r\n";
    const std::vector<ViruDazaDiagnostic> expected{
        located(Severity::warning, "score.vd", 1, 2, "w"),
        located(Severity::error, "x.vd", 1, 1, "GLib-GObject noise"),
        plain(Severity::error, "e"),
        located(Severity::error, "score.vd", 3, 4, "x\r"),
    };
    EXPECT_EQ(ViruDazaDiagnostic::parse(log), expected);
    EXPECT_EQ(ViruDazaLog::diagnostics(log), expected);
}

TEST(ViruDazaDiagnostic, AboutTheInputFile) {
    EngraveScratch scratch;
    const fs::path run = scratch / "run";
    const fs::path input = writeScratchFile(run / "score.vd", "{ c' }");
    writeScratchFile(run / "inc/part.vd", "");
    fs::create_symlink(run, scratch / "linked");
    const std::string runText = run.native();

    const std::string log = runText + "/inc/part.vd:9:9: error: in an include\n" +
                            // A file whose name merely ends like the input's is another file.
                            runText + "/core.vd:8:8: error: another file\n" + "core.vd:8:8: error: another file\n" +
                            // No file name refers to no file.
                            ":7:7: error: no file\n" + "error: no position\n" +
                            // The same file by a relative name, through a link and by suffix.
                            "score.vd:1:2: warning: relative\n" + "./inc/../score.vd:3:4: error: dotted\n" +
                            (scratch / "linked/score.vd").native() + ":5:6: error: linked\n" +
                            "/elsewhere/run/score.vd:7:8: error: by suffix\n";
    std::vector<std::string> messages;
    for (const auto& diagnostic : ViruDazaDiagnostic::about(log, input)) {
        messages.push_back(diagnostic.message);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"relative", "dotted", "linked"}));

    // The input named by its folder's link: the resolved name refers to it too.
    EXPECT_EQ(ViruDazaDiagnostic::about(runText + "/score.vd:1:1: error: x\n", scratch / "linked/score.vd").size(), 1u);
    // A path that ends with the input's whole path, or that the input's path ends with.
    EXPECT_EQ(ViruDazaDiagnostic::about("/jail" + runText + "/score.vd:1:1: error: x\n", input).size(), 1u);
    EXPECT_EQ(ViruDazaDiagnostic::about("/a/b/score.vd:1:1: error: x\n", "/c/a/b/score.vd").size(), 1u);
    EXPECT_EQ(ViruDazaDiagnostic::about("/a/b/score.vd:1:1: error: x\n", "/c/xa/b/score.vd").size(), 0u);

    // Relative names are taken from the run folder the caller gives.
    EXPECT_EQ(ViruDazaDiagnostic::about("inc/part.vd:2:2: error: x\n", run / "inc/part.vd", run).size(), 1u);
    EXPECT_EQ(ViruDazaDiagnostic::about("inc/part.vd:2:2: error: x\n", run / "inc/part.vd").size(), 0u);
}

TEST(ViruDazaLog, FirstErrorSummaryAndLines) {
    const fs::path input = "/runs/A/score.vd";
    // The first positioned diagnostic about the file counts, a warning as well as an error.
    EXPECT_EQ(ViruDazaLog::firstError("error: early\n/other.vd:1:1: error: elsewhere\n"
                                      "/runs/A/score.vd:4:2: warning: first\n/runs/A/score.vd:9:9: error: later\n",
                                      input),
              (ViruDazaLog::Position{4, 2}));
    EXPECT_EQ(ViruDazaLog::firstError("error: none positioned\n", input), std::nullopt);

    struct Case {
        std::string log;
        std::string summary;
    };
    const Case cases[] = {
        {"a.vd:1:1: error: one\nFontconfig warning: noise\nb.vd:2:2: error: two\n"
         "GLib-GObject-WARNING: warning: noise\nc.vd:3:3: error: three\nd.vd:4:4: error: four\n",
         "a.vd:1:1: error: one b.vd:2:2: error: two c.vd:3:3: error: three"},
        {"Fontconfig error: only noise\nProcessing `score.vd'\n", "Fontconfig error: only noise\nProcessing `score.vd'\n"},
        {"Processing\nthe warning: in a sentence counts\nSuccess\n", "the warning: in a sentence counts"},
        {"Error: capitalised\n", "Error: capitalised\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViruDazaLog::summary(c.log), c.summary) << c.log;
    }

    EXPECT_TRUE(ViruDazaLog::isNoise("Fontconfig error: cannot load"));
    EXPECT_TRUE(ViruDazaLog::isNoise("(process:1): GLib-WARNING **: x"));
    EXPECT_FALSE(ViruDazaLog::isNoise(" Fontconfig later in the line"));
    EXPECT_EQ(ViruDazaLog::lines("one\n\nFontconfig x\ntwo\n(x): GLib-CRITICAL\n"),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(ViruDazaLog::lines("").empty());
    EXPECT_TRUE(ViruDazaLog::diagnostics("").empty());
    EXPECT_EQ(ViruDazaLog::firstError("", input), std::nullopt);
}

} // namespace
} // namespace ondrel::engrave
