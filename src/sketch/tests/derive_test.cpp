#include "sketch/transforms/derive.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/performance/chord_voicer.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

Event symbolWithQuality(std::int64_t root, Duration duration, std::optional<std::string> quality = std::nullopt,
             std::optional<std::int64_t> bass = std::nullopt) {
    ChordSymbol s;
    s.root = root;
    s.quality = std::move(quality);
    s.bass = bass;
    return Event(EventKind::chordSymbol(s), duration);
}

Song chordSong(std::vector<std::vector<Event>> bars, Meter meter = Meter(4, 4)) {
    auto count = static_cast<std::int64_t>(bars.size());
    Song song;
    song.form = Form({Section{std::nullopt, meter, Tempo::standard(), std::nullopt, BarRange{1, count}}},
                     {SkeletonItem::bars(1, count)});
    std::vector<Bar> chordBars;
    for (std::int64_t i = 0; i < count; ++i) chordBars.emplace_back(i + 1, bars[static_cast<std::size_t>(i)]);
    song.tracks = {Track("harmony", TrackKind::chords, false, {}, chordBars)};
    song.validate();
    return song;
}

// Each sounding event as its slots, its duration text and a "~" when tied.
std::vector<std::string> notesOf(const Bar& bar) {
    std::vector<std::string> out;
    for (const Event& e : bar.events) {
        if (!e.duration) continue;
        std::string text;
        if (const auto* n = std::get_if<EventKind::Note>(&e.kind().value)) text = std::to_string(n->pitch.slot());
        else if (const auto* c = std::get_if<EventKind::NoteChord>(&e.kind().value))
            for (const Pitch& p : c->pitches) text += (text.empty() ? "" : ",") + std::to_string(p.slot());
        else text = "r";
        out.push_back(text + ":" + e.duration->text() + (e.wholeTie ? "~" : ""));
    }
    return out;
}

using Notes = std::vector<std::string>;

TEST(DeriveBass, RootsAndFifthsNoteByNote) {
    const Duration whole = Duration::whole();
    const Duration half = Duration::half();
    struct Case {
        const char* what;
        std::vector<Event> bar;
        DeriveBassMode mode;
        Notes notes;
    };
    const std::vector<Case> cases = {
        {"c roots", {symbolWithQuality(0, whole)}, DeriveBassMode::roots, {"72:4", "72:4", "72:4", "72:4"}},
        {"c fifths", {symbolWithQuality(0, whole)}, DeriveBassMode::rootAndFifth, {"72:4", "62:4", "72:4", "62:4"}},
        {"c g roots", {symbolWithQuality(0, half), symbolWithQuality(14, half)}, DeriveBassMode::roots, {"72:4", "72:4", "62:4", "62:4"}},
        {"c g fifths", {symbolWithQuality(0, half), symbolWithQuality(14, half)}, DeriveBassMode::rootAndFifth,
         {"72:4", "62:4", "62:4", "52:4"}},
        {"c/e roots", {symbolWithQuality(0, whole, std::nullopt, 8)}, DeriveBassMode::roots, {"80:4", "80:4", "80:4", "80:4"}},
        {"c/e fifths", {symbolWithQuality(0, whole, std::nullopt, 8)}, DeriveBassMode::rootAndFifth,
         {"80:4", "86:4", "80:4", "86:4"}},
        {"f sharp", {symbolWithQuality(12, whole)}, DeriveBassMode::roots, {"60:4", "60:4", "60:4", "60:4"}},
        {"notes c e", {Event::chord({Pitch(std::int64_t{96}), Pitch(std::int64_t{104})}, whole)},
         DeriveBassMode::rootAndFifth, {"72:4", "72:4", "72:4", "72:4"}},
        {"rests", {Event::rest(whole)}, DeriveBassMode::roots, {"r:1"}},
    };
    for (const Case& c : cases) {
        Song song = chordSong({c.bar});
        DerivedBars bars = bassBars(song, song.tracks[0], {}, c.mode);
        ASSERT_EQ(bars.bars.size(), 1u) << c.what;
        EXPECT_EQ(notesOf(bars.bars[0]), c.notes) << c.what;
        EXPECT_EQ(bars.restBars, 0) << c.what;
    }

    Song sixEight = chordSong({{symbolWithQuality(0, *Duration::fromLength(Fraction(3, 4)))}}, Meter(6, 8));
    EXPECT_EQ(notesOf(bassBars(sixEight, sixEight.tracks[0], {}, DeriveBassMode::roots).bars[0]),
              (Notes{"72:4.", "72:4."}));

    Song twoBars = chordSong({{symbolWithQuality(0, whole)}, {symbolWithQuality(0, whole)}});
    DerivedBars again = bassBars(twoBars, twoBars.tracks[0], {}, DeriveBassMode::rootAndFifth);
    EXPECT_EQ(notesOf(again.bars[1]), (Notes{"72:4", "62:4", "72:4", "62:4"}));
}

TEST(DeriveBass, TheCommandAddsANamedTrackAfterTheChords) {
    Song song = chordSong({{symbolWithQuality(0, Duration::whole())}, {symbolWithQuality(10, Duration::whole())}});
    song.tracks.push_back(Track("lead", TrackKind::notes, false, {}, {Bar(1, {Event::rest(Duration::whole())}),
                                                                      Bar(2, {Event::rest(Duration::whole())})}));
    EditOutcome outcome = SongEditCommand::derive(DerivedTrack::bass(DeriveBassMode::roots)).apply(song);
    EXPECT_EQ(outcome.summary, "Added Bass from Chords (2 bars)");
    EXPECT_EQ(outcome.deriveReport, (DeriveReport{2, 0}));
    ASSERT_EQ(outcome.song.tracks.size(), 3u);
    const Track& bass = outcome.song.tracks[1];
    EXPECT_EQ(bass.variableName, "bass");
    EXPECT_FALSE(bass.metadata.follows);
    ASSERT_EQ(bass.bars.size(), 2u);
    EXPECT_EQ(bass.bars[0].events.front().kind(), EventKind::clef("bass"));
    EXPECT_EQ(notesOf(bass.bars[1]), (Notes{"82:4", "82:4", "82:4", "82:4"}));

    EditOutcome second = SongEditCommand::derive(DerivedTrack::bass(DeriveBassMode::roots)).apply(outcome.song);
    EXPECT_EQ(second.song.tracks[1].variableName, "bassTwo");
}

TEST(DerivePad, SustainedVoicedChords) {
    const Duration whole = Duration::whole();
    Song song = chordSong({{symbolWithQuality(0, whole)}, {symbolWithQuality(0, whole)}, {symbolWithQuality(10, Duration::half()), Event::rest(Duration::quarter()), Event::rest(Duration::quarter())}});
    DerivedBars pad = padBars(song, song.tracks[0], {});
    ASSERT_EQ(pad.bars.size(), 3u);
    EXPECT_EQ(notesOf(pad.bars[0]), (Notes{"72,80,86:1~"}));
    EXPECT_EQ(notesOf(pad.bars[1]), (Notes{"72,80,86:1"}));
    EXPECT_EQ(notesOf(pad.bars[2]), (Notes{"72,82,90:2", "r:2"}));

    EditOutcome outcome = SongEditCommand::derive(DerivedTrack::pad()).apply(song);
    EXPECT_EQ(outcome.summary, "Added Pad from Chords (3 bars)");
    const Track& track = outcome.song.tracks[1];
    EXPECT_EQ(track.variableName, "pad");
    EXPECT_EQ(track.metadata.follows, Track::Follows::chord);
    EXPECT_EQ(track.bars[0].events.front().marks, (std::vector<std::string>{"\\p"}));
    EXPECT_TRUE(track.bars[1].events.front().marks.empty());
}

TEST(DerivePad, RepeatsStrikeTheChordAgain) {
    Song song = chordSong({{symbolWithQuality(0, Duration::whole())}, {symbolWithQuality(0, Duration::whole())}});
    song.form.skeleton = {SkeletonItem::bars(1, 1), SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(2, 2)})};
    EXPECT_FALSE(tieSafeBarEnds(song.form).contains(1));
    DerivedBars pad = padBars(song, song.tracks[0], {});
    EXPECT_EQ(notesOf(pad.bars[0]), (Notes{"72,80,86:1"}));
    EXPECT_EQ(notesOf(pad.bars[1]), (Notes{"72,80,86:1"}));
}

TEST(Derive, Refusals) {
    Song none;
    none.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 1}}},
                     {SkeletonItem::bars(1, 1)});
    none.tracks = {Track("lead", TrackKind::notes, false, {}, {Bar(1, {Event::rest(Duration::whole())})})};
    EXPECT_EQ(deriveCheck(none), GridError::noChordsTrack());
    Song empty = chordSong({{Event::rest(Duration::whole())}});
    EXPECT_EQ(deriveCheck(empty), GridError::noChordsToDerive());
    try {
        SongEditCommand::derive(DerivedTrack::pad()).apply(empty);
        ADD_FAILURE();
    } catch (const GridError& e) {
        EXPECT_EQ(e.errorDescription(), "The chords track has no chords");
    }
    Song full = chordSong({{symbolWithQuality(0, Duration::whole())}});
    for (int i = 0; i < 31; ++i)
        full.tracks.push_back(Track("t" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i),
                                    TrackKind::notes, false, {}, {Bar(1, {Event::rest(Duration::whole())})}));
    EXPECT_EQ(deriveCheck(full), GridError::deriveTrackLimit());
}

TEST(ChordVoicer, LeadsFromThePreviousChord) {
    Voicing c = ChordVoicer::voicing({0, 8, 14}, 0, 0, std::nullopt);
    EXPECT_EQ(c.bass.slot(), 48);
    std::vector<std::int64_t> upper;
    for (const Pitch& p : c.upper) upper.push_back(p.slot());
    EXPECT_EQ(upper, (std::vector<std::int64_t>{72, 80, 86}));
    Voicing f = ChordVoicer::voicing({0, 8, 14}, 10, 10, c);
    upper.clear();
    for (const Pitch& p : f.upper) upper.push_back(p.slot());
    EXPECT_EQ(upper, (std::vector<std::int64_t>{72, 82, 90}));
    EXPECT_EQ(f.bass.slot(), 58);
    EXPECT_EQ(ChordVoicer::distance({72, 82, 90}, {72, 80, 86}), 14);
    EXPECT_EQ(ChordVoicer::voicingChord({}, std::nullopt), (Voicing{Pitch(0, 0, 3), {}}));
}

} // namespace
} // namespace ondrel::sketch
