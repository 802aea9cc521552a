#include "sketch/edit/follow_engine.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

Event symbolNamed(std::int64_t root, const char* name, Duration duration) {
    ChordSymbol s;
    s.root = root;
    s.rootName = name;
    return Event(EventKind::chordSymbol(s), duration);
}

Bar notesBar(std::int64_t number, std::vector<std::int64_t> slots, bool tieLast = false) {
    std::vector<Event> events;
    Duration each = slots.size() == 1 ? Duration::whole() : slots.size() == 2 ? Duration::half() : Duration::quarter();
    for (std::size_t i = 0; i < slots.size(); ++i)
        events.push_back(Event::note(Pitch(slots[i]), each, tieLast && i + 1 == slots.size()));
    return Bar(number, std::move(events));
}

// Two bars in c major: a chords track (c, c), a lead bound to the scale, a
// pad bound to the chord and a bass on a bass instrument.
Song followingSong() {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), Key(0, "major"), BarRange{1, 2}}},
                     {SkeletonItem::bars(1, 2)});
    Track harmony("harmony", TrackKind::chords, false, {},
                  {Bar(1, {symbolNamed(0, "c", Duration::whole())}), Bar(2, {symbolNamed(0, "c", Duration::whole())})});
    Track lead("lead", TrackKind::notes, false, {}, {notesBar(1, {96, 104, 110, 96}), notesBar(2, {104})});
    TrackMetadata padSettings;
    padSettings.follows = Track::Follows::chord;
    Track pad("pad", TrackKind::notes, false, padSettings, {notesBar(1, {104}, true), notesBar(2, {104})});
    TrackMetadata bassSettings;
    bassSettings.sound = "acoustic bass";
    Track bass("bass", TrackKind::notes, false, bassSettings, {notesBar(1, {72}), notesBar(2, {72})});
    song.tracks = {harmony, lead, pad, bass};
    song.validate();
    return song;
}

std::vector<std::int64_t> slotsOf(const Bar& bar) {
    std::vector<std::int64_t> out;
    for (const Event& e : bar.events)
        if (const auto* n = std::get_if<EventKind::Note>(&e.kind().value)) out.push_back(n->pitch.slot());
    return out;
}

using Slots = std::vector<std::int64_t>;

TEST(FollowEngine, KeyChangeMovesScaleChordAndBassFollowers) {
    const Song song = followingSong();
    EditOutcome outcome = SongEditCommand::moveNotesToKey(Key(14, "major"), 0).apply(song);
    EXPECT_EQ(outcome.summary, "Set the key of section 1 to major and moved the notes to it");
    const Song& moved = outcome.song;
    EXPECT_EQ(slotsOf(moved.tracks[1].bars[0]), (Slots{86, 94, 100, 86})) << "c' e' g' c' become g b d' g";
    EXPECT_EQ(slotsOf(moved.tracks[1].bars[1]), (Slots{94}));
    EXPECT_EQ(slotsOf(moved.tracks[2].bars[0]), (Slots{104})) << "the chord did not change under the pad";
    EXPECT_EQ(slotsOf(moved.tracks[3].bars[0]), (Slots{72})) << "the bass did not change either";
    ASSERT_TRUE(outcome.followReport);
    EXPECT_EQ(outcome.followReport->summary(), "Major on G: 1 track followed, 5 notes moved");
    EXPECT_EQ(outcome.followReport->followed.front().binding, Track::Follows::scale);

    EditOutcome kept = SongEditCommand::moveNotesToKey(Key(14, "major"), 0).apply(song, true);
    EXPECT_EQ(kept.song.tracks[1], song.tracks[1]);
    EXPECT_FALSE(kept.followReport);
    EXPECT_EQ(SongEditCommand::setSectionKey(Key(14, "major"), 0).apply(song).song.tracks[1], song.tracks[1]);
}

TEST(FollowEngine, ChordChangeMovesChordAndBassFollowersAndCarriesTies) {
    const Song song = followingSong();
    Song edited = song;
    edited.tracks[0].bars[0] = Bar(1, {symbolNamed(10, "f", Duration::whole())});
    auto [followed, report, read] = follow(edited, song, FollowTrigger::chords());
    EXPECT_EQ(slotsOf(followed.tracks[1].bars[0]), slotsOf(song.tracks[1].bars[0])) << "the scale did not change";
    EXPECT_EQ(slotsOf(followed.tracks[2].bars[0]), (Slots{114})) << "the third of c becomes the third of f";
    EXPECT_EQ(slotsOf(followed.tracks[2].bars[1]), (Slots{114})) << "the tied note follows its start";
    EXPECT_EQ(slotsOf(followed.tracks[3].bars[0]), (Slots{82}));
    EXPECT_EQ(slotsOf(followed.tracks[3].bars[1]), (Slots{72}));
    EXPECT_EQ(read, 3) << "bar 1 of the pad and the bass, bar 2 of the pad through its tie";
    EXPECT_EQ(report.heading, "F major in bar 1");
    EXPECT_EQ(report.summary(), "F major in bar 1: 2 tracks followed, 2 notes moved");
    EXPECT_EQ(report.bindingSentence({"pad", "bass"}),
              "Pad follows the chord, Bass follows the bass line (Tracks tab \u203a Follows)");

    auto [same, none, nothingRead] = follow(song, song, FollowTrigger::chords());
    EXPECT_EQ(same, song);
    EXPECT_EQ(none, FollowReport::empty());
    EXPECT_EQ(nothingRead, 0);

    Song renamed = edited;
    renamed.tracks[1].variableName = "tune";
    EXPECT_EQ(std::get<2>(follow(renamed, song, FollowTrigger::chords())), 0);
}

// One written pitch under several new chords: each onset and each bar takes its own chord.
TEST(FollowEngine, SamePitchFollowsTheChordAtItsOwnOnsetAndBar) {
    Song song = followingSong();
    song.tracks[2].bars = {notesBar(1, {104, 104}), notesBar(2, {104})};
    song.validate();
    Song edited = song;
    edited.tracks[0].bars[0] = Bar(1, {symbolNamed(10, "f", Duration::half()), symbolNamed(14, "g", Duration::half())});
    edited.tracks[0].bars[1] = Bar(2, {symbolNamed(4, "d", Duration::whole())});
    auto [followed, report, read] = follow(edited, song, FollowTrigger::chords());
    EXPECT_EQ(slotsOf(followed.tracks[2].bars[0]), (Slots{114, 118})) << "e' becomes a' under f, then b' under g";
    EXPECT_EQ(slotsOf(followed.tracks[2].bars[1]), (Slots{108})) << "and f sharp' under d";
    EXPECT_EQ(slotsOf(followed.tracks[1].bars[0]), slotsOf(song.tracks[1].bars[0])) << "the scale did not change";
}

TEST(FollowEngine, SectionSettingRefusals) {
    const Song song = followingSong();
    SongEditCommand clearFirstKey = SongEditCommand::setSectionKey(Key(0, "major"), 0);
    std::get<SongEditCommand::SetSectionKey>(clearFirstKey.value).key.reset();
    SongEditCommand clearFirstTempo = SongEditCommand::setSectionTempo(Tempo::standard(), 0);
    std::get<SongEditCommand::SetSectionTempo>(clearFirstTempo.value).tempo.reset();
    auto refusal = [&](const SongEditCommand& command) {
        try {
            command.apply(song);
            return std::string("applied");
        } catch (const GridError& e) {
            return e.errorDescription();
        }
    };
    EXPECT_EQ(refusal(clearFirstKey), "Invalid key: the first section always has a key.");
    EXPECT_EQ(refusal(SongEditCommand::setSectionKey(Key(0, "lydianish"), 0)), "Invalid key: mode lydianish.");
    EXPECT_EQ(refusal(SongEditCommand::moveNotesToKey(Key(0, "major"), 1)), "There is no section 2.");
    EXPECT_EQ(clearFirstTempo.apply(song).song, song);
    EXPECT_EQ(SongEditCommand::setSongTempo(Tempo{Duration::quarter(), 90, std::nullopt}).apply(song).summary,
              "Set the tempo to 90");
}

} // namespace
} // namespace ondrel::sketch
