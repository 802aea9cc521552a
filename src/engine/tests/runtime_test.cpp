#include "engine/runtime/observer_list.hpp"
#include "engine/runtime/runtime.hpp"
#include "engine/runtime/thread_runtime.hpp"
#include "session_harness.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::engine {
namespace {

TEST(Runtime, OffMainWorkDeliversItsValueOrItsError) {
    ManualRuntime manual;
    std::optional<int> value;
    bool failed = false;
    runOffMain(manual.runtime(), [] { return 42; }, [&](Attempt<int> attempt) { value = attempt.value; });
    runOffMain(
        manual.runtime(), []() -> int { throw std::runtime_error("no"); },
        [&](Attempt<int> attempt) { failed = !attempt.succeeded() && attempt.error; });
    EXPECT_EQ(manual.main->pending(), 0U);
    manual.background->runPending();
    EXPECT_FALSE(value);
    manual.main->runPending();
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(failed);
}

TEST(Runtime, ChangeNoticesAnnounceOnlyRealChanges) {
    ChangeNotices<int> notices;
    std::vector<int> heard;
    const auto id = notices.observe([&](int property) { heard.push_back(property); });
    int field = 1;
    notices.assign(field, 1, 7);
    notices.assign(field, 2, 7);
    notices.assignAlways(field, 2, 8);
    EXPECT_EQ(heard, (std::vector<int>{7, 8}));
    notices.remove(id);
    notices.assign(field, 3, 7);
    EXPECT_EQ(heard.size(), 2U);
}

// The real runtime: a session whose text is read on a pool thread and installed on the
// thread that runs the loop.
TEST(Runtime, ASessionParsesOnTheThreadsOfTheRealRuntime) {
    auto loop = std::make_shared<LoopMainQueue>();
    auto pool = std::make_shared<ThreadBackground>(2);
    auto clock = std::make_shared<SystemClock>(loop);
    auto session = DocumentSession::make(Runtime{loop, pool, clock},
                                         std::make_shared<MemoryDocument>(cleanSketchText()), true, {}, {});
    const std::string typed = cleanSketchText() + "% typed\n";
    session->observe([&](const TextChange& change) {
        if (std::holds_alternative<TextChange::ParseLanded>(change.value)) {
            loop->quit();
        }
    });
    session->typeText(typed);
    loop->run();
    EXPECT_EQ(session->parse().text, typed);
    EXPECT_TRUE(session->hasCurrentSong());

    // A timer of zero delay still runs later, through the loop.
    bool fired = false;
    clock->after(0, [&] {
        fired = true;
        loop->quit();
    });
    EXPECT_FALSE(fired);
    loop->run();
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace ondrel::engine
