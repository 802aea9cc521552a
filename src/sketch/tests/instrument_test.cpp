#include "sketch/values/instrument.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ondrel::sketch {

TEST(InstrumentCatalogue, EveryEntryCarriesItsProgramAndNoKit) {
    const auto& list = Instrument::catalogue();
    ASSERT_EQ(list.size(), 128U);
    for (std::size_t n = 0; n < list.size(); ++n) {
        EXPECT_EQ(list[n].program, static_cast<int>(n)) << list[n].name;
        EXPECT_FALSE(list[n].isStandardKit());
    }
    EXPECT_EQ(Instrument::byName().size(), 128U);
    EXPECT_EQ(list[77].displayName, "Ney");
    EXPECT_EQ(list[24].name, "acoustic guitar (nylon)");
    EXPECT_EQ(list[127].abbreviation, "Guns.");
}

TEST(InstrumentCatalogue, FieldsFollowTheProgramTable) {
    const auto& list = Instrument::catalogue();
    int bass = 0;
    int withSound = 0;
    for (const Instrument& instrument : list) {
        bass += instrument.isBassSound ? 1 : 0;
        withSound += instrument.bundledSound ? 1 : 0;
        EXPECT_EQ(instrument.unmarkedLevel, instrument.program == 32 ? 102 : 98);
    }
    EXPECT_EQ(bass, 10);
    EXPECT_EQ(withSound, 21);
    EXPECT_TRUE(list[43].isBassSound);
    EXPECT_TRUE(list[58].isBassSound);
    EXPECT_EQ(list[24].tabTuning, TabTuning::guitar());
    EXPECT_EQ(list[30].tabTuning, TabTuning::guitar());
    EXPECT_FALSE(list[31].tabTuning);
    EXPECT_FALSE(list[32].tabTuning);
    EXPECT_EQ(list[33].tabTuning, TabTuning::bass());
    EXPECT_EQ(list[37].tabTuning, TabTuning::bass());
    EXPECT_EQ(TabTuning::bass().strings, (std::vector<int>{32, 42, 52, 62}));
    EXPECT_EQ(list[91].bundledSound, "choirPad");
    EXPECT_EQ(list[22].family, Instrument::Family::winds);
    EXPECT_EQ(list[110].family, Instrument::Family::strings);
    EXPECT_EQ(list[114].family, Instrument::Family::mallets);
}

TEST(InstrumentCatalogue, LookupIsExactAndFallsBackToTheGrand) {
    EXPECT_TRUE(Instrument::named("violin"));
    EXPECT_FALSE(Instrument::named("Violin"));
    EXPECT_FALSE(Instrument::named("standard kit"));
    EXPECT_FALSE(Instrument::isCatalogueName(" violin"));
    EXPECT_EQ(Instrument(std::optional<std::string>("Violin")), Instrument::acousticGrand());
    EXPECT_EQ(Instrument(std::optional<std::string>("standard kit")), Instrument::acousticGrand());
    EXPECT_EQ(Instrument(std::optional<std::string>("")), Instrument::acousticGrand());
    EXPECT_EQ(Instrument(std::nullopt), Instrument::acousticGrand());
    EXPECT_EQ(Instrument(std::optional<std::string>("tuba")).abbreviation, "Tba.");
    EXPECT_EQ(Instrument::acousticGrand().bundledSound, "piano");

    EXPECT_EQ(Instrument(std::optional<std::string>("violin"), TrackKind::drums), Instrument::standardKit());
    EXPECT_EQ(Instrument(std::nullopt, TrackKind::drums), Instrument::standardKit());
    EXPECT_EQ(Instrument(std::optional<std::string>("violin"), TrackKind::notes).name, "violin");
    EXPECT_EQ(Instrument(std::nullopt, TrackKind::chords), Instrument::acousticGrand());

    const Instrument& kit = Instrument::standardKit();
    EXPECT_TRUE(kit.isStandardKit());
    EXPECT_EQ(kit.displayName, "Drum Kit");
    EXPECT_EQ(kit.abbreviation, "Dr.");
    EXPECT_EQ(kit.unmarkedLevel, 102);
}

TEST(InstrumentCatalogue, EqualityAndHashingCoverEveryField) {
    const Instrument violin = *Instrument::named("violin");
    Instrument louder = violin;
    louder.unmarkedLevel = 110;
    EXPECT_NE(violin, louder);
    std::unordered_set<Instrument> keys{violin, louder, violin};
    EXPECT_EQ(keys.size(), 2U);
}

TEST(InstrumentCatalogue, FamiliesListInDeclaredOrder) {
    EXPECT_EQ(fromRawValue<Instrument::Family>("guitars"), Instrument::Family::guitars);
    EXPECT_FALSE(fromRawValue<Instrument::Family>("Guitars"));
    EXPECT_EQ(title(Instrument::Family::guitars), "Guitar & Bass");
    EXPECT_EQ(rawValue(Instrument::Family::percussion), "percussion");

    const auto& groups = Instrument::byFamily();
    ASSERT_EQ(groups.size(), 11U);
    EXPECT_EQ(groups[0].first, Instrument::Family::keys);
    EXPECT_EQ(groups[10].first, Instrument::Family::percussion);
    std::size_t total = 0;
    for (const auto& [family, members] : groups) {
        EXPECT_FALSE(members.empty()) << rawValue(family);
        total += members.size();
        if (family == Instrument::Family::plucked) {
            ASSERT_EQ(members.size(), 1U);
            EXPECT_EQ(members[0].name, "orchestral harp");
        }
        if (family == Instrument::Family::percussion) {
            std::vector<std::string> names;
            for (const auto& member : members) {
                names.push_back(member.name);
            }
            EXPECT_EQ(names, (std::vector<std::string>{"timpani", "agogo", "woodblock", "taiko drum",
                                                       "melodic tom", "synth drum", "reverse cymbal"}));
        }
    }
    EXPECT_EQ(total, 128U);
}

TEST(InstrumentCatalogue, ChoiceKeepsCustomSoundNames) {
    const Instrument::Choice custom(std::optional<std::string>("my harp"));
    EXPECT_EQ(custom.selection, "my harp");
    EXPECT_EQ(custom.custom, "my harp");
    const Instrument::Choice violin(std::optional<std::string>("violin"));
    EXPECT_EQ(violin.selection, "violin");
    EXPECT_FALSE(violin.custom);
    EXPECT_EQ(Instrument::Choice(std::optional<std::string>("")).selection, "acoustic grand");
    EXPECT_EQ(Instrument::Choice(std::nullopt), Instrument::Choice("acoustic grand", std::nullopt));
}

} // namespace ondrel::sketch
