#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/values/track_kind.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

TEST(VariableNames, UsableAndRefusedNames) {
    for (const char* name : {"melody", "Form", "leftHand", "violinII", "Melody"}) {
        EXPECT_FALSE(variableNameProblem(name)) << name;
        EXPECT_TRUE(isValidVariableName(name));
    }
    const std::string letters = "tracks are named with letters only (no digits, spaces or symbols)";
    struct Case {
        const char* name;
        std::string reason;
    };
    const Case cases[] = {
        {"", letters},
        {"bass2", letters},
        {"left_hand", letters},
        {"caf\xC3\xA9", letters},
        {"form", "form is the name of the form"},
        {"sketchy", "names beginning with sketch are reserved by the dialect"},
        {"dorian", "dorian is the name of a ViruDaza key mode"},
        {"tempo", "tempo is reserved by ViruDaza"},
        {"voiceOne", "voiceOne is reserved by ViruDaza"},
        {"cs", "cs is a note name, which ViruDaza reserves for pitches"},
        {"bf", "bf is a note name, which ViruDaza reserves for pitches"},
        {"ftqs", "ftqs is a note name, which ViruDaza reserves for pitches"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variableNameProblem(c.name).value_or("none"), c.reason) << c.name;
    }
    // Close to a note name, but not one.
    EXPECT_FALSE(variableNameProblem("bass"));
    EXPECT_FALSE(variableNameProblem("hx"));
}

TEST(VariableNames, DisplayNames) {
    struct Case {
        const char* variable;
        const char* display;
    };
    const Case cases[] = {
        {"melody", "Melody"},     {"violinII", "Violin II"},  {"violinI", "Violin"},
        {"violinIII", "Violin III"}, {"violinIV", "Violin IV"}, {"hornI", "Horn"},
        {"fluteIIX", "Flute IIX"}, {"leftHand", "Left Hand"}, {"pianoRH", "Piano RH"},
        {"SATB", "SATB"},         {"aBC", "A BC"},            {"XMLFile", "XML File"},
        {"choirSATB", "Choir SATB"}, {"", ""},                {"stra\xC3\x9F" "e", "Stra\xC3\x9F" "e"},
        {"\xC3\x9F" "ach", "SSach"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayName(c.variable), c.display) << c.variable;
    }
}

TEST(VariableNames, RomanNumerals) {
    EXPECT_EQ(RomanNumeral::text(1994), "MCMXCIV");
    EXPECT_EQ(RomanNumeral::text(3999), "MMMCMXCIX");
    EXPECT_EQ(RomanNumeral::text(0), "");
    EXPECT_EQ(RomanNumeral::text(4000), "");
    EXPECT_EQ(RomanNumeral::value("XLII"), 42);
    EXPECT_FALSE(RomanNumeral::value("IIII"));
    EXPECT_FALSE(RomanNumeral::value("VV"));
    EXPECT_FALSE(RomanNumeral::value("IC"));
    EXPECT_FALSE(RomanNumeral::value(""));
    EXPECT_FALSE(RomanNumeral::value("XLIIa"));
}

TEST(TrackKinds, RawValuesAndProperties) {
    EXPECT_EQ(fromRawValue<TrackKind>("figures"), TrackKind::figures);
    EXPECT_FALSE(fromRawValue<TrackKind>("Notes"));
    EXPECT_FALSE(fromRawValue<TrackKind>("note"));
    EXPECT_EQ(allCases<TrackKind>(),
              (std::vector<TrackKind>{TrackKind::notes, TrackKind::chords, TrackKind::drums, TrackKind::figures}));
    EXPECT_EQ(contextName(TrackKind::chords), "ChordNames");
    EXPECT_EQ(contextName(TrackKind::drums), "DrumStaff");
    EXPECT_EQ(contextName(TrackKind::figures), "FiguredBass");
    EXPECT_TRUE(allowsVoices(TrackKind::drums));
    EXPECT_FALSE(allowsVoices(TrackKind::figures));
}

TEST(ModelErrors, Sentences) {
    struct Case {
        ModelError error;
        std::string sentence;
    };
    const Case cases[] = {
        {ModelError::rootOutOfRange(-1), "The root -1 is outside 0 to 23."},
        {ModelError::invalidHeaderField("sketchVersion"),
         "\\header field \"sketchVersion\" is not allowed: a field starting with sketch belongs to an earlier "
         "Ondrel (convert the file with brennic), and a field is named with letters only."},
        {ModelError::invalidKey("empty mode"), "Invalid key: empty mode."},
        {ModelError::invalidTuplet("x"), "Invalid tuplet: x."},
        {ModelError::invalidForm("no sections"), "Invalid form: no sections."},
        {ModelError::invalidTrackName("form"), "\"form\" is not a usable track name: form is the name of the form."},
        {ModelError::invalidTrackName("bass2"),
         "\"bass2\" is not a usable track name: tracks are named with letters only (no digits, spaces or symbols)."},
        {ModelError::invalidTrackName("bass"), "\"bass\" is not a usable track name: tracks are named with letters only."},
        {ModelError::invalidTrackSetting("kit", "a drums track has no range"), "Track kit: a drums track has no range."},
        {ModelError::eventNotAllowed("melody", 3, TrackKind::notes),
         "Bar 3 of melody holds something a notes track cannot hold."},
        {ModelError::invalidGroup("x"), "Invalid group: x."},
        {ModelError::tooManyTracks("extra"), "A song holds at most 32 staves; extra would be one too many."},
        {ModelError::tooManyVoices("extra"), "A staff holds at most 4 voices; extra would be one too many."},
        {ModelError::voiceWithoutStaff("harmony"),
         "harmony is a voice track, but no staff of its kind stands before it to play it."},
        {ModelError::duplicateTrack("bass"), "Track bass appears more than once."},
        {ModelError::incompleteBar("bass", 4), "Bar 4 of bass does not add up to the meter."},
        {ModelError::barMismatch("bass", 8, 7), "Track bass has 7 bars but the form has 8."},
        {ModelError::lyricsTarget("verse", "chords", TrackKind::chords),
         "Lyrics verse attach to chords, a chords track; lyrics attach to a notes track."},
        {ModelError::lyricsTarget("verse", "voice", std::nullopt),
         "Lyrics verse attach to voice, but there is no track of that name."},
        {ModelError::invalidKeptBlock("\\paper { indent = 0 } % 30 cha"),
         "\"\\paper { indent = 0 } % \" is not a \\paper { \u2026 } or \\layout { \u2026 } block."},
        {ModelError::invalidKeptBlock("\\book"), "\"\\book\" is not a \\paper { \u2026 } or \\layout { \u2026 } block."},
        {ModelError::invalidLyrics("verse"), "The braces of the lyrics verse do not balance."},
        {ModelError::invalidPhraseName("riff2"),
         "\"riff2\" is not a usable phrase name: tracks are named with letters only (no digits, spaces or symbols)."},
        {ModelError::invalidPhraseName("riff"), "\"riff\" is not a usable phrase name: phrases are named with letters only."},
        {ModelError::invalidPhrase("riff", "its bars are numbered from 1"), "Phrase riff: its bars are numbered from 1."},
        {ModelError::duplicatePhrase("bass"), "The name bass is already used by a phrase, a track or lyrics."},
        {ModelError::invalidPhraseTransposition("c x"), "\\transpose c x is not an interval between two note names."},
        {ModelError::unknownPhrase("melody", "chorus"),
         "Track melody uses \\chorus, but no phrase of that name is defined."},
        {ModelError::phraseKind("riff", "bass"), "riff is a phrase for another kind of track, not for bass."},
        {ModelError::invalidTrackItems("bass", "x"), "Track bass: x."},
        {ModelError::phraseDrift("bass", 6, "unfold"), "Bar 6 of bass differs from the phrase unfold it uses."},
        {ModelError::phraseOutOfRange("bass", 5, "riff"),
         "\\riff in bass at bar 5 would put a note outside the range of pitches a sketch can hold."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.sentence);
        EXPECT_EQ(std::string(c.error.what()), c.sentence);
    }
}

TEST(ModelErrors, KeptBlockCutCountsCharactersNotBytes) {
    // 30 characters, the first 24 of which hold a two-byte letter.
    std::string text = "\\paper { t\xC3\xA9tu = 0 } % abcdefgh";
    EXPECT_EQ(ModelError::invalidKeptBlock(text).message(),
              "\"\\paper { t\xC3\xA9tu = 0 } % ab\" is not a \\paper { \u2026 } or \\layout { \u2026 } block.");
}

TEST(ModelErrors, EqualityByCaseAndPayload) {
    EXPECT_NE(ModelError::eventNotAllowed("a", 1, TrackKind::notes), ModelError::eventNotAllowed("a", 1, TrackKind::drums));
    EXPECT_NE(ModelError::lyricsTarget("v", "t", TrackKind::notes), ModelError::lyricsTarget("v", "t", std::nullopt));
    EXPECT_EQ(ModelError::lyricsTarget("v", "t", std::nullopt), ModelError::lyricsTarget("v", "t", std::nullopt));
    EXPECT_NE(ModelError::invalidMeter("x"), ModelError::invalidDuration("x"));
}

} // namespace
} // namespace ondrel::sketch
