#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ondrel::sketch {

namespace {

std::vector<std::filesystem::path> fixtureFiles() {
    std::vector<std::filesystem::path> paths;
    const std::filesystem::path folder = std::filesystem::path(ONDREL_TEST_FIXTURES) / "sketches";
    if (!std::filesystem::exists(folder)) {
        return paths;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::map<FindingCode, int> codeCounts(const ParseResult& result) {
    std::map<FindingCode, int> counts;
    for (const auto& finding : result.findings) {
        ++counts[finding.code];
    }
    return counts;
}

} // namespace

// Every fixture reads into a song that writes back into text that reads into the same song,
// adds no finding, and writes again into the same text.
TEST(SketchRoundTrip, FixturesReadBackIntoTheSameSong) {
    int checked = 0;
    for (const auto& path : fixtureFiles()) {
        SCOPED_TRACE(path.filename().string());
        const auto first = parseSketch(readFile(path));
        ASSERT_TRUE(first.song);
        const auto written = writeSketch(*first.song);
        const auto second = parseSketch(written);
        ASSERT_TRUE(second.song) << written;
        EXPECT_EQ(*second.song, *first.song) << written;
        const auto before = codeCounts(first);
        for (const auto& [code, count] : codeCounts(second)) {
            const auto found = before.find(code);
            EXPECT_TRUE(found != before.end() && found->second >= count)
                << "new finding of code " << static_cast<int>(code) << "\n" << written;
        }
        EXPECT_EQ(writeSketch(*second.song), written);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(fixtureFiles().size()));
    RecordProperty("checked", checked);
}

} // namespace ondrel::sketch
