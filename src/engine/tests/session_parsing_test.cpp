#include "session_harness.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include "sketch/validation/parse_sketch.hpp"

namespace ondrel::engine {
namespace {

// A parser that notes every text it reads.
struct CountingParser {
    std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();

    DocumentSession::Parser parser() const {
        return [texts = texts, lock = lock](const std::string& text, sketch::ReadOptions options) {
            {
                std::lock_guard guard(*lock);
                texts->push_back(text);
            }
            return sketch::parseSketch(text, options);
        };
    }
};

TEST(SessionParsing, ATextThatDoesNotReadMakesAStaleSessionWithoutNotice) {
    SessionBench bench("melody = { c'4 \n");
    EXPECT_FALSE(bench.session->song());
    EXPECT_TRUE(bench.session->isStale());
    EXPECT_FALSE(bench.session->hasCurrentSong());
    EXPECT_EQ(bench.session->textRevision(), 0);
    EXPECT_TRUE(bench.notices.empty());
}

TEST(SessionParsing, KeystrokesDuringAParseAreReadOnceAsOneTypedChange) {
    CountingParser counting;
    SessionBench bench(cleanSketchText(), true, counting.parser());
    DocumentSession& session = *bench.session;
    const std::string first = withComment(cleanSketchText(), "a");
    const std::string second = withComment(cleanSketchText(), "ab");
    const std::string third = withComment(cleanSketchText(), "abc");

    session.typeText(first);
    EXPECT_TRUE(session.songIsBehindText());
    EXPECT_EQ(bench.manual.main->pending(), 1U);
    bench.manual.main->runPending(); // the task starts reading the first text
    session.typeText(second);
    session.typeText(third);
    // Two quick starts make one task.
    session.scheduleParse();
    EXPECT_EQ(bench.manual.main->pending(), 0U);
    EXPECT_EQ(session.textRevision(), 3);
    EXPECT_TRUE(session.activity().entries().empty());

    bench.manual.settle();
    // The first result was overtaken and dropped; the same task read the newest text; the
    // middle text was never read.
    EXPECT_EQ(*counting.texts, (std::vector<std::string>{cleanSketchText(), first, third}));
    EXPECT_EQ(session.parse().text, third);
    EXPECT_FALSE(session.songIsBehindText());
    EXPECT_FALSE(session.hasParseTask());
    EXPECT_EQ(bench.notices, (std::vector<TextChange>{TextChange::source(false), TextChange::source(false),
                                                       TextChange::source(false), TextChange::parseLanded(true)}));
    ASSERT_EQ(session.activity().entries().size(), 1U);
    const ActivityEntry& typed = session.activity().entries()[0];
    EXPECT_EQ(typed.actionName, "Edit in Source");
    EXPECT_EQ(typed.summary, "Edited in Source");
    EXPECT_EQ(typed.origin, EditOrigin::sourceTyping());
    EXPECT_EQ(typed.textBefore, DocumentSession::textHash(cleanSketchText()));
    EXPECT_EQ(typed.textAfter, DocumentSession::textHash(third));
}

TEST(SessionParsing, AParseOvertakenByACancelIsDroppedAndLeavesTheNewTaskAlone) {
    CountingParser counting;
    SessionBench bench(cleanSketchText(), true, counting.parser());
    DocumentSession& session = *bench.session;
    const std::string first = withComment(cleanSketchText(), "first");
    const std::string second = withComment(cleanSketchText(), "second");
    session.typeText(first);
    bench.manual.main->runPending(); // the task asks for the first text
    session.cancelParse();
    EXPECT_FALSE(session.hasParseTask());
    session.typeText(second);
    ASSERT_TRUE(session.hasParseTask());
    bench.manual.background->runPending(); // the cancelled parse of the first text ends
    bench.manual.main->runPending();       // the new task asks for the second text; the old result is dropped
    EXPECT_EQ(session.parse().text, cleanSketchText());
    EXPECT_TRUE(session.hasParseTask());
    bench.manual.settle();
    EXPECT_EQ(session.parse().text, second);
    EXPECT_FALSE(session.hasParseTask());
}

TEST(SessionParsing, TypingBackToTheReadTextInstallsItAtOnce) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    session.typeText(withComment(cleanSketchText(), "x"));
    session.typeText(cleanSketchText());
    EXPECT_EQ(bench.notices.back(), TextChange::parseLanded(true));
    EXPECT_FALSE(session.songIsBehindText());
    EXPECT_TRUE(session.hasCurrentSong());
    // Typing the same text changes nothing, not even the revision.
    session.typeText(cleanSketchText());
    EXPECT_EQ(session.textRevision(), 2);
    // Back at the text it began with, the burst counts as an (empty) typed change.
    EXPECT_EQ(session.activity().entries().size(), 1U);
    bench.manual.settle();
    EXPECT_EQ(bench.notices.size(), 3U);
}

TEST(SessionParsing, WaitingForTheParseOfTheCurrentText) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    int answers = 0;
    session.waitForParse([&](const sketch::ParseResult& parse) {
        ++answers;
        EXPECT_EQ(parse.text, cleanSketchText());
    });
    EXPECT_EQ(answers, 1);

    const std::string typed = withComment(cleanSketchText(), "typed");
    session.typeText(typed);
    std::optional<std::string> answered;
    session.waitForParse([&](const sketch::ParseResult& parse) { answered = parse.text; });
    EXPECT_FALSE(answered);
    // A cancelled task does not leave the waiter hanging: it waits for the next one.
    bench.manual.main->runPending();
    session.cancelParse();
    bench.manual.settle();
    EXPECT_EQ(answered, typed);
}

TEST(SessionParsing, CurrentParseAndRereading) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    const std::string typed = withComment(cleanSketchText(), "now");
    session.typeText(typed);
    EXPECT_EQ(session.currentParse().text, typed);
    EXPECT_FALSE(session.songIsBehindText());
    EXPECT_EQ(bench.notices.back(), TextChange::parseLanded(true));

    // Reading again a text that yields no song changes only the parse.
    SessionBench broken("melody = { c'4 \n");
    broken.session->rereadText();
    EXPECT_FALSE(broken.session->song());
    EXPECT_TRUE(broken.session->isStale());
    EXPECT_EQ(broken.notices, std::vector<TextChange>{TextChange::scales()});
}

TEST(SessionObservers, EachTextChangeOnceInOrder) {
    SessionBench bench(cleanSketchText());
    DocumentSession& session = *bench.session;
    std::vector<std::string> seen;
    std::optional<DocumentSession::ObserverToken> second;
    const auto first = session.observe([&](const TextChange&) {
        seen.push_back("first");
        // Removing the next observer during a notice: it still hears this notice.
        if (second) {
            session.removeObserver(*second);
            second.reset();
        }
    });
    second = session.observe([&](const TextChange&) { seen.push_back("second"); });
    session.typeText(withComment(cleanSketchText(), "one"));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    bench.manual.settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "first"}));
    session.removeObserver(first);
    session.typeText(withComment(cleanSketchText(), "two"));
    EXPECT_EQ(seen.size(), 3U);
}

TEST(SessionObservers, AGoneSessionEndsItsTasks) {
    SessionBench bench(cleanSketchText());
    bench.session->typeText(withComment(cleanSketchText(), "gone"));
    bench.manual.main->runPending();
    std::weak_ptr<DocumentSession> weak = bench.session;
    bench.session.reset();
    bench.manual.settle();
    EXPECT_TRUE(weak.expired());
}

// An audition target that notes what reached it.
class RecordingAuditioner : public Auditioning {
public:
    using Auditioning::hold;
    void audition(const std::vector<sketch::PerformedNote>& notes) override { auditioned += notes.size(); }
    std::optional<playback::HeldNote> hold(const std::vector<sketch::PerformedNote>&, bool uncapped) override {
        lastUncapped = uncapped;
        return playback::HeldNote{++holds};
    }
    void release(playback::HeldNote) override { ++releases; }
    void releaseAll() override { ++releases; }
    void stopPlayback() override {}
    void startClick(std::int64_t, std::int64_t, double, double) override {}
    void stopClick() override {}

    std::size_t auditioned = 0;
    std::int64_t holds = 0;
    int releases = 0;
    bool lastUncapped = false;
};

TEST(SessionAuditioning, PassesThroughWhileTheTargetExists) {
    ManualRuntime manual;
    auto target = std::make_shared<RecordingAuditioner>();
    bool enabled = false;
    auto session = DocumentSession::make(manual.runtime(), std::make_shared<MemoryDocument>(cleanSketchText()), true,
                                         target, [&] { return enabled; });
    const std::vector<sketch::PerformedNote> notes{
        sketch::PerformedNote("melody", "Melody", sketch::TrackKind::notes, sketch::Instrument(std::nullopt), 0, 1,
                              6000, 100)};
    // The edit's notes are handed on whatever the switch says; holds only while it is on.
    session->audition(notes);
    EXPECT_EQ(target->auditioned, 1U);
    EXPECT_FALSE(session->hold(notes));
    enabled = true;
    EXPECT_EQ(session->hold(notes, true), playback::HeldNote{1});
    EXPECT_TRUE(target->lastUncapped);
    session->release(playback::HeldNote{1});
    EXPECT_EQ(target->releases, 1);

    target.reset();
    session->audition(notes);
    EXPECT_FALSE(session->hold(notes));
    session->releaseAll();
}

} // namespace
} // namespace ondrel::engine
