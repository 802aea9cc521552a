#include "playback/sfz_program_cache.hpp"

#include "playback_test_support.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace ondrel::playback {
namespace {

// A folder with a sine sample and programs over it.
struct CacheFixture {
    ScratchFolder folder;
    std::filesystem::path program(const std::string& name, const std::string& text) const {
        return folder.write(name, text);
    }
    CacheFixture() { folder.write("tone.wav", wavFile(1, 1, 44100, 16, sineData16(4000, 440, 44100, 0.5))); }
};

TEST(SFZProgramCache, DecodesEachVersionOnce) {
    CacheFixture f;
    const std::filesystem::path file = f.program("one.sfz", "<region> sample=tone.wav");
    SFZProgramCache cache(1 << 30);
    std::shared_ptr<const DecodedProgram> first;
    std::shared_ptr<const DecodedProgram> second;
    std::thread other([&] { second = cache.program(file); });
    first = cache.program(file);
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache.decodeCount(file), 1);
    EXPECT_TRUE(cache.isReady(file));
    EXPECT_EQ(cache.heldCount(), 1);
    EXPECT_EQ(cache.decodedBytes(), first->byteCount);
    EXPECT_EQ(first->byteCount, (4000 + 16) * 2);

    // A changed file is decoded again and the old version forgotten, while its holder keeps it.
    first->addPlayer();
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    const auto changed = cache.program(file);
    EXPECT_NE(changed, first);
    EXPECT_EQ(cache.decodeCount(file), 2);
    EXPECT_EQ(cache.heldCount(), 1);
    EXPECT_EQ(first->players(), 1);
    first->removePlayer();
}

TEST(SFZProgramCache, FailuresAreNotKept) {
    CacheFixture f;
    const std::filesystem::path broken = f.program("broken.sfz", "<region> sample=tone.wav <region> sample=gone.wav");
    SFZProgramCache cache(1 << 30);
    const auto program = cache.program(broken);
    ASSERT_TRUE(program->parsed);
    EXPECT_EQ(program->failures.at("gone.wav"), "unreadable(\"gone.wav\")");
    EXPECT_EQ(cache.heldCount(), 0);
    cache.program(broken);
    EXPECT_EQ(cache.decodeCount(broken), 2);

    const auto missing = cache.program(f.folder.path() / "missing.sfz");
    EXPECT_FALSE(missing->parsed);
    EXPECT_EQ(cache.decodeCount(f.folder.path() / "missing.sfz"), 0);
    EXPECT_FALSE(cache.isReady(f.folder.path() / "missing.sfz"));
    f.folder.write("other.txt", "x");
    EXPECT_EQ(cache.program(f.program("text.sfz", "<region> sample=other.txt"))->failures.at("other.txt"),
              "unsupported(\"txt\")");
}

TEST(SFZProgramCache, BudgetAndIdlePrograms) {
    CacheFixture f;
    SFZProgramCache cache(1);
    const auto a = f.program("a.sfz", "<region> sample=tone.wav");
    const auto b = f.program("b.sfz", "<region> sample=tone.wav key=61");
    const auto c = f.program("c.sfz", "<region> sample=tone.wav key=62");
    cache.program(a);
    EXPECT_EQ(cache.heldCount(), 1); // larger than the budget, held alone
    cache.program(b);
    EXPECT_FALSE(cache.isReady(a));
    EXPECT_TRUE(cache.isReady(b));
    // A program somebody plays from survives the budget and memory pressure.
    const auto playing = cache.program(b);
    playing->addPlayer();
    cache.program(c);
    EXPECT_TRUE(cache.isReady(b));
    EXPECT_EQ(cache.players(b), 1);
    EXPECT_EQ(cache.dropIdlePrograms(), 1);
    EXPECT_TRUE(cache.isReady(b));
    playing->removePlayer();
    EXPECT_EQ(cache.dropIdlePrograms(), 1);
    EXPECT_EQ(cache.heldCount(), 0);

    EXPECT_EQ(SFZProgramCache::byteBudget(std::int64_t{2} << 30), std::int64_t{1} << 30);
    EXPECT_EQ(SFZProgramCache::byteBudget(std::int64_t{8} << 30), std::int64_t{2} << 30);
    EXPECT_EQ(SFZProgramCache::byteBudget(std::int64_t{32} << 30), std::int64_t{4} << 30);
}

TEST(SFZProgramCache, LayerCorrections) {
    const auto layer = [](std::int64_t lovel, std::int64_t hivel) {
        SFZRegion region;
        region.lovel = lovel;
        region.hivel = hivel;
        return region;
    };
    const std::vector<SFZRegion> two{layer(0, 63), layer(64, 127)};
    EXPECT_EQ(DecodedProgram::layerCorrections({layer(0, 127)}, {-20.0}), std::vector<double>{0});
    const std::vector<double> corrected = DecodedProgram::layerCorrections(two, {-32.0, -20.0});
    EXPECT_NEAR(corrected[0], 12, 1e-9);
    EXPECT_EQ(corrected[1], 0);
    EXPECT_NEAR(DecodedProgram::layerCorrections(two, {-50.0, -20.0})[0], 24, 1e-9);
    std::vector<SFZRegion> loose = two;
    loose[1].ampVelTrack = 50;
    EXPECT_EQ(DecodedProgram::layerCorrections(loose, {-32.0, -20.0}), (std::vector<double>{0, 0}));
    EXPECT_EQ(DecodedProgram::layerCorrections(two, {std::nullopt, -20.0}), (std::vector<double>{0, 0}));
}

} // namespace
} // namespace ondrel::playback
