#pragma once

// Two bounded stacks of undoable steps. A step stores no difference, only an action that
// puts the document back; the action records its own inverse, and while a step runs the
// history files that new step on the opposite stack. That is how redo comes about.

#include "sketch/model/uuid.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::engine {

class UndoHistory {
public:
    static constexpr std::size_t limit = 200;

    struct Step {
        sketch::UUID id;
        std::string name;
        std::function<void()> run;
    };

    class Event {
    public:
        struct Recorded {
            Step step;
        };
        struct Cleared {};

        std::variant<Recorded, Cleared> value;

        static Event recorded(Step step) { return Event{Recorded{std::move(step)}}; }
        static Event cleared() { return Event{Cleared{}}; }
    };

    UndoHistory() = default;
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Records a step with a fresh id: on the redo list while a step is being undone,
    // otherwise on the undo list, emptying the redo list unless a step is being redone.
    Step record(std::string name, std::function<void()> run);
    // Runs the step with that id when either list still holds it (undo list first, each
    // searched from the newest); false when neither does.
    bool perform(const Step& step);
    bool perform(const sketch::UUID& stepID);
    bool undo();
    bool redo();
    // Empties both lists and reports `cleared`, also when they were empty.
    void removeAll();
    // Empties the redo list without an event.
    void clearRedo();

    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    // The name of the newest step of each list, the empty text when there is none.
    std::string undoName() const;
    std::string redoName() const;

    // Oldest first, newest last.
    const std::vector<Step>& undoSteps() const { return undoSteps_; }
    const std::vector<Step>& redoSteps() const { return redoSteps_; }
    bool isUndoing() const { return isUndoing_; }
    bool isRedoing() const { return isRedoing_; }

    // Told of every recording (after the lists changed) and every clearing.
    std::function<void(const Event&)> onEvent;

private:
    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    bool isUndoing_ = false;
    bool isRedoing_ = false;
};

} // namespace ondrel::engine
