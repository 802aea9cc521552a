#include "sketch/writer/engraving_remarks.hpp"

#include "sketch/model/song.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Track trackWith(std::string name, std::vector<Event> events, std::vector<BarVoice> voices = {}) {
    Bar bar(1, std::move(events));
    bar.voices = std::move(voices);
    return Track(std::move(name), Track::Kind::notes, false, {}, {bar});
}

} // namespace

TEST(EngravingRemarks, RemarksPlacementText) {
    using Remarks = EngravingSettings::Remarks;
    EXPECT_EQ(fromRawValue<Remarks>("hidden"), Remarks::hidden);
    EXPECT_EQ(fromRawValue<Remarks>("Foot"), std::nullopt);
    EXPECT_EQ(fromRawValue<Remarks>(""), std::nullopt);
    EXPECT_EQ(allCases<Remarks>().size(), 3u);
    EXPECT_EQ(rawValue(Remarks::commentsPage), "commentsPage");
}

TEST(EngravingRemarks, EditionNoteListsTheAdditionsInUse) {
    Event dotted = quarter();
    dotted.tieLine = CurveLine::dotted;
    const Song tie = songWith({trackWith("melody", {dotted})});
    EXPECT_EQ(editionNote(tie, std::nullopt), "Editorial additions: dashed slurs and ties.");
    EXPECT_EQ(editionNote(tie, std::set<std::string>{}), std::nullopt);
    EXPECT_EQ(editionNote(tie, std::set<std::string>{"bass"}), std::nullopt);

    Event small = quarter();
    small.size = NoteSize::teeny;
    Event parenthesised = quarter();
    parenthesised.pitchDisplay = {PitchDisplay{true, PitchDisplay::Accidental::auto_}};
    const Song all = songWith({trackWith("melody", {dotted, small}),
                               trackWith("bass", {quarter()}, {BarVoice(Fraction(0), {parenthesised})})});
    const auto note = editionNote(all, std::nullopt);
    EXPECT_EQ(note, "Editorial additions: marks and notes in parentheses, dashed slurs and ties, small notes.");
    EXPECT_EQ(editionNoteHeaderLines(note),
              std::vector<std::string>{"\\header { ondrelEditionNote = \"Editorial additions: marks and notes in "
                                       "parentheses, dashed slurs and ties, small notes.\" }"});
    EXPECT_TRUE(editionNoteHeaderLines(std::nullopt).empty());
    EXPECT_EQ(editionNoteHeaderLines("a \"b\" \\c"),
              std::vector<std::string>{"\\header { ondrelEditionNote = \"a \\\"b\\\" \\\\c\" }"});

    // A parenthesised mark counts; a plain song gives no note.
    Event marked = quarter();
    marked.marks = {"-\\parenthesize -."};
    EXPECT_EQ(editorialAdditions(songWith({trackWith("m", {marked})}), std::nullopt),
              (EditorialAdditions{true, false, false}));
    EXPECT_EQ(editionNote(songWith({trackWith("m", {quarter()})}), std::nullopt), std::nullopt);
}

TEST(EngravingRemarks, StripFootnotes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases{
        {"c4 d", "c4 d"},
        {"c4 \\footnote #'(0 . 3) \"Slur added\"  d4", "c4 d4"},
        {"c4-\\footnote #'(0 . 3) \"say \\\"hi\\\"\" d4", "c4-d4"},
        {"c4 \\footnote #'(1 . 2) \\markup \\column { \"one\" \"two\" }\n d4", "c4 d4"},
        {"c4 \\footnote \"text\" #'(0 . 3) d4", "c4 \\footnote \"text\" #'(0 . 3) d4"},
        {"c4 \\footnote #'(0 . 3) \\markup \\column { } d4", "c4 \\footnote #'(0 . 3) \\markup \\column { } d4"},
        {"\\footnote #'(0 . 3) \"open", "\\footnote #'(0 . 3) \"open"},
        {"\\footnote #'(0 . 3) \"a\"\\footnote #'(0 . 3) \"b\" e", "e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stripFootnotes(c.in), c.out) << c.in;
    }
}

TEST(EngravingRemarks, StripFootnotesStaysLinearOnHostileText) {
    // Many footnotes that each run far before failing: a scan that restarts
    // after every failed footnote would not finish on this text.
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "\\footnote #'( \"";
    }
    EXPECT_EQ(stripFootnotes(text), text);
}

TEST(EngravingRemarks, CommentsPage) {
    EXPECT_TRUE(commentsPageLines({}).empty());
    RemarkEntry slur;
    slur.trackName = "Violin";
    slur.bar = 12;
    slur.remark = Remark{"Slur added", "0 . 3"};
    RemarkEntry lines = slur;
    lines.trackName = "Viola \"da\" gamba";
    lines.remark.text = "one\n\nthree";
    const std::vector<std::string> expected{
        "",
        "\\pageBreak",
        "\\markuplist {",
        "  \\column-lines {",
        "    \\bold \\larger \"Comments\"",
        "    \\vspace #0.5",
        "    \\wordwrap-string \"12 \u00B7 Violin \u00B7 Slur added\"",
        "    \\wordwrap-string \"12 \u00B7 Viola \\\"da\\\" gamba \u00B7 one  three\"",
        "  }",
        "}",
    };
    EXPECT_EQ(commentsPageLines({slur, lines}), expected);
}

} // namespace ondrel::sketch
