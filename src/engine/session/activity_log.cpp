#include "engine/session/activity_log.hpp"

#include <algorithm>

namespace ondrel::engine {

namespace {

ActivityEntry makeActivityEntry(EditOrigin origin, std::string actionName, std::string summary,
                                ActivityEntry::Result result, std::optional<ActivityTarget> target,
                                std::optional<std::int64_t> textBefore, std::optional<std::int64_t> textAfter,
                                ActivityLog::Date date) {
    ActivityEntry entry;
    entry.id = sketch::UUID::make();
    entry.date = date;
    entry.origin = std::move(origin);
    entry.actionName = std::move(actionName);
    entry.summary = std::move(summary);
    entry.result = std::move(result);
    entry.state = ActivityEntry::State::applied;
    entry.target = std::move(target);
    entry.textBefore = textBefore;
    entry.textAfter = textAfter;
    return entry;
}

} // namespace

std::optional<ActivityTarget> ActivityTarget::between(const sketch::Song& before, const sketch::Song& after) {
    if (before.tracks.size() != after.tracks.size()) {
        return std::nullopt;
    }
    for (std::size_t t = 0; t < after.tracks.size(); ++t) {
        if (before.tracks[t].variableName != after.tracks[t].variableName) {
            return std::nullopt;
        }
    }
    std::optional<ActivityTarget> chosen;
    for (std::size_t t = 0; t < after.tracks.size(); ++t) {
        const auto& was = before.tracks[t].bars;
        const auto& is = after.tracks[t].bars;
        if (was.size() != is.size()) {
            if (!is.empty()) {
                const std::int64_t first = is.front().number;
                return ActivityTarget{after.tracks[t].variableName,
                                      sketch::BarRange{first, std::max(first, is.back().number)}};
            }
            continue;
        }
        if (chosen) {
            continue;
        }
        std::optional<std::int64_t> lowest;
        std::optional<std::int64_t> highest;
        for (std::size_t i = 0; i < is.size(); ++i) {
            if (!(was[i] == is[i])) {
                const std::int64_t number = is[i].number;
                lowest = lowest ? std::min(*lowest, number) : number;
                highest = highest ? std::max(*highest, number) : number;
            }
        }
        if (lowest) {
            chosen = ActivityTarget{after.tracks[t].variableName, sketch::BarRange{*lowest, *highest}};
        }
    }
    return chosen;
}

void ActivityLog::setEntries(std::vector<ActivityEntry> entries) {
    if (entries.size() > limit) {
        entries.resize(limit);
    }
    if (entries == entries_) {
        return;
    }
    entries_ = std::move(entries);
    changed();
}

sketch::UUID ActivityLog::append(ActivityEntry entry) {
    const sketch::UUID id = entry.id;
    entries_.insert(entries_.begin(), std::move(entry));
    if (entries_.size() > limit) {
        entries_.resize(limit);
    }
    changed();
    return id;
}

sketch::UUID ActivityLog::recordApplied(EditOrigin origin, std::string actionName, std::string summary,
                                        std::optional<ActivityTarget> target, std::optional<std::int64_t> textBefore,
                                        std::optional<std::int64_t> textAfter, Date date) {
    endTypingBurst();
    return append(makeActivityEntry(std::move(origin), std::move(actionName), std::move(summary),
                                    ActivityEntry::Result::applied(), std::move(target), textBefore, textAfter,
                                    date));
}

sketch::UUID ActivityLog::recordRefused(EditOrigin origin, std::string actionName, std::string message, Date date) {
    std::string summary = message;
    return append(makeActivityEntry(std::move(origin), std::move(actionName), std::move(summary),
                                    ActivityEntry::Result::refused(std::move(message)), std::nullopt, std::nullopt,
                                    std::nullopt, date));
}

sketch::UUID ActivityLog::recordWaiting(EditOrigin origin, std::string actionName, std::string message, Date date) {
    endTypingBurst();
    std::string summary = actionName;
    return append(makeActivityEntry(std::move(origin), std::move(actionName), std::move(summary),
                                    ActivityEntry::Result::waiting(std::move(message)), std::nullopt, std::nullopt,
                                    std::nullopt, date));
}

void ActivityLog::endTypingBurst() {
    openTyping_.reset();
    pendingTyping_.reset();
}

void ActivityLog::update(const sketch::UUID& id, const std::function<void(ActivityEntry&)>& change) {
    for (auto& entry : entries_) {
        if (entry.id == id) {
            const ActivityEntry before = entry;
            change(entry);
            if (!(entry == before)) {
                changed();
            }
            return;
        }
    }
}

void ActivityLog::mark(const sketch::UUID& id, ActivityEntry::State state) {
    update(id, [state](ActivityEntry& entry) { entry.state = state; });
}

std::optional<ActivityEntry> ActivityLog::newestUndoable() const {
    for (const auto& entry : entries_) {
        if (entry.isUndoable()) {
            return entry;
        }
    }
    return std::nullopt;
}

void ActivityLog::recordTyping(std::int64_t errorsBefore, std::int64_t errorsAfter, std::int64_t textBefore,
                               std::int64_t textAfter, Date date) {
    std::int64_t baseErrors = errorsBefore;
    std::int64_t baseText = textBefore;
    if (pendingTyping_) {
        baseErrors = pendingTyping_->first;
        baseText = pendingTyping_->second;
    }
    if (baseErrors < errorsAfter) {
        pendingTyping_ = std::make_pair(baseErrors, baseText);
        return;
    }
    pendingTyping_.reset();
    if (openTyping_) {
        for (auto& entry : entries_) {
            if (entry.id == *openTyping_) {
                entry.date = date;
                entry.textAfter = textAfter;
                entry.state = ActivityEntry::State::applied;
                changed();
                return;
            }
        }
    }
    const sketch::UUID id = append(makeActivityEntry(EditOrigin::sourceTyping(), "Edit in Source", "Edited in Source",
                                                     ActivityEntry::Result::applied(), std::nullopt, baseText,
                                                     textAfter, date));
    openTyping_ = id;
}

bool ActivityLog::noteTextRestored(std::int64_t hash) {
    const auto markFirst = [&](ActivityEntry::State from, auto matches, ActivityEntry::State to) {
        for (auto& entry : entries_) {
            if (entry.origin.isSource() && entry.state == from && matches(entry)) {
                entry.state = to;
                changed();
                return true;
            }
        }
        return false;
    };
    const bool marked =
        markFirst(ActivityEntry::State::applied, [&](const ActivityEntry& e) { return e.textBefore == hash; },
                  ActivityEntry::State::undone) ||
        markFirst(ActivityEntry::State::undone, [&](const ActivityEntry& e) { return e.textAfter == hash; },
                  ActivityEntry::State::applied);
    if (!marked) {
        return false;
    }
    endTypingBurst();
    return true;
}

std::uint64_t ActivityLog::observe(std::function<void()> callback) {
    const std::uint64_t id = nextObserver++;
    observers.add(id, std::move(callback));
    return id;
}

void ActivityLog::removeObserver(std::uint64_t id) { observers.removeAll(id); }

void ActivityLog::changed() { observers.notify(); }

} // namespace ondrel::engine
