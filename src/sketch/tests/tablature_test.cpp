#include "sketch/writer/tablature.hpp"

#include "sketch/model/song.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Lines = std::vector<std::string>;
using Pitches = std::vector<Pitch>;

Track soundTrack(std::string name, std::string sound, std::vector<Event> events, TrackKind kind = TrackKind::notes,
              bool isVoice = false) {
    TrackMetadata metadata;
    metadata.sound = std::move(sound);
    return Track(std::move(name), kind, isVoice, metadata, {Bar(1, std::move(events))});
}

Track guitar(std::string name = "lead") {
    return soundTrack(std::move(name), "acoustic guitar (steel)",
                   {Event::note(p("e"), Duration::half()), Event::chord({p("e"), p("gs"), p("b")}, Duration::half())});
}

Song oneBarSong(std::vector<Track> tracks) {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 1}}},
                     {SkeletonItem::bars(1, 1)});
    song.tracks = std::move(tracks);
    return song;
}

} // namespace

TEST(Tablature, FingersPitchesFromTheHighestStringDown) {
    const TabTuning& guitarTuning = TabTuning::guitar();
    EXPECT_TRUE(guitarTuning.canFinger({}));
    EXPECT_TRUE(guitarTuning.canFinger({p("e,")}));
    EXPECT_FALSE(guitarTuning.canFinger({p("ef,")}));
    // Two pitches above the highest open string take the two highest strings.
    EXPECT_TRUE(guitarTuning.canFinger({p("g'"), p("gs'")}));
    // The 24th fret is the last; a stretch over four frets moves to another string.
    EXPECT_TRUE(guitarTuning.canFinger({p("e'''")}));
    EXPECT_FALSE(guitarTuning.canFinger({p("f'''")}));
    // Open strings stop nothing: b and e' ring open beside a stopped gs.
    EXPECT_TRUE(guitarTuning.canFinger({p("e'"), p("b"), p("gs"), p("e")}));
    // c takes no string once e''' sits at the top fret: every free string
    // would stretch the hand past four frets.
    EXPECT_FALSE(guitarTuning.canFinger({p("e'''"), p("c")}));
    // One pitch per string: seven pitches never fit six strings.
    EXPECT_FALSE(guitarTuning.canFinger({p("c''"), p("b'"), p("bf'"), p("a'"), p("af'"), p("g'"), p("fs'")}));
    EXPECT_FALSE(TabTuning::bass().canFinger({p("ef,,")}));
    EXPECT_TRUE(TabTuning::bass().canFinger({p("e,,")}));
}

TEST(Tablature, PlansPlayableGuitarAndBassTracks) {
    Track bass = soundTrack("low", "electric bass (finger)", {Event::note(p("e,,"), Duration::whole())});
    Track tooLow = soundTrack("lower", "electric bass (pick)", {Event::note(p("d,,"), Duration::whole())});
    Track piano = soundTrack("keys", "acoustic grand", {Event::note(p("c'"), Duration::whole())});
    Track chords = soundTrack("changes", "acoustic guitar (steel)",
                           {Event::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt},
                                               Duration::whole())},
                           TrackKind::chords);
    Song song = oneBarSong({guitar(), bass, tooLow, piano, chords});
    song.lyrics = {Lyrics{"leadTab", "la", "lead"}};
    const TabPlan plan(song, std::nullopt);
    EXPECT_EQ(plan.entries.size(), 2U);
    EXPECT_EQ(plan.entries.at("lead"), (TabPlan::Entry{TabTuning::guitar(), "leadTabX"}));
    EXPECT_EQ(plan.entries.at("low").variable, "lowTab");
    EXPECT_EQ(plan.staffLine(song.tracks[0]),
              "\\new TabStaff \\with { stringTunings = #guitar-tuning supportNonIntegerFret = ##t } << \\form \\leadTabX >>");
    EXPECT_EQ(plan.staffLine(piano), std::nullopt);
    EXPECT_EQ(plan.variableLines(song.tracks[0], song), (Lines{"leadTabX = {", "  e2 <e gs b> |", "}"}));
    EXPECT_TRUE(plan.variableLines(piano, song).empty());
    EXPECT_EQ(tabTuning(chords), std::nullopt);
    EXPECT_EQ(tabTuning(bass), TabTuning::bass());

    EXPECT_TRUE(TabPlan(song, std::set<std::string>{}).entries.empty());
    EXPECT_EQ(TabPlan(song, std::set<std::string>{"low"}).entries.size(), 1U);
    EXPECT_TRUE(TabPlan::none().entries.empty());
}

TEST(Tablature, StavesThatCannotTakeATablature) {
    Song grouped = oneBarSong({guitar(), guitar("rhythm")});
    grouped.groups = {TrackGroup{TrackGroup::Kind::pianoStaff, std::nullopt, {"lead"}},
                      TrackGroup{TrackGroup::Kind::choirStaff, std::nullopt, {"rhythm"}}};
    const TabPlan groupedPlan(grouped, std::nullopt);
    EXPECT_FALSE(groupedPlan.entries.contains("lead"));
    EXPECT_TRUE(groupedPlan.entries.contains("rhythm"));

    Track voice = guitar("second");
    voice.isVoice = true;
    EXPECT_TRUE(TabPlan(oneBarSong({guitar(), voice}), std::nullopt).entries.empty());

    Track kept = guitar();
    kept.bars[0].verbatim = Verbatim{"e1", VerbatimReason::command("arpeggio"), {}, {}, {}, {}};
    EXPECT_TRUE(TabPlan(oneBarSong({kept}), std::nullopt).entries.empty());

    Track graced = guitar();
    graced.bars[0].events[0].grace = GraceGroup{GraceGroup::Style::grace, {GraceNote{{p("d,")}, Duration::eighth()}}};
    EXPECT_TRUE(TabPlan(oneBarSong({graced}), std::nullopt).entries.empty());
}

} // namespace ondrel::sketch
