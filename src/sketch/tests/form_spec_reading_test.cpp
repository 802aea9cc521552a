#include "sketch/grid/form_spec.hpp"
#include "form_spec_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using S = SkeletonItem;

using test::section;

// The specification with the section ids of another, for comparing readings.
FormSpec withIds(FormSpec spec, const FormSpec& of) {
    for (std::size_t i = 0; i < spec.sections.size() && i < of.sections.size(); ++i)
        spec.sections[i].id = of.sections[i].id;
    return spec;
}

TEST(FormSpecReading, FormsRoundTrip) {
    SectionSpec own = section("A", 4);
    own.ownLengths[RunBar{0, 3}] = Fraction(1, 4);
    SectionSpec keyed = section("B", 2);
    keyed.key = Key{4, "major"};
    SectionSpec withCommands = section("C", 4);
    withCommands.commands = {{1, "\\mark \\default"}, {2, "\\tempo \"rit.\""}};
    const std::vector<FormSpec> specs = {
        {{section("A", 4), section("B", 4)}, Roadmap::none(), {}, {}},
        {{section("A", 4), section("B", 4)}, Roadmap::none(), Duration::quarter(), {}},
        {{section(std::nullopt, 4, 2, {1, 1}), keyed}, Roadmap::none(), {}, {}},
        {{section("A", 2), section(std::nullopt, 2, 2), section("C", 2, 3)}, Roadmap::none(), {}, {}},
        {{section(std::nullopt, 4)}, Roadmap::fine(), {}, {}},
        {{section("A", 4)}, Roadmap::dcAlFine(2), {}, {}},
        {{section("A", 4), section("B", 4), section("Coda", 2)}, Roadmap::dsAlCoda(3, 6, 2), {}, {}},
        {{own, withCommands}, Roadmap::none(), {}, {"\\bar \"|.\""}},
    };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        Form form = specs[i].makeForm();
        std::optional<FormSpec> read = FormSpec::fromForm(form);
        ASSERT_TRUE(read) << "spec " << i;
        EXPECT_EQ(FormSpec::comparable(read->makeForm()), FormSpec::comparable(form)) << "spec " << i;
        EXPECT_EQ(withIds(*read, specs[i]), specs[i]) << "spec " << i;
        EXPECT_NE(read->sections.front().id, specs[i].sections.front().id);
    }
}

TEST(FormSpecReading, FormsWithoutASpecification) {
    Form cadenza = FormSpec{{section("A", 4)}, Roadmap::none(), {}, {}}.makeForm();
    cadenza.cadenzas[2] = Fraction(3, 4);
    EXPECT_FALSE(FormSpec::fromForm(cadenza));

    Form partial = FormSpec{{section("A", 8)}, Roadmap::none(), {}, {}}.makeForm();
    partial.skeleton = {S::sectionLabel("A"), S::repeat(RepeatKind::volta, 2, {S::bars(1, 4)}), S::bars(5, 8)};
    EXPECT_FALSE(FormSpec::fromForm(partial));

    Form pickupLength = FormSpec{{section("A", 4)}, Roadmap::none(), Duration::quarter(), {}}.makeForm();
    pickupLength.ownLengths[1] = Fraction(1, 8);
    EXPECT_FALSE(FormSpec::read(pickupLength));

    Form segnoWithoutFine = FormSpec{{section("A", 4)}, Roadmap::none(), {}, {}}.makeForm();
    segnoWithoutFine.skeleton = {S::repeat(RepeatKind::segno, 2, {S::bars(1, 4)})};
    EXPECT_FALSE(FormSpec::roadmapOf(segnoWithoutFine));

    Form codaOutside = FormSpec{{section("A", 4), section("B", 4), section("Coda", 2)}, Roadmap::dsAlCoda(3, 6, 2), {}, {}}
                           .makeForm();
    codaOutside.sections.pop_back();
    EXPECT_FALSE(FormSpec::roadmapOf(codaOutside));

    Form commandBefore = FormSpec{{section("A", 4)}, Roadmap::none(), {}, {}}.makeForm();
    commandBefore.commands.push_back({0, "\\mark"});
    EXPECT_FALSE(FormSpec::fromForm(commandBefore));
}

TEST(FormSpecReading, TempoMarksBecomeSectionCommands) {
    Form form = FormSpec{{section("A", 4)}, Roadmap::none(), {}, {}}.makeForm();
    Tempo dotted{*Duration::fromLength(Fraction(3, 8)), 60, std::nullopt};
    form.tempoMarks = {TempoMark(3, std::nullopt, std::string("rit.")), TempoMark(4, dotted, std::nullopt)};
    std::optional<FormSpec> spec = FormSpec::read(form);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->sections[0].commands,
              (std::vector<SectionCommand>{{2, "\\tempo \"rit.\""}, {3, "\\tempo 4. = 60"}}));
    EXPECT_EQ(FormSpec::roadmapOf(FormSpec{{section("A", 2)}, Roadmap::fine(), {}, {}}.makeForm()), Roadmap::fine());
}

TEST(FormSpecReading, BarMaps) {
    using Map = std::map<std::int64_t, std::int64_t>;
    FormSpec old{{section("A", 4), section("B", 4)}, Roadmap::none(), {}, {}};

    FormSpec swapped{{old.sections[1], old.sections[0]}, Roadmap::none(), {}, {}};
    EXPECT_EQ(swapped.barMap(old), (Map{{1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 1}, {6, 2}, {7, 3}, {8, 4}}));

    FormSpec shorter = old;
    shorter.sections[0].barCount = 2;
    EXPECT_EQ(shorter.barMap(old), (Map{{1, 1}, {2, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}}));

    FormSpec duplicated = old;
    duplicated.duplicateSection(0);
    EXPECT_EQ(duplicated.barMap(old), (Map{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 9}, {6, 10}, {7, 11}, {8, 12}}));

    FormSpec replaced = old;
    replaced.sections[1] = section("N", 4);
    EXPECT_EQ(replaced.barMap(old), (Map{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}));

    FormSpec ending{{section("A", 2, 2, {1})}, Roadmap::none(), {}, {}};
    FormSpec twoEndings = ending;
    twoEndings.sections[0].endings = {1, 1};
    EXPECT_EQ(twoEndings.barMap(ending), (Map{{1, 1}, {2, 2}, {3, 3}}));

    FormSpec picked = old;
    picked.pickup = Duration::quarter();
    EXPECT_EQ(picked.barMap(old).at(1), 2);
    EXPECT_FALSE(picked.barMap(old).contains(9));
}

TEST(FormSpecReading, KeysInForce) {
    FormSpec old{{section("A", 4), section("B", 4)}, Roadmap::none(), {}, {}};
    old.sections[0].key = Key{4, "major"};
    EXPECT_EQ(old.resolvedKeys(), (std::vector<std::optional<Key>>{Key{4, "major"}, Key{4, "major"}}));

    FormSpec moved{{old.sections[1], old.sections[0]}, Roadmap::none(), {}, {}};
    EXPECT_EQ(moved.keepingOpeningKey(old).sections[0].key, (Key{4, "major"}));

    FormSpec inserted = old;
    inserted.insertSection(0);
    EXPECT_EQ(inserted.keepingOpeningKey(old).sections[0].key, (Key{4, "major"}));

    FormSpec keyless{{section("A", 4), section("B", 4)}, Roadmap::none(), {}, {}};
    FormSpec swapped{{keyless.sections[1], keyless.sections[0]}, Roadmap::none(), {}, {}};
    EXPECT_EQ(swapped.keepingOpeningKey(keyless), swapped);
}

} // namespace
} // namespace ondrel::sketch
