#include "session_harness.hpp"

#include "sketch/writer/remark_entries.hpp"

#include <gtest/gtest.h>

namespace ondrel::engine {
namespace {

using sketch::SongEditCommand;

// The song with every remark of the melody taken off.
sketch::Song withoutRemarks(const sketch::Song& song) {
    sketch::Song edited = song;
    for (auto& bar : edited.tracks[0].bars) {
        for (auto& event : bar.events) {
            event.remark.reset();
        }
    }
    return edited;
}

TEST(SessionApply, WritesTheSongAndLeavesItsThreeTraces) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    ASSERT_TRUE(session.hasCurrentSong());
    EXPECT_TRUE(session.rewriteLosses().empty());
    EXPECT_TRUE(bench.notices.empty());

    const EditResult result = session.apply(SessionChange::closure("Respell", respellNote(2, 0, 2)), EditOrigin::grid());
    ASSERT_TRUE(result.isApplied()) << result.message().value_or("");
    const sketch::Song expected = respellNote(2, 0, 2)(readSong(cleanSketchText()));
    EXPECT_EQ(session.song(), expected);
    EXPECT_EQ(session.text(), sketch::writeSketch(expected));
    EXPECT_EQ(bench.document->stored, std::vector<std::string>{session.text()});
    EXPECT_EQ(session.textRevision(), 1);
    EXPECT_TRUE(session.hasCurrentSong());

    // The activity entry, the undo step and the top undo entry belong together.
    ASSERT_EQ(session.activity().entries().size(), 1U);
    const ActivityEntry& entry = session.activity().entries()[0];
    EXPECT_EQ(entry.actionName, "Respell");
    EXPECT_EQ(entry.summary, "Respell");
    EXPECT_EQ(entry.origin, EditOrigin::grid());
    EXPECT_TRUE(entry.isUndoable());
    EXPECT_EQ(entry.target, (ActivityTarget{"melody", sketch::BarRange{2, 2}}));
    EXPECT_EQ(entry.date, bench.manual.date);
    EXPECT_EQ(session.topUndoEntry(), entry.id);
    EXPECT_EQ(session.history().undoName(), "Respell");
    EXPECT_TRUE(session.canUndo(entry));

    // One edit notice naming the lane bar and the bar written after it.
    ASSERT_EQ(bench.notices.size(), 1U);
    EditDelta delta;
    delta.lanes = {LaneKey{0, 2}, LaneKey{0, 3}};
    EXPECT_EQ(bench.notices[0], TextChange::edit(delta, true));

    // The parse of the written text lands in the background without changing the song.
    EXPECT_NE(session.parse().text, session.text());
    bench.manual.settle();
    EXPECT_EQ(session.parse().text, session.text());
    EXPECT_EQ(bench.notices.back(), TextChange::parseLanded(false));
    EXPECT_EQ(session.song(), expected);
}

TEST(SessionApply, NamesSummariesAndUndoLabelsByKindOfChange) {
    struct Case {
        const char* what;
        SessionChange change;
        const char* logged;  // the entry's action name
        const char* summary; // the entry's summary
        const char* undone;  // the undo step's name
    };
    const std::vector<Case> cases{
        {"closure", SessionChange::closure("Respell", respellNote(2, 0, 3)), "Respell", "Respell", "Respell"},
        {"described", SessionChange::described("Fix note", [](const sketch::Song& song) {
             return DescribedSong{respellNote(3, 0, 4)(song), "Moved a' to b'"};
         }), "Fix note", "Moved a' to b'", "Fix note"},
        {"closure removing two remarks", SessionChange::closure("X", withoutRemarks), "X",
         "X \u00B7 2 remarks removed", "X \u00B7 2 remarks removed"},
        {"command without name", SessionChange::command(SongEditCommand::transposeSong(2)), "Transpose song",
         nullptr, nullptr},
        {"removeRemark keeps its own summary",
         SessionChange::command(SongEditCommand::removeRemark("melody", 1, 2, std::string("4"))),
         "Remove remark", "Removed the remark of bar 1 of Melody", "Removed the remark of bar 1 of Melody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionBench bench(cleanSketchText());
        const EditResult result = bench.session->apply(c.change, EditOrigin::inspector());
        ASSERT_TRUE(result.isApplied()) << result.message().value_or("");
        const auto& outcome = std::get<EditResult::Applied>(result.value).outcome;
        const ActivityEntry& entry = bench.session->activity().entries().at(0);
        EXPECT_EQ(entry.actionName, c.logged);
        EXPECT_EQ(entry.summary, outcome.summary);
        // A command without a name is undone under its summary.
        EXPECT_EQ(bench.session->history().undoName(), c.undone ? c.undone : outcome.summary);
        if (c.summary) {
            EXPECT_EQ(outcome.summary, c.summary);
        }
    }
}

TEST(SessionApply, RefusalsLeaveOnlyTheRefusedEntry) {
    const std::string unreadable = "melody = { c'4 d'4 \n";
    struct Case {
        const char* what;
        std::string text;
        SessionChange change;
        EditOrigin origin;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"no song", unreadable, SessionChange::closure("Respell", respellNote(2, 0, 3)), EditOrigin::grid(),
         "The text has errors; fix them first."},
        {"refused command", cleanSketchText(), SessionChange::command(SongEditCommand::removeTrack("nope")),
         EditOrigin::claude("Claude Desktop"), "There is no track named \"nope\"."},
        {"throwing closure", cleanSketchText(),
         SessionChange::closure("Odd", [](const sketch::Song&) -> sketch::Song {
             throw sketch::GridError::noSuchBar(9);
         }),
         EditOrigin::grid(), "There is no bar 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionBench bench(c.text);
        const std::string before = bench.session->text();
        const EditResult result = bench.session->apply(c.change, c.origin);
        EXPECT_FALSE(result.isApplied());
        EXPECT_EQ(result.message(), c.logged);
        EXPECT_EQ(bench.session->text(), before);
        EXPECT_EQ(bench.session->textRevision(), 0);
        EXPECT_FALSE(bench.session->history().canUndo());
        EXPECT_TRUE(bench.notices.empty());
        ASSERT_EQ(bench.session->activity().entries().size(), 1U);
        const ActivityEntry& entry = bench.session->activity().entries()[0];
        EXPECT_EQ(entry.result, ActivityEntry::Result::refused(c.logged));
        EXPECT_EQ(entry.summary, c.logged);
        EXPECT_EQ(entry.origin, c.origin);
        EXPECT_FALSE(entry.target);
    }

    // A stale result carries only the findings of severity error, in parse order.
    SessionBench stale(unreadable);
    const EditResult result = stale.session->apply(SessionChange::closure("X", withoutRemarks), EditOrigin::grid());
    const auto& findings = std::get<EditResult::Stale>(result.value).findings;
    ASSERT_FALSE(findings.empty());
    std::vector<sketch::Finding> errors;
    for (const auto& finding : stale.session->parse().findings) {
        if (finding.severity == sketch::Severity::error) {
            errors.push_back(finding);
        }
    }
    EXPECT_EQ(findings, errors);
}

TEST(SessionApply, AnEqualSongChangesNothing) {
    SessionBench bench(cleanSketchText());
    const EditResult result =
        bench.session->apply(SessionChange::closure("Nothing", [](const sketch::Song& song) { return song; }),
                             EditOrigin::grid());
    EXPECT_EQ(result, EditResult::noChange());
    EXPECT_EQ(result.message(), std::nullopt);
    EXPECT_EQ(bench.session->textRevision(), 0);
    EXPECT_TRUE(bench.session->activity().entries().empty());
    EXPECT_FALSE(bench.session->history().canUndo());
    EXPECT_TRUE(bench.notices.empty());
}

TEST(SessionApply, AGridChangeThatDoesNotShareTextUndo) {
    SessionBench bench(cleanSketchText(), /*sharesTextUndo=*/false);
    DocumentSession& session = *bench.session;
    ASSERT_TRUE(session.apply(SessionChange::closure("L", respellNote(2, 0, 2)), EditOrigin::grid()).isApplied());
    EXPECT_EQ(session.history().undoName(), "L (Grid)");
    ASSERT_TRUE(session.apply(SessionChange::closure("M", respellNote(3, 0, 2)), EditOrigin::grid()).isApplied());
    session.undo();
    ASSERT_TRUE(session.history().canRedo());
    // Typing does not empty the redo list of a history that the text editor does not share.
    session.typeText(session.text() + "\n");
    EXPECT_TRUE(session.history().canRedo());
    session.clearUndo(false);
    EXPECT_TRUE(session.history().canUndo());
    session.clearUndo(true);
    EXPECT_FALSE(session.history().canUndo());
    EXPECT_FALSE(session.history().canRedo());
    EXPECT_EQ(session.topUndoEntry(), std::nullopt);
}

TEST(SessionApply, AChangeWhileTheSongIsBehindReadsTheTypedTextFirst) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    const sketch::Song typedSong = respellNote(4, 0, 0)(readSong(cleanSketchText()));
    session.typeText(sketch::writeSketch(typedSong));
    EXPECT_TRUE(session.songIsBehindText());
    EXPECT_FALSE(session.hasCurrentSong());
    ASSERT_TRUE(session.apply(SessionChange::closure("Respell", respellNote(2, 0, 2)), EditOrigin::grid()).isApplied());
    EXPECT_EQ(session.song(), respellNote(2, 0, 2)(typedSong));
    EXPECT_FALSE(session.songIsBehindText());
}

} // namespace
} // namespace ondrel::engine
