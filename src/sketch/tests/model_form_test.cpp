#include "sketch/model/form.hpp"
#include "sketch/model/key.hpp"
#include "sketch/pitch/scale.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/text/unicode_text.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using SkeletonItems = std::vector<SkeletonItem>;

SkeletonItem barsItem(std::int64_t a, std::int64_t b) {
    return SkeletonItem::bars(a, b);
}

Section meteredSection(std::int64_t first, std::int64_t last, Meter meter = Meter(4, 4),
                std::optional<std::string> label = std::nullopt) {
    return Section{std::move(label), meter, Tempo::standard(), std::nullopt, BarRange{first, last}};
}

std::string formError(const Form& form) {
    try {
        form.validate();
        return "ok";
    } catch (const ModelError& error) {
        return error.message();
    }
}

std::vector<std::pair<std::int64_t, std::int64_t>> played(const Form& form) {
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    for (const auto& bar : form.playback().bars) {
        result.emplace_back(bar.printed, bar.pass);
    }
    return result;
}

std::string keyError(std::int64_t tonic, std::string mode) {
    try {
        Key key(tonic, std::move(mode));
        return "ok";
    } catch (const ModelError& error) {
        return error.message();
    }
}

TEST(Keys, ConstructorChecksTonicThenMode) {
    EXPECT_EQ(keyError(24, "major"), "Invalid key: tonic slot 24.");
    EXPECT_EQ(keyError(-1, "major"), "Invalid key: tonic slot -1.");
    EXPECT_EQ(keyError(23, "minor"), "ok");
    EXPECT_EQ(keyError(0, ""), "Invalid key: empty mode.");
    EXPECT_EQ(keyError(30, ""), "Invalid key: tonic slot 30.");
    EXPECT_EQ(keyError(4, "saba"), "ok");
    EXPECT_EQ(Key(14, KeyMode::hijazKar).mode, "hijaz_kar");
    EXPECT_EQ(Key::cMajor(), Key(0, "major"));
}

TEST(Keys, ModesAndScaleCodes) {
    EXPECT_EQ(fromRawValue<KeyMode>("hijaz_kar"), KeyMode::hijazKar);
    EXPECT_FALSE(fromRawValue<KeyMode>("hijazKar"));
    EXPECT_FALSE(fromRawValue<KeyMode>("Major"));
    EXPECT_EQ(allCases<KeyMode>().size(), 18u);
    EXPECT_EQ(allCases<KeyMode>().back(), KeyMode::nakriz);
    EXPECT_EQ(keyModeFromScaleCode("MAJ"), KeyMode::major);
    EXPECT_EQ(keyModeFromScaleCode("MIN"), KeyMode::minor);
    EXPECT_EQ(keyModeFromScaleCode("SABA"), KeyMode::bayati);
    EXPECT_EQ(keyModeFromScaleCode("PHDOM"), KeyMode::hijaz);
    EXPECT_EQ(keyModeFromScaleCode("NIKRZ"), KeyMode::nakriz);
    EXPECT_FALSE(keyModeFromScaleCode("maj"));
    EXPECT_EQ(scaleCode(KeyMode::ionian), "MAJ");
    EXPECT_EQ(scaleCode(KeyMode::aeolian), "MIN");
    EXPECT_EQ(scaleCode(KeyMode::nakriz), "NIKRZ");
    Scale saba;
    saba.code = "SABA";
    saba.set = ScaleSet::arab;
    EXPECT_EQ(keyMode(saba), KeyMode::bayati);
    saba.set = ScaleSet::custom;
    EXPECT_FALSE(keyMode(saba));
    EXPECT_TRUE(isRavor(KeyMode::bayati));
    EXPECT_FALSE(isRavor(KeyMode::locrian));
    EXPECT_EQ(newerArabicModes(), (std::set<KeyMode>{KeyMode::huzam, KeyMode::nakriz}));
    EXPECT_THROW(ScaleRef("MAJ", 24), ModelError);
    try {
        ScaleRef("MAJ", 24);
    } catch (const ModelError& error) {
        EXPECT_EQ(error, ModelError::rootOutOfRange(24));
    }
    EXPECT_NO_THROW(ScaleRef("MAJ", 0));
    EXPECT_NO_THROW(ScaleRef("SABA", 23));
}

TEST(Keys, Tempo) {
    EXPECT_EQ(Tempo::standard().quarterNotesPerMinute(), 120.0);
    EXPECT_EQ((Tempo{Duration::eighth(), 120, std::nullopt}.quarterNotesPerMinute()), 60.0);
    EXPECT_EQ((Tempo{Duration{4, 1, {}}, 60, std::nullopt}.quarterNotesPerMinute()), 90.0);
    Tempo words = Tempo::standard().withText("Andante");
    EXPECT_NE(words, Tempo::standard());
    EXPECT_TRUE(words.sameMetronome(Tempo::standard()));
}

TEST(Keys, MatchingBrace) {
    auto find = [](const std::string& text) { return matchingBrace(text::characterTexts(text), 0); };
    EXPECT_EQ(find("a{b}c}"), 5u);
    EXPECT_EQ(find("\"}\" }"), 4u);
    EXPECT_EQ(find("\"\\\"}\" }"), 6u);
    EXPECT_EQ(find("% }\n}"), 4u);
    EXPECT_EQ(find("% }\r\n}"), 4u); // CR LF is one character
    EXPECT_EQ(find("%{ } %} }"), 8u);
    EXPECT_FALSE(find("{}"));
    EXPECT_FALSE(find("\"}"));
    EXPECT_FALSE(find("%{ }"));
    EXPECT_FALSE(find("%"));
}

TEST(Skeleton, MergingAndStructure) {
    EXPECT_EQ(mergeBarRanges({barsItem(1, 4), barsItem(5, 8)}), SkeletonItems{barsItem(1, 8)});
    EXPECT_EQ(mergeBarRanges({barsItem(1, 4), barsItem(6, 8)}), (SkeletonItems{barsItem(1, 4), barsItem(6, 8)}));
    SkeletonItems labelled{barsItem(1, 4), SkeletonItem::sectionLabel("B"), barsItem(5, 8)};
    EXPECT_EQ(mergeBarRanges(labelled), labelled);
    SkeletonItems repeated{barsItem(1, 4), SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(5, 6), barsItem(7, 8)})};
    EXPECT_EQ(mergeBarRanges(repeated),
              (SkeletonItems{barsItem(1, 4), SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(5, 8)})}));
    EXPECT_EQ(skeletonStructure({barsItem(1, 4), SkeletonItem::sectionLabel("B"), barsItem(5, 8), SkeletonItem::fine()}),
              SkeletonItems{barsItem(1, 8)});
    SkeletonItems nested{barsItem(1, 2),
                 SkeletonItem::repeat(RepeatKind::volta, 3,
                                      {barsItem(3, 4), SkeletonItem::alternative({Ending(SkeletonItems{barsItem(5, 5)}),
                                                                              Ending(SkeletonItems{barsItem(6, 6)})})})};
    EXPECT_EQ(skeletonBarNumbers(nested), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(skeletonSectionLabels({SkeletonItem::sectionLabel("A"),
                                     SkeletonItem::volta({1}, {SkeletonItem::sectionLabel("B")})}),
              (std::vector<std::string>{"A", "B"}));
}

TEST(Skeleton, TokensAndFirstDifferingBar) {
    auto tokens = SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(1, 1)}).tokens();
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(std::get<SkeletonToken::Open>(tokens[0].value).name, "volta 2");
    auto ending = SkeletonItem::alternative({Ending({1, 2}, {})}).tokens();
    EXPECT_EQ(std::get<SkeletonToken::Open>(ending[1].value).name, "ending [[1, 2]]");

    SkeletonItems a{SkeletonItem::sectionLabel("A"), barsItem(1, 8)};
    SkeletonItems b{barsItem(1, 8)};
    EXPECT_FALSE(firstDifferingBar(a, b));
    SkeletonItems repeated{barsItem(1, 4), SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(5, 8)})};
    EXPECT_EQ(firstDifferingBar(b, repeated), 5);
    EXPECT_FALSE(firstDifferingBar(repeated, repeated));
    EXPECT_EQ(firstDifferingBar({}, b), 1);
}

TEST(Skeleton, EndingsAndRepeatKinds) {
    Ending tagged = Ending::withTags({{1, 2}, {2}}, {});
    EXPECT_TRUE(tagged.covers(2));
    EXPECT_FALSE(tagged.covers(1));
    EXPECT_FALSE(Ending::withTags({{}}, {}).covers(1));
    EXPECT_TRUE(Ending(SkeletonItems{}).covers(7));
    EXPECT_EQ(fromRawValue<RepeatKind>("segno"), RepeatKind::segno);
    EXPECT_FALSE(fromRawValue<RepeatKind>("Volta"));
}

TEST(FormQuestions, BarLengthsAndSections) {
    Form form({meteredSection(1, 4, Meter(6, 8)), meteredSection(5, 8, Meter(3, 4))}, {barsItem(1, 8)}, Duration::quarter(), {},
              {{6, Fraction(1, 2)}, {7, Fraction(1)}});
    EXPECT_EQ(form.barLength(1), Fraction(1, 4));
    EXPECT_EQ(form.barLength(2), Fraction(3, 4));
    EXPECT_EQ(form.barLength(6), Fraction(1, 2));
    EXPECT_FALSE(form.barLength(0));
    EXPECT_FALSE(form.barLength(9));
    EXPECT_TRUE(form.isShortBar(6));
    EXPECT_FALSE(form.isShortBar(7));
    EXPECT_FALSE(form.isShortBar(5));
    EXPECT_EQ(form.sectionIndex(5), 1u);
    EXPECT_FALSE(form.sectionIndex(9));
    EXPECT_EQ(form.barCount(), 8);
    auto lengths = form.barLengths(8);
    ASSERT_EQ(lengths.size(), 9u);
    EXPECT_FALSE(lengths[0]);
    for (std::int64_t b = 1; b <= 8; ++b) {
        EXPECT_EQ(lengths[static_cast<std::size_t>(b)], form.barLength(b)) << b;
    }
    EXPECT_EQ(form.barLengths(0).size(), 1u);
    EXPECT_TRUE(form.barLengths(-1).empty());
}

TEST(FormQuestions, MapsCompareRegardlessOfInsertion) {
    Form a({meteredSection(1, 4)}, {barsItem(1, 4)});
    Form b = a;
    a.cadenzas[2] = Fraction(1);
    a.cadenzas[3] = Fraction(2);
    b.cadenzas[3] = Fraction(2);
    b.cadenzas[2] = Fraction(1);
    EXPECT_EQ(a, b);
}

TEST(FormCheck, RulesInOrder) {
    const std::vector<SkeletonItem> eight{barsItem(1, 8)};
    struct Case {
        const char* what;
        Form form;
        std::string message;
    };
    Form withPickup({meteredSection(1, 4, Meter(2, 4))}, {barsItem(1, 4)}, Duration::half());
    Form withCadenzaPickup({meteredSection(1, 4)}, {barsItem(1, 4)}, Duration::quarter(), {{1, Fraction(1)}});
    const Case cases[] = {
        {"no sections", Form({}, {}), "Invalid form: no sections."},
        {"gap", Form({meteredSection(1, 8)}, {barsItem(1, 4), SkeletonItem::sectionLabel("x"), barsItem(6, 8)}),
         "Invalid form: printed bars are not numbered 1...N in order."},
        {"twice", Form({meteredSection(1, 4)}, {barsItem(1, 3), SkeletonItem::section(), barsItem(3, 4)}),
         "Invalid form: printed bars are not numbered 1...N in order."},
        {"tiling", Form({meteredSection(1, 2), meteredSection(4, 4)}, {barsItem(1, 4)}),
         "Invalid form: sections do not tile the printed bars."},
        {"cover", Form({meteredSection(1, 4), meteredSection(5, 6)}, eight),
         "Invalid form: sections cover 6 bars but the skeleton has 8."},
        {"labels", Form({meteredSection(1, 4, Meter(4, 4), "A"), meteredSection(5, 8, Meter(4, 4), "B")},
                        {SkeletonItem::sectionLabel("A"), barsItem(1, 8)}),
         "Invalid form: section labels do not match the skeleton's \\sectionLabel items."},
        {"pickup", withPickup, "Invalid form: the pickup (2) must be shorter than the bar (2/4)."},
        {"cadenza pickup", withCadenzaPickup, "Invalid form: a cadenza bar cannot be the pickup."},
        {"cadenza zero", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {{2, Fraction(0)}}),
         "Invalid form: cadenza bar 2 is not a printed bar, or has no length."},
        {"own after pickup", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, Duration::quarter(), {}, {{1, Fraction(1, 2)}}),
         "Invalid form: bar 1 is not a printed bar after the pickup, so it has no length of its own."},
        {"own on cadenza", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {{2, Fraction(1)}}, {{2, Fraction(1, 2)}}),
         "Invalid form: bar 2 is a cadenza bar and has no other length of its own."},
        {"own same", Form({meteredSection(1, 4, Meter(3, 4))}, {barsItem(1, 4)}, std::nullopt, {}, {{2, Fraction(3, 4)}}),
         "Invalid form: the length of bar 2 (3/4) must differ from its meter's, or the bar has no length of its own."},
        {"own bar 1 short", Form({meteredSection(1, 4, Meter(3, 4))}, {barsItem(1, 4)}, std::nullopt, {}, {{1, Fraction(1, 2)}}),
         "Invalid form: bar 1 has a length of its own only when it is longer than its meter's; a shorter one is the "
         "pickup."},
        {"own unwritable", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {{3, Fraction(1, 3)}}),
         "Invalid form: the length of bar 3 (1/3) is not one \\partial can write."},
        {"command", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {}, {FormCommand{6, "\\break"}}),
         "Invalid form: the command \\break stands before bar 6, which is not a bar line."},
        {"command zero", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {}, {FormCommand{0, "\\break"}}),
         "Invalid form: the command \\break stands before bar 0, which is not a bar line."},
        {"tempo at start", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {}, {}, {TempoMark(1, std::string("rit."))}),
         "Invalid form: the tempo mark \\tempo \"rit.\" stands before bar 1, which is not a bar line inside a "
         "section."},
        {"tempo at section", Form({meteredSection(1, 2), meteredSection(3, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {}, {},
                                  {TempoMark(3, Tempo{Duration::quarter(), 60, std::nullopt})}),
         "Invalid form: the tempo mark \\tempo 4 = 60 stands before bar 3, which is not a bar line inside a section."},
        {"tempo past end", Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {}, {}, {TempoMark(5, std::string("a"))}),
         "Invalid form: the tempo mark \\tempo \"a\" stands before bar 5, which is not a bar line inside a section."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formError(c.form), c.message) << c.what;
    }
}

TEST(FormCheck, AcceptedForms) {
    EXPECT_EQ(formError(Form({meteredSection(1, 4, Meter(2, 4))}, {barsItem(1, 4)}, Duration::quarter())), "ok");
    EXPECT_EQ(formError(Form({meteredSection(1, 4, Meter(3, 4))}, {barsItem(1, 4)}, std::nullopt, {}, {{1, Fraction(1)}})), "ok");
    EXPECT_EQ(formError(Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {{3, Fraction(5, 16)}})), "ok");
    EXPECT_EQ(formError(Form({meteredSection(1, 4)}, {barsItem(1, 4)}, std::nullopt, {}, {}, {FormCommand{5, "\\break"}},
                             {TempoMark(2, std::string("rit."))})),
              "ok");
    EXPECT_EQ(formError(Form({meteredSection(1, 4, Meter(4, 4), "A")},
                             {SkeletonItem::sectionLabel("A"), barsItem(1, 4)})),
              "ok");
}

TEST(PlayingOrder, RepeatWithTwoEndingsAsWritten) {
    // "Twinkle"-style AABA head: two bars, repeated, first ending bar 3,
    // second ending bar 4, as the reader keeps \repeat volta 2 { } \alternative { } side by side.
    Form form({meteredSection(1, 5)}, {SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(1, 2)}),
                                SkeletonItem::alternative({Ending(SkeletonItems{barsItem(3, 3)}), Ending(SkeletonItems{barsItem(4, 4)})}),
                                barsItem(5, 5)});
    EXPECT_EQ(played(form), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {4, 2}, {5, 1}}));
    // The skeleton itself stays as written.
    EXPECT_EQ(form.skeleton.size(), 3u);
}

TEST(PlayingOrder, EndingsInsideTheRepeatBody) {
    Form tagged({meteredSection(1, 4)},
                {SkeletonItem::repeat(RepeatKind::volta, 2,
                                      {barsItem(1, 2), SkeletonItem::alternative({Ending({1}, SkeletonItems{barsItem(3, 3)}),
                                                                              Ending({2}, SkeletonItems{barsItem(4, 4)})})})});
    EXPECT_EQ(played(tagged), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                  {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {4, 2}}));
    Playback playback = tagged.playback();
    EXPECT_EQ(playback.playedPosition(1, 2), 4);
    EXPECT_FALSE(playback.bar(0));
    EXPECT_FALSE(playback.bar(7));
    EXPECT_EQ(playback.bar(6)->printed, 4);

    Form three({meteredSection(1, 3)},
               {SkeletonItem::repeat(RepeatKind::volta, 3,
                                     {barsItem(1, 1), SkeletonItem::alternative({Ending(SkeletonItems{barsItem(2, 2)}),
                                                                             Ending(SkeletonItems{barsItem(3, 3)})})})});
    EXPECT_EQ(played(three), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                 {1, 1}, {2, 1}, {1, 2}, {3, 2}, {1, 3}, {3, 3}}));
    Form both({meteredSection(1, 2)}, {SkeletonItem::alternative({Ending({1}, SkeletonItems{barsItem(1, 1)}), Ending({1}, SkeletonItems{barsItem(2, 2)})})});
    EXPECT_EQ(played(both), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {2, 1}}));
}

TEST(PlayingOrder, RepeatsVoltasAndSections) {
    Form plain({meteredSection(1, 2), meteredSection(3, 4)}, {barsItem(1, 4)});
    auto bars4 = plain.playback().bars;
    ASSERT_EQ(bars4.size(), 4u);
    EXPECT_EQ(bars4[2].section, 1);
    Form simple({meteredSection(1, 3)}, {SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(1, 2)}), barsItem(3, 3)});
    EXPECT_EQ(played(simple), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}}));
    for (std::int64_t count : {0, 1}) {
        Form once({meteredSection(1, 1)}, {SkeletonItem::repeat(RepeatKind::segno, count, {barsItem(1, 1)})});
        EXPECT_EQ(played(once), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}}));
    }
    Form volta({meteredSection(1, 3)},
               {SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(1, 2), SkeletonItem::volta({2}, {barsItem(3, 3)})})});
    EXPECT_EQ(played(volta), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}}));
    Form outside({meteredSection(1, 2)}, {SkeletonItem::alternative({Ending(SkeletonItems{barsItem(1, 1)}), Ending(SkeletonItems{barsItem(2, 2)})})});
    EXPECT_EQ(played(outside), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}}));
    // A bar no section holds takes the last section.
    Form loose({meteredSection(1, 1), meteredSection(2, 2)}, {barsItem(1, 3)});
    EXPECT_EQ(loose.playback().bars.back().section, 1);
    EXPECT_EQ(Form({}, {barsItem(1, 1)}).playback().bars.front().section, 0);
}

TEST(PlayingOrder, DaCapoAlFine) {
    // A B A with D.C. al fine: the A part (bars 1-2) is played, then B (3-4),
    // then from the top until the fine after bar 2.
    Form form({meteredSection(1, 4)},
              {SkeletonItem::repeat(RepeatKind::segno, 2,
                                    {barsItem(1, 2), SkeletonItem::volta({2}, {SkeletonItem::fine()}), barsItem(3, 4)})});
    EXPECT_EQ(played(form), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                {1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}}));
    Form repeatThenFine({meteredSection(1, 3)},
                        {SkeletonItem::repeat(RepeatKind::volta, 2, {barsItem(1, 2), SkeletonItem::volta({2}, {SkeletonItem::fine()})}),
                         barsItem(3, 3)});
    EXPECT_EQ(played(repeatThenFine),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    Form topFine({meteredSection(1, 6)}, {barsItem(1, 4), SkeletonItem::fine(), barsItem(5, 6)});
    EXPECT_EQ(played(topFine).size(), 4u);
}

TEST(TempoMarks, CommandText) {
    EXPECT_EQ(TempoMark(2, std::string("rit.")).commandText(), "\\tempo \"rit.\"");
    EXPECT_EQ(TempoMark(2, Tempo{Duration{4, 1, {}}, 60, std::nullopt}).commandText(), "\\tempo 4. = 60");
    EXPECT_EQ(TempoMark(2, Tempo{Duration::quarter(), 76, "Andante"}).commandText(), "\\tempo \"Andante\" 4 = 76");
    TempoMark empty(2, std::string("x"));
    empty.text.reset();
    EXPECT_EQ(empty.commandText(), "\\tempo \"\"");
    EXPECT_EQ(TempoMark(2, std::string("say \"hi\"")).commandText(), "\\tempo \"say \\\"hi\\\"\"");
}

TEST(TempoMarks, Parse) {
    auto quarter120 = TempoMark::parse("\\tempo 4 = 120", 3);
    ASSERT_TRUE(quarter120);
    EXPECT_EQ(quarter120->beforeBar, 3);
    EXPECT_EQ(quarter120->metronome, (Tempo{Duration::quarter(), 120, std::nullopt}));
    EXPECT_FALSE(quarter120->text);
    EXPECT_EQ(TempoMark::parse("\\tempo 4=120", 3), quarter120);
    EXPECT_EQ(TempoMark::parse("  \\tempo 4 = 120\t", 3), quarter120);

    auto andante = TempoMark::parse("\\tempo \"Andante\" 4 = 76", 1);
    ASSERT_TRUE(andante);
    EXPECT_EQ(andante->metronome, (Tempo{Duration::quarter(), 76, "Andante"}));
    EXPECT_EQ(andante->text, "Andante");
    EXPECT_EQ(andante->commandText(), "\\tempo \"Andante\" 4 = 76");

    auto rit = TempoMark::parse("\\tempo \"rit.\"", 1);
    ASSERT_TRUE(rit);
    EXPECT_EQ(rit->text, "rit.");
    EXPECT_FALSE(rit->metronome);

    EXPECT_EQ(TempoMark::parse("\\tempo 4. = 60", 1)->metronome->unit, (Duration{4, 1, {}}));
    EXPECT_EQ(TempoMark::parse("\\tempo \\breve = 30", 1)->metronome->unit, Duration::breve());
    EXPECT_EQ(TempoMark::parse("\\tempo \"a \\\"b\\\"\"", 1)->text, "a \"b\"");
    for (const char* bad : {"\\tempo 3 = 100", "\\tempo 4 = 0", "\\tempo 4 = 120 = 5", "\\tempo \"Andante",
                            "\\tempo", "tempo 4 = 60", "\\tempo 4x = 60", "\\tempo = 60", "\\tempo 4 = 99999999999999999999",
                            "\\tempo 4......... = 60"}) {
        EXPECT_FALSE(TempoMark::parse(bad, 1)) << bad;
    }
}

} // namespace
} // namespace ondrel::sketch
