#include "sketch/writer/track_music.hpp"

#include "sketch/model/song.hpp"
#include "sketch/plan/walker.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Reads the first variable of a text back into bars, as the reader's walker
// extracts them from a notes track in 4/4.
std::vector<ExtractedBar> readBack(const std::string& text) {
    const VdFile file = ASTParser::parseFile(text);
    const auto& assignment = file.items.front().kind.get<VdTopLevelItem::Kind::Assignment>()->assignment;
    const VdMusic& music = *std::get<VdValue::Music>(assignment.value.value).music;
    SkeletonExtractor::Walker walker(file.comments, [](std::int64_t) { return Meter(4, 4); });
    walker.track = "melody";
    walker.trackKind = TrackKind::notes;
    walker.headPosition = music.position;
    std::vector<SkeletonItem> skeleton;
    walker.walk({music}, skeleton);
    return walker.result(skeleton, false).bars;
}

} // namespace

TEST(TrackMusicRoundTrip, WrittenBarsReadBackAsTheSameBars) {
    Event chord = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter());
    chord.pitchTies = {false, true, false};
    Event graced = Event::note(p("g'"), Duration::quarter());
    graced.grace = GraceGroup{GraceGroup::Style::acciaccatura, {GraceNote{{p("a''")}, Duration::eighth()}}};
    Event triplet = Event::note(p("c'"), Duration::eighth());
    triplet.scale = Fraction(2, 3);
    Event marked = Event::note(p("d'"), Duration::make(4, 1).value(), false, {"->", "("});
    Event closing = Event::note(p("e'"), Duration::eighth(), false, {")"});
    marked.slurLine = CurveLine::dashed;
    marked.remark = Remark{"two\nlines", "0 . 3"};
    Event shown = Event::chord({p("c'"), p("ef'")}, Duration::half());
    shown.pitchDisplay = {PitchDisplay{}, PitchDisplay{true, PitchDisplay::Accidental::cautionary}};
    shown.size = NoteSize::small;

    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 4}}},
                     {SkeletonItem::bars(1, 4)});
    song.tracks = {Track("melody", TrackKind::notes, false, {},
                         {Bar(1, {triplet, triplet, triplet, chord, Event::rest(Duration::quarter()), graced},
                              {TupletRun{TupletRatio{3, 2}, Fraction(0), Fraction(1, 4), false}}),
                          Bar(2, {marked, closing, Event::note(p("bf"), Duration::half(), true)}),
                          Bar(3, {Event::note(p("bf"), Duration::whole())}), Bar(4, {shown, Event::rest(Duration::half())})})};

    const std::string text =
        joinedLines(trackMusicLines(song.tracks.front(), song, true, false, std::nullopt, true, true, true));
    const auto bars = readBack(text);
    ASSERT_EQ(bars.size(), song.tracks.front().bars.size()) << text;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].events, song.tracks.front().bars[i].events) << text << "bar " << i + 1;
        EXPECT_EQ(bars[i].runs, song.tracks.front().bars[i].runs) << text << "bar " << i + 1;
    }
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

TEST(TrackMusicRoundTrip, ASketchWithRestRunsAndClefsReadsBackIntoTheSameTrack) {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(3, 4), Tempo::standard(), std::nullopt, BarRange{1, 6}}},
                     {SkeletonItem::bars(1, 6)});
    Event chord = Event::chord({Pitch("c'"), Pitch("e'")}, Duration::make(2, 1).value());
    chord.pitchDisplay = {PitchDisplay{}, PitchDisplay{false, PitchDisplay::Accidental::forced}};
    song.tracks = {Track("melody", TrackKind::notes, false, {},
                         {Bar(1, {Event::clef("bass"), Event::note(Pitch("c"), Duration::make(2, 1).value())}),
                          Bar(2, {Event::rest(Duration::filling(3, 4))}),
                          Bar(3, {Event::rest(Duration::filling(3, 4))}),
                          Bar(4, {Event::rest(Duration::filling(3, 4))}),
                          Bar(5, {Event::clef("treble"), chord}),
                          Bar(6, {Event::note(Pitch("g'"), Duration::quarter(), false, {"-."}),
                                  Event::note(Pitch("f'"), Duration::half(), false, {"\\fermata"})})})};

    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\n\nform = {\n  \\time 3/4 \\tempo 4 = 120\n"
                       "  s4*3*6 |\n}\n\n";
    for (const auto& line : trackMusicLines(song.tracks.front(), song, true, false, std::nullopt, true, true, true)) {
        text += line + "\n";
    }
    text += "\n\\score {\n  <<\n    \\new Staff = \"melody\" \\with { instrumentName = \"Melody\" } "
            "<< \\form \\melody >>\n  >>\n  \\layout { \\context { \\Score skipBars = ##t } }\n}\n";
    EXPECT_NE(text.find("  R4*3*3 |\n"), std::string::npos) << text;

    const ParseResult result = parseSketch(text);
    for (const auto& finding : result.findings) {
        if (finding.severity == Severity::error) {
            ADD_FAILURE() << finding.line << ": " << finding.message << "\n" << text;
        }
    }
    ASSERT_TRUE(result.song.has_value()) << text;
    ASSERT_EQ(result.song->tracks.size(), 1U);
    // The reader spells a bar rest as the duration that fills the bar, as the
    // rest runs write it.
    EXPECT_EQ(result.song->tracks.front().bars, song.tracks.front().bars) << text;
}

} // namespace ondrel::sketch
