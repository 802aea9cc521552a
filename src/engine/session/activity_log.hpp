#pragma once

// The per-document list of what happened to a sketch's text in this run, newest first:
// applied, refused and waiting changes, and bursts of typing merged into one entry.

#include "engine/runtime/observer_list.hpp"
#include "engine/session/edit_origin.hpp"
#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/uuid.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::engine {

// The track and bars a change touched.
struct ActivityTarget {
    std::string track;
    sketch::BarRange bars;

    // The first track whose bars changed from `before` to `after`, with the changed bars;
    // a track that gained or lost bars is named with its whole bar range. None when the
    // track lists differ in names or order.
    static std::optional<ActivityTarget> between(const sketch::Song& before, const sketch::Song& after);

    bool operator==(const ActivityTarget&) const = default;
};

struct ActivityEntry {
    class Result {
    public:
        struct Refused {
            std::string message;
            bool operator==(const Refused&) const = default;
        };
        struct Waiting {
            std::string message;
            bool operator==(const Waiting&) const = default;
        };
        struct Applied {
            bool operator==(const Applied&) const = default;
        };

        std::variant<Refused, Waiting, Applied> value;

        static Result refused(std::string message) { return Result{Refused{std::move(message)}}; }
        static Result waiting(std::string message) { return Result{Waiting{std::move(message)}}; }
        static Result applied() { return Result{Applied{}}; }

        bool isApplied() const { return std::holds_alternative<Applied>(value); }

        bool operator==(const Result&) const = default;
    };

    enum class State { applied, undone };

    sketch::UUID id;
    std::chrono::system_clock::time_point date;
    EditOrigin origin;
    std::string actionName;
    std::string summary;
    Result result;
    State state = State::applied;
    std::optional<ActivityTarget> target;
    // Hashes of the whole text before and after; only entries from the source editor.
    std::optional<std::int64_t> textBefore;
    std::optional<std::int64_t> textAfter;

    bool isUndoable() const { return result.isApplied() && state == State::applied; }

    bool operator==(const ActivityEntry&) const = default;
};

class ActivityLog {
public:
    static constexpr std::size_t limit = 500;
    using Date = std::chrono::system_clock::time_point;

    ActivityLog() = default;
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    // Newest at index 0.
    const std::vector<ActivityEntry>& entries() const { return entries_; }
    // Replaces the whole list (trimmed to the limit); tells observers only when it differs.
    void setEntries(std::vector<ActivityEntry> entries);

    // Inserts at index 0 and drops the oldest entries beyond the limit.
    sketch::UUID append(ActivityEntry entry);
    // Closes the typing burst, then appends an applied entry.
    sketch::UUID recordApplied(EditOrigin origin, std::string actionName, std::string summary,
                               std::optional<ActivityTarget> target, std::optional<std::int64_t> textBefore,
                               std::optional<std::int64_t> textAfter, Date date);
    // Appends a refused entry; an open typing burst stays open.
    sketch::UUID recordRefused(EditOrigin origin, std::string actionName, std::string message, Date date);
    // Closes the typing burst, then appends a waiting entry.
    sketch::UUID recordWaiting(EditOrigin origin, std::string actionName, std::string message, Date date);
    void endTypingBurst();
    // Lets `change` edit the first entry with that id in place; nothing without one.
    void update(const sketch::UUID& id, const std::function<void(ActivityEntry&)>& change);
    void mark(const sketch::UUID& id, ActivityEntry::State state);
    std::optional<ActivityEntry> newestUndoable() const;
    // One typed change: merged into the open burst's entry, or held back while the text has
    // more errors than when the burst began.
    void recordTyping(std::int64_t errorsBefore, std::int64_t errorsAfter, std::int64_t textBefore,
                      std::int64_t textAfter, Date date);
    // After an undo or redo of the text: marks the source entry it reverses (or redoes);
    // true when one was marked.
    bool noteTextRestored(std::int64_t hash);

    // The open burst's entry, and the start of a burst not yet recorded (errors, text hash).
    const std::optional<sketch::UUID>& openTyping() const { return openTyping_; }
    const std::optional<std::pair<std::int64_t, std::int64_t>>& pendingTyping() const { return pendingTyping_; }

    // Called after every change of the entries.
    std::uint64_t observe(std::function<void()> callback);
    void removeObserver(std::uint64_t id);

private:
    void changed();

    std::vector<ActivityEntry> entries_;
    std::optional<sketch::UUID> openTyping_;
    std::optional<std::pair<std::int64_t, std::int64_t>> pendingTyping_;
    std::uint64_t nextObserver = 1;
    ObserverList<std::uint64_t> observers;
};

} // namespace ondrel::engine
