#include "edit_test_songs.hpp"
#include "performance_songs.hpp"

#include "sketch/model/song.hpp"
#include "sketch/performance/audition.hpp"
#include "sketch/performance/performance_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace ondrel::sketch {
namespace {

std::set<Articulation> offersNothing(const Instrument&) { return {}; }

Performance performed(const std::string& form, const std::vector<StaffText>& staves) {
    return PerformanceBuilder::build(performedSong(form, staves), offersNothing);
}

Performance melodyAt(double bpm, const std::string& music, const std::string& sound = "") {
    return performed("\\time 4/4 \\tempo 4 = " + std::to_string(static_cast<int>(bpm)) + " s1*2 |",
                     {{"melody", sound, music, ""}});
}

struct Heard {
    double start;
    double duration;
    double cents;
    bool operator==(const Heard&) const = default;
};

std::vector<Heard> heard(const Performance& performance) {
    std::vector<Heard> out;
    for (const PerformedNote& note : performance.notes)
        out.push_back({std::round(note.startSeconds * 1e7) / 1e7, std::round(note.durationSeconds * 1e7) / 1e7,
                       note.cents});
    return out;
}

void PrintTo(const Heard& h, std::ostream* os) { *os << "{" << h.start << ", " << h.duration << ", " << h.cents << "}"; }

TEST(PerformanceBuilder, EmptySongAndTimeline) {
    const Performance nothing = PerformanceBuilder::build(Song{}, offersNothing);
    EXPECT_TRUE(nothing.notes.empty());
    EXPECT_EQ(nothing.duration, 0);

    const Performance repeated =
        performed("\\time 4/4 \\tempo 4 = 120 \\repeat volta 2 { s1 | } s1 |", {{"melody", "", "c'1 | d'1 |", ""}});
    ASSERT_EQ(repeated.timeline.size(), 3U);
    EXPECT_EQ(repeated.timeline[1].playedIndex, 2);
    EXPECT_EQ(repeated.timeline[1].printed, 1);
    EXPECT_EQ(repeated.timeline[1].pass, 2);
    EXPECT_EQ(repeated.timeline[2].startSeconds, 4);
    EXPECT_EQ(repeated.duration, 6);
    EXPECT_EQ(heard(repeated), (std::vector<Heard>{{0, 1.99, 6000}, {2, 1.99, 6000}, {4, 1.99, 6200}}));
}

TEST(PerformanceBuilder, LengthsTiesAndGraces) {
    const struct {
        double bpm;
        const char* music;
        std::vector<Heard> expected;
    } cases[] = {
        // The release gap: a 0.5 s note sounds 0.49 s, a 12 ms one 6 ms.
        {120, "c'4 r2. | s1 |", {{0, 0.49, 6000}}},
        {120, "c'128 r128 r64 r32 r16 r8 r4 r2 | s1 |", {{0, 0.0078125, 6000}}},
        {120, "c'4 ~ c'4 r2 | s1 |", {{0, 0.99, 6000}}},
        {120, "<c' ~ e' g' ~>4 <c' f' g'>4 r2 | s1 |",
         {{0, 0.99, 6000}, {0, 0.49, 6400}, {0, 0.99, 6700}, {0.5, 0.49, 6500}}},
        // A rest ends a tie; a clef change does not.
        {120, "c'4 ~ r4 c'2 | s1 |", {{0, 0.49, 6000}, {1, 0.99, 6000}}},
        {120, "c'4 ~ \\clef bass c'4 r2 | s1 |", {{0, 0.99, 6000}}},
        {120, "\\acciaccatura d'8 c'2 r2 | s1 |", {{0, 0.0625 - 0.01, 6200}, {0.0625, 0.9375 - 0.01, 6000}}},
        {60, "\\appoggiatura d'8 c'2. r4 | s1 |", {{0, 1.99, 6200}, {2, 0.99, 6000}}},
        {60, "c'1:16 | s1 |",
         {{0, 0.24, 6000}, {0.25, 0.24, 6000}, {0.5, 0.24, 6000}, {0.75, 0.24, 6000}, {1, 0.24, 6000},
          {1.25, 0.24, 6000}, {1.5, 0.24, 6000}, {1.75, 0.24, 6000}, {2, 0.24, 6000}, {2.25, 0.24, 6000},
          {2.5, 0.24, 6000}, {2.75, 0.24, 6000}, {3, 0.24, 6000}, {3.25, 0.24, 6000}, {3.5, 0.24, 6000},
          {3.75, 0.24, 6000}}},
        {60, "c'16:8 r16 r8 r2. | s1 |", {{0, 0.24, 6000}}},
        {60, "c'4-. r2. | s1 |", {{0, 0.5, 6000}}},
        {60, "cqs'4 r2. | s1 |", {{0, 0.99, 6050}}},
    };
    for (const auto& c : cases) EXPECT_EQ(heard(melodyAt(c.bpm, c.music)), c.expected) << c.music;
}

TEST(PerformanceBuilder, NotesInOrderWithVelocities) {
    const Performance p = performed("\\time 4/4 \\tempo 4 = 60 s1 |",
                                    {{"upper", "", "c'1\\p |", ""}, {"lower", "", "<g c'>2\\f\\> e'2\\! |", ""}});
    std::vector<std::tuple<double, double, std::string, std::int64_t>> order;
    for (const PerformedNote& note : p.notes) order.emplace_back(note.startSeconds, note.cents, note.track, note.velocity);
    // At one start by pitch, then by track; the hairpin falls from 98 to 84 at its end mark.
    EXPECT_EQ(order, (std::vector<std::tuple<double, double, std::string, std::int64_t>>{
                         {0, 5500, "lower", 98}, {0, 6000, "lower", 98}, {0, 6000, "upper", 61}, {2, 6400, "lower", 84}}));
    EXPECT_EQ(p.notes[2].trackName, "Upper");
}

TEST(PerformanceBuilder, LegatoJoinsOfSlurredWinds) {
    const auto joins = [](const std::string& sound, const std::string& music) {
        std::vector<std::pair<bool, bool>> out;
        for (const PerformedNote& note : melodyAt(120, music, sound).notes) out.emplace_back(note.joinsPrevious, note.joinsNext);
        return out;
    };
    using J = std::vector<std::pair<bool, bool>>;
    EXPECT_EQ(joins("flute", "c'4( d') r2 | s1 |"), (J{{false, true}, {true, false}}));
    EXPECT_EQ(joins("violin", "c'4( d') r2 | s1 |"), (J{{false, false}, {false, false}}));
    EXPECT_EQ(joins("flute", "c'4( c') r2 | s1 |"), (J{{false, false}, {false, false}}));
    EXPECT_EQ(joins("flute", "c'4( <d' f'>) r2 | s1 |"), (J{{false, false}, {false, false}, {false, false}}));
}

TEST(PerformanceBuilder, Pedals) {
    const Performance p = performed("\\time 4/4 \\tempo 4 = 60 \\repeat volta 2 { s1 | } s1 |",
                                    {{"melody", "", "c'2-\\sustainOn d'2 | e'2\\sustainOff\\sustainOn f'2 |", ""},
                                     {"harmony", "", "c2\\sustainOn c2\\sustainOff | c1 |", "\\chordmode"}});
    std::vector<std::tuple<double, bool>> events;
    for (const PedalEvent& pedal : p.pedals) {
        EXPECT_EQ(pedal.track, "melody");
        events.emplace_back(pedal.seconds, pedal.down);
    }
    EXPECT_EQ(events, (std::vector<std::tuple<double, bool>>{
                          {0, true}, {4, false}, {4, true}, {8, false}, {8, true}, {12, false}}));
}

TEST(PerformanceBuilder, VoicesPlayAsTheirStaff) {
    const Song song = fixture("piano_piece.vd");
    const Performance p = PerformanceBuilder::build(song, offersNothing);
    ASSERT_TRUE(song.tracks[2].isVoice);
    ASSERT_EQ(song.tracks[2].variableName, "leftTwo");
    // The voice's bar 2 is g2. at 84 quarter notes per minute, after a crotchet pickup.
    const double start = 60.0 / 84;
    bool sawVoice = false;
    for (const PerformedNote& note : p.notes) {
        if (std::fabs(note.startSeconds - start) > 1e-9 || note.cents != 5500) continue;
        sawVoice = true;
        EXPECT_EQ(note.track, "left");
        EXPECT_EQ(note.trackName, song.tracks[2].displayName());
    }
    EXPECT_TRUE(sawVoice);
}

TEST(PerformanceBuilder, InstrumentChangesLastUntilTheNext) {
    Song song = performedSong("\\time 4/4 \\tempo 4 = 60 s1*4 |", {{"melody", "", "c'1 | c'1 | c'2 c'2 | c'1 |", ""}});
    Verbatim kept;
    kept.text = "c'2 \\set Staff.midiInstrument = \"flute\" c'2";
    kept.reason = VerbatimReason::command("set");
    kept.instrumentChanges = {{"flute", Fraction(1, 2)}};
    song.tracks[0].bars[2].verbatim = kept;
    const Performance p = PerformanceBuilder::build(song, offersNothing);
    std::vector<std::string> sounds;
    for (const PerformedNote& note : p.notes) sounds.push_back(note.sound.name);
    EXPECT_EQ(sounds, (std::vector<std::string>{"acoustic grand", "acoustic grand", "acoustic grand", "flute", "flute"}));
}

TEST(PerformanceBuilder, DrumsAndChords) {
    const Performance p = performed("\\time 4/4 \\tempo 4 = 60 s1 |",
                                    {{"kit", "", "bd4 xyz4 <bd sn>2 |", "\\drummode"}, {"harmony", "", "c1:m |", "\\chordmode"}});
    std::vector<double> drums;
    for (const PerformedNote& note : p.notes) {
        if (note.kind != TrackKind::drums) continue;
        EXPECT_TRUE(note.sound.isStandardKit());
        EXPECT_EQ(note.velocity, 102);
        drums.push_back(note.cents);
    }
    EXPECT_EQ(drums, (std::vector<double>{3600, 3600, 3800}));
    std::size_t chordNotes = 0;
    for (const PerformedNote& note : p.notes) chordNotes += note.kind == TrackKind::chords ? 1 : 0;
    EXPECT_EQ(chordNotes, 4U); // the bass under three upper notes
}

TEST(Audition, StepNotes) {
    const Song song = performedSong("\\time 4/4 \\tempo 4 = 60 s1*2 |",
                                    {{"melody", "", "c'1\\pp | c'1 |", ""}, {"harmony", "", "c1 | c1 |", "\\chordmode"}});
    const Track& melody = song.tracks[0];
    const Track& harmony = song.tracks[1];
    const auto notes = Audition::notes(song, melody, 2, StepContent::note(Pitch(std::int64_t{98})), Fraction(0));
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].cents, 6100);
    EXPECT_EQ(notes[0].velocity, 39);
    EXPECT_EQ(notes[0].durationSeconds, 0.6);
    // A bar that is never played sounds at the unmarked velocity.
    EXPECT_EQ(Audition::notes(song, harmony, 9, StepContent::note(Pitch(std::int64_t{96})), Fraction(0))[0].velocity, 78);
    EXPECT_TRUE(Audition::notes(song, melody, 1, StepContent::rest(), Fraction(0)).empty());
    EXPECT_TRUE(Audition::notes(song, melody, 1, StepContent::drums({{"xyz"}}), Fraction(0)).empty());
    const auto kit = Audition::notes(song, melody, 1, StepContent::drums({{"sn"}, {"xyz"}}), Fraction(0));
    ASSERT_EQ(kit.size(), 1U);
    EXPECT_EQ(kit[0].midiNote, 38);
    // Chords: written as written in a notes track, re-voiced in a chords track.
    const std::vector<Pitch> chord{Pitch(std::int64_t{104}), Pitch(std::int64_t{96})};
    EXPECT_EQ(Audition::notes(song, melody, 1, StepContent::noteChord(chord), Fraction(0)).size(), 2U);
    EXPECT_EQ(Audition::notes(song, melody, 1, StepContent::noteChord(chord), Fraction(0))[0].cents, 6400);
    ASSERT_TRUE(Audition::voicingBefore(2, harmony));
    EXPECT_EQ(Audition::voicingBefore(1, harmony), std::nullopt);
}

} // namespace
} // namespace ondrel::sketch
