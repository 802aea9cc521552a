#include "playback/tar_reader.hpp"

#include "playback_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace ondrel::playback {
namespace {

struct TarHeader {
    std::string name;
    std::uint64_t size = 0;
    char typeflag = '0';
    std::string prefix;
    std::string magic = std::string("ustar\0" "00", 8);
    bool breakChecksum = false;
};

TarHeader folderHeader(std::string name, std::uint64_t size = 0) { return {std::move(name), size, '5', "", std::string("ustar\0" "00", 8), false}; }
TarHeader typedHeader(std::string name, char typeflag) { return {std::move(name), 0, typeflag, "", std::string("ustar\0" "00", 8), false}; }
TarHeader fileHeader(std::string name, std::uint64_t size = 0, std::string prefix = "") {
    return {std::move(name), size, '0', std::move(prefix), std::string("ustar\0" "00", 8), false};
}

std::string tarBlockOf(const TarHeader& h) {
    std::string block(512, '\0');
    block.replace(0, std::min<std::size_t>(h.name.size(), 100), h.name.substr(0, 100));
    char size[13];
    std::snprintf(size, sizeof size, "%011llo", static_cast<unsigned long long>(h.size));
    block.replace(124, 11, size);
    block[156] = h.typeflag;
    block.replace(257, h.magic.size(), h.magic);
    block.replace(345, std::min<std::size_t>(h.prefix.size(), 155), h.prefix.substr(0, 155));
    unsigned sum = 8 * 32;
    for (std::size_t i = 0; i < 512; ++i)
        if (i < 148 || i >= 156) sum += static_cast<unsigned char>(block[i]);
    if (h.breakChecksum) ++sum;
    char checksum[9];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    block.replace(148, 7, std::string(checksum, 6) + '\0');
    block[155] = ' ';
    return block;
}

std::string tarFile(const TarHeader& h, const std::string& data) {
    std::string out = tarBlockOf(h) + data;
    out.append((512 - data.size() % 512) % 512, '\0');
    return out;
}

const std::string endMarker(1024, '\0');

struct Extracted {
    std::vector<TarReader::Entry> entries;
    std::optional<TarReader::Failure> failure;
};

Extracted extracted(const ScratchFolder& folder, const std::string& archive) {
    const auto file = folder.write("archive.tar", archive);
    try {
        return {TarReader::extract(file, folder.path() / "out"), std::nullopt};
    } catch (const TarReader::Failure& failure) {
        return {{}, failure};
    }
}

TEST(TarReader, Refusals) {
    using F = TarReader::Failure;
    const struct {
        std::string archive;
        F failure;
        const char* description;
    } cases[] = {
        {"", F::truncated("header at byte 0"), "The archive is cut short (header at byte 0)."},
        {std::string(512, '\0'), F::truncated("end marker"), "The archive is cut short (end marker)."},
        {tarFile(fileHeader("a"), "") + std::string(512, '\0') + tarBlockOf(fileHeader("b")), F::badChecksum(1024),
         "The archive has a damaged header at byte 1024."},
        {tarBlockOf([] { TarHeader h = fileHeader("a"); h.breakChecksum = true; return h; }()), F::badChecksum(0), "The archive has a damaged header at byte 0."},
        {tarBlockOf([] { TarHeader h = fileHeader("a"); h.magic = "old  "; return h; }()), F::notUstar(0), "The archive is not a ustar archive (byte 0)."},
        {tarBlockOf(typedHeader("link", '2')), F::unsupportedEntry("link", 50),
         "The archive holds link as a kind of entry (50) that is not accepted."},
        {tarBlockOf(typedHeader("../x", 'x')), F::unsupportedEntry("../x", 120),
         "The archive holds ../x as a kind of entry (120) that is not accepted."},
        {tarBlockOf(fileHeader("../x")), F::unsafePath("../x"), "The archive holds an unsafe path: ../x"},
        {tarBlockOf(fileHeader("/x")), F::unsafePath("/x"), "The archive holds an unsafe path: /x"},
        {tarBlockOf(fileHeader("a//b")), F::unsafePath("a//b"), "The archive holds an unsafe path: a//b"},
        {tarBlockOf(fileHeader("a/./b")), F::unsafePath("a/./b"), "The archive holds an unsafe path: a/./b"},
        {tarBlockOf(fileHeader("a\\b")), F::unsafePath("a\\b"), "The archive holds an unsafe path: a\\b"},
        {tarBlockOf(fileHeader("dir/")), F::unsafePath("dir/"), "The archive holds an unsafe path: dir/"},
        {tarBlockOf(folderHeader("dir//")), F::unsafePath("dir//"), "The archive holds an unsafe path: dir//"},
        {tarBlockOf(fileHeader("bad\xff")), F::unsafePath("bad\xEF\xBF\xBD"), "The archive holds an unsafe path: bad\xEF\xBF\xBD"},
        {tarBlockOf(folderHeader("d/", 5)), F::badSize("d/"), "The archive gives d/ an impossible size."},
        {tarBlockOf(folderHeader("a/")) + tarFile(fileHeader("a"), ""), F::duplicate("a"), "The archive holds a twice."},
        {tarBlockOf(fileHeader("short.txt", 100)) + std::string(10, 'x'), F::truncated("short.txt"),
         "The archive is cut short (short.txt)."},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const Extracted result = extracted(folder, c.archive);
        ASSERT_TRUE(result.failure) << c.description;
        EXPECT_EQ(*result.failure, c.failure) << c.description;
        EXPECT_EQ(result.failure->description(), c.description);
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "out"));
    }
    // A size of spaces is no size.
    std::string spaces = tarBlockOf(fileHeader("f"));
    spaces.replace(124, 12, std::string(12, ' '));
    ScratchFolder folder;
    EXPECT_EQ(extracted(folder, spaces).failure->which(), TarReader::Failure::Case::badChecksum);
    try {
        TarReader::extract(folder.path() / "none.tar", folder.path() / "out");
        ADD_FAILURE();
    } catch (const TarReader::Failure& failure) {
        EXPECT_EQ(failure.description(), "The archive could not be read: none.tar");
    }
}

TEST(TarReader, FilesAndFolders) {
    ScratchFolder folder;
    const std::string archive = tarFile(fileHeader("empty"), "") + tarFile(fileHeader("one", 512), std::string(512, 'a')) +
                                tarFile(fileHeader("two", 513), std::string(513, 'b')) + tarBlockOf(folderHeader("dir/")) +
                                tarFile(fileHeader("file", 3, "dir"), "xyz") + tarFile(fileHeader("a/b.txt", 2), "hi") + endMarker +
                                "anything after the end is never read";
    const Extracted result = extracted(folder, archive);
    ASSERT_FALSE(result.failure) << result.failure->description();
    using E = TarReader::Entry;
    EXPECT_EQ(result.entries, (std::vector<E>{{"empty", 0, false}, {"one", 512, false}, {"two", 513, false},
                                              {"dir", 0, true}, {"dir/file", 3, false}, {"a/b.txt", 2, false}}));
    EXPECT_EQ(readBytes(folder.path() / "out/two"), std::string(513, 'b'));
    EXPECT_EQ(readBytes(folder.path() / "out/dir/file"), "xyz");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "out/a"));
    EXPECT_TRUE(extracted(folder, endMarker).entries.empty());
    // The old GNU magic is accepted.
    EXPECT_FALSE(extracted(folder, tarFile([] { TarHeader h = fileHeader("g"); h.magic = std::string("ustar  \0", 8); return h; }(), "") + endMarker).failure);
}

TEST(TarReader, LinksInTheDestinationAreNotFollowed) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.path() / "out");
    std::filesystem::create_directories(folder.path() / "elsewhere");
    std::filesystem::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "out" / "lib");
    const Extracted result = extracted(folder, tarFile(fileHeader("lib/x.txt", 1), "!") + endMarker);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->which(), TarReader::Failure::Case::cannotWrite);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere" / "x.txt"));
}

} // namespace
} // namespace ondrel::playback
