#include "sketch/values/model_error.hpp"
#include "sketch/model/song.hpp"
#include "sketch/values/instrument.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ondrel::sketch {
namespace {

std::vector<Bar> wholeRests(std::int64_t count) {
    std::vector<Bar> bars;
    for (std::int64_t i = 1; i <= count; ++i) {
        bars.emplace_back(i, std::vector<Event>{Event::rest(Duration::whole())});
    }
    return bars;
}

Track wholeNotesTrack(const std::string& name, std::int64_t bars = 4, bool voice = false) {
    return Track(name, TrackKind::notes, voice, {}, wholeNotes(bars));
}

Track restsOf(const std::string& name, TrackKind kind, std::int64_t bars = 4, bool voice = false) {
    return Track(name, kind, voice, {}, wholeRests(bars));
}

Song baseSong() {
    Song song;
    song.form = plainForm(4);
    song.tracks = {wholeNotesTrack("melody")};
    return song;
}

std::string validation(const Song& song) {
    try {
        song.validate();
        return "ok";
    } catch (const ModelError& error) {
        return error.message();
    }
}

struct BrokenSong {
    const char* what;
    std::function<void(Song&)> breakIt;
    std::string sentence;
};

TEST(SongValidation, ReportsTheFirstFailureOfEachCheck) {
    const BrokenSong cases[] = {
        {"header named title", [](Song& s) { s.header.extras = {{"title", "x"}}; },
         "\\header field \"title\" is not allowed: a field starting with sketch belongs to an earlier Ondrel (convert "
         "the file with brennic), and a field is named with letters only."},
        {"header sketchVersion", [](Song& s) { s.header.extras = {{"composer", "J. S."}, {"sketchVersion", "1"}}; },
         "\\header field \"sketchVersion\" is not allowed: a field starting with sketch belongs to an earlier Ondrel "
         "(convert the file with brennic), and a field is named with letters only."},
        {"header with digit", [](Song& s) { s.header.extras = {{"Composer2", "x"}}; },
         "\\header field \"Composer2\" is not allowed: a field starting with sketch belongs to an earlier Ondrel "
         "(convert the file with brennic), and a field is named with letters only."},
        {"header empty value", [](Song& s) { s.header.extras = {{"composer", ""}}; },
         "\\header field \"composer\" is not allowed: a field starting with sketch belongs to an earlier Ondrel "
         "(convert the file with brennic), and a field is named with letters only."},
        {"form", [](Song& s) { s.form.sections.clear(); }, "Invalid form: no sections."},
        {"track name", [](Song& s) { s.tracks[0].variableName = "bass2"; },
         "\"bass2\" is not a usable track name: tracks are named with letters only (no digits, spaces or symbols)."},
        {"voice first", [](Song& s) { s.tracks[0].isVoice = true; },
         "melody is a voice track, but no staff of its kind stands before it to play it."},
        {"voice of other kind",
         [](Song& s) { s.tracks.push_back(restsOf("harmony", TrackKind::chords, 4, true)); },
         "harmony is a voice track, but no staff of its kind stands before it to play it."},
        {"too many voices",
         [](Song& s) {
             for (const char* v : {"alto", "tenor", "bassline", "extra"}) {
                 s.tracks.push_back(wholeNotesTrack(v, 4, true));
             }
         },
         "A staff holds at most 4 voices; extra would be one too many."},
        {"too many staves",
         [](Song& s) {
             s.tracks.clear();
             for (int i = 0; i < 33; ++i) {
                 std::string name = "track";
                 name += static_cast<char>('A' + i / 26);
                 name += static_cast<char>('a' + i % 26);
                 s.tracks.push_back(wholeNotesTrack(name));
             }
         },
         "A song holds at most 32 staves; trackBg would be one too many."},
        {"duplicate", [](Song& s) { s.tracks.push_back(wholeNotesTrack("melody")); }, "Track melody appears more than once."},
        {"settings", [](Song& s) { s.tracks.push_back(Track("kit", TrackKind::drums, false, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, p("bf"), std::nullopt}, wholeRests(4))); },
         "Track kit: only a notes track can transpose."},
        {"bar count", [](Song& s) { s.tracks[0].bars.pop_back(); }, "Track melody has 3 bars but the form has 4."},
        {"bar numbers", [](Song& s) { s.tracks[0].bars[2].number = 7; }, "Track melody has 4 bars but the form has 4."},
        {"short bar", [](Song& s) { s.tracks[0].bars[1].events = {Event::note(p("c'"), Duration::half())}; },
         "Bar 2 of melody does not add up to the meter."},
        {"bar too long to measure",
         [](Song& s) {
             const auto big = std::numeric_limits<std::int64_t>::max();
             s.tracks[0].bars[1].events = {Event::note(p("c'"), Duration{1, 0, {big}}), Event::note(p("c'"), Duration{1, 0, {big}})};
         },
         "Bar 2 of melody does not add up to the meter."},
        {"cadenza as notes", [](Song& s) { s.form.cadenzas[3] = Fraction(1); },
         "Invalid form: bar 3 of melody is a cadenza bar and must be kept as written."},
        {"chord symbol in notes",
         [](Song& s) { s.tracks[0].bars[0].events = {Event::chordSymbol(ChordSymbol{0, "c", {}, {}, {}}, Duration::whole())}; },
         "Bar 1 of melody holds something a notes track cannot hold."},
        {"clef in drums",
         [](Song& s) {
             Track kit = restsOf("kit", TrackKind::drums);
             kit.bars[1].voices = {BarVoice(Fraction(0), {Event::clef("bass")})};
             s.tracks.push_back(kit);
         },
         "Bar 2 of kit holds something a drums track cannot hold."},
        {"group", [](Song& s) { s.groups = {TrackGroup{TrackGroupKind::choirStaff, std::nullopt, {"melody"}}}; },
         "Invalid group: ChoirStaff of melody: a group needs two or more tracks."},
        {"lyrics name", [](Song& s) { s.lyrics = {Lyrics{"verse1", "la", "melody"}}; },
         "\"verse1\" is not a usable track name: tracks are named with letters only (no digits, spaces or symbols)."},
        {"lyrics named as track", [](Song& s) { s.lyrics = {Lyrics{"melody", "la", "melody"}}; },
         "Track melody appears more than once."},
        {"lyrics twice", [](Song& s) { s.lyrics = {Lyrics{"verse", "la", "melody"}, Lyrics{"verse", "la", "melody"}}; },
         "Track verse appears more than once."},
        {"lyrics target missing", [](Song& s) { s.lyrics = {Lyrics{"verse", "la", "voice"}}; },
         "Lyrics verse attach to voice, but there is no track of that name."},
        {"lyrics on chords",
         [](Song& s) {
             s.tracks.push_back(restsOf("changes", TrackKind::chords));
             s.lyrics = {Lyrics{"verse", "la", "changes"}};
         },
         "Lyrics verse attach to changes, a chords track; lyrics attach to a notes track."},
        {"lyrics open brace", [](Song& s) { s.lyrics = {Lyrics{"verse", "la { la", "melody"}}; },
         "The braces of the lyrics verse do not balance."},
        {"lyrics close brace", [](Song& s) { s.lyrics = {Lyrics{"verse", "la } la", "melody"}}; },
         "The braces of the lyrics verse do not balance."},
        {"phrase", [](Song& s) { s.phrases = {Phrase{"riff", TrackKind::notes, {}}}; },
         "Phrase riff: a phrase holds at least one bar."},
        {"kept trailing space", [](Song& s) { s.keptBlocks = {KeptBlock{KeptBlock::Anchor::afterHeader, "\\paper { indent = 0 } "}}; },
         "\"\\paper { indent = 0 } \" is not a \\paper { \u2026 } or \\layout { \u2026 } block."},
        {"kept header", [](Song& s) { s.keptBlocks = {KeptBlock{KeptBlock::Anchor::beforeScore, "\\header { }"}}; },
         "\"\\header { }\" is not a \\paper { \u2026 } or \\layout { \u2026 } block."},
        {"kept without braces", [](Song& s) { s.keptBlocks = {KeptBlock{KeptBlock::Anchor::beforeScore, "\\layout"}}; },
         "\"\\layout\" is not a \\paper { \u2026 } or \\layout { \u2026 } block."},
    };
    for (const auto& c : cases) {
        Song song = baseSong();
        c.breakIt(song);
        EXPECT_EQ(validation(song), c.sentence) << c.what;
    }
}

TEST(SongValidation, AcceptedSongs) {
    Song song = baseSong();
    song.header.extras = {{"composer", "J. S."}};
    song.tracks.push_back(wholeNotesTrack("pianoRH"));
    song.tracks.push_back(wholeNotesTrack("pianoLH", 4, true));
    song.tracks.push_back(restsOf("kit", TrackKind::drums));
    song.tracks.push_back(restsOf("hands", TrackKind::drums, 4, true));
    Track changes = restsOf("changes", TrackKind::chords);
    changes.bars[0].events = {Event::chord({p("c'"), p("e'")}, Duration::whole())};
    song.tracks.push_back(changes);
    song.lyrics = {Lyrics{"verse", "la \"}\" % }\n la", "melody"}};
    song.keptBlocks = {KeptBlock{KeptBlock::Anchor::afterHeader, "\\paper { indent = 0 }"}};
    song.form.cadenzas[4] = Fraction(1);
    for (auto& track : song.tracks) {
        track.bars[3].verbatim = Verbatim{"c1", VerbatimReason::cadenza(), {}, {}, {}, {}};
    }
    EXPECT_EQ(validation(song), "ok");

    Song many = baseSong();
    many.tracks.clear();
    for (int i = 0; i < 32; ++i) {
        std::string name = "track";
        name += static_cast<char>('A' + i / 26);
        name += static_cast<char>('a' + i % 26);
        many.tracks.push_back(wholeNotesTrack(name));
        if (i == 0) {
            many.tracks.push_back(wholeNotesTrack("voiceDoesNotCount", 4, true));
        }
    }
    EXPECT_EQ(validation(many), "ok");
}

TEST(SongValidation, CheckingInitialiserNormalises) {
    Track staff("pianoRH", TrackKind::notes, false, TrackMetadata{std::nullopt, "flute", std::nullopt, std::nullopt, std::nullopt},
                wholeNotes(4));
    Song song = Song::make({}, plainForm(4), {staff, wholeNotesTrack("inner", 4, true), wholeNotesTrack("other"), wholeNotesTrack("another")},
                           {TrackGroup{TrackGroupKind::staffGroup, "Inner", {"other", "another"}},
                            TrackGroup{TrackGroupKind::staffGroup, std::nullopt, {"pianoRH", "inner", "other", "another"}}},
                           {}, {}, {});
    EXPECT_EQ(song.tracks[1].metadata.name, "Piano RH");
    EXPECT_EQ(song.tracks[1].metadata.sound, "flute");
    EXPECT_EQ(song.groups[0].members.size(), 4u);
    EXPECT_THROW(Song::make({}, plainForm(3), {wholeNotesTrack("melody")}, {}, {}, {}, {}), ModelError);
}

TEST(SongValidation, AppendTrack) {
    Song song = baseSong();
    song.appendTrack(wholeNotesTrack("harmony", 4, true));
    EXPECT_EQ(song.tracks.size(), 2u);
    EXPECT_EQ(song.tracks[1].metadata.name, "Melody");
    try {
        song.appendTrack(wholeNotesTrack("melody"));
        FAIL();
    } catch (const ModelError& error) {
        EXPECT_EQ(error, ModelError::duplicateTrack("melody"));
    }
    EXPECT_EQ(song.tracks.size(), 2u);
}

TEST(SongLookups, Staves) {
    Song song;
    song.tracks = {wholeNotesTrack("a"), wholeNotesTrack("b", 4, true), wholeNotesTrack("c", 4, true)};
    EXPECT_EQ(song.staffIndex(2), 0);
    EXPECT_EQ(song.staffIndex(5), 5);
    EXPECT_EQ(song.staffIndex(-1), -1);
    song.tracks = {wholeNotesTrack("a"), wholeNotesTrack("b", 4, true), wholeNotesTrack("c")};
    EXPECT_EQ(song.staffMembers(0), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(song.staves(), (std::vector<std::vector<std::int64_t>>{{0, 1}, {2}}));
    std::vector<Track> leading{wholeNotesTrack("v", 4, true), wholeNotesTrack("a")};
    EXPECT_EQ(staves(leading), (std::vector<std::vector<std::int64_t>>{{0}, {1}}));
    EXPECT_EQ(staffCount(leading), 1);
    EXPECT_EQ(Song::maxStaves(), 32);
}

TEST(SongLookups, GroupsAndLyrics) {
    Song song;
    song.tracks = {wholeNotesTrack("a"), wholeNotesTrack("b"), wholeNotesTrack("c"), wholeNotesTrack("d")};
    song.groups = {TrackGroup{TrackGroupKind::staffGroup, std::nullopt, {"a", "b", "c", "d"}},
                   TrackGroup{TrackGroupKind::pianoStaff, std::nullopt, {"c", "d"}},
                   TrackGroup{TrackGroupKind::choirStaff, std::nullopt, {"a", "b"}}};
    EXPECT_EQ(song.enclosingGroups(1), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(song.groupDepth(1), 1);
    EXPECT_EQ(song.parentGroup(1), 0);
    EXPECT_TRUE(song.enclosingGroups(0).empty());
    EXPECT_FALSE(song.parentGroup(0));
    EXPECT_TRUE(song.enclosingGroups(9).empty());
    EXPECT_EQ(song.groupDepth(-3), 0);
    EXPECT_FALSE(song.group("a"));
    EXPECT_EQ(song.group("d")->kind, TrackGroupKind::pianoStaff);
    EXPECT_EQ(song.trackGroup("a")->kind, TrackGroupKind::staffGroup);
    EXPECT_EQ(song.trackGroups("a").size(), 2u);
    song.lyrics = {Lyrics{"one", "", "a"}, Lyrics{"two", "", "b"}, Lyrics{"three", "", "a"}};
    EXPECT_EQ(song.lyricsForTrack("a").size(), 2u);
    EXPECT_EQ(song.lyricsForTrack("a")[1].variableName, "three");
}

TEST(SongLookups, KeptBlocksAndNonBlank) {
    auto paper = [](const char* text) { return KeptBlock{KeptBlock::Anchor::afterHeader, text}; };
    EXPECT_TRUE(paper("\\paper { indent = 0 }").setsPaperVariable("indent"));
    EXPECT_TRUE(paper("\\paper {\n  indent\n = 0 }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\paper { first-indent = 0 }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\paper { indent-x = 1 }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\layout { indent = 0 }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\paper { x = { indent = 0 } }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\paper { % indent = 0\n }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\paper { \"indent = 0\" }").setsPaperVariable("indent"));
    EXPECT_FALSE(paper("\\paper { indent = 0 }").setsPaperVariable(""));
    EXPECT_EQ(paper("\\layout { }").blockName(), "layout");
    EXPECT_EQ(paper("\\paper { }").blockName(), "paper");
    EXPECT_EQ(nonBlank(std::string(" \t "), "fallback"), "fallback");
    EXPECT_EQ(nonBlank(std::nullopt, "fallback"), "fallback");
    EXPECT_EQ(nonBlank(std::string(" x "), "fallback"), " x ");
}

TEST(Tracks, SettingsChecks) {
    auto setting = [](TrackKind kind, TrackMetadata metadata, bool voice = false) {
        try {
            Track("part", kind, voice, std::move(metadata)).validateSettings();
            return std::string("ok");
        } catch (const ModelError& error) {
            return error.message();
        }
    };
    ClosedRange<Pitch> range{p("c"), p("c''")};
    EXPECT_EQ(setting(TrackKind::figures, TrackMetadata{std::nullopt, "flute", range, std::nullopt, std::nullopt}),
              "Track part: a figures track has no range.");
    EXPECT_EQ(setting(TrackKind::figures, TrackMetadata{std::nullopt, "flute", std::nullopt, std::nullopt, std::nullopt}),
              "Track part: a figures track has no sound.");
    EXPECT_EQ(setting(TrackKind::drums, TrackMetadata{std::nullopt, std::nullopt, range, std::nullopt, std::nullopt}),
              "Track part: a drums track has no range.");
    EXPECT_EQ(setting(TrackKind::drums, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, p("bf"), std::nullopt}),
              "Track part: only a notes track can transpose.");
    EXPECT_EQ(setting(TrackKind::notes, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, p("c'"), std::nullopt}),
              "Track part: the transposition must be a pitch below c', such as bf or bf,.");
    EXPECT_EQ(setting(TrackKind::notes, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, p("bf"), std::nullopt}), "ok");
    EXPECT_EQ(setting(TrackKind::notes, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, p("b"), std::nullopt}), "ok");
    EXPECT_EQ(setting(TrackKind::drums, {}, true), "ok");
    EXPECT_EQ(setting(TrackKind::chords, {}, true), "Track part: only a notes or drums track can be a voice of a staff.");
    EXPECT_EQ(setting(TrackKind::chords, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, std::nullopt, TrackFollows::chord}),
              "Track part: a chords track has no binding to follow.");
    EXPECT_EQ(setting(TrackKind::notes, TrackMetadata{std::nullopt, std::nullopt, std::nullopt, std::nullopt, TrackFollows::chord}), "ok");
    EXPECT_THROW(Track::make("form", TrackKind::notes), ModelError);
    EXPECT_EQ(fromRawValue<TrackFollows>("bass"), TrackFollows::bass);
    EXPECT_FALSE(fromRawValue<TrackFollows>("Bass"));
}

TEST(Tracks, NamesLevelsAndLookups) {
    Track plain = wholeNotesTrack("pianoRH");
    EXPECT_EQ(plain.displayName(), "Piano RH");
    plain.metadata.name = "";
    EXPECT_EQ(plain.displayName(), "Piano RH");
    EXPECT_EQ(trackDisplayName(std::string("Keys"), "pianoRH"), "Keys");
    EXPECT_EQ(plain.shortName(), Instrument::acousticGrand().abbreviation);
    EXPECT_EQ(plain.unmarkedLevel(), Instrument::acousticGrand().unmarkedLevel);
    EXPECT_EQ(restsOf("c", TrackKind::chords).shortName(), "Ch.");
    EXPECT_EQ(restsOf("k", TrackKind::drums).unmarkedLevel(), 102);
    EXPECT_EQ(restsOf("f", TrackKind::figures).shortName(), "");
    EXPECT_EQ(plain.effectiveFollows(), TrackFollows::scale);
    EXPECT_FALSE(restsOf("k", TrackKind::drums).effectiveFollows());
    EXPECT_EQ(defaultFollows(TrackKind::notes, std::string("acoustic bass")),
              Instrument(std::optional<std::string>("acoustic bass")).isBassSound ? TrackFollows::bass : TrackFollows::scale);
    EXPECT_FALSE(defaultFollows(TrackKind::chords, std::nullopt));

    Track clefFirst = wholeNotesTrack("bassline");
    EXPECT_FALSE(clefFirst.initialClef());
    clefFirst.bars[0].events.insert(clefFirst.bars[0].events.begin(), Event::clef("bass"));
    EXPECT_EQ(clefFirst.initialClef(), "bass");

    Track numbered = wholeNotesTrack("x", 3);
    EXPECT_EQ(numbered.bar(3)->number, 3);
    numbered.bars = {Bar(3, {}), Bar(4, {})};
    EXPECT_EQ(numbered.bar(3)->number, 3);
    EXPECT_FALSE(numbered.bar(0));
    EXPECT_FALSE(numbered.bar(9));
}

TEST(Tracks, SyncVoiceTrackMetadata) {
    Track v1 = wholeNotesTrack("early", 4, true);
    Track staff = wholeNotesTrack("pianoRH");
    staff.metadata.name = "";
    staff.metadata.sound = "flute";
    Track v2 = wholeNotesTrack("lower", 4, true);
    Track v3 = restsOf("kit", TrackKind::drums, 4, true);
    auto synced = syncVoiceTrackMetadata({v1, staff, v2, v3});
    EXPECT_EQ(synced[0], v1);
    EXPECT_EQ(synced[3], v3);
    EXPECT_EQ(synced[2].metadata.name, "Piano RH");
    EXPECT_EQ(synced[2].metadata.sound, "flute");
}

struct GroupCase {
    const char* what;
    std::vector<TrackGroup> groups;
    std::string outcome;
};

std::string groupOutcome(const std::vector<TrackGroup>& groups, const std::vector<Track>& tracks) {
    try {
        validateGroups(groups, tracks);
        return "ok";
    } catch (const ModelError& error) {
        return error.message();
    }
}

TEST(TrackGroups, Rules) {
    using K = TrackGroupKind;
    std::vector<Track> voiced{wholeNotesTrack("upper"), wholeNotesTrack("lower"), wholeNotesTrack("lowerVoice", 4, true)};
    EXPECT_EQ(groupOutcome({TrackGroup{K::pianoStaff, std::nullopt, {"upper", "lower"}}}, voiced),
              "Invalid group: PianoStaff of upper, lower: a staff's voice tracks are in its groups with it.");
    EXPECT_EQ(groupOutcome({TrackGroup{K::pianoStaff, std::nullopt, {"upper", "lower", "lowerVoice"}}}, voiced), "ok");
    std::vector<Track> between{wholeNotesTrack("upper"), wholeNotesTrack("upperVoice", 4, true), wholeNotesTrack("lower")};
    EXPECT_EQ(groupOutcome({TrackGroup{K::pianoStaff, std::nullopt, {"upper", "lower"}}}, between),
              "Invalid group: PianoStaff of upper, lower: its tracks must be next to each other, in track order.");
    EXPECT_EQ(groupOutcome({TrackGroup{K::staffGroup, std::nullopt, {"upper", "upperVoice"}}}, between),
              "Invalid group: StaffGroup of upper, upperVoice: a group needs two or more tracks.");

    std::vector<Track> five{wholeNotesTrack("a"), wholeNotesTrack("b"), wholeNotesTrack("c"), wholeNotesTrack("d"), wholeNotesTrack("e"),
                            restsOf("changes", TrackKind::chords), restsOf("kit", TrackKind::drums)};
    const GroupCase cases[] = {
        {"five staves", {TrackGroup{K::pianoStaff, "Piano", {"a", "b", "c", "d", "e"}}},
         "Invalid group: Piano: a PianoStaff holds two to four tracks."},
        {"five unknown", {TrackGroup{K::pianoStaff, "Piano", {"v", "w", "x", "y", "z"}}},
         "Invalid group: Piano: a PianoStaff holds two to four tracks."},
        {"unknown", {TrackGroup{K::choirStaff, std::nullopt, {"a", "zz"}}},
         "Invalid group: ChoirStaff of a, zz: there is no track zz."},
        {"chords", {TrackGroup{K::staffGroup, std::nullopt, {"e", "changes"}}},
         "Invalid group: StaffGroup of e, changes: a chords track cannot be in a group; groups hold staves."},
        {"drums in piano", {TrackGroup{K::pianoStaff, std::nullopt, {"kit", "a"}}},
         "Invalid group: PianoStaff of kit, a: a drums track cannot be in a PianoStaff."},
        {"reverse", {TrackGroup{K::staffGroup, std::nullopt, {"b", "a"}}},
         "Invalid group: StaffGroup of b, a: its tracks must be next to each other, in track order."},
        {"skip", {TrackGroup{K::staffGroup, std::nullopt, {"a", "c"}}},
         "Invalid group: StaffGroup of a, c: its tracks must be next to each other, in track order."},
        {"overlap",
         {TrackGroup{K::staffGroup, std::nullopt, {"c", "d"}}, TrackGroup{K::choirStaff, std::nullopt, {"d", "e"}}},
         "Invalid group: ChoirStaff of d, e: track d is already in a group (StaffGroup of c, d), and neither group "
         "lies inside the other."},
        {"inside piano",
         {TrackGroup{K::pianoStaff, std::nullopt, {"a", "b"}}, TrackGroup{K::choirStaff, std::nullopt, {"a", "b"}}},
         "Invalid group: ChoirStaff of a, b: a PianoStaff holds staves and no group."},
        {"piano inside choir",
         {TrackGroup{K::choirStaff, std::nullopt, {"a", "b"}}, TrackGroup{K::pianoStaff, std::nullopt, {"a", "b"}}}, "ok"},
        {"nested", {TrackGroup{K::staffGroup, std::nullopt, {"a", "b", "c", "d"}}, TrackGroup{K::pianoStaff, std::nullopt, {"c", "d"}}},
         "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupOutcome(c.groups, five), c.outcome) << c.what;
    }
}

TEST(TrackGroups, OrderTitleAndDepth) {
    using K = TrackGroupKind;
    std::vector<Track> tracks{wholeNotesTrack("a"), wholeNotesTrack("b"), wholeNotesTrack("c"), wholeNotesTrack("d")};
    TrackGroup inner{K::pianoStaff, std::nullopt, {"c", "d"}};
    TrackGroup outer{K::staffGroup, std::nullopt, {"a", "b", "c", "d"}};
    TrackGroup sameStart{K::staffGroup, std::nullopt, {"c", "d", "zz"}};
    TrackGroup lost{K::choirStaff, std::nullopt, {"x", "y"}};
    auto ordered = orderGroupsByTracks({lost, inner, outer, sameStart}, tracks);
    EXPECT_EQ(ordered, (std::vector<TrackGroup>{outer, sameStart, inner, lost}));
    TrackGroup choir{K::choirStaff, std::nullopt, {"c", "d"}};
    EXPECT_EQ(orderGroupsByTracks({inner, choir}, tracks), (std::vector<TrackGroup>{inner, choir}));
    EXPECT_EQ((TrackGroup{K::choirStaff, std::nullopt, {"soprano", "alto"}}.title()), "ChoirStaff of soprano, alto");
    EXPECT_EQ((TrackGroup{K::pianoStaff, "Piano", {"a", "b"}}.title()), "Piano");
    EXPECT_EQ(groupNestingDepth({}), 0);
    EXPECT_EQ(groupNestingDepth({outer, TrackGroup{K::staffGroup, std::nullopt, {"a", "b"}}}), 2);
    EXPECT_EQ(fromRawValue<TrackGroupKind>("choirStaff"), K::choirStaff);
    EXPECT_FALSE(fromRawValue<TrackGroupKind>("ChoirStaff"));
    EXPECT_EQ(TrackGroup::pianoStaffSizes(), (BarRange{2, 4}));
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/model/model_hash.hpp"

#include <unordered_set>

namespace ondrel::sketch {
namespace {

TEST(ModelHashing, EqualValuesHashAlike) {
    Song a = baseSong();
    a.form.cadenzas[2] = Fraction(1);
    a.form.cadenzas[3] = Fraction(2);
    Song b = baseSong();
    b.form.cadenzas[3] = Fraction(2);
    b.form.cadenzas[2] = Fraction(1);
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::hash<Song>{}(a), std::hash<Song>{}(b));
    std::unordered_set<Event> events{Event::note(p("c'"), Duration::quarter()), Event::note(p("c'"), Duration::quarter()),
                                     Event::rest(Duration::quarter())};
    EXPECT_EQ(events.size(), 2u);
    std::unordered_set<TrackItem> items{TrackItem::literal(2), TrackItem::literal(2),
                                        TrackItem::use(PhraseUse{"riff", 2, std::nullopt})};
    EXPECT_EQ(items.size(), 2u);
}

} // namespace
} // namespace ondrel::sketch
