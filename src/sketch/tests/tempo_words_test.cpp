#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/performance/tempo_words.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/transforms/tempo_marks.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "grid_refusal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

Tempo metronome(std::int64_t bpm, std::optional<std::string> text = std::nullopt, Duration unit = Duration::quarter()) {
    return Tempo{unit, bpm, std::move(text)};
}

// Sixteen bars: section A over bars 1-8, section B (slower, with words) over
// bars 9-16.
Song sixteenBars() {
    const std::string text = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  \sectionLabel "A" s1*8 |
  \sectionLabel "B" s1*8 |
}

melody = {
  c'1 | d'1 | e'1 | f'1 | g'1 | a'1 | b'1 | c''1 |
  c'1 | d'1 | e'1 | f'1 | g'1 | a'1 | b'1 | c''1 |
}

\score {
  <<
    \new Staff = "melody" << \form \melody >>
  >>
}
)";
    ParseResult result = parseSketch(text);
    if (!result.song) throw std::runtime_error("the sketch does not read");
    Song song = *result.song;
    song.form.sections[1].tempo = metronome(100, "Calmly");
    return song;
}

TempoMark word(std::int64_t bar, const std::string& text) { return TempoMark(bar, std::nullopt, text); }

std::vector<std::int64_t> markBars(const Song& song) {
    std::vector<std::int64_t> bars;
    for (const TempoMark& mark : song.form.tempoMarks) bars.push_back(mark.beforeBar);
    return bars;
}

TEST(TempoWords, Classification) {
    using Change = TempoWords::Change;
    const std::vector<std::pair<std::optional<std::string>, std::optional<Change>>> cases = {
        {"rit.", Change::slowing},          {"Ritardando", Change::slowing},  {"RALL.", Change::slowing},
        {"rallentando", Change::slowing},   {"allarg", Change::slowing},      {"accel.", Change::quickening},
        {"Stringendo", Change::quickening}, {"a tempo", Change::aTempo},      {"A Tempo.", Change::aTempo},
        {"Tempo I", Change::firstTempo},    {"tempo primo", Change::firstTempo},
        {"rit..", std::nullopt},            {"dolce", std::nullopt},          {std::nullopt, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("none"));
        EXPECT_EQ(TempoWords::change(text), expected);
    }
    EXPECT_EQ(TempoMarkWords::ritardando(), "rit.");
    EXPECT_EQ(TempoMarkWords::accelerando(), "accel.");
    EXPECT_EQ(TempoMarkWords::aTempo(), "a tempo");
}

TEST(TempoMarks, SetKeepsOneMarkPerBarInBarOrder) {
    const Song song = sixteenBars();
    Song edited = setTempoMark(song, word(5, TempoMarkWords::ritardando()));
    edited = setTempoMark(edited, word(5, TempoMarkWords::accelerando()));
    ASSERT_EQ(edited.form.tempoMarks.size(), 1u);
    EXPECT_EQ(edited.form.tempoMarks[0].text, "accel.");

    Song ordered = song;
    for (std::int64_t bar : {7, 3, 5}) ordered = setTempoMark(ordered, word(bar, "rit."));
    EXPECT_EQ(markBars(ordered), (std::vector<std::int64_t>{3, 5, 7}));
}

TEST(TempoMarks, MetronomeAtASectionStartSetsTheSectionTempo) {
    const Song song = sixteenBars();
    const Song second = setTempoMark(song, TempoMark(9, metronome(90)));
    EXPECT_EQ(second.form.sections[1].tempo, metronome(90, "Calmly"));
    EXPECT_TRUE(second.form.tempoMarks.empty());

    Song shared = song;
    shared.form.sections[1].tempo = shared.form.sections[0].tempo;
    const Song first = setTempoMark(shared, TempoMark(1, metronome(60, "Broad", Duration::half())));
    EXPECT_EQ(first.form.sections[0].tempo, metronome(60, "Broad", Duration::half()));
    EXPECT_EQ(first.form.sections[1].tempo, metronome(60, "Broad", Duration::half()));
    EXPECT_TRUE(first.form.tempoMarks.empty());
}

TEST(TempoMarks, Refusals) {
    Song song = sixteenBars();
    song = setTempoMark(song, word(4, "rit."));
    const std::string wordAtStart = "A section's first bar keeps the section's tempo; put the word on a later bar.";
    const std::string removeAtStart =
        "The tempo at a section's first bar is the section's own; change it in the Song tab.";
    EXPECT_EQ(refusal([&] { setTempoMark(song, word(0, "rit.")); }), "There is no bar 0.");
    EXPECT_EQ(refusal([&] { setTempoMark(song, word(17, "rit.")); }), "There is no bar 17.");
    EXPECT_EQ(refusal([&] { setTempoMark(song, word(9, "rit.")); }), wordAtStart);
    EXPECT_EQ(refusal([&] { removeTempoMark(song, 1); }), removeAtStart);
    EXPECT_EQ(refusal([&] { removeTempoMark(song, 5); }), "There is no tempo mark before bar 5.");
    EXPECT_EQ(refusal([&] { removeTempoMark(song, -2); }), "There is no bar -2.");
    EXPECT_EQ(refusal([&] { removeTempoMark(song, 17); }), "There is no bar 17.");

    EXPECT_EQ(tempoMarkRefusal(song.form, 9), wordAtStart);
    EXPECT_EQ(tempoMarkRefusal(song.form, 10), std::nullopt);
    EXPECT_EQ(tempoMarkRemovalRefusal(song.form, 4), std::nullopt);
    EXPECT_EQ(removeTempoMark(song, 4).form.tempoMarks, std::vector<TempoMark>{});
    EXPECT_EQ(tempoMark(song.form, 4), word(4, "rit."));
    EXPECT_EQ(tempoMark(song.form, 5), std::nullopt);
}

TEST(TempoMarks, EndBars) {
    Song song = sixteenBars();
    song = setTempoMark(song, word(12, "a tempo"));
    EXPECT_EQ(endBar(song.form, word(3, "rit.")), 9);          // the next section starts first
    EXPECT_EQ(endBar(song.form, word(10, "accel.")), 12);      // the next mark
    EXPECT_EQ(endBar(song.form, word(13, "Rallentando")), 17); // one past the last bar
    EXPECT_EQ(endBar(song.form, word(13, "ritardando.")), 17);
    for (const std::string text : {"a tempo", "Tempo I", "dolce"})
        EXPECT_EQ(endBar(song.form, word(3, text)), std::nullopt) << text;
    EXPECT_EQ(endBar(song.form, TempoMark(3, metronome(80))),
              std::nullopt);
}

TEST(TempoMarks, CommandsSummariesAndText) {
    const Song song = sixteenBars();
    const EditOutcome set = SongEditCommand::setTempoMark(word(6, "rit.")).apply(song);
    EXPECT_EQ(set.summary, "Set a tempo mark at bar 6");
    const EditOutcome both =
        SongEditCommand::setTempoMark(TempoMark(11, metronome(80, "a tempo")))
            .apply(set.song);
    const EditOutcome removed = SongEditCommand::removeTempoMark(6).apply(both.song);
    EXPECT_EQ(removed.summary, "Removed the tempo mark at bar 6");
    EXPECT_EQ(markBars(removed.song), std::vector<std::int64_t>{11});
    for (const EditOutcome* outcome : {&set, &both, &removed}) {
        const std::string text = writeSketch(outcome->song);
        const ParseResult back = parseSketch(text);
        ASSERT_TRUE(back.song) << text;
        EXPECT_EQ(*back.song, outcome->song) << text;
    }
    EXPECT_EQ(refusal([&] { SongEditCommand::removeTempoMark(6).apply(song); }),
              "There is no tempo mark before bar 6.");
}

} // namespace
} // namespace ondrel::sketch
