#include "sketch/pitch/entry_text.hpp"

#include "sketch/syntax/note_name_ranges.hpp"
#include "sketch/values/note_name.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

using L = EntryText::Letter;
using A = EntryText::Accidental;
using Q = EntryText::ChordQuality;

TEST(EntryText, EnumerationsAndTexts) {
    EXPECT_EQ(fromRawValue<A>(5), std::nullopt);
    EXPECT_EQ(fromRawValue<A>(-4), A::doubleFlat);
    EXPECT_EQ(fromRawValue<L>(7), std::nullopt);
    EXPECT_EQ(fromRawValue<L>(6), L::b);
    EXPECT_EQ(allCases<A>().size(), 9U);
    EXPECT_EQ(allCases<Q>().size(), 14U);
    EXPECT_EQ(allCases<Q>().back(), Q::ninth);
    EXPECT_EQ(title(A::doubleSharp), "double sharp");
    EXPECT_EQ(title(A::threeQuarterFlat), "three-quarter flat");
    EXPECT_EQ(title(L::g), "G");
    EXPECT_EQ(title(Q::halfDiminished), "half-diminished");
    EXPECT_EQ(suffix(Q::halfDiminished), ":m7.5-");
    EXPECT_EQ(suffix(Q::major), "");

    EXPECT_EQ(EntryText::noteText(L::f, A::sharp, 4), "fs'");
    EXPECT_EQ(EntryText::noteText(L::b, A::halfFlat, 1), "bqf,,");
    EXPECT_EQ(EntryText::chordText(L::b, A::flat, Q::minorSeventh, Duration::quarter()), "bf4:m7");
    EXPECT_EQ(EntryText::chordText(L::b, A::flat, Q::major, std::nullopt), "bf");
    EXPECT_EQ(EntryText::chordText(L::c, A::natural, Q::major, std::nullopt), "c");
}

TEST(AccidentalSymbols, SignsAndWords) {
    EXPECT_EQ(noteDisplayName(3, 2), "F\u266F");
    EXPECT_EQ(noteDisplayName(0, 3), "C\u266F\U0001D132");
    EXPECT_EQ(noteDisplayName(0, -3), "C\U0001D133\u266D");
    EXPECT_EQ(noteDisplayName(7, 0), "");
    EXPECT_EQ(noteDisplayName(6, -2, 3), "B\u266D 3");
    EXPECT_EQ(AccidentalSymbols::symbol(std::int64_t{5}), "");
    EXPECT_EQ(AccidentalSymbols::symbol("ss"), AccidentalSymbols::doubleSharp());
    EXPECT_EQ(AccidentalSymbols::symbol("x"), std::nullopt);
    EXPECT_EQ(AccidentalSymbols::symbol(""), "");
    EXPECT_EQ(AccidentalSymbols::characters().size(), 6U);

    EXPECT_EQ(AccidentalSymbols::replacingAccidentals("plain text"), "plain text");
    EXPECT_EQ(AccidentalSymbols::replacingAccidentals("E\u266F\U0001D132"), "E three-quarter sharp");
    EXPECT_EQ(AccidentalSymbols::replacingAccidentals("B\U0001D133\u266D"), "B three-quarter flat");
    EXPECT_EQ(AccidentalSymbols::replacingAccidentals("C\u266F and D\U0001D12B"), "C sharp and D double flat");

    EXPECT_EQ(PitchWordDisplay::name(6, -2, 3), "B flat 3");
    EXPECT_EQ(PitchWordDisplay::name(0, 0, 4), "C 4");
    EXPECT_EQ(PitchWordDisplay::name(4, 4, 2), "G double-sharp 2");
}

TEST(ChordRoot, ReadsTheRootAlone) {
    using Root = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(parseChordRoot("fs"), (Root{3, 2}));
    EXPECT_EQ(parseChordRoot("bqf"), (Root{6, -1}));
    EXPECT_EQ(parseChordRoot("c'"), (Root{0, 0}));
    for (const char* bad : {"", "cx", "cs:m7", "h", "C"}) {
        EXPECT_EQ(parseChordRoot(bad), std::nullopt) << bad;
    }
}

TEST(NoteNameSymbols, SymbolTextAndRanges) {
    EXPECT_EQ(NoteName::symbolText("fs'"), "f\u266F'");
    EXPECT_EQ(NoteName::symbolText("ess,,"), "e\U0001D12A,,");
    EXPECT_EQ(NoteName::symbolText("r4"), "r4");
    // "\u00E9 " is one UTF-16 unit; the 𝄞 clef sign takes two.
    const std::string text = "\u00E9 fs'4 \U0001D11E bf";
    EXPECT_EQ(replacingNoteNames(text, {{2, 5}, {10, 12}}), "\u00E9 f\u266F'4 \U0001D11E b\u266D");
    EXPECT_EQ(replacingNoteNames(text, {{2, 5}, {3, 4}, {10, 13}}), "\u00E9 f\u266F'4 \U0001D11E bf");
    EXPECT_EQ(replacingNoteNames("c d", {}), "c d");
}

TEST(NoteNameSymbols, DisplayTextChangesOnlyNoteNames) {
    const std::string sketch = "melody = {\n  fs'4 bqf,8 \\clef treble r4 % ess comment\n  <c es>2 |\n}\n";
    EXPECT_EQ(noteNameDisplayText(sketch),
              "melody = {\n  f\u266F'4 b\U0001D133,8 \\clef treble r4 % ess comment\n  <c e\u266F>2 |\n}\n");
    EXPECT_EQ(noteNameDisplayText(""), "");
}

} // namespace ondrel::sketch
