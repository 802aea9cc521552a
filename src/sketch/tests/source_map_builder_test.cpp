#include "sketch/reader/source_map_builder.hpp"

#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

using Role = SketchLayout::Role;

IntRange rangeOf(const std::string& text, std::string_view needle, int occurrence = 0) {
    std::size_t at = text.find(needle);
    for (int k = 0; k < occurrence; ++k) {
        at = text.find(needle, at + 1);
    }
    EXPECT_NE(at, std::string::npos) << needle;
    return IntRange{static_cast<std::int64_t>(at), static_cast<std::int64_t>(at + needle.size())};
}

// A read of an ASCII text: tokens, parse and span index, with an empty layout.
MapInput readOf(const std::string& text) {
    std::vector<Token> tokens = Tokenizer::tokenize(text, Tokenizer::Options(true, true));
    ASTParser::Outcome outcome = ASTParser::parse(tokens);
    SpanIndex spans(text, tokens, outcome.source.spans);
    return MapInput{std::move(spans), std::move(outcome.source), SketchLayout{}, {}, {}};
}

const VdAssignment& assignmentAt(const MapInput& input, std::size_t item) {
    return std::get<VdTopLevelItem::Kind::Assignment>(input.parsed.file.items.at(item).kind.value)
        .assignment;
}

const std::vector<VdMusic>& musicItems(const VdAssignment& a) {
    const VdMusic& music = *std::get<VdValue::Music>(a.value.value).music;
    if (const auto* seq = music.kind.get<VdMusic::Kind::Sequential>()) {
        return seq->items;
    }
    static const std::vector<VdMusic> none;
    return none;
}

ExtractedBar extractedBar(std::int64_t number, const std::vector<const VdMusic*>& events,
                   const std::vector<const VdMusic*>& nodes) {
    ExtractedBar bar;
    bar.number = number;
    for (const VdMusic* e : events) {
        bar.events.push_back(Event::note(Pitch(0, 0, 4), Duration::whole()));
        bar.positions.push_back(e->position);
    }
    for (const VdMusic* n : nodes) {
        bar.nodes.push_back(*n);
    }
    return bar;
}

const std::string kCommentedSketch =
    "% Song sketch\n"
    "  %   by me\n"
    "\n"
    "% more\n"
    "\\version \"2.24.0\"\n"
    "\\language \"english\"\n"
    "\\header {\n"
    "  title = \"Ete\"\n"
    "  subtitle = \"\"\n"
    "  opus = 12\n"
    "}\n"
    "form = { s1 }\n"
    "riff = { c4 d e f }\n"
    "% sketch: instrument=piano\n"
    "mel = { \\riff g1 | a1 \\clef \"bass\" }\n"
    "sketchChordNames = #'()\n"
    "sketchExceptions = #'()\n"
    "\\header { title = \"x\" }\n"
    "\\score { \\mel }\n"
    "perc = \\drummode { bd4 \n";

TEST(SourceMapBuilder, WholeSketch) {
    MapInput input = readOf(kCommentedSketch);
    ASSERT_EQ(input.parsed.file.items.size(), 10u);
    ASSERT_TRUE(input.parsed.unfinished);
    input.layout.roles = {Role::version, Role::language,       Role::header,
                          Role::form,    Role::phrase,         Role::track,
                          Role::exceptionNames, Role::exceptionTable, Role::unknown,
                          Role::score};
    const VdAssignment& form = assignmentAt(input, 3);
    const VdAssignment& riff = assignmentAt(input, 4);
    const VdAssignment& mel = assignmentAt(input, 5);
    const DialectComment comment{DialectComment::Kind::sketch("instrument=piano"),
                                 VdPosition{14, 1}};
    input.layout.form = SketchLayout::Source{3, form, {}, std::nullopt, std::nullopt};
    input.layout.phrases = {SketchLayout::Source{4, riff, {}, std::nullopt, TrackKind::notes}};
    input.layout.tracks = {SketchLayout::Source{5, mel, {comment}, comment, TrackKind::notes}};

    // mel: \riff supplies bar 1; "g1 |" is bar 2; "a1" with a trailing clef is bar 3.
    const std::vector<VdMusic>& m = musicItems(mel);
    ASSERT_EQ(m.size(), 5u);
    SkeletonExtractor::Result result;
    ExtractedBar one;
    one.number = 1;
    one.phraseUse = true;
    ExtractedBar two = extractedBar(2, {&m[1]}, {&m[1], &m[2]});
    two.barCheck = m[2].position;
    ExtractedBar three = extractedBar(3, {&m[3]}, {&m[3], &m[4]});
    three.events.push_back(Event::clef("bass"));
    result.bars = {one, two, three};
    result.items = {ExtractedItem::use(UseRecord{"riff", std::nullopt, 1, 1, m[0].position})};
    input.extractions[5] = result;
    input.built = {3, 5};

    const SourceMap map = input.build();
    const std::string& t = kCommentedSketch;

    EXPECT_EQ(map.leadingComment, IntRange(rangeOf(t, "% Song").lowerBound, rangeOf(t, "% more").upperBound));
    ASSERT_EQ(map.commands.size(), 2u);
    EXPECT_EQ(map.commands[0], (CommandMap{"version", "2.24.0", rangeOf(t, "\\version \"2.24.0\""), 5}));
    EXPECT_EQ(map.commands[1].argument, "english");

    ASSERT_TRUE(map.header);
    EXPECT_EQ(map.header->line, 7);
    ASSERT_EQ(map.header->fields.size(), 3u);
    EXPECT_EQ(map.header->fields[0],
              (HeaderFieldMap{"title", rangeOf(t, "title = \"Ete\""), 8, rangeOf(t, "Ete")}));
    const IntRange emptyQuotes = rangeOf(t, "\"\"");
    EXPECT_EQ(map.header->fields[1].valueRange,
              IntRange(emptyQuotes.lowerBound + 1, emptyQuotes.lowerBound + 1));
    EXPECT_EQ(map.header->fields[2].valueRange, rangeOf(t, "12"));

    ASSERT_EQ(map.variables.size(), 4u);
    const VariableMap& f = map.variables[0];
    EXPECT_EQ(f.kind, VariableMap::Kind::form());
    EXPECT_TRUE(f.built);
    EXPECT_EQ(f.range, rangeOf(t, "form = { s1 }"));
    EXPECT_EQ(f.nameRange, rangeOf(t, "form"));
    EXPECT_EQ(f.body, rangeOf(t, "{ s1 }"));
    EXPECT_EQ(map.variables[1].kind, VariableMap::Kind::phrase(TrackKind::notes));
    EXPECT_FALSE(map.variables[1].built);

    const VariableMap& v = map.variables[2];
    EXPECT_EQ(v.name, "mel");
    EXPECT_EQ(v.kind, VariableMap::Kind::track(TrackKind::notes));
    EXPECT_EQ(v.line, 15);
    ASSERT_TRUE(v.metadata);
    EXPECT_EQ(*v.metadata, (MetadataMap{rangeOf(t, "% sketch: instrument=piano"), 14, "instrument=piano"}));
    ASSERT_EQ(v.uses.size(), 1u);
    EXPECT_EQ(v.uses[0].range, rangeOf(t, "\\riff"));
    ASSERT_EQ(v.bars.size(), 3u);
    EXPECT_EQ(v.bars[0].range, v.uses[0].range);
    EXPECT_FALSE(v.bars[0].textRange);
    EXPECT_EQ(v.bars[1].textRange, rangeOf(t, "g1 |"));
    // The clef at the end of bar 3 is not one of its events: it does not widen the bar.
    EXPECT_EQ(v.bars[2].textRange, rangeOf(t, "a1"));
    ASSERT_EQ(v.marks.size(), 0u);

    ASSERT_TRUE(map.exception);
    EXPECT_EQ(map.exception->names, rangeOf(t, "sketchChordNames = #'()"));
    EXPECT_EQ(map.exception->range, IntRange(rangeOf(t, "sketchChordNames").lowerBound,
                                             rangeOf(t, "sketchExceptions = #'()").upperBound));
    ASSERT_EQ(map.scores.size(), 1u);
    EXPECT_EQ(map.scores[0].line, 19);

    // The unfinished drum assignment comes last, as a drum track with no bars.
    const VariableMap& d = map.variables[3];
    EXPECT_EQ(d.name, "perc");
    EXPECT_EQ(d.kind, VariableMap::Kind::track(TrackKind::drums));
    EXPECT_FALSE(d.built);
    EXPECT_FALSE(d.body);
    EXPECT_EQ(d.nameRange, rangeOf(t, "perc"));

    // The caret on "g" of bar 2.
    const std::optional<SourceHit> hit = map.hit(rangeOf(t, "g1").lowerBound);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->eventID(), (EventID{"mel", 2, 0}));
    EXPECT_EQ(hit->part, SourceHit::Part::pitch(0));
}

TEST(SourceMapBuilder, KindsOfVariables) {
    MapInput input = readOf("a = { c1 }\nb = { d1 }\n");
    input.layout.roles = {Role::track, Role::phrase};
    // A track whose source carries no kind, a phrase with no source at all.
    input.layout.tracks = {SketchLayout::Source{0, assignmentAt(input, 0), {}, std::nullopt, std::nullopt}};
    const SourceMap map = input.build();
    ASSERT_EQ(map.variables.size(), 2u);
    EXPECT_EQ(map.variables[0].kind, VariableMap::Kind::unknown());
    EXPECT_EQ(map.variables[1].kind, VariableMap::Kind::unknown());
    EXPECT_FALSE(map.leadingComment);
    EXPECT_FALSE(map.header);
    EXPECT_FALSE(map.exception);

    // Roles missing for some items: those items are unknown, not read past the roles.
    input.layout.roles = {};
    EXPECT_EQ(input.build().variables.size(), 2u);
}

TEST(SourceMapBuilder, UnfinishedAssignments) {
    struct Case {
        std::string text;
        std::optional<VariableMap::Kind> kind;
    };
    const std::vector<Case> cases = {
        {"form = { s1 ", VariableMap::Kind::form()},
        {"major = { c ", VariableMap::Kind::unknown()},
        {"sketchChordNames = { ", VariableMap::Kind::unknown()},
        {"x = \\chordmode { c ", VariableMap::Kind::track(TrackKind::chords)},
        {"x = \\figuremode { ", VariableMap::Kind::track(TrackKind::figures)},
        {"x = \\relative { c ", VariableMap::Kind::track(TrackKind::notes)},
        {"x = { c ", VariableMap::Kind::track(TrackKind::notes)},
        {"\\header { title = ", std::nullopt},
    };
    for (const Case& c : cases) {
        const MapInput input = readOf(c.text);
        ASSERT_TRUE(input.parsed.unfinished) << c.text;
        const SourceMap map = input.build();
        ASSERT_EQ(map.variables.size(), c.kind ? 1u : 0u) << c.text;
        if (c.kind) {
            EXPECT_EQ(map.variables[0].kind, *c.kind) << c.text;
            EXPECT_EQ(map.variables[0].line, 1);
        }
    }
    // A damaged unfinished range is not read.
    MapInput input = readOf("x = { c ");
    EXPECT_FALSE(input.unfinishedVariableMap(IntRange{0, 99}));
}

TEST(SourceMapBuilder, LeadingComments) {
    const std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> cases = {
        {"a = { c }\n% late\n", std::nullopt},
        {"\n\t % one\n\n%{ block\nx = 1\n", std::make_pair(3, 18)},
        {"% sketch: x\r\n\r\n% two\r\nb", std::make_pair(0, 20)},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const MapInput input = readOf(text);
        const std::optional<IntRange> r = MapInput::leadingCommentRange(input.spans);
        if (!expected) {
            EXPECT_FALSE(r) << text;
        } else {
            EXPECT_EQ(r, IntRange(expected->first, expected->second)) << text;
        }
    }
}

TEST(SourceMapBuilder, BarTextRanges) {
    MapInput input = readOf("v = { c1 d1 e1 f1 g1 }\n");
    const VdAssignment& v = assignmentAt(input, 0);
    const std::vector<VdMusic>& m = musicItems(v);
    ASSERT_EQ(m.size(), 5u);
    const std::string text = "v = { c1 d1 e1 f1 g1 }\n";

    // Bars 1 and 2 overlap: neither gets a range; bar 3 starts after bar 1's end.
    SkeletonExtractor::Result overlap;
    overlap.bars = {extractedBar(1, {&m[0]}, {&m[0], &m[2]}), extractedBar(2, {&m[1]}, {&m[1]}),
                    extractedBar(3, {&m[3]}, {&m[3]})};
    auto ranges = input.barTextRanges(overlap, v);
    EXPECT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges.at(3), rangeOf(text, "f1"));

    // A position in two bars leaves both without a range; an unlocatable node too.
    SkeletonExtractor::Result shared;
    shared.bars = {extractedBar(1, {&m[0], &m[1]}, {&m[0], &m[1]}), extractedBar(2, {&m[1]}, {&m[1]}),
                   extractedBar(3, {&m[2]}, {&m[2]}), extractedBar(4, {&m[3]}, {&m[3]})};
    shared.bars[3].nodes.front().position = VdPosition{9, 9};
    ranges = input.barTextRanges(shared, v);
    EXPECT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges.at(3), rangeOf(text, "e1"));

    // An event outside the bar's nodes.
    SkeletonExtractor::Result outside;
    outside.bars = {extractedBar(1, {&m[4]}, {&m[0]})};
    EXPECT_TRUE(input.barTextRanges(outside, v).empty());

    // Relative music has no text ranges at all.
    MapInput relative = readOf("v = \\relative c' { c1 d1 }\n");
    SkeletonExtractor::Result rel;
    rel.bars = {ExtractedBar{}};
    EXPECT_TRUE(relative.barTextRanges(rel, assignmentAt(relative, 0)).empty());
}

} // namespace
} // namespace ondrel::sketch
