// Chord names, scale chords, grid rows of a form with repeats and endings, and the idea rows
// of the grid's ideas drawer for a note, a chord, a drum step, an empty step and a range.

#include "sketch/chords/chord_name.hpp"
#include "sketch/chords/grid_layout.hpp"
#include "sketch/chords/ideas.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ondrel::sketch {

namespace {

ScaleResolution builtInScale(std::string_view code, std::int64_t root) {
    return ScaleResolution(*ScaleLibrary::builtIn().scale(code), root);
}

std::vector<Pitch> pitchesOf(std::initializer_list<std::string_view> names) {
    std::vector<Pitch> out;
    for (auto name : names)
        out.emplace_back(name);
    return out;
}

std::string nameText(const std::vector<Pitch> &pitches,
                     const std::optional<ScaleResolution> &resolution = std::nullopt) {
    const auto name = ChordName::fromPitches(pitches, resolution);
    if (!name)
        return "(none)";
    return name->text() + (name->degree ? " " + *name->degree : "");
}

std::vector<std::string> menuIds(const IdeaRow &row) {
    std::vector<std::string> out;
    for (const IdeaTab &tab : row.tabs) {
        for (const IdeaMenu &menu : tab.sections)
            out.push_back(tab.id + "/" + menu.id);
    }
    return out;
}

const IdeaMenu *findMenu(const IdeaRow &row, const std::string &id) {
    for (const IdeaTab &tab : row.tabs) {
        for (const IdeaMenu &menu : tab.sections) {
            if (menu.id == id)
                return &menu;
        }
    }
    return nullptr;
}

} // namespace

TEST(ChordNaming, NamesFromPitches) {
    const ScaleResolution cMajor = builtInScale("MAJ", 0);
    struct Case {
        std::vector<Pitch> pitches;
        std::optional<ScaleResolution> resolution;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, "(none)"},
        {pitchesOf({"c'"}), std::nullopt, "(none)"},
        {pitchesOf({"c'", "g'", "c''", "g''"}), std::nullopt, "(none)"},
        {pitchesOf({"c'", "e'", "g'"}), std::nullopt, "C"},
        {pitchesOf({"g'", "c'", "e'"}), std::nullopt, "C"},
        {pitchesOf({"c'", "e'", "g'", "c''"}), std::nullopt, "C"},
        {pitchesOf({"e'", "g'", "c''"}), std::nullopt, "C/E"},
        {pitchesOf({"f'", "g'", "c''"}), std::nullopt, "Fsus2"},
        {pitchesOf({"c'", "e'", "g'", "d''"}), std::nullopt, "Cadd9"},
        {pitchesOf({"c'", "d'", "e'", "g'"}), std::nullopt, "(none)"},
        {pitchesOf({"d'", "f'", "a'"}), cMajor, "Dm ii"},
        {pitchesOf({"g'", "b'", "d''"}), cMajor, "G V"},
        // The candidate table holds no quarter-tone chord: a neutral triad has no symbol.
        {pitchesOf({"c'", "eqf'", "g'"}), std::nullopt, "(none)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(nameText(c.pitches, c.resolution), c.expected);
    }
    // Spelled from the pitch class, not from the written spelling.
    EXPECT_EQ(nameText(pitchesOf({"as'", "d''", "f''"})), "B♭");
}

TEST(ChordNaming, ScaleChordLabelsWithQuarterTones) {
    const ScaleResolution cMajor = builtInScale("MAJ", 0);
    struct Case {
        ChordSteps steps;
        std::optional<ExtendedKind> extended;
        std::string expected;
    };
    const auto sixth = ExtendedKind::sixth;
    const auto add9 = ExtendedKind::add9;
    const auto ninth = ExtendedKind::ninth;
    const std::vector<Case> cases = {
        {{0, 8, 14}, std::nullopt, "C"},       {{0, 6, 12}, std::nullopt, "C°"},
        {{0, 8, 12}, std::nullopt, "C dim"},   {{0, 7, 14}, std::nullopt, "C neu"},
        {{0, 6, 16}, std::nullopt, "Cm aug"},  {{0, 7, 14, 20}, std::nullopt, "C neu"},
        {{0, 7, 14, 18}, sixth, "C neu 6"},    {{0, 6, 14, 17}, sixth, "Cm𝄳6"},
        {{0, 8, 14, 17}, sixth, "C 𝄳6"},       {{0, 7, 14, 28}, add9, "C neu add9"},
        {{0, 6, 14, 22, 28}, ninth, "Cm♯7 9"}, {{0, 7, 14, 20, 28}, ninth, "C neu 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ScaleChords::label(0, c.steps, std::nullopt, c.extended, cMajor), c.expected);
    }
}

TEST(GridRowLayout, RowsOfAFormWithRepeatsEndingsAndSections) {
    const ParseResult parse = parseSketch(
        readFile(std::filesystem::path(ONDREL_TEST_FIXTURES) / "sketches" / "lead_sheet.vd"));
    ASSERT_TRUE(parse.form);
    const auto rows = GridLayout::rows(*parse.form, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(
        rows[0],
        (GridRow{
            GridRow::Kind::repeatBody(RepeatKind::volta, 2), {1, 2, 3}, 0, "Verse", true, false}));
    EXPECT_EQ(rows[1], (GridRow{GridRow::Kind::ending(1, {}), {4}, 0, std::nullopt, false, false}));
    EXPECT_EQ(rows[2], (GridRow{GridRow::Kind::ending(2, {}), {5}, 0, std::nullopt, false, false}));
    EXPECT_EQ(rows[3], (GridRow{GridRow::Kind::plain(), {6, 7, 8, 9}, 1, "Chorus", true, false}));
    EXPECT_EQ(GridLayout::rows(*parse.form, 4), rows);
    EXPECT_EQ(GridLayout::rows(*parse.form, 0).size(), 9u);
}

TEST(IdeaRows, RangeRowHoldsTheTransformAndPhraseMenus) {
    IdeaContext context;
    context.subject = IdeaContext::Subject::range();
    const IdeaRow row = IdeaSource::row(context);
    EXPECT_EQ(row.label, "Commands for the selected range: transform it, or make it a phrase.");
    ASSERT_EQ(row.tabs.size(), 1u);
    EXPECT_FALSE(row.showsTabs());
    EXPECT_EQ(menuIds(row), (std::vector<std::string>{"range/transform", "range/phrase"}));
    EXPECT_EQ(row.tabs[0].sections[0].items.size(), 24u);
    EXPECT_EQ(row.tabs[0].sections[1].items.size(), 2u);

    const IdeaItem down = IdeaSource::sequenceItem(-1);
    EXPECT_EQ(down.id, "range.sequence.-1");
    EXPECT_EQ(down.title, "Sequence down");
    EXPECT_EQ(down.short_, "1 degree");
    EXPECT_EQ(down.detail, "Copy the selected bars down 1 degree into the bars after");
    const IdeaItem octave = IdeaSource::transposeItem(24);
    EXPECT_EQ(octave.id, "range.transpose.24");
    EXPECT_EQ(octave.short_, "an octave");
    EXPECT_EQ(octave.keyHint, "⌘↑");
    EXPECT_EQ(octave.help, "Transpose up an octave");
    EXPECT_EQ(IdeaSource::amountName(3), "3 quarter tones");
    EXPECT_EQ(IdeaSource::row(context), row);
}

TEST(IdeaRows, SelectedNote) {
    IdeaContext plain;
    plain.subject = IdeaContext::Subject::selected(StepContent::note(Pitch("c'")));
    const IdeaRow noScale = IdeaSource::row(plain);
    EXPECT_EQ(noScale.label, "Ideas for the note " + IdeaSource::pitchLabel(Pitch("c'")));
    EXPECT_EQ(menuIds(noScale),
              (std::vector<std::string>{"change/scale", "add/above", "add/chordOn"}));
    ASSERT_NE(findMenu(noScale, "scale"), nullptr);
    EXPECT_EQ(findMenu(noScale, "scale")->items.size(), 24u);
    for (const IdeaItem &item : findMenu(noScale, "scale")->items)
        EXPECT_EQ(item.tone, IdeaTone::plain) << item.id;

    IdeaContext inKey = plain;
    inKey.subject = IdeaContext::Subject::selected(StepContent::note(Pitch("e'")));
    inKey.resolution = builtInScale("MAJ", 0);
    const IdeaRow scaled = IdeaSource::row(inKey);
    ASSERT_NE(findMenu(scaled, "scale"), nullptr);
    EXPECT_EQ(findMenu(scaled, "scale")->items.size(), 7u);
    EXPECT_EQ(findMenu(scaled, "colour"), nullptr);
    ASSERT_NE(findMenu(scaled, "grace"), nullptr);
    for (const IdeaItem &item : findMenu(scaled, "scale")->items) {
        EXPECT_EQ(item.tone, IdeaTone::inKey) << item.id;
        if (item.token == "f'") {
            EXPECT_EQ(item.short_, "step up");
        }
        if (item.token == "d'") {
            EXPECT_EQ(item.short_, "step down");
        }
    }
}

TEST(IdeaRows, SelectedChord) {
    IdeaContext context;
    context.resolution = builtInScale("MAJ", 0);
    context.subject =
        IdeaContext::Subject::selected(StepContent::noteChord(pitchesOf({"c'", "e'", "g'"})));
    const IdeaRow row = IdeaSource::row(context);
    EXPECT_EQ(row.label,
              "Ideas for the chord " + IdeaSource::pitchLabels(pitchesOf({"c'", "e'", "g'"})));
    ASSERT_NE(findMenu(row, "inversions"), nullptr);
    std::vector<std::string> inversions;
    for (const IdeaItem &item : findMenu(row, "inversions")->items)
        inversions.push_back(item.short_);
    ASSERT_EQ(inversions.size(), 4u);
    EXPECT_EQ(inversions[0], "1st inversion");
    EXPECT_EQ(inversions[1], "2nd inversion");
    EXPECT_EQ(findMenu(row, "inversions")->items[0].title, "E4 G4 C5");
    ASSERT_NE(findMenu(row, "thinOut"), nullptr);
    EXPECT_EQ(findMenu(row, "thinOut")->items.size(), 3u);
    ASSERT_NE(findMenu(row, "degree"), nullptr);
    EXPECT_FALSE(findMenu(row, "degree")->items.empty());

    // Without a scale the degree chords and with them the Change tab go.
    context.resolution.reset();
    for (const std::string &id : menuIds(IdeaSource::row(context)))
        EXPECT_NE(id.substr(0, 7), "change/");
}

TEST(IdeaRows, DrumAndEmptySteps) {
    IdeaContext drums;
    drums.kind = TrackKind::drums;
    drums.subject = IdeaContext::Subject::cursor(std::nullopt);
    const IdeaRow empty = IdeaSource::row(drums);
    EXPECT_EQ(empty.label, "Ideas for this empty drum step");
    ASSERT_FALSE(empty.tabs.empty());
    for (const IdeaMenu &menu : empty.menus()) {
        for (const IdeaItem &item : menu.items) {
            EXPECT_FALSE(item.isOn);
            EXPECT_EQ(item.help.rfind("Insert ", 0), 0u) << item.help;
        }
    }

    const IdeaRow selectedRest = IdeaSource::drumStepRow(StepContent::rest());
    EXPECT_EQ(selectedRest.label, "Ideas for this drum step");
    for (const IdeaMenu &menu : selectedRest.menus()) {
        for (const IdeaItem &item : menu.items)
            EXPECT_EQ(item.help.rfind("Add ", 0), 0u) << item.help;
    }

    IdeaContext notes;
    notes.subject = IdeaContext::Subject::cursor(StepContent::noteChord(pitchesOf({"c'", "e'"})));
    const IdeaRow noScale = IdeaSource::row(notes);
    EXPECT_EQ(noScale.label, "Ideas for this empty step");
    ASSERT_NE(findMenu(noScale, "scale"), nullptr);
    EXPECT_EQ(findMenu(noScale, "scale")->items.size(), 24u);
    EXPECT_EQ(findMenu(noScale, "colour"), nullptr);
    ASSERT_NE(findMenu(noScale, "again"), nullptr);
    EXPECT_EQ(findMenu(noScale, "again")->items.front().id, "again.repeat");

    notes.resolution = builtInScale("MAJ", 4);
    const IdeaRow onD = IdeaSource::row(notes);
    ASSERT_NE(findMenu(onD, "scale"), nullptr);
    const auto &first = findMenu(onD, "scale")->items.front();
    EXPECT_EQ(first.id, "note.0");
    EXPECT_EQ(first.token.substr(0, 1), "d");
}

TEST(IdeaRows, ChordStepsAndFixedTexts) {
    IdeaContext chords;
    chords.kind = TrackKind::chords;
    chords.subject = IdeaContext::Subject::cursor(std::nullopt);
    EXPECT_EQ(
        IdeaSource::row(chords).label,
        "No scale is in force here, so there are no degree chords. Type a chord into the step.");
    EXPECT_TRUE(IdeaSource::row(chords).tabs.empty());

    chords.resolution = builtInScale("MAJ", 0);
    const IdeaRow row = IdeaSource::row(chords);
    EXPECT_EQ(row.label, "Ideas for this chord step");
    ASSERT_EQ(row.tabs.size(), 1u);
    for (const IdeaMenu &menu : row.menus()) {
        for (const IdeaItem &item : menu.items) {
            EXPECT_TRUE(std::holds_alternative<IdeaAction::Enter>(item.action.value)) << item.id;
            EXPECT_EQ(item.help.rfind("Insert ", 0), 0u) << item.help;
        }
    }

    IdeaContext rest;
    rest.subject = IdeaContext::Subject::selected(StepContent::rest());
    EXPECT_TRUE(IdeaSource::row(rest).tabs.empty());
    IdeaContext nothing;
    EXPECT_EQ(IdeaSource::row(nothing).label, IdeaSource::nothingText());
    EXPECT_TRUE(IdeaSource::row(nothing).tabs.empty());
}

} // namespace ondrel::sketch
