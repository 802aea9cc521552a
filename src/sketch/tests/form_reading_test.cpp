#include "sketch/validation/parse_sketch.hpp"
#include "sketch/reader/song_builder.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

// A sketch whose form variable holds `form` (written on line 4, or 5 with a header).
std::string sketchWith(const std::string& form, const std::string& header = "") {
    return "\\version \"2.24.0\"\n\\language \"english\"\n" + header + "form = " + form +
           "\nmelody = { c'1 }\n\\score { \\new Staff = \"melody\" << \\form \\melody >> }\n";
}

std::vector<const Finding*> errors(const ParseResult& result) {
    std::vector<const Finding*> out;
    for (const Finding& f : result.findings) {
        if (f.severity == Severity::error) out.push_back(&f);
    }
    return out;
}

TEST(FormReading, SectionsTakeLabelsMetersTemposAndKeys) {
    ParseResult r = parseSketch(sketchWith("{\n"
                                           "  \\key d \\major \\time 3/4 \\tempo 4 = 96 \\partial 4\n"
                                           "  \\sectionLabel \"A\" s4 | s4*3*3 |\n"
                                           "  \\sectionLabel \"B\" \\key b \\minor \\time 4/4 s1*2 | \\tempo 4 = 80 s1 |\n"
                                           "  \\section \\tempo \"Slowly\" s1 | \\mark \\default s1 |\n"
                                           "}"));
    ASSERT_TRUE(r.form) << (r.findings.empty() ? "" : r.findings[0].message);
    const Form& form = *r.form;
    ASSERT_EQ(form.sections.size(), 3u);
    EXPECT_EQ(form.sections[0].label, "A");
    EXPECT_EQ(form.sections[0].meter, Meter(3, 4));
    EXPECT_EQ(form.sections[0].tempo.bpm, 96);
    EXPECT_EQ(form.sections[0].key, Key(4, "major"));
    EXPECT_EQ(form.sections[0].bars, (BarRange{1, 4}));
    EXPECT_EQ(form.sections[1].label, "B");
    EXPECT_EQ(form.sections[1].meter, Meter(4, 4));
    EXPECT_EQ(form.sections[1].key, Key(22, "minor"));
    EXPECT_EQ(form.sections[1].bars, (BarRange{5, 7}));
    EXPECT_FALSE(form.sections[2].label);
    EXPECT_EQ(form.sections[2].meter, Meter(4, 4)) << "the meter is carried on";
    EXPECT_FALSE(form.sections[2].key);
    EXPECT_EQ(form.sections[2].tempo.bpm, 96) << "the section's tempo is carried, not the mark's";
    EXPECT_EQ(form.sections[2].tempo.text, "Slowly");
    EXPECT_EQ(form.sections[2].bars, (BarRange{8, 9}));
    ASSERT_EQ(form.tempoMarks.size(), 1u);
    EXPECT_EQ(form.tempoMarks[0].beforeBar, 7);
    EXPECT_EQ(form.tempoMarks[0].metronome->bpm, 80);
    EXPECT_EQ(form.pickup, Duration::quarter());
    ASSERT_EQ(form.commands.size(), 1u);
    EXPECT_EQ(form.commands[0].beforeBar, 9);
    EXPECT_EQ(form.commands[0].text, "\\mark \\default");
    EXPECT_EQ(r.writtenKeys, (std::map<std::int64_t, Key>{{0, Key(4, "major")}, {1, Key(22, "minor")}}));
}

TEST(FormReading, DefaultsAndSectionAtTheCurrentStart) {
    ParseResult r = parseSketch(sketchWith("{ \\section s1*2 | \\section s1 | }"));
    ASSERT_TRUE(r.form);
    ASSERT_EQ(r.form->sections.size(), 2u);
    EXPECT_EQ(r.form->sections[0].meter, Meter(4, 4));
    EXPECT_EQ(r.form->sections[0].tempo, Tempo::standard());
    EXPECT_EQ(r.form->sections[0].bars, (BarRange{1, 2}));
    EXPECT_EQ(r.form->sections[1].bars, (BarRange{3, 3}));
    EXPECT_TRUE(r.writtenKeys.empty());
}

TEST(FormReading, TempoTextAfterAMetronomeAtTheStartNamesTheSection) {
    ParseResult r = parseSketch(sketchWith("{ \\tempo 4 = 100 \\tempo \"Andante\" s1 | }"));
    ASSERT_TRUE(r.form);
    EXPECT_EQ(r.form->sections[0].tempo.bpm, 100);
    EXPECT_EQ(r.form->sections[0].tempo.text, "Andante");
}

TEST(FormReading, Refusals) {
    struct Case {
        std::string form;
        std::string message;
        FindingCode code;
        std::int64_t line;
        std::optional<std::int64_t> bar;
    };
    const std::vector<Case> cases{
        {"{ }", "Line 1: The form has no bars.", FindingCode::layout, 1, std::nullopt},
        {"\"text\"", "Line 3: form must be a music block.", FindingCode::layout, 3, std::nullopt},
        {"{\n  \\sectionLabel \"A\" \\sectionLabel \"B\" s1 | }", "Line 4: Two section labels with no bars between them.",
         FindingCode::layout, 4, std::nullopt},
        {"{ s1 |\n \\key d \\major s1 | \\section s1 | }", "Line 4: The key may only change at a section start.",
         FindingCode::layout, 4, std::nullopt},
        {"{ s1 |\n \\time 3/4 s4*3 | }", "Line 4: The meter may only change at a section start.", FindingCode::layout,
         4, std::nullopt},
        {"{ \\tempo \"Lento\" s1 | }",
         "Line 3: \\tempo \"Lento\" with no metronome needs a \\tempo before it to keep; write \\tempo \"Lento\" 4 = "
         "96.",
         FindingCode::layout, 3, std::nullopt},
        {"{ s1 | \\tempo 4 = 80 s1 | \\tempo \"Lento\" s1 | }",
         "Line 3: \\tempo \"Lento\" with no metronome needs a \\tempo before it to keep; write \\tempo \"Lento\" 4 = "
         "96.",
         FindingCode::layout, 3, std::nullopt},
        {"{ s1 |\n r1 | }", "Line 3: form may only hold spacer rests (s); bar 2 has notes.", FindingCode::layout, 3, 2},
        {"{ s1 |\n s2 }", "Bar 2 of form does not add up to the meter.", FindingCode::incompleteBar, 4,
         2},
    };
    for (const Case& c : cases) {
        ParseResult r = parseSketch(sketchWith(c.form));
        auto found = errors(r);
        ASSERT_EQ(found.size(), 1u) << c.form << (found.empty() ? "" : "\n" + found[0]->message);
        EXPECT_EQ(found[0]->message, c.message) << c.form;
        EXPECT_EQ(found[0]->code, c.code) << c.form;
        EXPECT_EQ(found[0]->line, c.line) << c.form;
        EXPECT_EQ(found[0]->bar, c.bar) << c.form;
        EXPECT_FALSE(found[0]->track) << c.form;
        EXPECT_TRUE(found[0]->range) << c.form;
        EXPECT_FALSE(r.form) << c.form;
        EXPECT_FALSE(r.song) << c.form;
    }
}

TEST(FormReading, CommandMarksNeedAPositionIndex) {
    ParseResult r = parseSketch(sketchWith("{ s1 | \\mark \\default s1 | }"));
    ASSERT_TRUE(r.form);
    ASSERT_EQ(r.form->commands.size(), 1u);
    // Read without a position index, the command mark is dropped.
    SkeletonExtractor::Result extraction;
    extraction.bars.resize(2);
    extraction.bars[1].number = 2;
    extraction.skeleton = {SkeletonItem::bars(1, 2)};
    extraction.marks = {FormMark::command(2, VdPosition{3, 14})};
    Form alone = SongBuilder::form(extraction, nullptr, std::nullopt, 0, false);
    EXPECT_TRUE(alone.commands.empty());
    EXPECT_EQ(alone.sections.size(), 1u);
}

TEST(FormReading, EarlierFormatRootCheckAndSectionScales) {
    // Header root 5 (odd): a key on slot 4 or 5 agrees, slot 6 disagrees.
    auto read = [](std::int64_t root, const std::string& tonic) {
        std::string header = "\\header {\n  sketchFormat = \"2\"\n  sketchScale = \"major\"\n  sketchRoot = \"" +
                             std::to_string(root) + "\"\n}\n";
        return parseSketch(sketchWith("{\n \\key " + tonic + " \\major s1 | \\section \\key g \\major s1 | }", header),
                           ReadOptions::earlierFormat());
    };
    auto warnings = [](const ParseResult& r) {
        std::vector<std::string> out;
        for (const Finding& f : r.findings) {
            if (f.code == FindingCode::keyDisagreesWithScale) out.push_back(f.message);
        }
        return out;
    };
    EXPECT_TRUE(warnings(read(5, "d")).empty());   // slot 4, the slot below an odd root
    EXPECT_TRUE(warnings(read(5, "dqs")).empty()); // slot 5
    EXPECT_EQ(warnings(read(5, "ef")),
              (std::vector<std::string>{
                  "sketchRoot 5 and the opening \\key (slot 6) disagree; sketchRoot wins and the key is rewritten."}));
    EXPECT_EQ(warnings(read(4, "dqf")).size(), 1u); // slot 3 under an even root
    ParseResult r = read(4, "d");
    ASSERT_TRUE(r.form);
    EXPECT_EQ(r.conversion.sectionScales, (std::vector<ScaleRef>{ScaleRef("major", 4), ScaleRef("major", 4)}))
        << "the header's root wins over the keys";
}

} // namespace
} // namespace ondrel::sketch
