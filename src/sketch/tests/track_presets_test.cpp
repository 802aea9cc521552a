#include "sketch/model/track_presets.hpp"

#include "sketch/values/names.hpp"
#include "sketch/values/instrument.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(TrackPresets, TheBuiltInTable) {
    const auto& all = TrackPreset::all();
    ASSERT_EQ(all.size(), 58U);
    EXPECT_EQ(all[0].id, "melody");
    EXPECT_EQ(all[1].parts[0].kind, TrackKind::chords);
    EXPECT_EQ(all[57].parts[0].kind, TrackKind::drums);
    std::set<std::string> ids;
    for (const TrackPreset& preset : all) {
        EXPECT_TRUE(ids.insert(preset.id).second) << preset.id;
        EXPECT_FALSE(variableNameProblem(preset.id)) << preset.id;
        for (const auto& part : preset.parts) {
            EXPECT_FALSE(part.range);
            EXPECT_FALSE(variableNameProblem(part.stem)) << part.stem;
            if (part.kind == TrackKind::notes || part.kind == TrackKind::chords) {
                EXPECT_TRUE(Instrument::isCatalogueName(part.sound)) << part.sound;
            }
        }
        EXPECT_EQ(preset.parts.size() == 2, preset.group.has_value()) << preset.id;
    }
    const TrackPreset& keyboard = all[4];
    ASSERT_EQ(keyboard.parts.size(), 2U);
    EXPECT_EQ(keyboard.parts[1].clef, "bass");
    EXPECT_EQ(keyboard.group, std::make_pair(TrackGroupKind::pianoStaff, keyboard.title));
    EXPECT_EQ(all[57].parts[0].displayName, "Drum Kit");
    EXPECT_EQ(all[57].title, "Drum kit");

    const auto clarinet = TrackPreset::preset("clarinet");
    ASSERT_TRUE(clarinet);
    EXPECT_EQ(clarinet->title, "Clarinet in B\u266D");
    EXPECT_EQ(clarinet->parts[0].transposition, Pitch(std::string_view("bf")));
    EXPECT_EQ(TrackPreset::preset("tenorSax")->parts[0].transposition, Pitch(std::string_view("bf,")));
    EXPECT_EQ(TrackPreset::preset("horn")->parts[0].transposition, Pitch(std::string_view("f")));
    EXPECT_EQ(TrackPreset::preset("viola")->parts[0].clef, "alto");
    EXPECT_EQ(TrackPreset::preset("classicalGuitar")->parts[0].clef, "treble_8");
}

TEST(TrackPresets, FamiliesAndLookup) {
    const auto& families = TrackPreset::families();
    ASSERT_EQ(families.size(), 11U);
    EXPECT_EQ(families[1].first, "Keys");
    EXPECT_EQ(families[1].second.size(), 6U);
    EXPECT_EQ(families[5].first, "Plucked");
    EXPECT_EQ(families[6].first, "Guitar & Bass");
    EXPECT_EQ(families[10].second.back().id, "drumKit");
    std::size_t total = 0;
    for (const auto& [family, presets] : families) total += presets.size();
    EXPECT_EQ(total, 58U);

    EXPECT_FALSE(TrackPreset::preset("Oboe"));
    EXPECT_EQ(TrackPreset::preset("oboe")->title, "Oboe");
    TrackPreset changed = *TrackPreset::preset("oboe");
    changed.title = "Something else";
    EXPECT_EQ(changed, *TrackPreset::preset("oboe"));
    EXPECT_EQ(std::hash<TrackPreset>{}(changed), std::hash<TrackPreset>{}(*TrackPreset::preset("oboe")));
}

TEST(TrackPresets, VariableNamesShareOneInstanceNumber) {
    const TrackPreset oboe = *TrackPreset::preset("oboe");
    EXPECT_EQ(oboe.variableNames({}), (std::pair<std::vector<std::string>, std::int64_t>{{"oboe"}, 1}));
    const auto third = oboe.variableNames({"oboe", "oboeTwo"});
    EXPECT_EQ(third, (std::pair<std::vector<std::string>, std::int64_t>{{"oboeThree"}, 3}));
    EXPECT_FALSE(oboe.parts[0].trackName("oboeThree", 3));

    std::set<std::string, std::less<>> everything{"violin"};
    for (const char* word : {"Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven",
                             "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen",
                             "Nineteen", "Twenty", "TwentyOne", "TwentyTwo", "TwentyThree", "TwentyFour",
                             "TwentyFive", "TwentySix", "TwentySeven", "TwentyEight", "TwentyNine", "Thirty",
                             "ThirtyOne", "ThirtyTwo"}) {
        everything.insert(std::string("violin") + word);
    }
    EXPECT_EQ(TrackPreset::preset("violin")->variableNames(everything),
              (std::pair<std::vector<std::string>, std::int64_t>{{"violin"}, 1}));
    everything.erase("violinThirtyTwo");
    EXPECT_EQ(TrackPreset::preset("violin")->variableNames(everything).second, 32);

    // Both parts of the keyboard preset move on together.
    const TrackPreset& keyboard = TrackPreset::all()[4];
    const auto names = keyboard.variableNames({keyboard.parts[0].stem});
    EXPECT_EQ(names.second, 2);
    EXPECT_EQ(names.first, (std::vector<std::string>{keyboard.parts[0].stem + "Two", keyboard.parts[1].stem + "Two"}));

    // A stem the name rules refuse rejects the bare candidate.
    TrackPreset odd = oboe;
    odd.parts[0].stem = "score";
    ASSERT_TRUE(variableNameProblem("score"));
    EXPECT_EQ(odd.variableNames({}).second, 2);
}

TEST(TrackPresets, ExplicitTrackNames) {
    const auto clarinet = TrackPreset::preset("clarinet")->parts[0];
    EXPECT_EQ(clarinet.trackName("clarinet", 1), "Clarinet in B\u266D");
    EXPECT_EQ(clarinet.trackName("clarinetTwo", 2), "Clarinet in B\u266D II");
    const auto bass = TrackPreset::preset("bass")->parts[0];
    EXPECT_FALSE(bass.trackName("bassTwo", 2));
    const auto drums = TrackPreset::preset("drumKit")->parts[0];
    EXPECT_FALSE(drums.trackName("drumKit", 1));
    EXPECT_FALSE(drums.trackName("drumKitFive", 5));
    const auto ePiano = TrackPreset::preset("ePiano")->parts[0];
    EXPECT_EQ(ePiano.trackName("ePiano", 1), "E-Piano");
    EXPECT_EQ(ePiano.trackName("ePianoTwo", 2), "E-Piano II");
}

} // namespace ondrel::sketch
