#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/model/phrase_labels.hpp"
#include "sketch/phrases/phrase_placement.hpp"
#include "sketch/phrases/phrase_rebar.hpp"
#include "sketch/phrases/phrase_selection.hpp"
#include "sketch/phrases/phrase_use.hpp"
#include "sketch/phrases/phrase_write_back.hpp"

#include "grid_refusal.hpp"
#include "phrase_test_songs.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ondrel::sketch {
namespace {

using testing::songOf;

// Eight bars of notes, with a 2-bar riff used at bars 5-6 and a 3/4-long phrase.
Song eightBars() {
    return songOf("s1*8 |",
                  "riff = {\n  c'2 d' | e'1 |\n}\n\n"
                  "short = {\n  c'2. |\n}\n\n"
                  "chordsOnly = \\chordmode {\n  c1 |\n}\n\n"
                  "melody = {\n  \\clef treble c'1 | d'1 | e'1 | f'1 | \\riff | r1 | r1 |\n}\n\n"
                  "harmony = \\chordmode {\n  c1 | c1 | c1 | c1 | c1 | c1 | c1 | c1 |\n}\n",
                  {{"melody"}, {"harmony", false, true}});
}

// A form with a repeat of two endings: bar 1, body 2-3, endings 4 and 5, then 6.
Song withEndings() {
    return songOf("s1 | \\repeat volta 2 { s1*2 | } \\alternative { { s1 | } { s1 | } } s1 |",
                  "melody = {\n  c'1 | d'1 | e'1 | f'1 | g'1 | a'1 |\n}\n", {{"melody"}});
}

TEST(PhraseNames, CandidatesAndTheFirstFreeName) {
    EXPECT_EQ(phraseName(0), "phrase");
    EXPECT_EQ(phraseName(1), "phraseA");
    EXPECT_EQ(phraseName(26), "phraseZ");
    EXPECT_EQ(phraseName(27), "phraseAA");
    EXPECT_EQ(phraseName(702), "phraseZZ");

    Song song = songOf("s1 |", "phrase = {\n  c'1 |\n}\n\nphraseA = {\n  c'1 |\n}\n\nmelody = {\n  c'1 |\n}\n",
                       {{"melody"}});
    EXPECT_EQ(newPhraseName(song), "phraseB");
    song.tracks[0].variableName = "phraseB";
    EXPECT_EQ(newPhraseName(song), "phraseC");
    EXPECT_EQ(phraseNameProblem(song, "phraseB"), "another phrase, track or lyrics already has that name");
    EXPECT_FALSE(phraseNameProblem(song, "verse"));
}

TEST(MakePhrase, BarsBecomeAPhraseUsedInTheirPlace) {
    const Song song = eightBars();
    const Song after = makePhrase(song, "verse", 0, 1, 2);
    const Phrase verse = *after.phrase("verse");
    EXPECT_EQ(verse.bars, (std::vector<Bar>{barOf(1, {whole("c'")}), barOf(2, {whole("d'")})}));
    EXPECT_EQ(after.tracks[0].bars, song.tracks[0].bars); // bar 1 keeps its clef
    EXPECT_EQ(after.tracks[0].items().front(), TrackItem::use(PhraseUse{"verse", 2, std::nullopt}));
    EXPECT_EQ(after.tracks[0].items()[1], TrackItem::literal(2));
    testing::expectReadsBack(after);
}

TEST(MakePhrase, Refusals) {
    const Song song = eightBars();
    Song clefInside = song;
    clefInside.tracks[0].bars[2].events.insert(clefInside.tracks[0].bars[2].events.begin() + 0, whole("e'"));
    clefInside.tracks[0].bars[2].events = {Event(EventKind::note(Pitch("e'")), Duration::half()), Event::clef("bass"),
                                           Event(EventKind::note(Pitch("e")), Duration::half())};
    const std::vector<std::tuple<const char*, Song, std::string, std::int64_t, std::int64_t, std::int64_t, std::string>>
        cases = {
            {"no such track", song, "verse", 5, 1, 1, "There is no track 6."},
            {"a bad name", song, "9lives", 0, 1, 1, "\"9lives\" is not a usable phrase name: "},
            {"a taken name", song, "harmony", 0, 1, 1, "The name harmony is already used by a phrase, a track or lyrics."},
            {"bars past the end", song, "verse", 0, 7, 9, "Those bars are not in the song."},
            {"bars of a use", song, "verse", 0, 4, 5, "Those bars already use a phrase; detach them first."},
            {"a clef inside", clefInside, "verse", 0, 3, 3, "Bar 3 holds a clef; a phrase cannot cover a bar with one."},
        };
    for (const auto& [what, s, name, track, first, last, sentence] : cases) {
        SCOPED_TRACE(what);
        const std::string text = refusal([&] { makePhrase(s, name, track, first, last); });
        EXPECT_EQ(text.substr(0, sentence.size()), sentence);
    }
    EXPECT_EQ(refusal([&] { makePhrase(withEndings(), "verse", 0, 4, 5); }),
              "A phrase stays inside one repeat, ending and section; select bars within one.");
    EXPECT_EQ(refusal([&] { makePhrase(withEndings(), "verse", 0, 3, 4); }),
              "A phrase stays inside one repeat, ending and section; select bars within one.");
    EXPECT_NO_THROW(makePhrase(withEndings(), "verse", 0, 2, 3));
}

TEST(PhraseBarProblem, UsesAllowedStillRefuseFreeTimeBars) {
    Song song = eightBars();
    EXPECT_FALSE(phraseBarProblem(song, 0, 4, 5, true));
    song.form.cadenzas[5] = Fraction(1);
    EXPECT_EQ(phraseBarProblem(song, 0, 4, 5, true), "Bar 5 is a free-time bar; a phrase cannot cover one.");
}

TEST(DetachUses, WholeUsesBecomeLiteralBars) {
    const Song song = eightBars();
    const Song after = detachUses(song, 0, 6, 7);
    EXPECT_TRUE(after.tracks[0].items().empty());
    EXPECT_EQ(after.tracks[0].bars, song.tracks[0].bars);
    EXPECT_EQ(refusal([&] { detachUses(song, 0, 1, 4); }), "None of those bars uses a phrase.");
    EXPECT_EQ(refusal([&] { detachUses(song, 3, 1, 4); }), "There is no track 4.");
}

TEST(DetachUse, AnUnfoldBecomesItsPlayedBars) {
    const Song song = songOf("s1*7 |", "riff = {\n  c'1 | d'1 | e'1 |\n}\n\nkeys = {\n  \\repeat unfold 2 { \\riff | } f'1 |\n}\n",
                             {{"keys"}});
    const Song after = detachUse(song, 0, 0);
    EXPECT_TRUE(after.tracks[0].items().empty());
    EXPECT_EQ(after.tracks[0].bars, song.tracks[0].bars);
    EXPECT_EQ(refusal([&] { detachUse(song, 0, 1); }), "Those bars are written out already.");
    EXPECT_EQ(refusal([&] { detachUse(song, 0, 2); }), "There is no use there to detach.");
    EXPECT_EQ(refusal([&] { detachUse(song, 0, -1); }), "There is no use there to detach.");
}

TEST(RenamePhrase, ThePhraseAndItsUsesTakeTheNewName) {
    const Song song = eightBars();
    EXPECT_EQ(renamePhrase(song, "riff", "riff"), song);
    const Song after = renamePhrase(song, "riff", "hook");
    EXPECT_TRUE(after.phrase("hook"));
    EXPECT_EQ(after.tracks[0].items()[1], TrackItem::use(PhraseUse{"hook", 2, std::nullopt}));
    EXPECT_EQ(changedPhrases(after, song), (std::vector<std::string>{"hook", "riff"}));
    EXPECT_EQ(refusal([&] { renamePhrase(song, "riff", "melody"); }),
              "The name melody is already used by a phrase, a track or lyrics.");
    EXPECT_EQ(refusal([&] { renamePhrase(song, "nothing", "x"); }), "There is no phrase nothing.");
}

TEST(DeletePhrase, UsesStayAsLiteralBars) {
    const Song song = songOf("s1*4 |",
                             "alpha = {\n  c'1 |\n}\n\nbeta = {\n  d'1 |\n}\n\n"
                             "keys = {\n  \\repeat unfold 2 { \\alpha | \\beta | }\n}\n",
                             {{"keys"}});
    const Song after = deletePhrase(song, "beta");
    EXPECT_TRUE(after.tracks[0].items().empty());
    EXPECT_EQ(after.tracks[0].bars, song.tracks[0].bars);
    EXPECT_FALSE(after.phrase("beta"));
    EXPECT_TRUE(after.phrase("alpha"));
    EXPECT_EQ(refusal([&] { deletePhrase(song, "gamma"); }), "There is no phrase gamma.");
}

TEST(UsePhrase, WholePassesBecomeAUseOrAnUnfold) {
    const Song song = eightBars();
    const Song once = usePhrase(song, "riff", 0, 1, 2, std::nullopt);
    EXPECT_EQ(once.tracks[0].items().front(), TrackItem::use(PhraseUse{"riff", 2, std::nullopt}));
    EXPECT_EQ(once.tracks[0].bars[0], barOf(1, {Event::clef("treble"), Event(EventKind::note(Pitch("c'")), Duration::half()),
                                                Event(EventKind::note(Pitch("d'")), Duration::half())}));
    const Song after = detachUses(song, 0, 5, 6);
    const Song thrice = usePhrase(after, "riff", 0, 3, 8, PhraseTransposition::make("c", "d"));
    EXPECT_EQ(thrice.tracks[0].items().back(),
              TrackItem::unfold(3, {UnfoldPart::use(PhraseUse{"riff", 2, PhraseTransposition::make("c", "d")})}));
    EXPECT_EQ(thrice.tracks[0].bars[7], barOf(8, {whole("fs'")}));
    testing::expectReadsBack(thrice);
}

TEST(UsePhrase, Refusals) {
    const Song song = eightBars();
    const std::vector<std::tuple<const char*, std::string, std::int64_t, std::int64_t, std::int64_t, std::string>> cases = {
        {"no such track", "riff", 2, 1, 2, "There is no track 3."},
        {"no such phrase", "bridge", 0, 1, 2, "There is no phrase bridge."},
        {"another kind", "chordsOnly", 0, 1, 1, "chordsOnly is a chords phrase; this is a notes track."},
        {"not a multiple", "riff", 0, 1, 3, "riff has 2 bars, so it fits a selection of 2, 4, \u2026 bars, not 3."},
        {"bars of a use", "riff", 0, 4, 5, "Those bars already use a phrase; detach them first."},
        {"meters differ", "short", 0, 2, 2, "Bar 1 of short does not fit bar 2, which lasts 1/1."},
        {"a range too wide to count", "riff", 0, std::numeric_limits<std::int64_t>::min(), 4,
         "Those bars are not in the song."},
    };
    for (const auto& [what, name, track, first, last, sentence] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(refusal([&] { usePhrase(song, name, track, first, last, std::nullopt); }), sentence);
    }
    Song drums = songOf("s1*2 |", "groove = \\drummode {\n  bd1 |\n}\n\nbeat = \\drummode {\n  sn1 | sn1 |\n}\n",
                        {{"beat", true}});
    EXPECT_EQ(refusal([&] { usePhrase(drums, "groove", 0, 1, 1, PhraseTransposition::make("c", "d")); }),
              "A drums phrase has no pitch to transpose.");
    EXPECT_NO_THROW(usePhrase(drums, "groove", 0, 1, 2, std::nullopt));
}

TEST(UsePhrase, TiesAtTheEdges) {
    // bar 2 ends tied into a c' that bar 3 holds; the riff begins with c'2.
    const Song song = songOf("s1*4 |",
                             "riff = {\n  c'2 d' |\n}\n\ntied = {\n  e'1 ~ |\n}\n\n"
                             "melody = {\n  c'1 | g'1 ~ | g'1 | c'1 |\n}\n",
                             {{"melody"}});
    const Song after = usePhrase(song, "riff", 0, 3, 3, std::nullopt);
    EXPECT_FALSE(after.tracks[0].bars[1].events.back().wholeTie); // the tie into the use no longer meets its note
    EXPECT_EQ(refusal([&] { usePhrase(song, "tied", 0, 3, 3, std::nullopt); }),
              "tied ends tied into the next bar, which does not continue it.");
    EXPECT_EQ(refusal([&] { usePhrase(song, "tied", 0, 4, 4, std::nullopt); }),
              "tied ends tied into the next bar, which does not continue it.");
    const Song inUse = songOf("s1*3 |", "riff = {\n  c'2 d' |\n}\n\nheld = {\n  g'1 ~ |\n}\n\n"
                                        "melody = {\n  \\held | g'1 | c'1 |\n}\n",
                              {{"melody"}});
    EXPECT_EQ(refusal([&] { usePhrase(inUse, "riff", 0, 2, 2, std::nullopt); }),
              "A tie across the edge of riff (the use at bar 2) would change the bars around it. Detach the use first.");
}

TEST(PhraseShift, ShiftsCountFromTheUsesFromNote) {
    const Song song = songOf("s1*6 |",
                             "riff = {\n  c'1 |\n}\n\n"
                             "melody = {\n  \\transpose c d \\riff | \\repeat unfold 2 { \\riff | c'1 | } e'1 |\n}\n",
                             {{"melody"}});
    const Song up = setPhraseShift(song, 0, 0, 8);
    EXPECT_EQ(up.tracks[0].bars[0], barOf(1, {whole("e'")}));
    const Song none = setPhraseShift(up, 0, 0, 0);
    EXPECT_EQ(std::get<TrackItem::Use>(none.tracks[0].items()[0].value).use.transposition, std::nullopt);
    EXPECT_EQ(none.tracks[0].bars[0], barOf(1, {whole("c'")}));
    EXPECT_EQ(refusal([&] { setPhraseShift(song, 0, 1, 2); }),
              "This repeat holds more than one part; detach it to change one.");
    EXPECT_EQ(refusal([&] { setPhraseShift(song, 0, 2, 2); }), "Those bars are written out; they use no phrase.");
    EXPECT_EQ(refusal([&] { setPhraseShift(song, 0, 3, 2); }), "There is no use there.");
    EXPECT_EQ(refusal([&] { setPhraseShift(song, 0, 0, 400); }),
              "That would put a note of riff outside the range of pitches in the use at bar 1 of track 1.");
}

TEST(PhrasePlacement, ObstaclesInOrder) {
    const Song song = eightBars();
    struct Case {
        const char* what;
        std::string phrase;
        std::int64_t track, start;
        std::string problem, shortProblem;
    };
    const std::vector<Case> cases = {
        {"no track", "riff", 4, 3, "Those bars are not in the song.", "not in the song"},
        {"no phrase", "x", 0, 3, "There is no phrase x.", "no such phrase"},
        {"other kind", "chordsOnly", 0, 3, "chordsOnly is a chords phrase; this is a notes track.", "for a chords track"},
        {"before bar 1", "riff", 0, 0, "Bar 0 is not in the song.", "not in the song"},
        {"one bar left", "riff", 0, 8, "riff has 2 bars but only 1 bar remains from bar 8; it would run past the end of the song.",
         "would run past the end"},
        {"meters", "short", 0, 3, "Bar 1 of short lasts 3/4 but bar 3 lasts 1/1; the meters differ.", "meters differ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PhrasePlacement placement = phrasePlacement(song, c.phrase, c.track, c.start);
        EXPECT_EQ(placement.problem, c.problem);
        EXPECT_EQ(placement.shortProblem, c.shortProblem);
        EXPECT_TRUE(placement.occupied.empty());
    }
    EXPECT_EQ(phrasePlacement(song, "x", 0, 3).bars, (BarRange{3, 3}));
    const std::int64_t far = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(phrasePlacement(song, "riff", 0, far).problem, "Bar " + std::to_string(far) + " is not in the song.");
    Song endings = withEndings();
    endings.phrases = eightBars().phrases;
    EXPECT_EQ(phrasePlacement(endings, "riff", 0, 3).problem,
              "riff would cross a repeat, ending or section start (bars 3\u20134); start it earlier, inside one.");
}

TEST(PhrasePlacement, WhatAUseWouldReplaceAndCut) {
    const Song song = eightBars();
    const PhrasePlacement empty = phrasePlacement(song, "riff", 0, 7);
    EXPECT_FALSE(empty.problem);
    EXPECT_FALSE(empty.replacesMusic());
    EXPECT_EQ(empty.warning(), "");

    const PhrasePlacement cutting = phrasePlacement(song, "riff", 0, 4);
    EXPECT_EQ(cutting.occupied, (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(cutting.cutUses, (std::vector<PhrasePlacement::CutUse>{{"riff", BarRange{5, 6}}}));
    EXPECT_EQ(cutting.question(), "Use riff on bars 4\u20135?");
    EXPECT_EQ(cutting.warning(), "It replaces what is in bars 4 and 5. It cuts into a use of riff (bars 5\u20136), "
                                 "which is written out as ordinary bars.");

    const Song placed = placePhrase(song, "riff", 0, 4);
    EXPECT_EQ(placed.tracks[0].items(),
              (std::vector<TrackItem>{TrackItem::literal(3), TrackItem::use(PhraseUse{"riff", 2, std::nullopt}),
                                      TrackItem::literal(3)}));
    EXPECT_EQ(placed.tracks[0].bars[5], song.tracks[0].bars[5]); // the cut use's other bar stays as it sounded
}

TEST(PhrasePlacement, BarListsAndShortForms) {
    EXPECT_EQ(PhrasePlacement::barListText({}), "no bars");
    EXPECT_EQ(PhrasePlacement::barListText({3}), "bar 3");
    EXPECT_EQ(PhrasePlacement::barListText({3, 4}), "bars 3 and 4");
    EXPECT_EQ(PhrasePlacement::barListText({3, 4, 5}), "bars 3, 4 and 5");
    EXPECT_EQ(shortPlacementProblem("Bar 2 holds a clef; a phrase cannot cover a bar with one."), "holds a clef");
    EXPECT_EQ(shortPlacementProblem("Bar 2 holds 2 voices; select inside one voice of one bar, or edit the bar as text."),
              "cannot go here");
}

TEST(PhraseIntact, TheBarsStillHoldThePhrase) {
    const Song song = eightBars();
    const PhraseUse use{"riff", 2, std::nullopt};
    EXPECT_TRUE(isIntact(use, 5, song.phrases, song.tracks[0].bars));
    EXPECT_FALSE(isIntact(use, 4, song.phrases, song.tracks[0].bars));
    EXPECT_FALSE(isIntact(PhraseUse{"riff", 2, PhraseTransposition::make("c", "d")}, 5, song.phrases, song.tracks[0].bars));
    EXPECT_FALSE(isIntact(PhraseUse{"gone", 1, std::nullopt}, 5, song.phrases, song.tracks[0].bars));
}

TEST(PhraseSelections, RoundingToWholeBars) {
    auto counted = [](std::int64_t steps) {
        return [steps](std::int64_t) -> std::optional<std::int64_t> { return steps; };
    };
    const auto eight = PhraseSelection::make(0, {5, 3}, {2, 0}, counted(8));
    ASSERT_TRUE(eight);
    EXPECT_EQ(*eight, (PhraseSelection{0, 2, 0, 5, 3, true}));
    EXPECT_EQ(eight->roundingNote(), "rounds to whole bars 2–5");
    EXPECT_FALSE(PhraseSelection::make(0, {5, 3}, {2, 0}, counted(4))->isPartial);
    EXPECT_FALSE(PhraseSelection::make(0, {2, 1}, {2, 1}, counted(4)));
    EXPECT_TRUE(PhraseSelection::make(0, {2, 1}, {2, 2}, nullptr)->isPartial);

    const PhraseSelection across{0, 2, 6, 3, 1, true};
    EXPECT_EQ(across.steps(2, 8), (BarRange{6, 7}));
    EXPECT_EQ(across.steps(3, 8), (BarRange{0, 1}));
    EXPECT_FALSE(across.steps(4, 8));
    EXPECT_FALSE(across.steps(2, 4));
}

TEST(PhraseSelections, SummariesAndAdvice) {
    const Song song = songOf("s1*10 |",
                             "riff = {\n  c'1 | d'1 |\n}\n\nlone = {\n  e'1 |\n}\n\n"
                             "melody = {\n  c'1 | c'1 | \\riff | c'1 | \\repeat unfold 2 { \\riff | } c'1 |\n}\n\n"
                             "beat = \\drummode {\n  sn1 | sn1 | sn1 | sn1 | sn1 | sn1 | sn1 | sn1 | sn1 | sn1 |\n}\n",
                             {{"melody"}, {"beat", true}});
    const std::vector<PhraseSummary> summaries = phraseSummaries(song);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].title(), "riff \u00B7 2 bars \u00B7 3 uses");
    EXPECT_EQ(summaries[1].detail(), "1 bar \u00B7 not used");

    const PhraseRangeAdvice advice = phraseRangeAdvice(song, PhraseSelection{0, 4, 0, 6, 0, false});
    EXPECT_EQ(advice.makeProblem, "Those bars already use a phrase; detach them first.");
    EXPECT_EQ(advice.usedBars, (BarRange{3, 9}));
    EXPECT_EQ(advice.usedPhrases, std::vector<std::string>{"riff"});
    ASSERT_EQ(advice.choices.size(), 2u);
    EXPECT_EQ(advice.choices[1], (PhraseChoice{"lone", 1, std::nullopt, std::nullopt}));
    EXPECT_FALSE(advice.noChoicesReason);

    const PhraseRangeAdvice drums = phraseRangeAdvice(song, PhraseSelection{1, 1, 0, 2, 0, false});
    EXPECT_TRUE(drums.choices.empty());
    EXPECT_EQ(drums.noChoicesReason, "There is no drums phrase yet; make one first.");
    EXPECT_FALSE(drums.makeProblem);
    EXPECT_EQ(phraseRangeAdvice(song, PhraseSelection{7, 1, 0, 2, 0, false}).makeProblem,
              "Those bars are not in the song.");

    EXPECT_EQ(useLabel(song, 0, 4), "In riff \u00B7 source \u00B7 editing changes every use");
    EXPECT_EQ(useLabel(song, 0, 9), "In riff \u00B7 use 3 of 3 \u00B7 \u00D72 \u00B7 editing changes every use");
    EXPECT_FALSE(useLabel(song, 0, 1));
    EXPECT_FALSE(useLabel(song, 5, 4));
    EXPECT_EQ(itemAdvice(song, 0, 1), "riff, source, bars 3 to 4. Editing a note here changes every use.");
    EXPECT_FALSE(itemAdvice(song, 0, 0));
    EXPECT_FALSE(itemAdvice(song, 0, 9));
}

TEST(PhraseRebar, UsesSurviveWhereTheirBarsMovedWhole) {
    const Song song = songOf("s1*8 |",
                             "riff = {\n  c'1 | d'1 | e'1 | f'1 |\n}\n\n"
                             "melody = {\n  g'1 | g'1 | \\riff | g'1 | g'1 |\n}\n",
                             {{"melody"}});
    const Track& track = song.tracks[0];
    std::map<std::int64_t, std::int64_t> identity;
    std::set<std::int64_t> all;
    for (std::int64_t b = 1; b <= 8; ++b) {
        identity[b] = b;
        all.insert(b);
    }
    const TrackItem use = TrackItem::use(PhraseUse{"riff", 4, std::nullopt});
    const TrackItem one = TrackItem::literal(1);
    EXPECT_EQ(rebarredItems(track, track.bars, identity, all, song.form, song.phrases),
              (std::vector<TrackItem>{one, one, use, one, one}));
    EXPECT_EQ(rebarredItems(track, track.bars, identity, {}, song.form, song.phrases), std::vector<TrackItem>(8, one));

    std::map<std::int64_t, std::int64_t> gap = identity;
    gap[5] = 6;
    gap[6] = 7;
    EXPECT_EQ(rebarredItems(track, track.bars, gap, all, song.form, song.phrases), std::vector<TrackItem>(8, one));

    std::vector<Bar> changed = track.bars;
    changed[3] = Bar(4, {Event::note(Pitch("a'"), Duration::whole())});
    EXPECT_EQ(rebarredItems(track, changed, identity, all, song.form, song.phrases), std::vector<TrackItem>(8, one));

    Form freeBar = song.form;
    freeBar.cadenzas[4] = Fraction(1);
    EXPECT_EQ(rebarredItems(track, track.bars, identity, all, freeBar, song.phrases), std::vector<TrackItem>(8, one));

    const Song plain = songOf("s1 |", "melody = {\n  c'1 |\n}\n", {{"melody"}});
    EXPECT_TRUE(rebarredItems(plain.tracks[0], plain.tracks[0].bars, {{1, 1}}, {1}, plain.form, {}).empty());
}

TEST(PhraseRebar, UnfoldsNeedEveryPassToMatch) {
    const Song song = songOf("s1*4 |", "keys = {\n  \\repeat unfold 2 { c'1 | \\clef bass d1 | }\n}\n", {{"keys"}});
    const Track& track = song.tracks[0];
    const std::map<std::int64_t, std::int64_t> identity{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const std::set<std::int64_t> all{1, 2, 3, 4};
    EXPECT_EQ(rebarredItems(track, track.bars, identity, all, song.form, song.phrases), track.items());
    std::vector<Bar> changed = track.bars;
    changed[2] = Bar(3, {Event::note(Pitch("e'"), Duration::whole())});
    EXPECT_EQ(rebarredItems(track, changed, identity, all, song.form, song.phrases),
              std::vector<TrackItem>(4, TrackItem::literal(1)));
}

} // namespace
} // namespace ondrel::sketch
