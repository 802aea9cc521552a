#include "sketch/model/movement_numbering.hpp"
#include "sketch/model/movement_split.hpp"
#include "sketch/model/movements.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Event restOf(const Duration& d) { return Event::rest(d); }
Event spacer(const Duration& d) { return Event::spacer(d); }

Section fullSection(std::int64_t first, std::int64_t last, std::optional<std::string> label, Meter meter,
                std::optional<Key> key) {
    return Section{std::move(label), std::move(meter), Tempo::standard(), std::move(key), BarRange{first, last}};
}

// A sonatina in two movements: an Allegro in C major, 4/4, bars 1-4, and an Andante in
// 3/4, bars 5-8, that opens with a one-beat pickup; the Andante takes no key of its own.
struct Sonatina {
    std::vector<Section> sections{fullSection(1, 4, "Allegro", Meter(4, 4), Key(0, "major")),
                                  fullSection(5, 8, "Andante", Meter(3, 4), std::nullopt)};
    std::vector<SkeletonItem> skeleton{SkeletonItem::sectionLabel("Allegro"), SkeletonItem::bars(1, 4),
                                       SkeletonItem::sectionLabel("Andante"), SkeletonItem::bars(5, 8),
                                       SkeletonItem::fine()};
    std::vector<FormCommand> commands{
        {3, "\\break"},
        {5, "\\pageBreak"},
        {5, barNumberCommand(true)},
        {5, "\\mark \\default"},
        {9, "\\bar \"|.\""},
        {9, "\\pageTurn"},
    };

    static Bar fourFour(std::int64_t n) {
        return Bar(n, {quarter("c'"), quarter("d'"), quarter("e'"), quarter("f'")});
    }
    static Bar threeFour(std::int64_t n) { return Bar(n, {quarter("g'"), quarter("a'"), quarter("b'")}); }

    std::vector<Bar> melodyBars() const {
        std::vector<Bar> bars;
        for (std::int64_t n = 1; n <= 4; ++n) bars.push_back(fourFour(n));
        bars.push_back(Bar(5, {quarter("g'")}));
        for (std::int64_t n = 6; n <= 8; ++n) bars.push_back(threeFour(n));
        return bars;
    }

    std::vector<Bar> bassBars() const {
        std::vector<Bar> bars;
        bars.push_back(Bar(1, {Event::clef("bass"), Event::note(Pitch("c"), Duration::whole())}));
        for (std::int64_t n = 2; n <= 4; ++n) bars.push_back(Bar(n, {Event::note(Pitch("c"), Duration::whole())}));
        bars.push_back(Bar(5, {restOf(Duration::quarter())}));
        for (std::int64_t n = 6; n <= 8; ++n) bars.push_back(Bar(n, {Event::note(Pitch("g,"), *Duration::make(2, 1))}));
        return bars;
    }

    // Sounds in the Allegro only: spacers fill the Andante.
    std::vector<Bar> hornBars() const {
        std::vector<Bar> bars;
        for (std::int64_t n = 1; n <= 4; ++n) bars.push_back(fourFour(n));
        bars.push_back(Bar(5, {spacer(Duration::quarter())}));
        for (std::int64_t n = 6; n <= 8; ++n) bars.push_back(Bar(n, {spacer(*Duration::make(2, 1))}));
        return bars;
    }

    Song make(std::vector<Track> extra = {}) const {
        Form form(sections, skeleton, std::nullopt, {}, {{5, Fraction(1, 4)}}, commands, {});
        TrackMetadata melodyMeta;
        melodyMeta.sound = "violin";
        melodyMeta.follows = Track::Follows::scale;
        std::vector<Track> tracks{Track("melody", Track::Kind::notes, false, melodyMeta, melodyBars()),
                                  Track("horn", Track::Kind::notes, false, {}, hornBars()),
                                  Track("bass", Track::Kind::notes, false, {}, bassBars())};
        for (auto& track : extra) tracks.push_back(std::move(track));
        SongHeader header{"Sonatina", {{"composer", "Anon"}, {"titleTwo", "Andante"}, {"subtitleOne", "Allegro"}}};
        // One syllable per note: 16 in the Allegro, 10 in the Andante.
        std::string words = "\\set stanza = \"1.\" ";
        for (int i = 1; i <= 16; ++i) words += "la" + std::to_string(i) + (i == 2 ? " __ % held\n" : " ");
        for (int i = 1; i <= 10; ++i) words += "lo" + std::to_string(i) + " ";
        std::vector<TrackGroup> groups{TrackGroup{TrackGroup::Kind::staffGroup, std::nullopt, {"melody", "horn"}}};
        return Song::make(header, form, tracks, groups, {Lyrics{"verse", words, "melody"}}, {}, {});
    }
};

std::vector<std::string> variableNames(const Song& song) {
    std::vector<std::string> names;
    for (const auto& track : song.tracks) names.push_back(track.variableName);
    return names;
}

} // namespace

TEST(Movements, ASonatinaInTwoMovements) {
    const Song song = Sonatina().make();
    ASSERT_TRUE(hasMovements(song));
    const auto all = movements(song);
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0].number, 1);
    EXPECT_EQ(all[0].label, "Allegro");
    EXPECT_EQ(all[0].bars, (BarRange{1, 4}));
    EXPECT_EQ(all[0].sections, (ClosedRange<std::int64_t>{0, 0}));
    EXPECT_FALSE(all[0].pageBreakBefore);
    EXPECT_FALSE(all[0].opensWithPickup);
    EXPECT_EQ(all[0].headerFields, (std::vector<HeaderExtra>{{"subtitle", "Allegro"}}));
    EXPECT_EQ(all[0].printedTracks, (std::vector<std::string>{"melody", "horn", "bass"}));
    EXPECT_EQ(all[1].label, "Andante");
    EXPECT_EQ(all[1].bars, (BarRange{5, 8}));
    EXPECT_TRUE(all[1].pageBreakBefore);
    EXPECT_TRUE(all[1].opensWithPickup);
    EXPECT_EQ(all[1].headerFields, (std::vector<HeaderExtra>{{"title", "Andante"}}));
    EXPECT_EQ(all[1].printedTracks, (std::vector<std::string>{"melody", "bass"}));
    EXPECT_EQ(sharedHeaderFields(song), (std::vector<HeaderExtra>{{"composer", "Anon"}}));
}

TEST(Movements, ASongWithoutMarksIsOneMovement) {
    Sonatina plain;
    plain.commands = {{5, "\\pageBreak"}};
    const Song song = plain.make();
    EXPECT_FALSE(hasMovements(song));
    const auto all = movements(song);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0].bars, (BarRange{1, 8}));
    EXPECT_EQ(all[0].sections, (ClosedRange<std::int64_t>{0, 1}));
    EXPECT_TRUE(all[0].headerFields.empty());
    EXPECT_EQ(sharedHeaderFields(song), song.header.extras);

    Song empty = song;
    empty.form.skeleton.clear();
    EXPECT_TRUE(movements(empty).empty());
}

TEST(MovementSplit, EachMovementBecomesASongOfItsOwn) {
    const Song song = Sonatina().make();
    EXPECT_FALSE(ondrel::sketch::song(song, 0, true));
    EXPECT_FALSE(ondrel::sketch::song(song, 3, true));

    const auto first = ondrel::sketch::song(song, 1, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->form.barCount(), 4);
    EXPECT_EQ(first->form.sections.size(), 1U);
    EXPECT_FALSE(first->form.sections[0].label);
    EXPECT_EQ(first->form.skeleton, (std::vector<SkeletonItem>{SkeletonItem::bars(1, 4)}));
    EXPECT_EQ(first->form.commands, (std::vector<FormCommand>{{3, "\\break"}}));
    EXPECT_EQ(variableNames(*first), (std::vector<std::string>{"melody", "horn", "bass"}));
    EXPECT_FALSE(first->tracks[0].metadata.follows); // the follow binding is cleared
    EXPECT_EQ(first->header.extras, (std::vector<HeaderExtra>{{"composer", "Anon"}}));
    EXPECT_EQ(first->header.title, "Sonatina");
    ASSERT_EQ(first->lyrics.size(), 1U);
    EXPECT_EQ(first->lyrics[0].body.substr(0, 19), " \\set stanza = \"1.\"");
    EXPECT_NE(first->lyrics[0].body.find("la16 "), std::string::npos);
    EXPECT_EQ(first->lyrics[0].body.find("lo1"), std::string::npos);

    const auto second = ondrel::sketch::song(song, 2, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->form.barCount(), 4);
    EXPECT_EQ(second->form.pickup, Duration::quarter());
    EXPECT_TRUE(second->form.ownLengths.empty());
    // The movement's own label and its page break and bar-number commands are gone; the
    // mark moves to bar 1; after the last bar every command stays.
    EXPECT_EQ(second->form.commands,
              (std::vector<FormCommand>{{1, "\\mark \\default"}, {5, "\\bar \"|.\""}, {5, "\\pageTurn"}}));
    EXPECT_EQ(second->form.skeleton, (std::vector<SkeletonItem>{SkeletonItem::bars(1, 4), SkeletonItem::fine()}));
    EXPECT_FALSE(second->form.sections[0].label);
    EXPECT_EQ(second->form.sections[0].key, Key(0, "major")); // taken from the Allegro
    EXPECT_EQ(second->form.sections[0].bars, (BarRange{1, 4}));
    EXPECT_EQ(variableNames(*second), (std::vector<std::string>{"melody", "bass"}));
    // The bass clef in force carries over; the melody has none to carry.
    EXPECT_EQ(second->tracks[1].bars[0].events.front(), Event::clef("bass"));
    EXPECT_EQ(second->tracks[0].bars[0].events.size(), 1U);
    EXPECT_EQ(second->tracks[1].bars[0].number, 1);
    ASSERT_EQ(second->lyrics.size(), 1U);
    EXPECT_EQ(second->lyrics[0].body, " lo1 lo2 lo3 lo4 lo5 lo6 lo7 lo8 lo9 lo10 ");
    // The staff group over melody and horn is left with one member and is dropped.
    EXPECT_TRUE(second->groups.empty());

    const auto all = ondrel::sketch::song(song, 2, true);
    ASSERT_TRUE(all);
    EXPECT_EQ(variableNames(*all), (std::vector<std::string>{"melody", "horn", "bass"}));
    ASSERT_EQ(all->groups.size(), 1U);
    EXPECT_EQ(all->groups[0].members, (std::vector<std::string>{"melody", "horn"}));
    // Only bar-line commands stay after the last bar of a movement that is not the last.
    Sonatina three;
    three.commands = {{5, barNumberCommand(true)}, {5, "\\bar \"||\""}, {5, "\\break"}};
    const auto before = ondrel::sketch::song(three.make(), 1, true);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->form.commands, (std::vector<FormCommand>{{5, "\\bar \"||\""}}));
}

TEST(MovementSplit, ATrackMissingABarFailsTheSplit) {
    Sonatina sonatina;
    std::vector<Bar> bars = sonatina.melodyBars();
    bars.erase(bars.begin() + 6);
    Song song = sonatina.make();
    song.tracks[0].bars = bars; // unchecked: a track that lacks bar 7
    EXPECT_FALSE(ondrel::sketch::song(song, 2, true));
    EXPECT_TRUE(ondrel::sketch::song(song, 1, true));
}

TEST(MovementSplit, ClefsAndLyricCuts) {
    const Sonatina sonatina;
    const Track bass("bass", Track::Kind::notes, false, {}, sonatina.bassBars());
    EXPECT_EQ(clef(bass, 5), "bass");
    EXPECT_FALSE(clef(bass, 1));

    const Track melody("melody", Track::Kind::notes, false, {}, sonatina.melodyBars());
    // A cut that leaves a brace group open is refused.
    const Lyrics grouped{"verse", "A B C D E F G H I J K L M N O P { Q R } S T U V W X Y Z", "melody"};
    EXPECT_FALSE(excerpt(grouped, melody, BarRange{5, 8}, false));
    const Lyrics commented{"verse", "A B C D E F G H I J K L M N O P % end\n Q R S T U V W X Y Z", "melody"};
    // A line comment at the end of a cut would hide the closing brace: refused too.
    EXPECT_FALSE(excerpt(commented, melody, BarRange{1, 4}, true));
    EXPECT_EQ(excerpt(commented, melody, BarRange{5, 8}, false)->body, " Q R S T U V W X Y Z ");
    // A melisma extender does not shift the cut.
    const Lyrics flat{"verse", "A -- B __ C D E F G H I J K L M N O P Q R S T U V W X Y Z", "melody"};
    const auto cut = excerpt(flat, melody, BarRange{5, 8}, false);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->body, " Q R S T U V W X Y Z ");
    EXPECT_EQ(cut->track, "melody");
    EXPECT_EQ(excerpt(flat, melody, BarRange{1, 4}, true)->body, " A -- B __ C D E F G H I J K L M N O P ");
    const Lyrics open{"verse", "A B \"C D", "melody"};
    EXPECT_FALSE(excerpt(open, melody, BarRange{1, 4}, true));
}

} // namespace ondrel::sketch
