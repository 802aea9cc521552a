#include "session_harness.hpp"

#include <gtest/gtest.h>
#include "sketch/validation/parse_sketch.hpp"

namespace ondrel::engine {
namespace {

const std::string waitingReason = "Waiting for you to agree to rewrite the file";

ActivityEntry entryWithID(const DocumentSession& session, const sketch::UUID& id) {
    for (const auto& entry : session.activity().entries()) {
        if (entry.id == id) {
            return entry;
        }
    }
    throw std::runtime_error("no such entry");
}

TEST(RewriteConfirmation, AUserChangeWaitsAndALaterOneReplacesIt) {
    SessionBench bench(handWrittenSketchText());
    DocumentSession& session = *bench.session;
    ASSERT_FALSE(session.rewriteLosses().empty());
    ASSERT_TRUE(session.needsRewriteConfirmation());

    const EditResult first = session.apply(SessionChange::closure("First", respellNote(2, 0, 2)), EditOrigin::grid());
    EXPECT_EQ(first, EditResult::needsRewriteConfirmation(session.rewriteLosses()));
    EXPECT_EQ(first.message(), "The file holds content a rewrite would drop; the user has to agree first.");
    ASSERT_TRUE(session.pendingEdit());
    const sketch::UUID firstEntry = session.pendingEdit()->entry;
    EXPECT_TRUE(session.isRequestingRewriteConfirmation());
    EXPECT_EQ(entryWithID(session, firstEntry).result, ActivityEntry::Result::waiting(waitingReason));
    EXPECT_EQ(entryWithID(session, firstEntry).summary, "First");
    EXPECT_EQ(session.textRevision(), 0);

    int confirmedCalls = 0;
    const EditResult second =
        session.apply(SessionChange::closure("Second", respellNote(3, 0, 2)), EditOrigin::inspector(),
                      [&](const sketch::EditOutcome& outcome) {
                          ++confirmedCalls;
                          EXPECT_EQ(outcome.summary, "Second");
                      });
    EXPECT_FALSE(second.isApplied());
    EXPECT_EQ(entryWithID(session, firstEntry).result, ActivityEntry::Result::refused("Replaced by a later edit"));
    const sketch::UUID secondEntry = session.pendingEdit()->entry;

    session.confirmRewrite();
    EXPECT_EQ(confirmedCalls, 1);
    EXPECT_TRUE(session.rewriteConfirmed());
    EXPECT_FALSE(session.isRequestingRewriteConfirmation());
    EXPECT_FALSE(session.pendingEdit());
    // Only the second change is written; its waiting entry became the applied one.
    EXPECT_EQ(session.song(), respellNote(3, 0, 2)(readSong(handWrittenSketchText())));
    const ActivityEntry applied = entryWithID(session, secondEntry);
    EXPECT_EQ(applied.result, ActivityEntry::Result::applied());
    EXPECT_EQ(applied.target, (ActivityTarget{"melody", sketch::BarRange{3, 3}}));
    EXPECT_EQ(session.topUndoEntry(), secondEntry);
    EXPECT_EQ(session.activity().entries().size(), 2U);

    // After one agreement, a later change is written at once, losses or not.
    ASSERT_TRUE(session.apply(SessionChange::closure("Third", respellNote(4, 0, 2)), EditOrigin::grid()).isApplied());
}

TEST(RewriteConfirmation, TheAssistantIsRefusedAndDecliningAsksAgainNextTime) {
    SessionBench bench(handWrittenSketchText());
    DocumentSession& session = *bench.session;
    const EditResult refused =
        session.apply(SessionChange::closure("Respell", respellNote(2, 0, 2)), EditOrigin::claude("Claude Code"));
    EXPECT_FALSE(refused.isApplied());
    EXPECT_FALSE(session.pendingEdit());
    EXPECT_FALSE(session.isRequestingRewriteConfirmation());
    ASSERT_EQ(session.activity().entries().size(), 1U);
    EXPECT_EQ(session.activity().entries()[0].result,
              ActivityEntry::Result::refused(
                  "The file holds content a rewrite would drop; the user has to agree first."));
    EXPECT_EQ(session.activity().entries()[0].origin, EditOrigin::claude("Claude Code"));

    session.apply(SessionChange::closure("Respell", respellNote(2, 0, 2)), EditOrigin::grid());
    const sketch::UUID waiting = session.pendingEdit()->entry;
    session.declineRewrite();
    EXPECT_EQ(entryWithID(session, waiting).result, ActivityEntry::Result::refused("You chose not to rewrite the file"));
    EXPECT_FALSE(session.rewriteConfirmed());
    EXPECT_FALSE(session.pendingEdit());
    EXPECT_EQ(session.textRevision(), 0);
    EXPECT_FALSE(session.apply(SessionChange::closure("Again", respellNote(2, 0, 2)), EditOrigin::grid()).isApplied());
    EXPECT_TRUE(session.isRequestingRewriteConfirmation());
}

TEST(RewriteConfirmation, TypingWhileAChangeWaitsDropsIt) {
    SessionBench bench(handWrittenSketchText());
    DocumentSession& session = *bench.session;
    std::vector<DocumentSession::Property> announced;
    session.observeProperties([&](DocumentSession::Property property) { announced.push_back(property); });
    session.apply(SessionChange::closure("Respell", respellNote(2, 0, 2)), EditOrigin::grid());
    const sketch::UUID waiting = session.pendingEdit()->entry;
    EXPECT_EQ(announced, (std::vector{DocumentSession::Property::pendingEdit,
                                      DocumentSession::Property::isRequestingRewriteConfirmation}));
    session.typeText(session.text() + "% more\n");
    EXPECT_EQ(entryWithID(session, waiting).result,
              ActivityEntry::Result::refused("The text changed before you confirmed"));
    EXPECT_FALSE(session.isRequestingRewriteConfirmation());
    EXPECT_FALSE(session.pendingEdit());
    // Agreeing now writes nothing.
    session.confirmRewrite();
    EXPECT_EQ(session.textRevision(), 1);
}

TEST(RewriteConfirmation, LossesAreCachedPerText) {
    SessionBench bench(handWrittenSketchText());
    DocumentSession& session = *bench.session;
    EXPECT_FALSE(session.cachedLosses());
    const auto losses = session.rewriteLosses();
    EXPECT_EQ(session.cachedLosses(), losses);
    session.typeText(session.text() + "% and more\n");
    EXPECT_FALSE(session.cachedLosses());
    session.confirmRewrite();
    bench.manual.settle();
    ASSERT_TRUE(session.apply(SessionChange::closure("Respell", respellNote(2, 0, 2)), EditOrigin::grid()).isApplied());
    // Right after a song was written the answer is known without reading anything.
    EXPECT_EQ(session.cachedLosses(), std::vector<std::string>{});
}

// A parser that reads one made-up text as having no song and no errors.
DocumentSession::Parser parserWithSilentFailure(const std::string& silent) {
    return [silent](const std::string& text, sketch::ReadOptions options) {
        if (text == silent) {
            return sketch::ParseResult(text);
        }
        return sketch::parseSketch(text, options);
    };
}

TEST(WholeTextReplacement, RefusesTextThatWouldNotReadCleanly) {
    // Five tracks, each with a command the dialect does not allow.
    std::string fiveErrors = "\\version \"2.24.0\"\n\\language \"english\"\nform = {\n  \\key c \\major \\time 4/4\n  s1 |\n}\n";
    std::string staves;
    for (const char* name : {"one", "two", "three", "four", "five"}) {
        fiveErrors += std::string(name) + " = { c'4 \\foo d'2. | }\n";
        staves += "    \\new Staff = \"" + std::string(name) + "\" << \\form \\" + name + " >>\n";
    }
    fiveErrors += "\\score {\n  <<\n" + staves + "  >>\n}\n";
    const std::string silent = "% nothing here\n";
    SessionBench bench(cleanSketchText(), true, parserWithSilentFailure(silent));
    DocumentSession& session = *bench.session;

    const sketch::ParseResult read = sketch::parseSketch(fiveErrors);
    std::vector<std::string> named;
    for (const auto& finding : read.findings) {
        if (finding.severity == sketch::Severity::error && named.size() < 3) {
            named.push_back("line " + std::to_string(finding.line) + ": " + finding.message);
        }
    }
    ASSERT_EQ(named.size(), 3U) << fiveErrors;
    ASSERT_EQ(DocumentSession::errorCount(read), 5);
    const EditResult failed = session.replaceText(fiveErrors, "Replace", "Replaced", EditOrigin::claude("c"));
    const std::string expected = "The new text would not read cleanly (" + named[0] + "; " + named[1] + "; " +
                                 named[2] + "); nothing was changed.";
    EXPECT_EQ(failed, EditResult::failed(sketch::GridError::replacement(expected)));
    EXPECT_EQ(failed.message(), expected);
    EXPECT_EQ(session.activity().entries()[0].result, ActivityEntry::Result::refused(expected));
    EXPECT_EQ(session.text(), cleanSketchText());

    const EditResult empty = session.replaceText(silent, "Replace", "Replaced", EditOrigin::grid());
    EXPECT_EQ(empty.message(), "The new text would not read cleanly (); nothing was changed.");
    EXPECT_EQ(session.replaceText(session.text(), "Replace", "Replaced", EditOrigin::grid()), EditResult::noChange());
    EXPECT_EQ(session.activity().entries().size(), 2U);
}

TEST(WholeTextReplacement, ReplacesAsOneUndoableChange) {
    SessionBench bench(handWrittenSketchText());
    DocumentSession& session = *bench.session;
    const auto lossesBefore = session.rewriteLosses();
    const sketch::Song before = *session.song();
    sketch::Song plain = before;
    for (auto& bar : plain.tracks[0].bars) {
        for (auto& event : bar.events) {
            event.remark.reset();
        }
    }
    const std::string newText = sketch::writeSketch(plain);
    const EditResult result = session.replaceText(newText, "Replace", "Replaced the text", EditOrigin::claude("c"));
    ASSERT_TRUE(result.isApplied());
    EXPECT_EQ(std::get<EditResult::Applied>(result.value).outcome.summary,
              "Replaced the text \u00B7 2 remarks removed");
    EXPECT_EQ(session.text(), newText);
    EXPECT_EQ(session.parse().text, newText);
    EXPECT_EQ(session.song(), plain);
    EXPECT_FALSE(session.hasParseTask());
    EXPECT_EQ(bench.notices.back(), TextChange::source(true));
    EXPECT_EQ(session.history().undoName(), "Replace");
    EXPECT_EQ(session.activity().entries()[0].target, (ActivityTarget{"melody", sketch::BarRange{1, 1}}));

    session.undo();
    EXPECT_EQ(session.text(), handWrittenSketchText());
    EXPECT_EQ(session.song(), before);
    EXPECT_EQ(session.cachedLosses(), lossesBefore);
    EXPECT_EQ(session.activity().entries()[0].state, ActivityEntry::State::undone);
}

} // namespace
} // namespace ondrel::engine
