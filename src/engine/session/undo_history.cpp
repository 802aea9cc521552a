#include "engine/session/undo_history.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace ondrel::engine {

namespace {

void trimUndoList(std::vector<UndoHistory::Step>& steps) {
    if (steps.size() > UndoHistory::limit) {
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() - UndoHistory::limit));
    }
}

// Removes the newest step with that id and hands it back; none when the list lacks it.
std::optional<UndoHistory::Step> takeUndoStep(std::vector<UndoHistory::Step>& steps, const sketch::UUID& id) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->id == id) {
            UndoHistory::Step step = std::move(*it);
            steps.erase(std::next(it).base());
            return step;
        }
    }
    return std::nullopt;
}

// Sets `flag` for the duration of one call and restores what it held before, also when the
// call throws.
class UndoFlagScope {
public:
    explicit UndoFlagScope(bool& flag) : flag(flag), saved(flag) { flag = true; }
    ~UndoFlagScope() { flag = saved; }
    UndoFlagScope(const UndoFlagScope&) = delete;
    UndoFlagScope& operator=(const UndoFlagScope&) = delete;

private:
    bool& flag;
    bool saved;
};

} // namespace

UndoHistory::Step UndoHistory::record(std::string name, std::function<void()> run) {
    Step step{sketch::UUID::make(), std::move(name), std::move(run)};
    if (isUndoing_) {
        redoSteps_.push_back(step);
    } else {
        undoSteps_.push_back(step);
        if (!isRedoing_) {
            redoSteps_.clear();
        }
    }
    trimUndoList(undoSteps_);
    trimUndoList(redoSteps_);
    if (onEvent) {
        onEvent(Event::recorded(step));
    }
    return step;
}

bool UndoHistory::perform(const Step& step) { return perform(step.id); }

bool UndoHistory::perform(const sketch::UUID& stepID) {
    if (auto step = takeUndoStep(undoSteps_, stepID)) {
        UndoFlagScope scope(isUndoing_);
        if (step->run) {
            step->run();
        }
        return true;
    }
    if (auto step = takeUndoStep(redoSteps_, stepID)) {
        UndoFlagScope scope(isRedoing_);
        if (step->run) {
            step->run();
        }
        return true;
    }
    return false;
}

bool UndoHistory::undo() {
    if (undoSteps_.empty()) {
        return false;
    }
    return perform(undoSteps_.back().id);
}

bool UndoHistory::redo() {
    if (redoSteps_.empty()) {
        return false;
    }
    return perform(redoSteps_.back().id);
}

void UndoHistory::removeAll() {
    undoSteps_.clear();
    redoSteps_.clear();
    if (onEvent) {
        onEvent(Event::cleared());
    }
}

void UndoHistory::clearRedo() { redoSteps_.clear(); }

std::string UndoHistory::undoName() const { return undoSteps_.empty() ? std::string() : undoSteps_.back().name; }

std::string UndoHistory::redoName() const { return redoSteps_.empty() ? std::string() : redoSteps_.back().name; }

} // namespace ondrel::engine
