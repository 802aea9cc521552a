#include "engine/session/undo_history.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::engine {
namespace {

std::vector<std::string> stepNames(const std::vector<UndoHistory::Step>& steps) {
    std::vector<std::string> names;
    for (const auto& step : steps) {
        names.push_back(step.name);
    }
    return names;
}

TEST(UndoHistory, KeepsTheNewest200StepsOfEachList) {
    UndoHistory history;
    const UndoHistory::Step first = history.record("step 0", [] {});
    for (int i = 1; i <= 200; ++i) {
        history.record("step " + std::to_string(i), [] {});
    }
    ASSERT_EQ(history.undoSteps().size(), 200U);
    EXPECT_EQ(history.undoSteps().front().name, "step 1");
    EXPECT_EQ(history.undoName(), "step 200");
    EXPECT_FALSE(history.perform(first));
}

TEST(UndoHistory, FilesStepsByWhatIsRunning) {
    UndoHistory history;
    int events = 0;
    history.onEvent = [&](const UndoHistory::Event& event) {
        if (std::holds_alternative<UndoHistory::Event::Recorded>(event.value)) {
            ++events;
        }
    };
    // Each step records its inverse, as the document session's restores do.
    std::function<void(const std::string&)> recordChange = [&](const std::string& name) {
        history.record(name, [&, name] { recordChange(name); });
    };
    recordChange("A");
    recordChange("B");
    EXPECT_EQ(events, 2);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(events, 3);
    EXPECT_EQ(stepNames(history.undoSteps()), std::vector<std::string>{"A"});
    EXPECT_EQ(stepNames(history.redoSteps()), std::vector<std::string>{"B"});
    EXPECT_TRUE(history.canRedo());
    EXPECT_FALSE(history.isUndoing());

    // A step recorded while redoing goes to the undo list and keeps the other redo steps.
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(stepNames(history.redoSteps()), (std::vector<std::string>{"B", "A"}));
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(stepNames(history.undoSteps()), std::vector<std::string>{"A"});
    EXPECT_EQ(stepNames(history.redoSteps()), std::vector<std::string>{"B"});

    // A fresh change empties the redo list.
    history.record("C", [] {});
    EXPECT_TRUE(history.redoSteps().empty());
    EXPECT_EQ(history.redoName(), "");
}

TEST(UndoHistory, PerformsAStepFromTheMiddleAndRestoresNestedFlags) {
    UndoHistory history;
    std::vector<std::string> ran;
    bool innerSawUndoing = false;
    bool outerStillUndoing = false;
    const auto a = history.record("A", [&] { ran.push_back("A"); });
    const auto b = history.record("B", [&] {
        ran.push_back("B");
        // An undo inside a step that is itself being undone.
        history.perform(a);
        innerSawUndoing = history.isUndoing();
        outerStillUndoing = history.isUndoing();
    });
    history.record("C", [&] { ran.push_back("C"); });
    ASSERT_TRUE(history.perform(b));
    EXPECT_EQ(ran, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(innerSawUndoing);
    EXPECT_TRUE(outerStillUndoing);
    EXPECT_FALSE(history.isUndoing());
    EXPECT_EQ(stepNames(history.undoSteps()), std::vector<std::string>{"C"});
    EXPECT_FALSE(history.perform(b));
}

TEST(UndoHistory, ClearingReportsOnlyRemoveAll) {
    UndoHistory history;
    int cleared = 0;
    history.onEvent = [&](const UndoHistory::Event& event) {
        cleared += std::holds_alternative<UndoHistory::Event::Cleared>(event.value) ? 1 : 0;
    };
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(history.undoName(), "");
    history.removeAll();
    EXPECT_EQ(cleared, 1);
    history.clearRedo();
    EXPECT_EQ(cleared, 1);
}

} // namespace
} // namespace ondrel::engine
