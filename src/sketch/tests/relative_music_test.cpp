#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/relative_music.hpp"
#include "syntax_dump.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using testing::dump;

VdMusic firstMusic(std::string_view text) {
    VdFile file = ASTParser::parseFile(text);
    const auto& value = file.items.at(0).kind.get<VdTopLevelItem::Kind::Assignment>()->assignment.value;
    return *std::get<VdValue::Music>(value.value).music;
}

std::string resolved(std::string_view text) { return dump(resolveRelative(firstMusic(text))); }

TEST(RelativeMusic, Conversion) {
    // Without a pitch the reference is the bare f: first notes land where their marks say.
    EXPECT_EQ(resolved("x = \\relative { c g' c,, }"),
              "{ note(c=0/0/3) note(g=4/0/3) note(c,=0/0/2) }");
    // From c', f goes up a fourth and g down a fourth; accidentals do not count.
    EXPECT_EQ(resolved("x = \\relative c' { f }"), "{ note(f'=3/0/4) }");
    EXPECT_EQ(resolved("x = \\relative c' { g }"), "{ note(g=4/0/3) }");
    EXPECT_EQ(resolved("x = \\relative c' { fs ff }"), "{ note(fs'=3/2/4) note(ff'=3/-2/4) }");
    // After a chord the next note is read against the chord's first pitch.
    EXPECT_EQ(resolved("x = \\relative c' { <c g'> d }"),
              "{ chord(c'@1:21 g'@1:23 >) note(d'=1/0/4) }");
    // Written ? and ! survive; rests and variables pass through; nested music is walked.
    EXPECT_EQ(resolved("x = \\relative c'' { c? d! r \\v \\repeat volta 2 { e } }"),
              "{ note(c''?=0/0/5?) note(d''!=1/0/5!) r var:v (\\repeat w:volta n:2 { note(e''=2/0/5) }) }");
    // Simultaneous music threads the reference through its children in order.
    EXPECT_EQ(resolved("x = \\relative c' { << { e } { g } >> }"),
              "{ << { note(e'=2/0/4) } { note(g'=4/0/4) } >> }");
    // Anything but \relative with music comes back unchanged.
    VdMusic plain = firstMusic("x = { c }");
    EXPECT_EQ(resolveRelative(plain), plain);
    VdMusic relative = firstMusic("x = \\relative c' { c }");
    EXPECT_EQ(resolveRelative(relative).position, (VdPosition{1, 18}));
}

TEST(RelativeMusic, RelativeNoteName) {
    RelativeNote n = relativeNoteName("a?", RelativeReference{0, 4}, 1);
    EXPECT_EQ(n.name, "a?");
    EXPECT_EQ(n.pitch, Pitch(5, 0, 3));
    EXPECT_EQ(n.next, (RelativeReference{5, 3}));
}

TEST(RelativeMusic, Errors) {
    auto errorOf = [](std::string_view text) -> std::string {
        try {
            resolved(text);
        } catch (const DialectError& e) {
            return e.errorDescription();
        }
        return "no error";
    };
    EXPECT_EQ(errorOf("x = \\relative { \\relative { c } }"),
              "\\relative is not allowed in the Sketch dialect (line 1).");
    EXPECT_EQ(errorOf("x = \\relative\nq { c }"),
              "Line 1: \\relative needs a note name such as c', found 'q'.");
    EXPECT_THROW(relativeNoteName("h", RelativeReference{}, 3), DialectError);

    // A long run of rising fourths climbs without end; names past the mark limit are refused.
    std::string fourths = "x = \\relative {";
    const char* letters[] = {" c", " f", " b", " e", " a", " d", " g"};
    for (int i = 0; i < 200; ++i) fourths += letters[i % 7];
    fourths += " }";
    EXPECT_EQ(errorOf(fourths), "Line 1: 'c' is out of range.");
    EXPECT_EQ(relativeNoteName("c", RelativeReference{0, 3 + maxOctaveMarks}, 1).name,
              "c" + std::string(static_cast<std::size_t>(maxOctaveMarks), '\''));
    try {
        relativeNoteName("h!", RelativeReference{}, 3);
    } catch (const DialectError& e) {
        EXPECT_EQ(e.errorDescription(), "Line 3: Not a note name: 'h!'.");
    }
}

} // namespace
} // namespace ondrel::sketch
