#include "sketch/sourcemap/variable_contents.hpp"

#include "sketch/sourcemap/bar_locations.hpp"
#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

// A read of an ASCII text whose nodes are registered by the text they start with.
struct Fixture {
    std::string text;
    std::vector<Token> tokens;
    std::unordered_map<VdPosition, IntRange> spans;

    explicit Fixture(std::string source)
        : text(std::move(source)), tokens(Tokenizer::tokenize(text, Tokenizer::Options(true, true))) {}

    std::int64_t offset(std::string_view needle, int occurrence = 0) const {
        std::size_t at = text.find(needle);
        for (int k = 0; k < occurrence; ++k) {
            at = text.find(needle, at + 1);
        }
        EXPECT_NE(at, std::string::npos) << needle;
        return static_cast<std::int64_t>(at);
    }
    std::int64_t tokenIndex(std::string_view needle, int occurrence = 0) const {
        const std::int64_t at = offset(needle, occurrence);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].utf16Range.lowerBound == at) {
                return static_cast<std::int64_t>(i);
            }
        }
        ADD_FAILURE() << "no token at " << needle;
        return 0;
    }
    // The position of the token starting at the needle.
    VdPosition token(std::string_view needle, int occurrence = 0) const {
        return tokens[static_cast<std::size_t>(tokenIndex(needle, occurrence))].position();
    }
    // Registers a node of `count` tokens starting at the needle.
    VdPosition node(std::string_view needle, std::int64_t count, int occurrence = 0) {
        const std::int64_t i = tokenIndex(needle, occurrence);
        const VdPosition p = tokens[static_cast<std::size_t>(i)].position();
        spans[p] = IntRange{i, i + count};
        return p;
    }
    IntRange range(std::string_view needle, int occurrence = 0) const {
        const std::int64_t at = offset(needle, occurrence);
        return IntRange{at, at + static_cast<std::int64_t>(needle.size())};
    }
    SpanIndex index() const { return SpanIndex(text, tokens, spans); }
};

ExtractedBar bar(std::int64_t number, std::vector<Event> events, std::vector<VdPosition> positions) {
    ExtractedBar b;
    b.number = number;
    b.events = std::move(events);
    b.positions = std::move(positions);
    b.endLine = 2;
    return b;
}

ExtractedBar supplied(std::int64_t number) {
    ExtractedBar b;
    b.number = number;
    b.endLine = 3;
    b.phraseUse = true;
    return b;
}

const std::string kMelText =
    "mel = {\n"
    "  c4 d | \\key d \\major e2 \\clef \"bass\" f2 |\n"
    "  \\riff \\repeat unfold 2 { g1 \\transpose c d \\riff }\n"
    "}\n";

TEST(VariableContents, UsesBarsAndMarks) {
    Fixture f(kMelText);
    const Pitch c(0, 0, 4);
    const Duration q = Duration::quarter();
    SkeletonExtractor::Result result;

    ExtractedBar one = bar(1, {Event::note(c, q), Event::note(c, q)},
                           {f.node("c4", 2), f.token("d |")});
    one.barCheck = f.token("|");
    ExtractedBar two = bar(2, {Event::note(c, Duration::half()), Event::clef("bass"),
                               Event::note(c, Duration::half())},
                           {f.node("e2", 2), f.node("\\clef", 2), f.node("f2", 2)});
    two.barCheck = f.token("|", 1);
    two.complete = true;
    ExtractedBar five = bar(5, {Event::note(c, Duration::whole())}, {f.node("g1", 2)});
    // An event without a position is not mapped; one that cannot be located is skipped.
    ExtractedBar lost = bar(12, {Event::rest(q)}, {VdPosition{40, 1}});
    result.bars = {one, two, supplied(3), supplied(4), five, supplied(6), supplied(7),
                   supplied(8), supplied(9), supplied(10), supplied(11), lost};

    const UseRecord riff{"riff", std::nullopt, 3, 2, f.token("\\riff")};
    const UseRecord inner{"riff", PhraseTransposition{"c", "d", 4, Interval()}, 6, 2,
                          f.node("\\transpose", 4)};
    const UseRecord lostUse{"riff", std::nullopt, 20, 2, VdPosition{40, 1}};
    const UnfoldRecord unfold{2, 5,
                              {UnfoldPartRecord::literal(1), UnfoldPartRecord::use(inner),
                               UnfoldPartRecord::use(lostUse)},
                              f.node("\\repeat", 11)};
    result.items = {ExtractedItem::use(riff), ExtractedItem::unfold(unfold),
                    ExtractedItem::use(lostUse)};

    result.marks = {FormMark::key(Key(4, "major"), 2, f.node("\\key", 3)),
                    FormMark::tempoText("Slow", 2, f.token("\\clef")),
                    FormMark::pickup(q, f.token("c4")),
                    FormMark::fine(9, VdPosition{40, 1})};

    const SpanIndex spans = f.index();
    const std::vector<UseMap> uses = useMaps(spans, "mel", result);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0], (UseMap{"mel", f.range("\\riff"), 3, 3, 2, 1, false,
                               {UseMap::Part{f.range("\\riff"), "riff", 2, 0}}}));
    const IntRange unfoldRange = f.range("\\repeat unfold 2 { g1 \\transpose c d \\riff }");
    const IntRange innerRange = f.range("\\transpose c d \\riff");
    // The lost use is left out of the parts but still counts towards a pass: (1+2+2)*2.
    EXPECT_EQ(uses[1], (UseMap{"mel", unfoldRange, 3, 5, 10, 2, true,
                               {UseMap::Part{unfoldRange, std::nullopt, 1, 0},
                                UseMap::Part{innerRange, "riff", 2, 4}}}));

    const std::vector<BarMap> bars = barMaps(spans, result, uses);
    std::vector<std::int64_t> numbers;
    for (const BarMap& b : bars) {
        numbers.push_back(b.number);
    }
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    EXPECT_EQ(bars[0].range, f.range("c4 d |"));
    EXPECT_EQ(bars[0].barCheck, f.range("|"));
    EXPECT_EQ(bars[0].line, 2);
    EXPECT_FALSE(bars[0].complete);
    EXPECT_EQ(bars[0].events.size(), 2u);
    EXPECT_TRUE(bars[0].events[1].inheritsDuration);
    EXPECT_EQ(bars[1].range, f.range("e2 \\clef \"bass\" f2 |"));
    EXPECT_TRUE(bars[1].complete);
    EXPECT_EQ(bars[1].events[1].kind, EventMap::Kind::clef);
    // Supplied bars take the first use covering them.
    EXPECT_EQ(bars[2].range, f.range("\\riff"));
    EXPECT_TRUE(bars[2].events.empty());
    EXPECT_TRUE(bars[2].complete);
    EXPECT_EQ(bars[2].line, 3);
    EXPECT_EQ(bars[2].endLine, 3);
    EXPECT_EQ(bars[4].range, f.range("g1"));
    EXPECT_EQ(bars[5].range, unfoldRange);

    const std::vector<MarkMap> marks = markMaps(spans, result, bars);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0], (MarkMap{MarkMap::Kind::pickup, 1, f.range("c4"), 2}));
    EXPECT_EQ(marks[1], (MarkMap{MarkMap::Kind::key, 2, f.range("\\key d \\major"), 2}));
    // Same start: the form mark stays before the clef mark.
    EXPECT_EQ(marks[2], (MarkMap{MarkMap::Kind::tempo, 2, f.range("\\clef \"bass\""), 2}));
    EXPECT_EQ(marks[3], (MarkMap{MarkMap::Kind::clef, 2, f.range("\\clef \"bass\""), 2}));
}

TEST(VariableContents, VoicesAndBarChecks) {
    Fixture f("<< { c4 d } \\\\ { e4 f } >> |\n");
    const Pitch c(0, 0, 4);
    const Duration q = Duration::quarter();
    ExtractedBar b = bar(1, {Event::note(c, q), Event::note(c, q)}, {f.node("c4", 2), f.token("d }")});
    b.barCheck = f.token("|");
    ExtractedVoice first;
    first.events = {Event::note(c, q), Event::note(c, q)};
    first.positions = {f.node("e4", 2), f.token("f }")};
    ExtractedVoice second;
    second.events = {Event::note(c, q)};
    second.positions = {VdPosition{9, 9}};
    b.voices = {first, second};
    const std::optional<BarMap> map = barMap(f.index(), b);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->voices.size(), 2u);
    EXPECT_EQ(map->voices[0].size(), 2u);
    EXPECT_TRUE(map->voices[1].empty());
    EXPECT_EQ(map->range, IntRange(f.range("c4").lowerBound, f.range("|").upperBound));

    // Bar check not found: none, and the range ends with the last event.
    b.barCheck = VdPosition{9, 9};
    EXPECT_FALSE(barMap(f.index(), b)->barCheck);
    EXPECT_EQ(barMap(f.index(), b)->range.upperBound, f.range("d").upperBound);

    // No event can be located: no map.
    ExtractedBar none = bar(2, {Event::rest(q)}, {VdPosition{9, 9}});
    EXPECT_FALSE(barMap(f.index(), none));
    ExtractedBar noPositions = bar(3, {Event::rest(q)}, {});
    EXPECT_FALSE(barMap(f.index(), noPositions));
}

} // namespace
} // namespace ondrel::sketch
