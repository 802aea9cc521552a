#include "sketch/grid/form_spec.hpp"
#include "form_spec_support.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::sketch {
namespace {

using test::section;

std::string errorText(const FormSpec& spec) {
    try {
        spec.makeForm();
    } catch (const FormSpecError& e) {
        return e.description();
    }
    return "no error";
}

TEST(FormSpec, CountsAndLayout) {
    FormSpec spec{{section("A", 8, 2, {1, 1}), section("B", 4)}, Roadmap::none(), Duration::quarter(), {}};
    EXPECT_EQ(spec.sections[0].writtenBarCount(), 10);
    EXPECT_EQ(spec.barCount(), 15);
    auto layouts = spec.sectionLayouts();
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0], (FormSpec::SectionLayout{1, 1, {{2, 8}, {10, 1}, {11, 1}}, 11}));
    EXPECT_EQ(layouts[1], (FormSpec::SectionLayout{12, 0, {{12, 4}}, 15}));
    EXPECT_EQ(spec.sectionStartBars(), (std::vector<std::int64_t>{1, 12}));
}

TEST(FormSpec, ValidationMessages) {
    struct Row {
        SectionSpec first;
        const char* text;
    };
    SectionSpec emptyLabel = section("", 4);
    std::vector<Row> rows = {
        {section("A", 0), "Section 1 needs at least one bar."},
        {emptyLabel, "Section 1 has an empty label."},
        {section("A", 4, 0), "Section 1 repeats 0 times; a repeat count is at least 1."},
        {section("A", 4, -2), "Section 1 repeats -2 times; a repeat count is at least 1."},
        {section("A", 4, 1, {2}), "Section 1 has endings but does not repeat."},
        {section("A", 4, 3, {2, 0}), "Ending 2 of section 1 needs at least one bar."},
    };
    for (const Row& row : rows) EXPECT_EQ(errorText(FormSpec{{row.first}, Roadmap::none(), {}, {}}), row.text);
    EXPECT_EQ(errorText(FormSpec{}), "A form needs at least one section.");
    EXPECT_NO_THROW(FormSpec({{section(std::nullopt, 4)}, Roadmap::none(), {}, {}}).validate());
    EXPECT_NO_THROW(FormSpec({{section(" ", 4)}, Roadmap::none(), {}, {}}).validate());
}

TEST(FormSpec, SectionListEdits) {
    FormSpec spec;
    spec.insertSection(0);
    ASSERT_EQ(spec.sections.size(), 1u);
    EXPECT_EQ(spec.sections[0].label, "A");
    EXPECT_EQ(spec.sections[0].barCount, 4);
    EXPECT_EQ(spec.sections[0].meter, Meter(4, 4));
    EXPECT_EQ(spec.sections[0].tempo, Tempo::standard());

    spec.sections[0].meter = Meter(3, 4);
    spec.addSection(std::nullopt);
    spec.sections[1].meter = Meter(6, 8);
    spec.insertSection(99);
    EXPECT_EQ(spec.sections[2].meter, Meter(6, 8));
    EXPECT_EQ(spec.sections[2].label, "C");
    spec.addSection(-5);
    EXPECT_EQ(spec.sections[0].meter, Meter(3, 4));
    EXPECT_EQ(spec.sections[0].label, "D");

    auto copy = spec.duplicateSection(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(spec.sections[2].id, *copy);
    EXPECT_EQ(spec.sections[2].label, spec.sections[1].label);
    EXPECT_NE(spec.sections[2], spec.sections[1]);
    EXPECT_FALSE(spec.duplicateSection(9));

    FormSpec two{{section("A", 4), section("B", 4)}, Roadmap::none(), {}, {}};
    two.removeSections({0, 1});
    EXPECT_EQ(two.sections.size(), 2u);
    two.sections.push_back(section("C", 4));
    two.removeSections({0, 1});
    ASSERT_EQ(two.sections.size(), 1u);
    EXPECT_EQ(two.sections[0].label, "C");
    EXPECT_THROW(two.removeSections({3}), std::out_of_range);
    for (auto [bad, sentence] : std::vector<std::pair<std::int64_t, std::string>>{
             {3, "There is no section 4 to remove."},
             {-1, "There is no section 0 to remove."},
             {std::numeric_limits<std::int64_t>::max(), "There is no section 9223372036854775808 to remove."}}) {
        try {
            two.removeSections({0, bad});
            ADD_FAILURE() << sentence;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), sentence);
        }
    }
    EXPECT_EQ(two.sections.size(), 1u);
    two.addSection(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(two.sections.size(), 2u);

    FormSpec labels{{section("A", 1), section("B", 1), section("D", 1)}, Roadmap::none(), {}, {}};
    EXPECT_EQ(labels.nextSectionLabel(), "C");
    FormSpec full;
    for (char c = 'A'; c <= 'Z'; ++c) full.sections.push_back(section(std::string(1, c), 1));
    EXPECT_FALSE(full.nextSectionLabel());
    full.insertSection(0);
    EXPECT_FALSE(full.sections[0].label);
}

TEST(FormSpec, SkeletonsOfPlainRepeatedAndRoadmappedForms) {
    using S = SkeletonItem;
    FormSpec ab{{section("A", 4), section("B", 4)}, Roadmap::none(), {}, {}};
    Form form = ab.makeForm();
    EXPECT_EQ(form.skeleton, (std::vector<S>{S::sectionLabel("A"), S::bars(1, 4), S::section(), S::sectionLabel("B"),
                                             S::bars(5, 8)}));
    EXPECT_EQ(form.sections[1].bars, (BarRange{5, 8}));
    ab.pickup = Duration::quarter();
    EXPECT_EQ(ab.makeForm().sections[0].bars, (BarRange{1, 5}));

    FormSpec repeated{{section(std::nullopt, 4, 2, {1, 1})}, Roadmap::none(), {}, {}};
    EXPECT_EQ(repeated.makeForm().skeleton,
              (std::vector<S>{S::repeat(RepeatKind::volta, 2,
                                        {S::bars(1, 4), S::alternative({Ending::withTags({}, {S::bars(5, 5)}),
                                                                        Ending::withTags({}, {S::bars(6, 6)})})})}));

    FormSpec second{{section("A", 2), section(std::nullopt, 2, 2), section("C", 2, 2)}, Roadmap::none(), {}, {}};
    EXPECT_EQ(second.makeForm().skeleton,
              (std::vector<S>{S::sectionLabel("A"), S::bars(1, 2), S::section(),
                              S::repeat(RepeatKind::volta, 2, {S::bars(3, 4)}),
                              S::repeat(RepeatKind::volta, 2, {S::sectionLabel("C"), S::bars(5, 6)})}));

    FormSpec fine{{section(std::nullopt, 4)}, Roadmap::fine(), {}, {}};
    EXPECT_EQ(fine.makeForm().skeleton, (std::vector<S>{S::bars(1, 4), S::fine()}));

    FormSpec dc{{section("A", 4)}, Roadmap::dcAlFine(2), {}, {}};
    EXPECT_EQ(dc.makeForm().skeleton,
              (std::vector<S>{S::repeat(RepeatKind::segno, 2,
                                        {S::sectionLabel("A"), S::bars(1, 2), S::volta({2}, {S::fine()}),
                                         S::volta({1}, {S::bars(3, 4)})})}));

    FormSpec ds{{section("A", 4), section("B", 4), section("Coda", 2)}, Roadmap::dsAlCoda(3, 6, 2), {}, {}};
    EXPECT_EQ(ds.makeForm().skeleton,
              (std::vector<S>{S::sectionLabel("A"), S::bars(1, 2),
                              S::repeat(RepeatKind::segno, 2,
                                        {S::bars(3, 4), S::section(), S::sectionLabel("B"), S::bars(5, 5),
                                         S::alternative({Ending::withTags({{1}}, {S::bars(6, 8)}),
                                                         Ending::withTags({{2}, {}}, {S::section(), S::sectionLabel("Coda")})})}),
                              S::bars(9, 10), S::fine()}));
}

TEST(FormSpec, RoadmapAndOwnLengthRefusals) {
    auto spec = [](std::vector<SectionSpec> sections, Roadmap roadmap) {
        return FormSpec{std::move(sections), roadmap, std::nullopt, {}};
    };
    EXPECT_EQ(errorText(spec({section("A", 4)}, Roadmap::dcAlFine(4))),
              "Invalid roadmap: fine after bar 4 must lie in 1 to 3.");
    EXPECT_EQ(errorText(spec({section("A", 4, 2), section("B", 2)}, Roadmap::dcAlFine(2))),
              "Invalid roadmap: section 1 repeats and cannot be split by the roadmap.");
    EXPECT_EQ(errorText(spec({section("A", 4), section("B", 2)}, Roadmap::dsAlCoda(1, 2, 0))),
              "Invalid roadmap: coda section 1 does not exist or is the first section.");
    EXPECT_EQ(errorText(spec({section("A", 4), section("B", 2, 2)}, Roadmap::dsAlCoda(1, 2, 1))),
              "Invalid roadmap: the coda section cannot repeat.");
    EXPECT_EQ(errorText(spec({section("A", 8), section("B", 2)}, Roadmap::dsAlCoda(5, 5, 1))),
              "Invalid roadmap: segno bar 5, ending bar 5 and coda bar 9 must increase.");
    SectionSpec own = section("A", 4);
    own.ownLengths[RunBar{1, 0}] = Fraction(1, 4);
    EXPECT_EQ(errorText(spec({own}, Roadmap::none())),
              "Section 1 has a bar of its own length that its bars do not reach.");
    own.ownLengths = {{RunBar{0, 3}, Fraction(1, 4)}};
    EXPECT_EQ(spec({own}, Roadmap::none()).makeForm().ownLengths, (std::map<std::int64_t, Fraction>{{4, Fraction(1, 4)}}));
}

TEST(FormSpec, CommandsBecomeFormCommandsOrTempoMarks) {
    SectionSpec a = section("A", 4);
    std::string tempo = "\\tempo 4 = 90";
    a.commands = {{0, tempo}, {2, tempo}, {99, tempo}, {-1, "\\mark"}};
    FormSpec spec{{section("Intro", 4), a}, Roadmap::none(), {}, {"\\bar \"|.\""}};
    Form form = spec.makeForm();
    EXPECT_EQ(form.commands, (std::vector<FormCommand>{{5, tempo}, {9, "\\bar \"|.\""}}));
    ASSERT_EQ(form.tempoMarks.size(), 1u);
    EXPECT_EQ(form.tempoMarks[0].beforeBar, 7);
}

} // namespace
} // namespace ondrel::sketch
