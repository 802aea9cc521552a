#include "session_harness.hpp"

#include <gtest/gtest.h>

namespace ondrel::engine {
namespace {

TEST(SessionUndo, UndoAndRedoAcrossCommandsAndTyping) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    ASSERT_TRUE(session.apply(SessionChange::closure("A", respellNote(2, 0, 1)), EditOrigin::grid()).isApplied());
    const std::string afterA = session.text();
    const sketch::UUID a = session.activity().entries()[0].id;
    ASSERT_TRUE(session.apply(SessionChange::closure("B", respellNote(3, 0, 1)), EditOrigin::grid()).isApplied());
    const std::string afterB = session.text();
    const ActivityEntry b = session.activity().entries()[0];
    EXPECT_TRUE(session.canUndo(b));
    bench.notices.clear();

    session.undo();
    EXPECT_EQ(session.text(), afterA);
    EXPECT_EQ(session.song(), readSong(afterA));
    EXPECT_EQ(session.activity().entries()[0].state, ActivityEntry::State::undone);
    EXPECT_EQ(session.topUndoEntry(), std::nullopt);
    EXPECT_EQ(session.history().redoName(), "B");
    EditDelta delta;
    delta.lanes = {LaneKey{0, 3}, LaneKey{0, 4}};
    EXPECT_EQ(bench.notices, std::vector<TextChange>{TextChange::restore(delta, true)});

    ASSERT_TRUE(session.history().redo());
    EXPECT_EQ(session.text(), afterB);
    EXPECT_EQ(session.activity().entries()[0].state, ActivityEntry::State::applied);
    EXPECT_EQ(session.topUndoEntry(), b.id);
    EXPECT_TRUE(session.canUndo(session.activity().entries()[0]));

    session.undo();
    session.undo();
    EXPECT_EQ(session.text(), cleanSketchText());
    EXPECT_EQ(session.activity().entries()[1].id, a);
    EXPECT_EQ(session.activity().entries()[1].state, ActivityEntry::State::undone);
    EXPECT_EQ(session.history().redoSteps().size(), 2U);
    EXPECT_EQ(session.textRevision(), 6);

    // Typing in an editor that shares the undo stack makes the redo steps stale.
    session.typeText(withComment(session.text(), "typed"));
    EXPECT_FALSE(session.history().canRedo());
    bench.manual.settle();
    EXPECT_EQ(session.parse().text, session.text());
}

TEST(SessionUndo, KeepsTheNewest200Changes) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    for (int i = 0; i < 201; ++i) {
        const auto letter = static_cast<std::int64_t>(i % 2);
        ASSERT_TRUE(session.apply(SessionChange::closure("Step " + std::to_string(i), respellNote(4, 0, letter)),
                                  EditOrigin::grid())
                        .isApplied());
    }
    EXPECT_EQ(session.history().undoSteps().size(), 200U);
    EXPECT_EQ(session.history().undoSteps().front().name, "Step 1");
    EXPECT_EQ(session.textRevision(), 201);
}

TEST(SessionUndo, TheHostCanTakeUndoOver) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    ASSERT_TRUE(session.apply(SessionChange::closure("A", respellNote(2, 0, 1)), EditOrigin::grid()).isApplied());
    int hostUndos = 0;
    session.hostUndo = [&] { ++hostUndos; };
    session.undo();
    EXPECT_EQ(hostUndos, 1);
    EXPECT_EQ(session.history().undoSteps().size(), 1U);
    EXPECT_FALSE(session.history().canRedo());
    // With a shared stack the session never clears its history on its own.
    session.clearUndo(true);
    EXPECT_TRUE(session.history().canUndo());
}

TEST(SessionUndo, OnlyTheNewestUndoableChangeOfTheGridIsOffered) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    ASSERT_TRUE(session.apply(SessionChange::closure("A", respellNote(2, 0, 1)), EditOrigin::grid()).isApplied());
    const ActivityEntry a = session.activity().entries()[0];
    session.apply(SessionChange::command(sketch::SongEditCommand::removeTrack("none")), EditOrigin::grid());
    // A refusal after it does not take its place.
    EXPECT_TRUE(session.canUndo(a));
    ASSERT_TRUE(session.apply(SessionChange::closure("B", respellNote(3, 0, 1)), EditOrigin::grid()).isApplied());
    EXPECT_FALSE(session.canUndo(a));

    // A source-menu command is logged with its text hashes but never offered for undo.
    const std::string before = session.beginSourceMenuEdit();
    EXPECT_TRUE(session.isSourceMenuEditing());
    session.updateText(withComment(before, "menu"));
    EXPECT_EQ(session.activity().entries().size(), 3U);
    session.finishSourceMenuEdit(before, "Add Comment", "Added a comment");
    const ActivityEntry menu = session.activity().entries()[0];
    EXPECT_EQ(menu.origin, EditOrigin::sourceMenu());
    EXPECT_EQ(menu.textBefore, DocumentSession::textHash(before));
    EXPECT_EQ(menu.textAfter, DocumentSession::textHash(session.text()));
    EXPECT_FALSE(session.canUndo(menu));

    // A command that leaves the text as it was is not logged.
    const std::string unchanged = session.beginSourceMenuEdit();
    session.finishSourceMenuEdit(unchanged, "Nothing", "Nothing");
    EXPECT_EQ(session.activity().entries().size(), 4U);
}

TEST(SessionUndo, TheEditorsOwnUndoIsMatchedToItsEntries) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    const std::string before = session.beginSourceMenuEdit();
    const std::string after = withComment(before, "menu");
    session.updateText(after);
    session.finishSourceMenuEdit(before, "Add Comment", "Added a comment");
    ASSERT_EQ(session.activity().entries().size(), 1U);

    bool replaying = true;
    session.sourceUndoActive = [&] { return replaying; };
    session.updateText(before);
    EXPECT_EQ(session.activity().entries().size(), 1U);
    EXPECT_EQ(session.activity().entries()[0].state, ActivityEntry::State::undone);
    session.updateText(after);
    EXPECT_EQ(session.activity().entries()[0].state, ActivityEntry::State::applied);

    // A restored text that matches no entry is logged as typing.
    const std::string other = withComment(after, "other");
    session.updateText(other);
    ASSERT_EQ(session.activity().entries().size(), 2U);
    EXPECT_EQ(session.activity().entries()[0].origin, EditOrigin::sourceTyping());
    EXPECT_EQ(session.activity().entries()[0].textAfter, DocumentSession::textHash(other));
    EXPECT_EQ(session.textRevision(), 4);
}

TEST(SessionUndo, TypingThatBreaksTheTextIsLoggedOnceItReadsAgain) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    const std::string broken = cleanSketchText() + "melody = {\n";
    session.typeText(broken);
    bench.manual.settle();
    EXPECT_TRUE(session.isStale());
    EXPECT_TRUE(session.activity().entries().empty());
    EXPECT_EQ(bench.notices.back(), TextChange::parseLanded(false));

    const std::string fixed = withComment(cleanSketchText(), "fixed");
    session.typeText(fixed);
    bench.manual.settle();
    ASSERT_EQ(session.activity().entries().size(), 1U);
    EXPECT_EQ(session.activity().entries()[0].textBefore, DocumentSession::textHash(cleanSketchText()));
    EXPECT_EQ(session.activity().entries()[0].textAfter, DocumentSession::textHash(fixed));

    // More typing without errors extends the same entry.
    const std::string more = withComment(fixed, "more");
    session.typeText(more);
    bench.manual.settle();
    ASSERT_EQ(session.activity().entries().size(), 1U);
    EXPECT_EQ(session.activity().entries()[0].textAfter, DocumentSession::textHash(more));
}

} // namespace
} // namespace ondrel::engine
