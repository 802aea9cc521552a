#include "sketch/writer/track_music.hpp"

#include "sketch/model/song.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Lines = std::vector<std::string>;

Section labelledSection(std::string label, std::int64_t first, std::int64_t last) {
    return Section{std::move(label), Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{first, last}};
}

// Sections A (1-8) and B (9-12); bars 5-8 under a volta repeat.
Song exampleSong(Track track) {
    Song song;
    song.form = Form({labelledSection("A", 1, 8), labelledSection("B", 9, 12)},
                     {SkeletonItem::sectionLabel("A"), SkeletonItem::bars(1, 4),
                      SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(5, 8)}), SkeletonItem::section(),
                      SkeletonItem::sectionLabel("B"), SkeletonItem::bars(9, 12), SkeletonItem::fine()});
    song.tracks = {std::move(track)};
    return song;
}

Track tenBarMelody() {
    std::vector<Bar> bars;
    for (std::int64_t n = 1; n <= 10; ++n) {
        bars.push_back(noteBar(n));
    }
    bars[8].events.insert(bars[8].events.begin(), Event::clef("bass"));
    bars.push_back(restBar(11));
    bars.push_back(restBar(12));
    return Track("melody", TrackKind::notes, false, {}, bars);
}

Lines lines(const Song& song, bool expand = false, bool writeClefs = true) {
    return trackMusicLines(song.tracks.front(), song, true, expand, std::nullopt, writeClefs, true, true);
}

} // namespace

TEST(TrackMusic, LaysATrackOutAlongTheForm) {
    const Song song = exampleSong(tenBarMelody());
    EXPECT_EQ(lines(song), (Lines{
                               "melody = {",
                               "  c'1 | c'1 | c'1 | c'1 |",
                               "  c'1 | c'1 | c'1 | c'1 |",
                               "  \\clef bass",
                               "  c'1 | c'1 |",
                               "  R1*2 |",
                               "}",
                           }));
    EXPECT_EQ(lines(song, false, false)[3], "  c'1 | c'1 |");

    Song chords = exampleSong(Track("changes", TrackKind::chords, false, {},
                                    {Bar(1, {Event::chordSymbol(ChordSymbol{0, "c", "m", std::nullopt, std::nullopt},
                                                                Duration::whole())}),
                                     Bar(2, {Event::spacer(Duration::whole())}), Bar(3, {Event::spacer(Duration::whole())})}));
    chords.form = Form({labelledSection("A", 1, 3)}, {SkeletonItem::bars(1, 3)});
    EXPECT_EQ(lines(chords), (Lines{"changes = \\chordmode {", "  c1:m |", "  s1*2 |", "}"}));
}

TEST(TrackMusic, WritesTheSketchLineAndTheOpenerOfEachKind) {
    Track track("bass", TrackKind::notes, false, {}, {noteBar(1, "c")});
    track.metadata.follows = TrackFollows::chord;
    Song song;
    song.form = Form({labelledSection("A", 1, 1)}, {SkeletonItem::bars(1, 1)});
    song.tracks = {track};
    EXPECT_EQ(lines(song), (Lines{"% sketch: follows=chord", "bass = {", "  c1 |", "}"}));
    EXPECT_EQ(trackMusicLines(track, song, false, false, std::string("bassTab"), true, true, true),
              (Lines{"bassTab = {", "  c1 |", "}"}));

    Track voice = track;
    voice.isVoice = true;
    EXPECT_EQ(trackMusicLines(voice, song, true, false, std::nullopt, true, true, false).front(), "bass = {");

    Track drums("kit", TrackKind::drums, false, {}, {Bar(1, {Event::drums({DrumHit{"bd"}}, Duration::whole())})});
    EXPECT_EQ(trackMusicLines(drums, song, true, false, std::nullopt, true, true, false).front(), "kit = \\drummode {");
    Track figures("figs", TrackKind::figures, false, {}, {Bar(1, {Event(EventKind::figure("6"), Duration::whole())})});
    EXPECT_EQ(trackMusicLines(figures, song, true, false, std::nullopt, true, true, false),
              (Lines{"figs = \\figuremode {", "  <6>1 |", "}"}));
}

TEST(TrackMusic, WritesPhraseUsesAndUnfoldsAsReferences) {
    Track track = tenBarMelody();
    track.bars[0].events.insert(track.bars[0].events.begin(), Event::clef("treble"));
    track.setItems({TrackItem::use(phraseUse("verse", 4)), TrackItem::literal(8)});
    const Song song = exampleSong(track);
    const Lines written = lines(song);
    EXPECT_EQ(written[1], "  \\clef treble \\verse");
    EXPECT_EQ(written[2], "  c'1 | c'1 | c'1 | c'1 |");
    // Expanded, every bar is written in full and the clef stands on its own line.
    EXPECT_EQ(lines(song, true)[1], "  \\clef treble");

    Track transposed = tenBarMelody();
    PhraseUse moved = phraseUse("verse", 2);
    moved.transposition = PhraseTransposition::make("c", "d");
    transposed.setItems({TrackItem::literal(2), TrackItem::use(moved), TrackItem::literal(8)});
    EXPECT_EQ(lines(exampleSong(transposed))[1], "  c'1 | c'1 |");
    EXPECT_EQ(lines(exampleSong(transposed))[2], "  \\transpose c d \\verse");
    EXPECT_EQ(lines(exampleSong(transposed))[3], "  c'1 | c'1 | c'1 | c'1 |");

    Track unfolded = tenBarMelody();
    unfolded.bars[0].events.insert(unfolded.bars[0].events.begin(), Event::clef("treble"));
    unfolded.bars[1].events = {whole("d'")};
    unfolded.setItems({TrackItem::unfold(2, {UnfoldPart::literal(1), UnfoldPart::use(phraseUse("riff", 1))}),
                       TrackItem::literal(8)});
    EXPECT_EQ(lines(exampleSong(unfolded))[1], "  \\clef treble \\repeat unfold 2 { c'1 | \\riff }");

    // An unfold whose parts give nothing, and a use that crosses into a repeat body.
    Track empty = tenBarMelody();
    empty.bars.erase(empty.bars.begin() + 1);
    empty.setItems({TrackItem::literal(1), TrackItem::unfold(1, {UnfoldPart::literal(1)}), TrackItem::literal(10)});
    EXPECT_EQ(lines(exampleSong(empty))[1], "  c'1 |");
    EXPECT_EQ(lines(exampleSong(empty))[2], "  \\repeat unfold 1 {  }");
    Track crossing = tenBarMelody();
    crossing.setItems({TrackItem::literal(3), TrackItem::use(phraseUse("verse", 2)), TrackItem::literal(7)});
    EXPECT_EQ(lines(exampleSong(crossing))[1], "  c'1 | c'1 | c'1 | c'1 |");
}

TEST(TrackMusic, KeepsVerbatimBarsAndVoicedBarsOutOfRuns) {
    Track track = tenBarMelody();
    track.bars[1].verbatim = Verbatim{"<< { c'1 } \\\\ { e1 } >>", VerbatimReason::voices(), {}, {}, {}, {}};
    track.bars[9] = restBar(10);
    const Lines written = lines(exampleSong(track));
    EXPECT_EQ(written[1], "  c'1 |");
    EXPECT_EQ(written[2], "  << { c'1 } \\\\ { e1 } >> |");
    EXPECT_EQ(written[3], "  c'1 | c'1 |");
    EXPECT_EQ(written[6], "  c'1 |");
    EXPECT_EQ(written[7], "  R1*3 |");

    // Where a voice of the staff leaves room, the staff track goes solo: bars
    // with directions never join a rest run.
    Song voiced = exampleSong(tenBarMelody());
    std::vector<Bar> lower;
    for (std::int64_t n = 1; n <= 12; ++n) {
        lower.push_back(n < 11 && n != 3 ? noteBar(n, "c") : Bar(n, {Event::spacer(Duration::whole())}));
    }
    voiced.tracks.push_back(Track("lower", TrackKind::notes, true, {}, lower));
    voiced.tracks[0].bars[2].events[0].commands = {"\\stemUp"};
    const Lines upper = lines(voiced);
    EXPECT_EQ(upper[1], "  c'1 | c'1 | \\oneVoice \\stemUp c'1 | \\voiceOne c'1 |");
    // The inserted "\oneVoice" would cancel the stem direction, so it is said again.
    EXPECT_EQ(upper.at(4), "  c'1 | c'1 | \\oneVoice \\stemUp r1 | r1 |");
}

TEST(TrackMusic, BarTextLookups) {
    const Song song = exampleSong(tenBarMelody());
    EXPECT_EQ(barText(song, 0, 9), "\\clef bass c'1 |");
    EXPECT_EQ(barText(song, 0, 13), std::nullopt);
    EXPECT_EQ(barText(song, 1, 1), std::nullopt);
    EXPECT_EQ(sectionBarNumbers(song).size(), 12U);

    Song shorter = song;
    shorter.tracks[0].bars.pop_back();
    const auto texts = barTexts(shorter, 0);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->size(), 12U);
    EXPECT_EQ(texts->at(10), "r1 |");
    EXPECT_EQ(texts->at(11), "");
    EXPECT_EQ(barTexts(song, -1), std::nullopt);
}

} // namespace ondrel::sketch
