#include "playback/sfz_program.hpp"

#include "playback_test_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::playback {
namespace {

SFZProgram parsed(const std::string& text, const std::filesystem::path& directory = "/sfz") {
    return SFZProgram::fromText(text, directory);
}

TEST(SFZProgram, RegionsAndDefaults) {
    EXPECT_TRUE(parsed("").regions.empty());
    EXPECT_EQ(parsed("sample=a.wav").ignoredSummary(), std::nullopt);

    const SFZProgram grand = parsed("<region> sample=Grand C4.wav lokey=c4 hikey=c#4");
    ASSERT_EQ(grand.regions.size(), 1U);
    SFZRegion expected;
    expected.sample = "Grand C4.wav";
    expected.lokey = 60;
    expected.hikey = 61;
    EXPECT_EQ(grand.regions[0], expected);

    const SFZRegion keyed = parsed("<region>sample=a.wav key=60 lokey=58").regions.at(0);
    EXPECT_EQ(keyed.lokey, 58);
    EXPECT_EQ(keyed.hikey, 60);
    EXPECT_EQ(keyed.keycenter, 60);

    EXPECT_EQ(parsed("<control> default_path=Samples\\ <region> sample=Piano\\C4.wav").regions.at(0).sample,
              "Samples/Piano/C4.wav");
    EXPECT_EQ(parsed("<group> default_path=Samples\\ <region> sample=a.wav").regions.at(0).sample, "a.wav");

    const SFZProgram grouped = parsed("<group> lovel=1 hivel=64\n<region> sample=a.wav\n<region> sample=b.wav hivel=100");
    ASSERT_EQ(grouped.regions.size(), 2U);
    EXPECT_EQ(grouped.regions[0].lovel, 1);
    EXPECT_EQ(grouped.regions[0].hivel, 64);
    EXPECT_EQ(grouped.regions[1].hivel, 100);
    // A value may not hold a lowercase word in angle brackets: it is a header.
    EXPECT_EQ(parsed("<region> sample=a<b>c.wav").regions.at(0).sample, "a");
    EXPECT_EQ(parsed("<region> sample=a<b>c.wav").ignored.at("<b>"), 1);
    EXPECT_EQ(parsed("<region> sample=x.wav a=1b=2").ignored.at("a"), 1);
    EXPECT_FALSE(parsed("<region> sample=x.wav a=1b=2").ignored.contains("b"));
}

TEST(SFZProgram, Notations) {
    const struct {
        const char* opcodes;
        SFZRegion (*expected)();
    } cases[] = {
        {"loop_start=abc", [] { return SFZRegion{}; }},
        {"tune=-12 transpose=1", [] { SFZRegion r; r.tuneCents = 88; return r; }},
        {"pitch_keytrack=0", [] { SFZRegion r; r.keytrack = false; return r; }},
        {"pitch_keytrack=0.0", [] { return SFZRegion{}; }},
        {"amplitude=-5", [] { SFZRegion r; r.amplitudePercent = 0; return r; }},
        {"trigger=Release", [] { SFZRegion r; r.trigger = "release"; return r; }},
        {"loop_mode=one_shot loopmode=no_loop loopstart=5 loop_end=9", [] {
             SFZRegion r;
             r.loopMode = "one_shot";
             r.loopStart = 5;
             r.loopEnd = 9;
             return r;
         }},
        {"ampeg_release=x ampeg_attack=x volume=x", [] { return SFZRegion{}; }},
        {"amp_velcurve_64=0.5 amp_velcurve_x=1 amp_velcurve_200=0.2", [] {
             SFZRegion r;
             r.ampVelCurve = {{64, 0.5}, {200, 0.2}};
             return r;
         }},
    };
    for (const auto& c : cases) {
        SFZRegion expected = c.expected();
        expected.sample = "x.wav";
        EXPECT_EQ(parsed(std::string("<region> sample=x.wav ") + c.opcodes).regions.at(0), expected) << c.opcodes;
    }
    EXPECT_EQ(SFZProgram::noteNumber("c4"), 60);
    EXPECT_EQ(SFZProgram::noteNumber("C#4"), 61);
    EXPECT_EQ(SFZProgram::noteNumber("db4"), 61);
    EXPECT_EQ(SFZProgram::noteNumber("c-1"), 0);
    EXPECT_EQ(SFZProgram::noteNumber("g9"), 127);
    EXPECT_EQ(SFZProgram::noteNumber("bb3"), 58);
    EXPECT_EQ(SFZProgram::noteNumber("h4"), std::nullopt);
    EXPECT_EQ(SFZProgram::noteNumber("c"), std::nullopt);
    EXPECT_EQ(SFZProgram::noteNumber(""), std::nullopt);
    EXPECT_EQ(SFZProgram::noteNumber("c999999999999999999"), std::nullopt);
}

TEST(SFZProgram, IgnoredSummary) {
    const struct {
        const char* text;
        std::optional<std::string> summary;
    } cases[] = {
        {"<group> x=1 <region> sample=a.wav <region> sample=b.wav <region> sample=c.wav", "Ignored: opcodes x."},
        {"<region> sample=a seq_position=1 <region> sample=a seq_position=2 <region> sample=a seq_position=3 "
         "<region> sample=a seq_position=4",
         "Ignored: 3 later round robins (the first sample plays)."},
        {"<region> sample=a lorand=0.5 hirand=1", "Ignored: 1 later round robin (the first sample plays)."},
        {"<region> sample=a lorand=0 hirand=0.5 <region> sample=b lorand=0.0001", std::nullopt},
        {"<region> sample=a seq_position=2 sw_last=c4 sw_lokey=c3 zz=1 <curve> x=1",
         "Ignored: 1 later round robin (the first sample plays); keyswitches (sw_last, sw_lokey); opcodes <curve>, zz."},
        {"<region> sample=a trigger=Release", "Ignored: opcodes trigger."},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text).ignoredSummary(), c.summary) << c.text;
    // A group before an unknown header still applies after it.
    const SFZProgram program = parsed("<group> lovel=5 <effect> lovel=9 <region> sample=a");
    EXPECT_EQ(program.regions.at(0).lovel, 5);
    EXPECT_EQ(program.ignored.at("<effect>"), 1);
    EXPECT_EQ(parsed("<region> sw_last=c4 sample=a").regions.size(), 1U);
}

TEST(SFZProgram, Preprocessor) {
    ScratchFolder folder;
    folder.write("sub/x.sfz", "#include \"y.sfz\"\n#define $LATE 64\n");
    folder.write("y.sfz", "<region> sample=from-y.wav\n");
    folder.write("self.sfz", "#include \"self.sfz\"\n<region> sample=s.wav\n");
    const struct {
        const char* text;
        std::vector<std::string> samples;
    } cases[] = {
        {"#define $NOTE 60\n<region> sample=a.wav pitch_keycenter=$NOTE", {"a.wav"}},
        {"#define $A x\n#define $AB y\n<region> sample=$AB.wav", {"y.wav"}},
        {"#include \"sub/x.sfz\"\n<region> sample=b.wav hikey=$LATE", {"from-y.wav", "b.wav"}},
        {"#include \"missing.sfz\"\n<region> sample=c.wav", {"c.wav"}},
        {"/* <region> sample=hidden.wav */ <region> sample=seen.wav", {"seen.wav"}},
        // An unterminated comment stays in the text.
        {"<region> sample=open.wav /* <region> sample=still.wav", {"open.wav /*", "still.wav"}},
        {"<region> sample=cut.wav // <region> sample=gone.wav", {"cut.wav"}},
        {"<region>\r\nsample=crlf.wav\rlokey=1", {"crlf.wav"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> samples;
        for (const SFZRegion& region : parsed(c.text, folder.path()).regions) samples.push_back(region.sample);
        EXPECT_EQ(samples, c.samples) << c.text;
    }
    EXPECT_EQ(parsed("#define $NOTE 60\n<region> sample=a.wav pitch_keycenter=$NOTE").regions[0].keycenter, 60);
    EXPECT_EQ(parsed("#include \"sub/x.sfz\"\n<region> sample=b.wav hikey=$LATE", folder.path()).regions[1].hikey, 64);
    // A file that includes itself stops at the depth limit: read 8 times below the top.
    const SFZProgram self = SFZProgram::fromContentsOf(folder.path() / "self.sfz");
    EXPECT_EQ(self.regions.size(), 9U);
    EXPECT_EQ(self.includes.size(), 8U);
    EXPECT_THROW(SFZProgram::fromContentsOf(folder.path() / "nope.sfz"), SFZProgram::Failure);
    EXPECT_EQ(SFZProgram::fromContentsOf(folder.path() / "y.sfz").directory, folder.path());
}

TEST(SFZProgram, DefinesThatExplodeStayBounded) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "#define $D" + std::to_string(i) + " $D" + std::to_string(i + 1) + "$D" + std::to_string(i + 1) + "\n";
    text += "<region> sample=$D0.wav";
    const SFZProgram program = parsed(text);
    ASSERT_EQ(program.regions.size(), 1U);
    EXPECT_LT(program.regions[0].sample.size(), std::size_t{64} << 20);
}

TEST(SFZRegion, VelocityCurves) {
    SFZRegion curve;
    curve.ampVelCurve = {{64, 0.5}};
    EXPECT_DOUBLE_EQ(curve.velocityGain(64), 0.5);
    EXPECT_DOUBLE_EQ(curve.velocityGain(32), 0.25);
    EXPECT_DOUBLE_EQ(curve.velocityGain(127), 1.0);
    EXPECT_DOUBLE_EQ(curve.velocityGain(0), 0.0);
    SFZRegion flat;
    flat.ampVelTrack = 0;
    EXPECT_DOUBLE_EQ(flat.velocityGain(10), 1.0);
    SFZRegion turned;
    turned.ampVelTrack = -100;
    EXPECT_DOUBLE_EQ(turned.velocityGain(0), 1.0);
    EXPECT_DOUBLE_EQ(turned.velocityGain(127), 0.0);
    EXPECT_EQ(SFZRegion{}.attenuationCentibels(0), 1440);
    EXPECT_NEAR(SFZRegion{}.attenuationCentibels(1), 631, 1);
    EXPECT_NEAR(SFZRegion{}.attenuationCentibels(64), 89, 1);
    SFZRegion silent;
    silent.amplitudePercent = 0;
    silent.volumeDB = -3;
    EXPECT_EQ(silent.gainDB(), -147);
}

TEST(SFZProgram, KeyMaps) {
    const SFZProgram program = parsed("<region> sample=a key=60 <region> sample=b key=64 <region> sample=c lokey=90 hikey=80");
    const std::vector<std::int64_t> filled = program.keyMap(true);
    EXPECT_EQ(filled[62], 60);
    EXPECT_EQ(filled[63], 64);
    EXPECT_EQ(filled[0], 60);
    EXPECT_EQ(filled[127], 64);
    const std::vector<std::int64_t> plain = program.keyMap(false);
    EXPECT_EQ(plain[60], 60);
    EXPECT_EQ(plain[61], -1);
    EXPECT_EQ(program.regionsForKey(62, 100, true).size(), 1U);
    EXPECT_TRUE(program.regionsForKey(62, 100, false).empty());
    EXPECT_TRUE(program.regionsForKey(128, 100, true).empty());
    EXPECT_EQ(parsed("").keyMap(true), std::vector<std::int64_t>(128, -1));
    EXPECT_EQ(parsed("<region> sample=a volume=-6 <region> sample=b").loudestGainDB(), 0);
}

} // namespace
} // namespace ondrel::playback
