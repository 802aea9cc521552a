#include "engine/export/musicxml_export_job.hpp"
#include "engine/files/confined_files.hpp"
#include "engine/launch/virudaza_leftovers.hpp"
#include "engine/runtime/safe_index.hpp"
#include "scratch_folder.hpp"
#include "session_harness.hpp"
#include "sketch/text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include "sketch/validation/parse_sketch.hpp"

namespace ondrel::engine {
namespace {

namespace fs = std::filesystem;
using Entry = sketch::MusicXMLReport::Entry;

sketch::SongHeader titled(std::optional<std::string> title) { return sketch::SongHeader{std::move(title), {}}; }

TEST(MusicXMLExport, ProposedFileNames) {
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, std::string>> cases{
        {std::nullopt, std::nullopt, "Untitled.musicxml"},
        {"   ", " \u3000 ", "Untitled.musicxml"},
        {"My Song", "Other", "My Song.musicxml"},
        {std::nullopt, " Ballad ", " Ballad .musicxml"},
        {" \t", "Ballad", "Ballad.musicxml"},
        // A name never reaches into another folder.
        {"../../etc/passwd", std::nullopt, "....etcpasswd.musicxml"},
        {"/", "Ballad", "Ballad.musicxml"},
        {std::string("a\0b", 3), std::nullopt, "ab.musicxml"},
    };
    for (const auto& [document, title, expected] : cases) {
        EXPECT_EQ(MusicXMLExportJob::suggestedFileName(document, titled(title)), expected);
    }
}

TEST(MusicXMLExport, NoticesAndReportRows) {
    const std::vector<Entry> none;
    const std::vector<Entry> one{Entry{std::nullopt, std::nullopt, "Lyrics"}};
    const std::vector<Entry> three{Entry{"Violin", 12, "A glissando"}, Entry{std::nullopt, 7, "A fermata"},
                                   Entry{"Viola", std::nullopt, "Its tablature"}};
    const auto saved = [](const char* path) {
        return MusicXMLExportJob::SaveOutcome{MusicXMLExportJob::SaveOutcome::Saved{ports::URL::fileURL(path)}};
    };
    EXPECT_EQ(MusicXMLExportJob::notice(saved("/music/Song.musicxml"), none),
              (MusicXMLExportJob::Notice{"Exported to Song.musicxml.", false}));
    EXPECT_EQ(MusicXMLExportJob::notice(saved("/music/Song.musicxml"), one)->text,
              "Exported to Song.musicxml. 1 thing was left out.");
    EXPECT_EQ(MusicXMLExportJob::notice(saved("/music/Song.musicxml"), three)->text,
              "Exported to Song.musicxml. 3 things were left out.");
    EXPECT_EQ(MusicXMLExportJob::notice({MusicXMLExportJob::SaveOutcome::Cancelled{}}, three), std::nullopt);
    EXPECT_EQ(MusicXMLExportJob::notice({MusicXMLExportJob::SaveOutcome::Failed{"The disk is full."}}, none),
              (MusicXMLExportJob::Notice{"Could not save the MusicXML file. The disk is full.", true}));

    const auto rows = MusicXMLExportJob::rows(three);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[2].id, 2);
    EXPECT_EQ(MusicXMLExportJob::reportText(rows), "Violin, bar 12: A glissando\nbar 7: A fermata\nViola: Its tablature");
    EXPECT_EQ(MusicXMLExportJob::rows(one)[0].label(), "Lyrics");

    const sketch::ParseResult read = sketch::parseSketch(cleanSketchText());
    const auto range = MusicXMLExportJob::sourceRange(MusicXMLReportRow{0, "melody", 2, "x"}, read.sourceMap);
    ASSERT_TRUE(range);
    EXPECT_EQ(sketch::text::sliceUtf16(cleanSketchText(), static_cast<std::size_t>(range->lowerBound),
                                 static_cast<std::size_t>(range->upperBound)),
              "g'1 |");
    EXPECT_FALSE(MusicXMLExportJob::sourceRange(MusicXMLReportRow{0, "melody", 9, "x"}, read.sourceMap));
    EXPECT_FALSE(MusicXMLExportJob::sourceRange(MusicXMLReportRow{0, "cello", 2, "x"}, read.sourceMap));
    EXPECT_FALSE(MusicXMLExportJob::sourceRange(MusicXMLReportRow{0, std::nullopt, 2, "x"}, read.sourceMap));

    const std::vector<int> list{4, 5};
    EXPECT_EQ(element(list, 1), 5);
    EXPECT_EQ(element(list, -1), std::nullopt);
    EXPECT_EQ(element(list, 2), std::nullopt);
}

TEST(MusicXMLExport, WritesAwayFromTheMainThread) {
    ManualRuntime manual;
    std::optional<sketch::MusicXMLExport> written;
    MusicXMLExportJob::run(
        manual.runtime(), readSong(cleanSketchText()),
        [](const sketch::Song& song) {
            return sketch::MusicXMLExport{"<score-partwise/>", {{{song.tracks[0].variableName, 1, "Remarks"}}}};
        },
        [&](sketch::MusicXMLExport document) { written = std::move(document); });
    EXPECT_FALSE(written);
    EXPECT_EQ(manual.background->runPending(), 1U);
    EXPECT_FALSE(written);
    manual.settle();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->report.entries.at(0).track, "melody");
}

class MemoryDefaults : public UserDefaults {
public:
    bool hasValue(std::string_view key) const override { return values.contains(std::string(key)); }
    void removeValue(std::string_view key) override { values.erase(std::string(key)); }
    std::map<std::string, std::string> values;
};

using LeftoverCleaning = ScratchFolder;

TEST_F(LeftoverCleaning, RemovesTheCopyAndForgetsThePathOnce) {
    write(root / "Ondrel" / "ViruDaza" / "bin" / "virudaza", "old");
    write(root / "Ondrel" / "keep.txt", "mine");
    MemoryDefaults defaults;
    defaults.values["OndrelViruDazaPath"] = "";
    std::vector<std::string> reports;
    const auto report = [&](const std::string& sentence) { reports.push_back(sentence); };

    const auto first = ViruDazaLeftovers::clean(root, defaults, LeftoverFiles::standard(), report);
    EXPECT_EQ(first, (ViruDazaLeftovers::Outcome{true, true}));
    EXPECT_FALSE(fs::exists(ViruDazaLeftovers::copyFolder(root)));
    EXPECT_TRUE(fs::exists(root / "Ondrel" / "keep.txt"));
    EXPECT_EQ(reports, std::vector<std::string>{"Removed the ViruDaza Ondrel had downloaded and forgot the ViruDaza path "
                                                "chosen in Settings: Ondrel now engraves with its own engraver."});

    const auto second = ViruDazaLeftovers::clean(root, defaults, LeftoverFiles::standard(), report);
    EXPECT_FALSE(second.didAnything());
    EXPECT_EQ(reports.size(), 1U);

    EXPECT_EQ((ViruDazaLeftovers::Outcome{true, false}).message(),
              "Removed the ViruDaza Ondrel had downloaded: Ondrel now engraves with its own engraver.");
    EXPECT_EQ((ViruDazaLeftovers::Outcome{false, true}).message(),
              "Forgot the ViruDaza path chosen in Settings: Ondrel now engraves with its own engraver.");
}

TEST_F(LeftoverCleaning, NeverFollowsALink) {
    const fs::path elsewhere = root / "elsewhere";
    write(elsewhere / "ViruDaza" / "precious.txt", "keep");
    write(elsewhere / "inner" / "precious.txt", "keep");
    fs::create_directories(root / "support");
    // The "Ondrel" folder is a link to another folder: nothing there is touched.
    fs::create_directory_symlink(elsewhere, root / "support" / "Ondrel");
    MemoryDefaults defaults;
    EXPECT_FALSE(ViruDazaLeftovers::clean(root / "support", defaults, LeftoverFiles::standard(), {}).removedCopy);
    EXPECT_TRUE(fs::exists(elsewhere / "ViruDaza" / "precious.txt"));

    // A link inside the copy is removed as a link.
    fs::remove(root / "support" / "Ondrel");
    write(root / "support" / "Ondrel" / "ViruDaza" / "file", "old");
    fs::create_directory_symlink(elsewhere / "inner", root / "support" / "Ondrel" / "ViruDaza" / "link");
    EXPECT_TRUE(ViruDazaLeftovers::clean(root / "support", defaults, LeftoverFiles::standard(), {}).removedCopy);
    EXPECT_FALSE(fs::exists(root / "support" / "Ondrel" / "ViruDaza"));
    EXPECT_TRUE(fs::exists(elsewhere / "inner" / "precious.txt"));
}

class StuckFiles : public LeftoverFiles {
public:
    bool exists(const fs::path&, const fs::path&) override { return true; }
    bool remove(const fs::path&, const fs::path&) override { return false; }
};

TEST_F(LeftoverCleaning, AFolderThatCannotBeRemovedIsTriedAgainNextTime) {
    MemoryDefaults defaults;
    StuckFiles stuck;
    int reports = 0;
    const auto outcome = ViruDazaLeftovers::clean(root, defaults, stuck, [&](const std::string&) { ++reports; });
    EXPECT_FALSE(outcome.didAnything());
    EXPECT_EQ(outcome.message(), std::nullopt);
    EXPECT_EQ(reports, 0);
}

using ConfinedFiles = ScratchFolder;

TEST_F(ConfinedFiles, ReadsOnlyRegularFilesWithinTheirCap) {
    write(root / "run" / "page.svg", "<svg/>");
    write(root / "secret.txt", "secret");
    fs::create_symlink(root / "secret.txt", root / "run" / "link.svg");
    fs::create_directory(root / "run" / "folder.svg");
    const std::string svg = "<svg/>";
    EXPECT_EQ(readRegularFile(root / "run", "page.svg", 100), std::vector<std::uint8_t>(svg.begin(), svg.end()));
    EXPECT_THROW(readRegularFile(root / "run", "link.svg", 100), std::system_error);
    EXPECT_THROW(readRegularFile(root / "run", "folder.svg", 100), std::system_error);
    EXPECT_THROW(readRegularFile(root / "run", "page.svg", 5), std::system_error);
    EXPECT_THROW(readRegularFile(root / "run", "../secret.txt", 100), std::system_error);
    EXPECT_THROW(readRegularFile(root / "run", "missing.svg", 100), std::system_error);
    const auto names = folderEntryNames(root / "run");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"page.svg", "link.svg", "folder.svg"}));
    EXPECT_TRUE(removeTree(root, "run"));
    EXPECT_TRUE(fs::exists(root / "secret.txt"));
    EXPECT_FALSE(removeTree(root, "run"));
    EXPECT_FALSE(itemExists(root, "run"));
}

} // namespace
} // namespace ondrel::engine
