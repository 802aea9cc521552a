#include "engine/session/activity_log.hpp"
#include "engine/session/edit_result.hpp"
#include "engine/session/session_change.hpp"
#include "engine/session/text_change.hpp"
#include "session_harness.hpp"

#include <gtest/gtest.h>

namespace ondrel::engine {
namespace {

using sketch::SongEditCommand;

TEST(SessionChangeNames, DefaultNamesFromTheCommandsCase) {
    const std::vector<std::pair<SongEditCommand, std::string>> cases{
        {SongEditCommand::moveSection(0, 1), "Move section"},
        {SongEditCommand::setTrackMetadata({}, "melody"), "Set track metadata"},
        {SongEditCommand::transposeSong(2), "Transpose song"},
        {SongEditCommand::removeTempoMark(3), "Remove tempo mark"},
        {SongEditCommand::moveTrackToSoundingPitch("horn"), "Move track to sounding pitch"},
        {SongEditCommand::ungroup(0), "Ungroup"},
        {SongEditCommand::setPhraseShift("melody", 0, 2), "Set phrase shift"},
    };
    for (const auto& [command, name] : cases) {
        EXPECT_EQ(SessionChange::defaultName(command), name);
        EXPECT_EQ(SessionChange::command(command).name(), name);
    }
    EXPECT_EQ(SessionChange::command(SongEditCommand::removeTempoMark(3), false, "Drop tempo").name(), "Drop tempo");
    EXPECT_EQ(SessionChange::closure("Closure", [](const sketch::Song& s) { return s; }).name(), "Closure");
}

TEST(SessionChangeNames, OriginsAndResultMessages) {
    EXPECT_EQ(EditOrigin::claude("Claude Desktop").client(), "Claude Desktop");
    EXPECT_TRUE(EditOrigin::claude("x").isAssistant());
    EXPECT_EQ(EditOrigin::grid().client(), std::nullopt);
    EXPECT_FALSE(EditOrigin::sourceTyping().isAssistant());
    EXPECT_NE(EditOrigin::claude("a"), EditOrigin::claude("b"));

    const std::vector<std::pair<EditResult, std::optional<std::string>>> cases{
        {EditResult::applied(sketch::EditOutcome(sketch::Song{}, "done")), std::nullopt},
        {EditResult::stale({}), "The text has errors; fix them first."},
        {EditResult::needsRewriteConfirmation({"a comment"}),
         "The file holds content a rewrite would drop; the user has to agree first."},
        {EditResult::failed(sketch::GridError::noSuchBar(7)), "There is no bar 7."},
        {EditResult::failed(sketch::GridError::replacement("")), "That edit was refused."},
        {EditResult::noChange(), std::nullopt},
    };
    for (const auto& [result, message] : cases) {
        EXPECT_EQ(result.message(), message);
    }
    EXPECT_TRUE(cases[0].first.isApplied());
    EXPECT_FALSE(cases[5].first.isApplied());

    EXPECT_EQ(rawValue(Pane::grid), "grid");
    EXPECT_EQ(title(Pane::source), "Source");
    EXPECT_EQ(sketch::fromRawValue<Pane>("source"), Pane::source);
    EXPECT_EQ(sketch::fromRawValue<Pane>("Grid"), std::nullopt);
    EXPECT_EQ(sketch::allCases<Pane>(), (std::vector<Pane>{Pane::grid, Pane::source}));
}

TEST(EditDeltas, WhichChangesStayInsideLaneBars) {
    const sketch::Song song = readSong(cleanSketchText());
    const auto bassNote = [&](std::int64_t bar) {
        sketch::Song edited = song;
        edited.tracks[1].bars[static_cast<std::size_t>(bar - 1)].events.back().marks.push_back("\\fermata");
        return edited;
    };
    EditDelta third;
    third.lanes = {LaneKey{1, 3}, LaneKey{1, 4}};
    EXPECT_EQ(editDelta(song, bassNote(3)), third);
    EditDelta last;
    last.lanes = {LaneKey{1, 4}};
    EXPECT_EQ(editDelta(song, bassNote(4)), last);
    EXPECT_EQ(editDelta(song, song), EditDelta{});

    sketch::Song phrased = song;
    phrased.phrases.push_back(sketch::Phrase{});
    EXPECT_EQ(editDelta(song, phrased), (EditDelta{{}, true}));

    sketch::Song added = song;
    added.tracks.push_back(song.tracks[1]);
    added.tracks.back().variableName = "bassTwo";
    sketch::Song grouped = song;
    grouped.groups.push_back(sketch::TrackGroup{sketch::TrackGroupKind::staffGroup, std::nullopt, {"melody", "bass"}});
    sketch::Song reformed = song;
    reformed.form.ownLengths[2] = sketch::Fraction(3, 4);
    sketch::Song renamed = song;
    renamed.tracks[1].variableName = "low";
    sketch::Song swapped = song;
    std::swap(swapped.tracks[0], swapped.tracks[1]);
    for (const sketch::Song* other : {&added, &grouped, &reformed, &renamed, &swapped}) {
        EXPECT_EQ(editDelta(song, *other), std::nullopt);
    }
    EXPECT_EQ(editDelta(std::nullopt, song), std::nullopt);

    EXPECT_TRUE(keepsRange(song, bassNote(3)));
    EXPECT_FALSE(keepsRange(song, renamed));
    EXPECT_FALSE(keepsRange(song, reformed));
    EXPECT_FALSE(keepsRange(std::nullopt, song));
    EXPECT_EQ(TextChange::edit(std::nullopt, false), TextChange::edit(std::nullopt, false));
    EXPECT_TRUE(std::get<TextChange::Edit>(TextChange::edit(std::nullopt, false).value).shapeChanged);
}

TEST(ActivityTargets, TheFirstTrackThatChanged) {
    const sketch::Song song = readSong(cleanSketchText());
    sketch::Song twoBars = song;
    twoBars.tracks[0].bars[2].events[0].marks.push_back("\\fermata");
    twoBars.tracks[0].bars[0].events[0].marks.push_back("\\fermata");
    twoBars.tracks[1].bars[1].events[0].marks.push_back("\\fermata");
    EXPECT_EQ(ActivityTarget::between(song, twoBars), (ActivityTarget{"melody", sketch::BarRange{1, 3}}));

    sketch::Song longer = song;
    longer.tracks[1].bars.push_back(song.tracks[1].bars.back());
    longer.tracks[1].bars.back().number = 5;
    longer.tracks[0].bars[0].events[0].marks.push_back("\\fermata");
    // A track that gained bars wins even over an earlier change.
    EXPECT_EQ(ActivityTarget::between(song, longer), (ActivityTarget{"bass", sketch::BarRange{1, 5}}));

    sketch::Song renamed = song;
    renamed.tracks[0].variableName = "tune";
    EXPECT_EQ(ActivityTarget::between(song, renamed), std::nullopt);
    EXPECT_EQ(ActivityTarget::between(song, song), std::nullopt);
}

ActivityLog::Date at(int seconds) { return ActivityLog::Date(std::chrono::seconds(seconds)); }

TEST(ActivityLogs, The501stEntryDropsTheOldest) {
    ActivityLog log;
    int changes = 0;
    log.observe([&] { ++changes; });
    const sketch::UUID oldest = log.recordApplied(EditOrigin::grid(), "0", "0", std::nullopt, {}, {}, at(0));
    for (int i = 1; i <= 500; ++i) {
        log.recordRefused(EditOrigin::inspector(), std::to_string(i), "No.", at(i));
    }
    ASSERT_EQ(log.entries().size(), 500U);
    EXPECT_EQ(log.entries().front().actionName, "500");
    EXPECT_EQ(log.entries().back().actionName, "1");
    EXPECT_EQ(changes, 501);
    log.mark(oldest, ActivityEntry::State::undone);
    log.update(oldest, [](ActivityEntry& entry) { entry.summary = "changed"; });
    EXPECT_EQ(changes, 501);
    EXPECT_EQ(log.newestUndoable(), std::nullopt);
    log.setEntries(log.entries());
    EXPECT_EQ(changes, 501);
}

TEST(ActivityLogs, TypingBursts) {
    ActivityLog log;
    // Typing that introduces errors records nothing until the errors are gone again.
    log.recordTyping(0, 2, 100, 101, at(1));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(log.pendingTyping(), (std::pair<std::int64_t, std::int64_t>{0, 100}));
    log.recordTyping(2, 1, 101, 102, at(2));
    EXPECT_TRUE(log.entries().empty());
    log.recordTyping(1, 0, 102, 103, at(3));
    ASSERT_EQ(log.entries().size(), 1U);
    EXPECT_EQ(log.entries()[0].textBefore, 100);
    EXPECT_EQ(log.entries()[0].textAfter, 103);

    // Further typing extends the same entry.
    log.recordTyping(0, 0, 103, 104, at(4));
    ASSERT_EQ(log.entries().size(), 1U);
    EXPECT_EQ(log.entries()[0].textAfter, 104);
    EXPECT_EQ(log.entries()[0].date, at(4));

    // A refusal leaves the burst open; an applied edit closes it.
    log.recordRefused(EditOrigin::sourceMenu(), "Indent", "Nothing to indent.", at(5));
    log.recordTyping(0, 0, 104, 105, at(6));
    EXPECT_EQ(log.entries().size(), 2U);
    EXPECT_EQ(log.entries()[1].textAfter, 105);
    log.recordApplied(EditOrigin::grid(), "Edit", "Edited", std::nullopt, {}, {}, at(7));
    log.recordTyping(0, 0, 105, 106, at(8));
    EXPECT_EQ(log.entries().size(), 4U);
    EXPECT_EQ(log.entries()[0].textBefore, 105);

    // Once the open burst's entry is trimmed away, typing starts a new one.
    for (int i = 0; i < 500; ++i) {
        log.recordRefused(EditOrigin::grid(), "x", "No.", at(9));
    }
    log.recordTyping(0, 0, 106, 107, at(10));
    EXPECT_EQ(log.entries()[0].textBefore, 106);
    EXPECT_EQ(log.entries()[0].origin, EditOrigin::sourceTyping());
}

TEST(ActivityLogs, RestoredTextsMarkTheirSourceEntries) {
    ActivityLog log;
    log.recordApplied(EditOrigin::sourceMenu(), "Indent", "Indented", std::nullopt, 10, 11, at(1));
    log.recordApplied(EditOrigin::grid(), "Grid", "Grid", std::nullopt, {}, {}, at(2));
    EXPECT_TRUE(log.noteTextRestored(10));
    EXPECT_EQ(log.entries()[1].state, ActivityEntry::State::undone);
    EXPECT_EQ(log.newestUndoable()->actionName, "Grid");
    EXPECT_TRUE(log.noteTextRestored(11));
    EXPECT_EQ(log.entries()[1].state, ActivityEntry::State::applied);
    EXPECT_FALSE(log.noteTextRestored(12));
    const sketch::UUID waiting = log.recordWaiting(EditOrigin::grid(), "Wait", "Waiting", at(3));
    EXPECT_EQ(log.entries()[0].summary, "Wait");
    EXPECT_EQ(log.newestUndoable()->actionName, "Grid");
    log.update(sketch::UUID::make(), [](ActivityEntry& entry) { entry.summary = "never"; });
    EXPECT_EQ(log.entries()[0].id, waiting);
}

} // namespace
} // namespace ondrel::engine
