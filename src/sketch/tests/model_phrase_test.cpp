#include "sketch/values/model_error.hpp"
#include "sketch/model/song.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

Bar melodyBar(std::int64_t number, std::vector<const char*> pitches) {
    std::vector<Event> events;
    for (const char* name : pitches) {
        events.push_back(std::string_view(name) == "r" ? Event::rest(Duration::quarter())
                                                       : Event::note(p(name), Duration::quarter()));
    }
    return Bar(number, std::move(events));
}

std::string outcome(const std::function<void()>& action) {
    try {
        action();
        return "ok";
    } catch (const ModelError& error) {
        return error.message();
    }
}

TEST(TrackItems, NormalForm) {
    EXPECT_TRUE(normalizeTrackItems({TrackItem::literal(2), TrackItem::literal(0), TrackItem::literal(3)}).empty());
    auto u = TrackItem::use(phraseUse("riff", 4));
    EXPECT_EQ(normalizeTrackItems({TrackItem::literal(2), TrackItem::literal(3), u, TrackItem::literal(1)}),
              (std::vector<TrackItem>{TrackItem::literal(5), u, TrackItem::literal(1)}));
    auto unfold = TrackItem::unfold(2, {UnfoldPart::literal(1), UnfoldPart::literal(-1), UnfoldPart::literal(2)});
    EXPECT_EQ(normalizeTrackItems({unfold}),
              (std::vector<TrackItem>{TrackItem::unfold(2, {UnfoldPart::literal(3)})}));
    EXPECT_EQ(normalizeTrackItems({TrackItem::unfold(2, {UnfoldPart::literal(0)})}),
              (std::vector<TrackItem>{TrackItem::unfold(2, {})}));
    Track track("melody", TrackKind::notes, false, {}, {}, {TrackItem::literal(1), TrackItem::literal(1)});
    EXPECT_TRUE(track.items().empty());
}

TEST(TrackItems, CountsSaturateInsteadOfWrapping) {
    auto huge = TrackItem::unfold(std::numeric_limits<std::int64_t>::max(), {UnfoldPart::literal(3)});
    EXPECT_EQ(huge.barCount(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(huge.writtenBarCount(), 3);
    EXPECT_EQ(TrackItem::unfold(3, {}).barCount(), 0);
    EXPECT_EQ((PhraseUse{"x", 2, std::nullopt}.interval()), Interval());
}

TEST(TrackItems, RangesAndPlacedUses) {
    Track track("melody", TrackKind::notes, false, {}, {},
                {TrackItem::literal(2), TrackItem::use(phraseUse("chorus", 4)), TrackItem::literal(1)});
    auto ranges = track.itemRanges();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].bars, (BarRange{1, 2}));
    EXPECT_EQ(ranges[1].bars, (BarRange{3, 6}));
    EXPECT_EQ(ranges[2].bars, (BarRange{7, 7}));
    auto placed = track.placedUses();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].first, 3);
    EXPECT_EQ(placed[0].item, 1);
    EXPECT_EQ(placed[0].iteration, 0);
    EXPECT_EQ(placed[0].bars(), (BarRange{3, 6}));
    EXPECT_FALSE(track.itemRange(1));
    EXPECT_EQ(track.itemRange(4)->index, 1);

    Track unfolded("melody", TrackKind::notes, false, {}, {},
                   {TrackItem::literal(4), TrackItem::unfold(3, {UnfoldPart::use(phraseUse("hook", 2)), UnfoldPart::literal(1)}),
                    TrackItem::use(phraseUse("hook", 0)), TrackItem::use(phraseUse("tag", 1))});
    auto unfoldedUses = unfolded.placedUses();
    ASSERT_EQ(unfoldedUses.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(unfoldedUses[i].first, 5 + 3 * static_cast<std::int64_t>(i));
        EXPECT_EQ(unfoldedUses[i].iteration, static_cast<std::int64_t>(i));
        EXPECT_EQ(unfoldedUses[i].item, 1);
        EXPECT_TRUE(unfoldedUses[i].inUnfold);
    }
    EXPECT_EQ(unfolded.itemRanges()[1].bars, (BarRange{5, 13}));
    EXPECT_EQ(unfoldedUses[3].first, 14); // the empty use shifts nothing
    EXPECT_EQ(unfolded.usedPhraseNames(), (std::vector<std::string>{"hook", "tag"}));
}

TEST(Bars, LeadingClefsAndSameMusic) {
    Bar clefs(1, {Event::clef("treble"), Event::clef("bass")});
    EXPECT_EQ(clefs.leadingClefs().size(), 2u);
    Bar restFirst(1, {Event::rest(Duration::quarter()), Event::clef("bass")});
    EXPECT_TRUE(restFirst.leadingClefs().empty());
    Bar a = melodyBar(1, {"c'", "d'"});
    Bar b = melodyBar(9, {"c'", "d'"});
    EXPECT_TRUE(a.sameMusic(b));
    Bar withClef = b;
    withClef.events.insert(withClef.events.begin(), Event::clef("treble"));
    EXPECT_TRUE(a.sameMusic(withClef));
    Bar commands = withClef;
    commands.trailingCommands = {"\\break"};
    EXPECT_FALSE(a.sameMusic(commands));
    Bar numbersOnly = b;
    numbersOnly.trailingCommands = {"\\break"};
    EXPECT_TRUE(numbersOnly.sameMusic(numbersOnly));
    EXPECT_FALSE(a.sameMusic(melodyBar(1, {"c'", "e'"})));
    EXPECT_TRUE(Bar(1, {}).droppingLeadingEvents().events.empty());
}

TEST(PhraseTranspositions, FromNames) {
    auto step = PhraseTransposition::make("c'", "d'");
    EXPECT_EQ(step.quarterTones, 4);
    EXPECT_EQ(step.interval, Interval(1, 4));
    auto octave = PhraseTransposition::make("c'", "c''");
    EXPECT_EQ(octave.quarterTones, 24);
    EXPECT_EQ(octave.interval.letters, 7);
    auto up = PhraseTransposition::make("bf", "c'");
    EXPECT_EQ(up.quarterTones, 4);
    EXPECT_EQ(up.interval.letters, 1);
    EXPECT_EQ(outcome([] { PhraseTransposition::make("c'", "h"); }),
              "\\transpose c' h is not an interval between two note names.");
}

TEST(PhraseTranspositions, FromShift) {
    EXPECT_EQ(PhraseTransposition::makeQuarterTones("c'", 2).to, "cs'");
    EXPECT_EQ(PhraseTransposition::makeQuarterTones("c'", 23).to, "cqf''");
    EXPECT_EQ(PhraseTransposition::makeQuarterTones("c'", 23).from, "c'");
    EXPECT_EQ(outcome([] { PhraseTransposition::makeQuarterTones("c,,,", -1); }),
              "\\transpose c,,, is not an interval between two note names.");
    EXPECT_EQ(outcome([] { PhraseTransposition::makeQuarterTones("c'", 500); }),
              "\\transpose c' is not an interval between two note names.");
    EXPECT_EQ(outcome([] { PhraseTransposition::makeQuarterTones("x", 2); }),
              "\\transpose x is not an interval between two note names.");
    EXPECT_EQ(outcome([] { PhraseTransposition::makeQuarterTones("c'", std::numeric_limits<std::int64_t>::max()); }),
              "\\transpose c' is not an interval between two note names.");
}

TEST(PhraseTranspositions, MovingMusic) {
    Bar bar(3, {Event::note(p("c'"), Duration::quarter()), Event::chord({p("e'"), p("g'")}, Duration::half())}, {},
            std::nullopt, {BarVoice(Fraction(1, 2), {Event::note(p("g"), Duration::half())},
                                    {TupletRun{TupletRatio::triplet(), Fraction(0), Fraction(1, 4), false}}, {"\\oneVoice"})});
    auto same = bar.transposed(Interval(), 7);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->number, 7);
    EXPECT_EQ(same->voices, bar.voices);
    auto up = bar.transposed(Interval(1, 4), 4);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->events[0].kind(), EventKind::note(p("d'")));
    EXPECT_EQ(up->events[1].kind(), EventKind::noteChord({p("fs'"), p("a'")}));
    // Only the pitches move: a voice keeps its onset, tuplet runs and trailing commands.
    EXPECT_EQ(up->voices[0].onset, bar.voices[0].onset);
    EXPECT_EQ(up->voices[0].runs, bar.voices[0].runs);
    EXPECT_EQ(up->voices[0].trailingCommands, bar.voices[0].trailingCommands);
    EXPECT_EQ(up->voices[0].events[0].kind(), EventKind::note(p("a")));

    bool flag = false;
    Event triple = Event::chord({p("c'"), p("bss'")}, Duration::quarter());
    Event unchanged = triple.transposed(0, 1, flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(unchanged, triple);

    flag = false;
    Event symbol = Event::chordSymbol(ChordSymbol{22, "b", "m7", 18, std::nullopt}, Duration::whole());
    Event movedSymbol = symbol.transposed(1, 4, flag);
    EXPECT_FALSE(flag);
    const auto& moved = std::get<EventKind::ChordSymbol>(movedSymbol.kind().value).symbol;
    EXPECT_EQ(moved.root, 2);
    EXPECT_EQ(moved.rootName, "cs");
    EXPECT_EQ(moved.bass, 22);
    EXPECT_EQ(moved.bassName, "b");
    EXPECT_EQ(moved.quality, "m7");

    Event graced = Event::note(p("c'"), Duration::quarter())
                       .withGrace(GraceGroup{GraceGroup::Style::grace, {GraceNote{{p("c,,,")}, Duration::sixteenth()}}});
    EXPECT_FALSE(Bar(1, {graced}).transposed(Interval(-1, -4), 1));

    Verbatim verbatim{"<c' e'>4 c:m", VerbatimReason::markInChord(), {{1, 3}, {4, 6}}, {{9, 10}}, {}, {}};
    auto movedVerbatim = Bar(1, {}, {}, verbatim).transposed(Interval(1, 4), 1);
    ASSERT_TRUE(movedVerbatim);
    EXPECT_EQ(movedVerbatim->verbatim->text, "<d' fs'>4 d:m");
}

TEST(PhraseTranspositions, PitchTextAndRespelling) {
    bool flag = false;
    EXPECT_EQ(transposedPitchText("c'", false, 1, 4, flag), "d'");
    EXPECT_EQ(transposedPitchText("bf", true, 1, 4, flag), "c");
    EXPECT_FALSE(transposedPitchText("xyz", false, 1, 4, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(transposedPitchText("bss'", false, 0, 1, flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(respelledPitchName("bf", 1, 0), "c");
    EXPECT_EQ(respelledPitchName("e", 1, 10), "f");
    EXPECT_EQ(respelledPitchName("c", 0, 12), "fs"); // c cannot reach f sharp: default spelling
    EXPECT_EQ(respelledPitchName("nonsense", 0, 2), "cs");
}

TEST(Phrases, ChecksOfAPhrase) {
    auto check = [](TrackKind kind, std::vector<Bar> bars) {
        return outcome([&] { Phrase::check("riff", kind, bars); });
    };
    EXPECT_EQ(check(TrackKind::notes, {}), "Phrase riff: a phrase holds at least one bar.");
    EXPECT_EQ(check(TrackKind::notes, {melodyBar(2, {"c'"})}), "Phrase riff: its bars are numbered from 1.");
    EXPECT_EQ(check(TrackKind::notes, {Bar(1, {Event::clef("bass"), Event::note(p("c"), Duration::whole())})}),
              "Phrase riff: bar 1 holds a \\clef, which belongs to a track's own bar.");
    EXPECT_EQ(check(TrackKind::chords, {melodyBar(1, {"c'"})}),
              "Phrase riff: bar 1 holds something a chords phrase cannot hold.");
    EXPECT_EQ(check(TrackKind::notes, {Bar(1, {Event::chord({p("c'"), p("e'")}, Duration::whole())})}), "ok");
    EXPECT_EQ(check(TrackKind::notes, {melodyBar(1, {"c'"}), Bar(2, {})}), "Phrase riff: bar 2 is empty.");
    EXPECT_EQ(outcome([] { Phrase::make("riff2", TrackKind::notes, {melodyBar(1, {"c'"})}); }),
              "\"riff2\" is not a usable phrase name: tracks are named with letters only (no digits, spaces or symbols).");
    EXPECT_EQ(Phrase::make("riff", TrackKind::notes, {melodyBar(1, {"c'"})}).name, "riff");
}

// "Frère Jacques" in two four-bar halves: the tune's opening bar is a phrase,
// used twice as written, then once a fourth higher in a second section.
class PhraseSong : public ::testing::Test {
protected:
    void SetUp() override {
        Section first{std::string("A"), Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 4}};
        Section second{std::string("B"), Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{5, 6}};
        song.form = Form({first, second}, {SkeletonItem::sectionLabel("A"), SkeletonItem::bars(1, 4),
                                           SkeletonItem::sectionLabel("B"), SkeletonItem::bars(5, 6)});
        song.phrases = {Phrase{"frere", TrackKind::notes, {melodyBar(1, {"c'", "d'", "e'", "c'"})}}};
        std::vector<Bar> bars{melodyBar(1, {"c'", "d'", "e'", "c'"}), melodyBar(2, {"c'", "d'", "e'", "c'"}),
                              melodyBar(3, {"e'", "f'", "g'", "r"}), melodyBar(4, {"e'", "f'", "g'", "r"}),
                              melodyBar(5, {"f'", "g'", "a'", "f'"}), melodyBar(6, {"c'", "c'", "c'", "c'"})};
        song.tracks = {Track("melody", TrackKind::notes, false, {}, bars,
                             {TrackItem::unfold(2, {UnfoldPart::use(phraseUse("frere", 1))}), TrackItem::literal(2),
                              TrackItem::use(phraseUse("frere", 1, PhraseTransposition::make("c'", "f'"))),
                              TrackItem::literal(1)})};
    }

    std::string validation() const {
        return outcome([this] { song.validate(); });
    }

    Song song;
};

TEST_F(PhraseSong, PassesAsWritten) {
    EXPECT_EQ(validation(), "ok");
    EXPECT_EQ(song.useCount("frere"), 3);
    EXPECT_EQ(song.uses("frere")[2].placed.first, 5);
    EXPECT_TRUE(song.phrase("frere"));
    EXPECT_FALSE(song.phrase("Frere"));
    EXPECT_TRUE(song.uses("nothing").empty());
}

TEST_F(PhraseSong, OpeningClefInsideAUse) {
    song.tracks[0].bars[0].events.insert(song.tracks[0].bars[0].events.begin(), Event::clef("treble"));
    EXPECT_EQ(validation(), "ok");
    song.tracks[0].bars[4].events.insert(song.tracks[0].bars[4].events.begin(), Event::clef("treble"));
    EXPECT_EQ(validation(), "Track melody: frere at bar 5 covers a bar with a \\clef.");
}

TEST_F(PhraseSong, BrokenUses) {
    struct Case {
        const char* what;
        std::function<void(Song&)> breakIt;
        std::string sentence;
    };
    const Case cases[] = {
        {"phrase named as track", [](Song& s) { s.phrases.push_back(s.phrases[0]); s.phrases[1].name = "melody"; },
         "The name melody is already used by a phrase, a track or lyrics."},
        {"phrase twice", [](Song& s) { s.phrases.push_back(s.phrases[0]); },
         "The name frere is already used by a phrase, a track or lyrics."},
        {"phrase named as lyrics",
         [](Song& s) { s.lyrics = {Lyrics{"frere", "Fre -- re", "melody"}}; },
         "The name frere is already used by a phrase, a track or lyrics."},
        {"bad phrase name", [](Song& s) { s.phrases[0].name = "tempo"; },
         "\"tempo\" is not a usable phrase name: tempo is reserved by ViruDaza."},
        {"item count", [](Song& s) { s.tracks[0].setItems({TrackItem::literal(5), TrackItem::use(phraseUse("frere", 1)), TrackItem::literal(1)}); },
         "Track melody: the items cover 7 bars but the track has 6."},
        {"unknown", [](Song& s) { s.tracks[0].setItems({TrackItem::use(phraseUse("chorus", 1)), TrackItem::literal(5)}); },
         "Track melody uses \\chorus, but no phrase of that name is defined."},
        {"kind", [](Song& s) { s.phrases[0].kind = TrackKind::chords; s.phrases[0].bars = {Bar(1, {Event::rest(Duration::whole())})}; },
         "frere is a phrase for another kind of track, not for melody."},
        {"bar count", [](Song& s) { s.tracks[0].setItems({TrackItem::use(phraseUse("frere", 2)), TrackItem::literal(4)}); },
         "Track melody: frere has 1 bars, not 2."},
        {"crosses section",
         [](Song& s) {
             s.phrases[0].bars.push_back(melodyBar(2, {"f'", "g'", "a'", "f'"}));
             s.tracks[0].bars[4] = melodyBar(5, {"c'", "d'", "e'", "c'"});
             s.tracks[0].setItems({TrackItem::literal(3), TrackItem::use(phraseUse("frere", 2)), TrackItem::literal(1)});
         },
         "Track melody: frere at bar 4 crosses a repeat, an ending or a section start."},
        {"cadenza",
         [](Song& s) {
             s.form.cadenzas[1] = Fraction(1);
         },
         "Invalid form: bar 1 of melody is a cadenza bar and must be kept as written."},
        {"drift", [](Song& s) { s.tracks[0].bars[1] = melodyBar(2, {"c'", "d'", "e'", "d'"}); },
         "Bar 2 of melody differs from the phrase unfold it uses."},
        {"drift in use", [](Song& s) { s.tracks[0].bars[4] = melodyBar(5, {"f'", "g'", "a'", "g'"}); },
         "Bar 5 of melody differs from the phrase frere it uses."},
        {"out of range",
         [](Song& s) {
             s.tracks[0].setItems({TrackItem::unfold(2, {UnfoldPart::use(phraseUse("frere", 1))}), TrackItem::literal(2),
                                   TrackItem::use(phraseUse("frere", 1, PhraseTransposition{"c'", "c''''''", 120, Interval(35, 120)})),
                                   TrackItem::literal(1)});
         },
         "\\frere in melody at bar 5 would put a note outside the range of pitches a sketch can hold."},
        // An unfold that covers no bars gets no item range, so nothing refers to it.
        {"empty unfold", [](Song& s) { s.tracks[0].setItems({TrackItem::unfold(0, {UnfoldPart::literal(1)}), TrackItem::literal(6)}); },
         "ok"},
        {"drums transposed",
         [](Song& s) {
             Phrase beat{"beat", TrackKind::drums, {Bar(1, {Event::drums({DrumHit{"bd"}}, Duration::whole())})}};
             s.phrases.push_back(beat);
             std::vector<Bar> bars;
             for (std::int64_t i = 1; i <= 6; ++i) {
                 bars.push_back(Bar(i, {Event::drums({DrumHit{"bd"}}, Duration::whole())}));
             }
             s.tracks.push_back(Track("kit", TrackKind::drums, false, {}, bars,
                                      {TrackItem::use(phraseUse("beat", 1, PhraseTransposition::make("c", "d"))), TrackItem::literal(5)}));
         },
         "Track kit: a drums phrase has no pitch to transpose."},
    };
    for (const auto& c : cases) {
        Song broken = song;
        c.breakIt(broken);
        EXPECT_EQ(outcome([&] { broken.validate(); }), c.sentence) << c.what;
    }
}

TEST(PhraseChecks, CadenzaAndRepeatBoundaries) {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 4}}},
                     {SkeletonItem::bars(1, 2), SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(3, 4)})},
                     std::nullopt, {{2, Fraction(1)}});
    Phrase two{"riff", TrackKind::notes, {melodyBar(1, {"c'", "c'", "c'", "c'"}), melodyBar(2, {"d'", "d'", "d'", "d'"})}};
    song.phrases = {two};
    Track track("melody", TrackKind::notes, false, {},
                {melodyBar(1, {"c'", "c'", "c'", "c'"}), melodyBar(2, {"d'", "d'", "d'", "d'"}),
                 melodyBar(3, {"c'", "c'", "c'", "c'"}), melodyBar(4, {"d'", "d'", "d'", "d'"})});
    std::vector<BarRange> ranges;
    skeletonBarRanges(song.form.skeleton, ranges);
    EXPECT_EQ(ranges, (std::vector<BarRange>{{1, 2}, {3, 4}}));
    EXPECT_EQ(outcome([&] { song.checkUse(phraseUse("riff", 2), 1, track, ranges); }),
              "Track melody: riff at bar 1 covers a cadenza bar.");
    EXPECT_EQ(outcome([&] { song.checkUse(phraseUse("riff", 2), 3, track, ranges); }), "ok");
    EXPECT_EQ(outcome([&] { song.checkUse(phraseUse("riff", 2), 2, track, ranges); }),
              "Track melody: riff at bar 2 crosses a repeat, an ending or a section start.");
    Song alone;
    alone.form = song.form;
    alone.phrases = {Phrase{"riff", TrackKind::notes, {}}};
    EXPECT_EQ(outcome([&] { alone.validatePhrases(); }), "Phrase riff: a phrase holds at least one bar.");
    Song none;
    EXPECT_EQ(outcome([&] { none.validatePhrases(); }), "ok");
}

} // namespace
} // namespace ondrel::sketch

namespace ondrel::sketch {
namespace {

TEST(PhraseChecks, AUseOutsideTheTracksBarsIsRefused) {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 8}}},
                     {SkeletonItem::bars(1, 8)});
    song.phrases = {Phrase{"riff", TrackKind::notes, {melodyBar(1, {"c'", "c'", "c'", "c'"})}}};
    Track shortTrack("melody", TrackKind::notes, false, {}, {melodyBar(1, {"c'", "c'", "c'", "c'"})});
    std::vector<BarRange> ranges{{1, 8}};
#ifdef NDEBUG
    EXPECT_EQ(outcome([&] { song.checkUse(phraseUse("riff", 1), 5, shortTrack, ranges); }),
              "Track melody: riff at bar 5 lies outside the track's bars.");
#else
    EXPECT_DEATH(song.checkUse(phraseUse("riff", 1), 5, shortTrack, ranges), "");
#endif
}

TEST(Bars, WholeBarTupletWithoutNotesIsRefused) {
    EXPECT_THROW(Bar::wholeBarTuplet(1, {}, TupletRatio{0, 2}), ModelError);
}

} // namespace
} // namespace ondrel::sketch
