#include "sketch/sourcemap/event_locations.hpp"

#include "sketch/syntax/tokenizer.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

using Kind = EventMap::Kind;

// A read of `text` in which the event is the node made of tokens [lo, hi), and the grace
// notes (when given) the node made of tokens [graceLo, graceHi).
struct EventRead {
    SpanIndex spans;
    VdPosition event;
    std::optional<VdPosition> grace;
};

EventRead readEvent(const std::string& text, IntRange event, std::optional<IntRange> grace = std::nullopt) {
    std::vector<Token> tokens = Tokenizer::tokenize(text, Tokenizer::Options(true, true));
    std::unordered_map<VdPosition, IntRange> spans;
    const VdPosition at = tokens[static_cast<std::size_t>(event.lowerBound)].position();
    spans[at] = event;
    std::optional<VdPosition> graceAt;
    if (grace) {
        graceAt = tokens[static_cast<std::size_t>(grace->lowerBound)].position();
        spans[*graceAt] = *grace;
    }
    return EventRead{SpanIndex(text, std::move(tokens), std::move(spans)), at, graceAt};
}

EventMap locate(const EventRead& rd, Kind kind, bool hasDuration = true, bool hasGrace = false) {
    const std::optional<EventMap> e =
        locateEvent(rd.spans, 0, EventShape{kind, hasDuration, hasGrace}, rd.event, rd.grace);
    EXPECT_TRUE(e.has_value());
    return e.value_or(EventMap{});
}

TEST(EventLocations, NotesAndDurations) {
    // c'?4.*2/3~ ->
    const EventMap n = locate(readEvent("c'?4.*2/3~->", r(0, 10)), Kind::note);
    EXPECT_EQ(n.head, r(0, 3));
    EXPECT_EQ(n.pitches, std::vector<IntRange>{r(0, 3)});
    EXPECT_EQ(n.duration, r(3, 9));
    EXPECT_EQ(n.tie, r(9, 10));
    EXPECT_EQ(n.marks, std::vector<IntRange>{r(10, 12)});
    EXPECT_EQ(n.range, r(0, 12));
    EXPECT_FALSE(n.inheritsDuration);

    const EventMap bare = locate(readEvent("d", r(0, 1)), Kind::note);
    EXPECT_FALSE(bare.duration);
    EXPECT_TRUE(bare.inheritsDuration);
    EXPECT_FALSE(locate(readEvent("d", r(0, 1)), Kind::note, false).inheritsDuration);

    // A rest carries no tie even with a tilde after it; a spacer neither.
    const EventMap rest = locate(readEvent("r4~", r(0, 3)), Kind::rest);
    EXPECT_TRUE(rest.pitches.empty());
    EXPECT_EQ(rest.duration, r(1, 2));
    EXPECT_FALSE(rest.tie);

    // A clef reads neither duration nor marks.
    const EventMap clef = locate(readEvent("\\clef \"bass\" ->", r(0, 4)), Kind::clef);
    EXPECT_FALSE(clef.duration);
    EXPECT_TRUE(clef.marks.empty());
    EXPECT_EQ(clef.head, r(0, 5));
}

TEST(EventLocations, Chords) {
    // An accent glued after a minus does not close the chord.
    const EventMap accent = locate(readEvent("<c e g-> >4", r(0, 8)), Kind::noteChord);
    EXPECT_EQ(accent.head, r(0, 10));
    EXPECT_EQ(accent.duration, r(10, 11));
    EXPECT_EQ(accent.pitches, (std::vector<IntRange>{r(1, 2), r(3, 4), r(5, 6)}));

    const EventMap tied = locate(readEvent("<c e~ g?>2~", r(0, 8)), Kind::noteChord);
    EXPECT_EQ(tied.pitches, (std::vector<IntRange>{r(1, 2), r(3, 4), r(6, 8)}));
    EXPECT_EQ(tied.pitchTies,
              (std::vector<std::optional<IntRange>>{std::nullopt, r(4, 5), std::nullopt}));
    EXPECT_EQ(tied.tie, r(10, 11));

    const EventMap plain = locate(readEvent("<c e>", r(0, 4)), Kind::noteChord);
    EXPECT_TRUE(plain.pitchTies.empty());
    EXPECT_FALSE(plain.duration);

    // Unclosed: the head stays the "<" and no duration is read.
    const EventMap open = locate(readEvent("<c e 4", r(0, 4)), Kind::noteChord);
    EXPECT_EQ(open.head, r(0, 1));
    EXPECT_FALSE(open.duration);

    const EventMap drums = locate(readEvent("<bd sn>8~", r(0, 6)), Kind::drums);
    EXPECT_EQ(drums.pitches, (std::vector<IntRange>{r(1, 3), r(4, 6)}));
    EXPECT_EQ(drums.head, r(0, 7));
    EXPECT_EQ(drums.tie, r(8, 9));
    EXPECT_EQ(locate(readEvent("hh4", r(0, 2)), Kind::drums).pitches, std::vector<IntRange>{r(0, 2)});

    const EventMap figure = locate(readEvent("<6 4>2~", r(0, 6)), Kind::figure);
    EXPECT_EQ(figure.head, r(0, 5));
    EXPECT_EQ(figure.duration, r(5, 6));
    EXPECT_FALSE(figure.tie);
    EXPECT_TRUE(figure.pitches.empty());
}

TEST(EventLocations, ChordSymbols) {
    const EventMap spaced = locate(readEvent("c2:m 7", r(0, 5)), Kind::chordSymbol);
    EXPECT_EQ(spaced.duration, r(1, 2));
    EXPECT_EQ(spaced.quality, r(2, 4));
    EXPECT_FALSE(spaced.bass);

    const EventMap bass = locate(readEvent("c:m7.9-/g", r(0, 9)), Kind::chordSymbol);
    EXPECT_EQ(bass.quality, r(1, 7));
    EXPECT_EQ(bass.bass, r(7, 9));
    EXPECT_TRUE(bass.pitches.empty());

    const EventMap loose = locate(readEvent("c:7 /g", r(0, 5)), Kind::chordSymbol);
    EXPECT_EQ(loose.quality, r(1, 3));
    EXPECT_FALSE(loose.bass);
}

TEST(EventLocations, Marks) {
    // -\markup {..}, a mark command, span tokens, shorthand, text and fingering, then a
    // direction mark followed by a word ends the marks.
    const std::string text = "c4-\\markup \\bold { a { b } } \\ff ( -. ^\"t\" _3 \\< -x -.";
    const std::vector<Token> tokens = Tokenizer::tokenize(text, Tokenizer::Options(true, true));
    const EventMap e = locate(readEvent(text, r(0, static_cast<std::int64_t>(tokens.size()))), Kind::note);
    ASSERT_EQ(e.marks.size(), 7u);
    EXPECT_EQ(e.marks[0], r(2, 28));  // -\markup \bold { a { b } }
    EXPECT_EQ(e.marks[1], r(29, 32)); // \ff
    EXPECT_EQ(e.marks[2], r(33, 34)); // (
    EXPECT_EQ(e.marks[3], r(35, 37)); // -.
    EXPECT_EQ(e.marks[4], r(38, 42)); // ^"t"
    EXPECT_EQ(e.marks[5], r(43, 45)); // _3
    EXPECT_EQ(e.marks[6], r(46, 48)); // \<

    // -\parenthesize nests through further directions; an unknown argument stops the walk.
    const std::vector<Token> p = Tokenizer::tokenize("-\\parenthesize -\\parenthesize -> x",
                                                     Tokenizer::Options(true, true));
    EXPECT_EQ(directionMarkEnd(p, 0), 6u);
    EXPECT_EQ(markRanges(p, 0), std::vector<IntRange>{r(0, 32)});
    const std::vector<Token> q = Tokenizer::tokenize("-\\parenthesize x", Tokenizer::Options(true, true));
    EXPECT_FALSE(directionMarkEnd(q, 0));
    EXPECT_FALSE(directionMarkEnd(q, 1));
    // A markup whose brace never closes runs to the end.
    const std::vector<Token> m = Tokenizer::tokenize("\\markup { a { b }", Tokenizer::Options(true, true));
    EXPECT_EQ(markupArgumentEnd(m, 1), m.size());
    EXPECT_EQ(markupArgumentEnd(m, 99), m.size());
}

TEST(EventLocations, LeadsAndGraceNotes) {
    // \parenthesize c4: the lead starts at the backslash and so does the range.
    const EventMap par = locate(readEvent("\\parenthesize c4", r(1, 3)), Kind::note);
    EXPECT_EQ(par.lead, r(0, 14));
    EXPECT_EQ(par.range, r(0, 16));
    EXPECT_EQ(par.head, r(14, 15));

    const EventMap foot = locate(readEvent("e \\footnote \"x\" { \"y\" } \\parenthesize c4", r(7, 9)),
                                 Kind::note);
    EXPECT_EQ(foot.lead, r(2, 38));

    // More than forty markup tokens: the footnote is not found.
    std::string many = "\\footnote";
    for (int i = 0; i < 41; ++i) {
        many += " \"s\"";
    }
    many += " c";
    EXPECT_FALSE(locate(readEvent(many, r(42, 43)), Kind::note).lead);
    EXPECT_FALSE(locate(readEvent("d c", r(1, 2)), Kind::note).lead);

    const EventMap grace = locate(readEvent("\\grace { d16 eqs x } c4", r(7, 9), r(0, 7)), Kind::note,
                                  true, true);
    EXPECT_EQ(grace.graceRange, r(0, 20));
    EXPECT_EQ(grace.gracePitches, (std::vector<IntRange>{r(9, 10), r(13, 16)}));
    EXPECT_EQ(grace.range, r(0, 23));
    // The event has no grace group: the grace start is not read.
    EXPECT_FALSE(locate(readEvent("\\grace { d16 } c4", r(5, 7), r(0, 5)), Kind::note).graceRange);
}

TEST(EventLocations, UnlocatableEvents) {
    const EventRead rd = readEvent("c4", r(0, 2));
    EXPECT_FALSE(locateEvent(rd.spans, 0, EventShape{}, VdPosition{5, 5}, std::nullopt));
    // A node made of comments only.
    const EventRead comment = readEvent("% x\nc", r(0, 1));
    EXPECT_FALSE(locateEvent(comment.spans, 0, EventShape{}, comment.event, std::nullopt));
}

} // namespace
} // namespace ondrel::sketch
