#include "sketch/sourcemap/source_map.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace ondrel::sketch {
namespace {

EventMap noteMap(std::int64_t index, IntRange pitch, std::optional<IntRange> duration = std::nullopt) {
    EventMap e;
    e.index = index;
    e.kind = EventMap::Kind::note;
    e.head = pitch;
    e.pitches = {pitch};
    e.duration = duration;
    e.range = r(pitch.lowerBound, duration ? duration->upperBound : pitch.upperBound);
    return e;
}

// Text (offsets under it):
//   \header { title = "Hi" }          line 1, title field 10..22, value 19..21
//   % sketch: kind=piano              line 2, 26..46
//   mel = { c4-> r8 | \key d \major }  line 3
const std::string kLookupText =
    "\\header { title = \"Hi\" }\n"
    "% sketch: kind=piano\n"
    "mel = { c4-> r8 | \\key d \\major }\n";

SourceMap sampleMap() {
    SourceMap map{LineTable(kLookupText), std::nullopt, {}, std::nullopt, {}, std::nullopt, {}};
    map.header = HeaderMap{r(0, 24), 1, {HeaderFieldMap{"title", r(10, 22), 1, r(19, 21)}}};

    VariableMap mel;
    mel.name = "mel";
    mel.kind = VariableMap::Kind::track(TrackKind::notes);
    mel.range = r(46, 79);
    mel.nameRange = r(46, 49);
    mel.line = 3;
    mel.body = r(52, 79);
    mel.metadata = MetadataMap{r(25, 45), 2, "kind=piano"};

    EventMap c4 = noteMap(0, r(54, 55), r(55, 56));  // "c" then "4"
    c4.marks = {r(56, 58)};                      // "->"
    c4.range = r(54, 58);
    EventMap rest;
    rest.index = 1;
    rest.kind = EventMap::Kind::rest;
    rest.head = r(59, 60);
    rest.duration = r(60, 61);
    rest.range = r(59, 61);
    BarMap bar1{1, r(54, 63), 3, 3, {c4, rest}, {}, r(62, 63), true, r(54, 63)};
    mel.bars = {bar1};
    mel.marks = {MarkMap{MarkMap::Kind::key, 2, r(64, 77), 3},
                 MarkMap{MarkMap::Kind::meter, 2, r(64, 77), 3}};
    map.variables = {mel};
    return map;
}

TEST(SourceMapLookup, PieceUnderTheCaret) {
    const SourceMap map = sampleMap();
    struct Case {
        std::int64_t offset;
        std::optional<SourceHit::Part> part;
        std::optional<IntRange> range;
        std::optional<std::int64_t> event;
    };
    const std::vector<Case> cases = {
        // Before "c": the pitch (rank 0) beats the head of the same span.
        {54, SourceHit::Part::pitch(0), r(54, 55), 0},
        // Between "c" and "4": the duration surrounds the caret, the pitch only touches it.
        {55, SourceHit::Part::duration(), r(55, 56), 0},
        // Between "4" and "->": the duration and the mark both qualify; the mark surrounds.
        {56, SourceHit::Part::eventMark(0), r(56, 58), 0},
        // A rest has no pitch: its head.
        {59, SourceHit::Part::head(), r(59, 60), 1},
        {62, SourceHit::Part::barCheck(), r(62, 63), std::nullopt},
        // Equal mark spans: the first stored wins.
        {70, SourceHit::Part::mark(MarkMap::Kind::key), r(64, 77), std::nullopt},
        // Just after the header value's closing quote: the header field.
        {22, SourceHit::Part::headerField("title"), r(10, 22), std::nullopt},
        // Inside the variable's name, its "% sketch:" line, between pieces, past the end.
        {47, std::nullopt, std::nullopt, std::nullopt},
        {30, std::nullopt, std::nullopt, std::nullopt},
        {78, std::nullopt, std::nullopt, std::nullopt},
        {500, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<SourceHit> hit = map.hit(c.offset);
        ASSERT_EQ(hit.has_value(), c.part.has_value()) << c.offset;
        if (!hit) {
            continue;
        }
        EXPECT_EQ(hit->part, *c.part) << c.offset;
        EXPECT_EQ(hit->range, *c.range) << c.offset;
        EXPECT_EQ(hit->event, c.event) << c.offset;
    }

    const SourceHit header = *map.hit(15);
    EXPECT_FALSE(header.variable);
    EXPECT_FALSE(header.bar);
    EXPECT_FALSE(header.eventID());
    const SourceHit check = *map.hit(62);
    EXPECT_EQ(check.variable, "mel");
    EXPECT_EQ(check.bar, 1);
    EXPECT_FALSE(check.eventID());
    EXPECT_EQ(map.hit(55)->eventID(), (EventID{"mel", 1, 0}));
}

TEST(SourceMapLookup, PositionsFromLinesAndLocations) {
    const SourceMap map = sampleMap();
    // Line 3 starts at offset 46; "c" is scalar column 8.
    EXPECT_EQ(map.hit(3, 8)->part, SourceHit::Part::pitch(0));
    EXPECT_EQ(map.hit("x.vd:3:8:9")->part, SourceHit::Part::pitch(0));
    EXPECT_EQ(map.hit("textedit:///dir/a:b.vd:3:8:9")->part, SourceHit::Part::pitch(0));
    for (const char* bad : {"3:8:9", "a.vd::8:9", "a.vd:3:x:9", "a.vd:0:8:9", "a.vd:3:99:9",
                            "a.vd:3:-1:9", "a.vd:99:0:0"}) {
        EXPECT_FALSE(map.hit(bad)) << bad;
    }
    EXPECT_FALSE(map.hit(3, 200));
}

TEST(SourceMapLookup, VariablesBarsAndEvents) {
    SourceMap map = sampleMap();
    VariableMap phrase;
    phrase.name = "riff";
    phrase.kind = VariableMap::Kind::phrase(TrackKind::drums);
    phrase.bars = {BarMap{4, r(1, 2), 1, 7, {}, {}, std::nullopt, true, std::nullopt},
                   BarMap{4, r(3, 4), 1, 8, {}, {}, std::nullopt, true, std::nullopt}};
    VariableMap form;
    form.name = "form";
    form.kind = VariableMap::Kind::form();
    map.variables.push_back(phrase);
    map.variables.push_back(form);

    EXPECT_EQ(map.variable(30)->name, "mel");  // on its "% sketch:" line
    EXPECT_EQ(map.variable(46)->name, "mel");
    EXPECT_FALSE(map.variable(10));
    EXPECT_EQ(map.formVariable()->name, "form");
    EXPECT_EQ(map.trackVariables().size(), 1u);
    EXPECT_EQ(map.phrase("riff")->trackKind(), TrackKind::drums);
    EXPECT_FALSE(map.phrase("mel"));
    EXPECT_FALSE(map.formVariable()->trackKind());
    EXPECT_EQ(map.barSpan("mel", 1), r(54, 63));
    EXPECT_FALSE(map.barSpan("mel", 2));
    EXPECT_FALSE(map.barSpan("nope", 1));
    EXPECT_EQ(map.event(EventID{"mel", 1, 1})->kind, EventMap::Kind::rest);
    EXPECT_FALSE(map.event(EventID{"mel", 1, 2}));
    EXPECT_EQ(map.header->field("title")->valueRange, r(19, 21));
    EXPECT_FALSE(map.header->field("composer"));

    // A repeated bar number answers the first.
    EXPECT_EQ(map.variable("riff")->bar(4)->endLine, 7);
    EXPECT_EQ(VariableIndex(*map.variable("riff")).barAt.at(4), 0);
    const std::vector<BarLine> lines = map.barLines(4);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (BarLine{"riff", 7}));
    EXPECT_TRUE(map.barLines(99).empty());

    // Canonically equivalent names are the same name: "e" + U+0301 and U+00E9.
    map.variables[0].name = "m\u00e9l";
    EXPECT_TRUE(map.variable("me\u0301l"));
    EXPECT_FALSE(map.variable("mel"));
}

TEST(SourceMapLookup, UsesCoveringBars) {
    const UseMap plain{"mel", r(0, 5), 1, 9, 4, 1, false, {UseMap::Part{r(0, 5), "riff", 4, 0}}};
    const UseHit h = plain.hit(11);
    EXPECT_EQ(h.phrase, "riff");
    EXPECT_EQ(h.phraseBar, 3);
    EXPECT_EQ(h.use, plain);
    EXPECT_EQ(plain.barRange(), (BarRange{9, 12}));

    // Two passes over one literal bar and a 2-bar phrase: bars 1-6.
    const UseMap unfold{"mel", r(10, 40), 2, 1, 6, 2, true,
                        {UseMap::Part{r(10, 40), std::nullopt, 1, 0},
                         UseMap::Part{r(20, 25), "riff", 2, 3}}};
    EXPECT_EQ(unfold.phrase(), "riff");
    for (std::int64_t bar : {1, 4}) {
        const UseHit literal = unfold.hit(bar);
        EXPECT_EQ(literal.part, unfold.parts[0]) << bar;
        EXPECT_FALSE(literal.phrase);
        EXPECT_FALSE(literal.phraseBar);
    }
    EXPECT_EQ(unfold.hit(5).phraseBar, 1);
    EXPECT_EQ(unfold.hit(6).phraseBar, 2);
    EXPECT_EQ(unfold.hit(6).part->shift, 3);

    const UseMap emptyUnfold{"mel", r(0, 1), 1, 1, 2, 2, true, {}};
    EXPECT_FALSE(emptyUnfold.hit(1).part);

    VariableMap v;
    v.name = "mel";
    const UseMap none{"mel", r(0, 1), 1, 3, 0, 1, false, {UseMap::Part{r(0, 1), "x", 0, 0}}};
    const UseMap overlapping{"mel", r(50, 55), 1, 10, 2, 1, false,
                             {UseMap::Part{r(50, 55), "other", 2, 0}}};
    v.uses = {none, plain, overlapping};
    EXPECT_FALSE(v.useHit(3));  // a use of no bars covers nothing
    EXPECT_EQ(v.useHit(10)->phrase, "riff");
    EXPECT_EQ(v.useHit(12)->phrase, "riff");
    const VariableIndex index(v);
    EXPECT_EQ(index.useAt.at(10), 1);  // the first use keeps an overlapped bar
    EXPECT_EQ(index.useAt.at(11), 1);
    EXPECT_EQ(index.useAt.count(3), 0u);
    EXPECT_EQ(index.useAt.size(), 4u);

    // Extreme numbers do not overflow.
    const UseMap far{"mel", r(0, 1), 1, INT64_MAX - 1, INT64_MAX, 1, false, {}};
    EXPECT_TRUE(far.covers(INT64_MAX));
    EXPECT_FALSE(far.covers(INT64_MIN));
}

TEST(SourceMapRecords, EqualityAndHashing) {
    EventMap a;
    a.kind = EventMap::Kind::noteChord;
    a.pitches = {r(1, 2), r(3, 4)};
    a.pitchTies = {std::nullopt, std::nullopt};
    EventMap b = a;
    EXPECT_EQ(a, b);
    b.pitchTies[1] = r(4, 5);
    EXPECT_NE(a, b);

    const EventID x{"mel", 3, 1};
    const EventID y{"mel", 3, 1};
    EXPECT_EQ(x, y);
    EXPECT_EQ(std::hash<EventID>{}(x), std::hash<EventID>{}(y));
    EXPECT_NE(x, (EventID{"mel", 4, 1}));
    const std::unordered_set<EventID> ids = {x, y, EventID{"mel", 4, 1}};
    EXPECT_EQ(ids.size(), 2u);
}

} // namespace
} // namespace ondrel::sketch
