#pragma once

// The per-document object through which every reader and writer of one open sketch goes.
// It owns the text, the latest parse and the song that edits are made against, the undo
// history, the activity log and the observers; every change to the text passes through it.
// It lives on the main thread; only the parser of its background parse runs elsewhere.

#include "engine/runtime/observer_list.hpp"
#include "engine/runtime/runtime.hpp"
#include "engine/session/activity_log.hpp"
#include "engine/session/auditioning.hpp"
#include "engine/session/document_text.hpp"
#include "engine/session/edit_origin.hpp"
#include "engine/session/edit_result.hpp"
#include "engine/session/session_change.hpp"
#include "engine/session/text_change.hpp"
#include "engine/session/undo_history.hpp"
#include "sketch/reader/parse_result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::engine {

class DocumentSession : public std::enable_shared_from_this<DocumentSession> {
    struct Passkey {};

public:
    using TextChange = engine::TextChange;
    using EditDelta = engine::EditDelta;
    using ObserverToken = engine::ObserverToken;
    using Pane = engine::Pane;
    using Parser = std::function<sketch::ParseResult(const std::string& text, sketch::ReadOptions options)>;

    // The observed properties; writing one announces it only when the value changed
    // (`parse` and `pendingEdit` announce every write).
    enum class Property {
        parse,
        song,
        isStale,
        songIsBehindText,
        topUndoEntry,
        rewriteConfirmed,
        isRequestingRewriteConfirmation,
        pendingEdit,
    };

    // What an undo step puts back.
    struct Snapshot {
        std::optional<sketch::Song> song;
        std::string text;
        std::optional<std::vector<std::string>> losses;
    };
    // The activity entry an undo step re-marks, and the state to give it.
    struct EntryMark {
        sketch::UUID id;
        ActivityEntry::State state = ActivityEntry::State::undone;
    };
    // The start of typing whose parse has not landed yet.
    struct TypingBurst {
        std::int64_t textBefore = 0;
        std::int64_t errorsBefore = 0;
    };
    // A change that waits for the user's agreement to rewrite the file.
    struct PendingEdit {
        sketch::Song song;
        std::string name;
        std::optional<std::string> undoName;
        EditOrigin origin;
        sketch::UUID entry;
        std::function<void(const sketch::EditOutcome&)> whenConfirmed;
        sketch::EditOutcome outcome;
    };

    // A new session over the document's text, read at once on the calling (main) thread.
    // No notice is sent. Without a parser, the song builder's parse entry reads the text.
    static std::shared_ptr<DocumentSession> make(Runtime runtime, std::shared_ptr<DocumentText> document,
                                                 bool sharesTextUndo, std::weak_ptr<Auditioning> auditioner,
                                                 std::function<bool()> auditionEnabled,
                                                 sketch::ReadOptions readOptions = {}, Parser parser = {});
    DocumentSession(Passkey, Runtime runtime, std::shared_ptr<DocumentText> document, bool sharesTextUndo,
                    std::weak_ptr<Auditioning> auditioner, std::function<bool()> auditionEnabled,
                    sketch::ReadOptions readOptions, Parser parser);
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    // --- State ---
    const std::string& text() const { return text_; }
    std::int64_t textRevision() const { return textRevision_; }
    const sketch::ParseResult& parse() const { return parse_; }
    const std::optional<sketch::Song>& song() const { return song_; }
    bool isStale() const { return isStale_; }
    bool songIsBehindText() const { return songIsBehindText_; }
    UndoHistory& history() { return history_; }
    const UndoHistory& history() const { return history_; }
    ActivityLog& activity() { return activity_; }
    const ActivityLog& activity() const { return activity_; }
    const std::optional<sketch::UUID>& topUndoEntry() const { return topUndoEntry_; }
    bool rewriteConfirmed() const { return rewriteConfirmed_; }
    bool isRequestingRewriteConfirmation() const { return isRequestingRewriteConfirmation_; }
    const std::optional<PendingEdit>& pendingEdit() const { return pendingEdit_; }
    bool isSourceMenuEditing() const { return isSourceMenuEditing_; }
    const std::optional<TypingBurst>& typingBurst() const { return typingBurst_; }
    std::int64_t parseGeneration() const { return parseGeneration_; }
    bool hasParseTask() const { return parseTask_ != nullptr; }
    bool sharesTextUndo() const { return sharesTextUndo_; }
    sketch::ReadOptions readOptions() const { return readOptions_; }
    const std::shared_ptr<DocumentText>& document() const { return document_; }
    const std::weak_ptr<Auditioning>& auditioner() const { return auditioner_; }

    // --- The host's hooks ---
    // When installed, `undo()` calls it instead of using the history.
    std::function<void()> hostUndo;
    // An object of the host's choosing, kept alive for it; the session never uses it.
    std::shared_ptr<void> undoHost;
    // True while the host's text undo or redo runs.
    std::function<bool()> textUndoActive;
    // True while the source editor's own undo or redo runs.
    std::function<bool()> sourceUndoActive;
    // Clears the source editor's own undo stack.
    std::function<void()> clearSourceUndo;

    // --- Observers ---
    ObserverToken observe(std::function<void(const TextChange&)> call);
    void removeObserver(const ObserverToken& token);
    std::uint64_t observeProperties(std::function<void(Property)> call) { return properties.observe(std::move(call)); }
    void removePropertyObserver(std::uint64_t id) { properties.remove(id); }

    // --- Parsing ---
    // A song exists, is not stale and is not behind the text.
    bool hasCurrentSong() const { return song_.has_value() && !isStale_ && !songIsBehindText_; }
    // The parse of the current text, read at once when the installed one lags behind.
    const sketch::ParseResult& currentParse();
    // Calls `done` with the parse of the current text once the background parse brought it
    // (at once when it is already there).
    void waitForParse(std::function<void(const sketch::ParseResult&)> done);
    // Reads the unchanged text again at once and sends `scales`.
    void rereadText();
    // Starts the background parse unless the parse matches the text or one is running.
    void scheduleParse();
    // Makes every running parse's result be dropped.
    void cancelParse();
    static std::int64_t errorCount(const sketch::ParseResult& parse);
    static std::int64_t textHash(const std::string& text);
    // Unequal UTF-8 lengths are unequal without comparing the texts.
    static bool textMatches(const std::string& a, const std::string& b);

    // --- Auditioning, passed through to the auditioner while it exists ---
    void audition(const std::vector<sketch::PerformedNote>& notes);
    // The holds sound only while `auditionEnabled` answers true.
    std::optional<playback::HeldNote> hold(const std::vector<sketch::PerformedNote>& notes);
    std::optional<playback::HeldNote> hold(const std::vector<sketch::PerformedNote>& notes, bool uncapped);
    void release(playback::HeldNote held);
    void releaseAll();
    void stopPlayback();
    void startClick(std::int64_t beatsPerBar, std::int64_t accent, double delay, double beatLength);
    void stopClick();

    // --- Applying changes ---
    EditResult apply(const SessionChange& change, const EditOrigin& origin,
                     std::function<void(const sketch::EditOutcome&)> whenConfirmed = {});
    // Applies a closure change; the error of a failed result, none otherwise.
    std::optional<sketch::GridError> edit(const std::string& name, const EditOrigin& origin,
                                          std::function<sketch::Song(const sketch::Song&)> body);

    // --- Rewrite confirmation and whole-text replacement ---
    // What writing the song back would change in the current text; empty when nothing.
    std::vector<std::string> rewriteLosses();
    // The cached losses when they belong to the current text; never computes.
    std::optional<std::vector<std::string>> cachedLosses() const;
    bool needsRewriteConfirmation();
    void confirmRewrite();
    void declineRewrite();
    void dropPendingEdit(const std::string& reason);
    EditResult replaceText(const std::string& newText, const std::string& name, const std::string& summary,
                           const EditOrigin& origin);

    // --- Source typing and undo ---
    // Typed text: taken at once, read in the background.
    void typeText(const std::string& newText);
    // Text read at once (source-menu commands, the editor's own undo and redo).
    void updateText(const std::string& newText);
    // Answers the text before the command.
    std::string beginSourceMenuEdit();
    void finishSourceMenuEdit(const std::string& textBefore, const std::string& actionName,
                              const std::string& summary);
    void undo();
    // Whether the activity tab may offer undo for the entry.
    bool canUndo(const ActivityEntry& entry) const;
    // Clears the session's undo history (`grid`) or the source editor's.
    void clearUndo(bool grid);
    // An undo or redo of some kind is running.
    bool isReplayingUndo() const;

    static constexpr const char* textChangedReason = "The text changed before you confirmed";

    static std::optional<EditDelta> editDelta(const std::optional<sketch::Song>& before, const sketch::Song& after) {
        return engine::editDelta(before, after);
    }
    static bool keepsRange(const std::optional<sketch::Song>& before, const std::optional<sketch::Song>& after) {
        return engine::keepsRange(before, after);
    }

private:
    struct ParseTask;
    struct LossCache {
        std::string text;
        std::vector<std::string> losses;
    };

    void notify(const TextChange& change);
    void installParse(sketch::ParseResult result);
    void settleParse();
    void startParseTask();
    void runParse(std::int64_t generation, const std::shared_ptr<ParseTask>& task);
    void parseStep(std::int64_t generation, const std::shared_ptr<ParseTask>& task);
    void parseArrived(std::int64_t generation, const std::shared_ptr<ParseTask>& task, const std::string& parsedText,
                      Attempt<sketch::ParseResult> attempt);
    void endParseTask(std::int64_t generation, const std::shared_ptr<ParseTask>& task, bool clear);
    std::vector<sketch::Finding> errorFindings() const;

    void commit(const sketch::Song& song, const std::string& summary, const std::string& name,
                const std::optional<std::string>& undoName, const EditOrigin& origin,
                const std::optional<sketch::UUID>& entry);
    void writeSong(const sketch::Song& song, const std::string& label, const std::optional<EntryMark>& mark);
    void recordUndoStep(Snapshot snapshot, const std::string& label, const std::optional<EntryMark>& mark);
    EditResult recordRefusal(EditResult result, const EditOrigin& origin, const std::string& name);
    EditResult waitForConsent(sketch::EditOutcome outcome, const std::optional<std::string>& undoName,
                              std::vector<std::string> losses, const EditOrigin& origin, const std::string& name,
                              std::function<void(const sketch::EditOutcome&)> whenConfirmed);
    void restore(const Snapshot& snapshot, const std::string& label, const std::optional<EntryMark>& mark);
    ActivityEntry newEntry(const EditOrigin& origin, const std::string& actionName, const std::string& summary,
                           ActivityEntry::Result result, std::optional<ActivityTarget> target) const;
    std::string undoLabel(const std::string& label) const;
    // " · 2 remarks removed" after a summary; empty below one.
    static std::string removedRemarksText(std::int64_t count);
    void setText(std::string text);

    Runtime runtime;
    std::shared_ptr<DocumentText> document_;
    std::weak_ptr<Auditioning> auditioner_;
    std::function<bool()> auditionEnabled;
    sketch::ReadOptions readOptions_;
    Parser parser;
    bool sharesTextUndo_ = false;

    std::string text_;
    std::int64_t textRevision_ = 0;
    sketch::ParseResult parse_;
    std::optional<sketch::Song> song_;
    bool isStale_ = false;
    bool songIsBehindText_ = false;
    UndoHistory history_;
    ActivityLog activity_;
    bool isSourceMenuEditing_ = false;
    std::optional<sketch::UUID> topUndoEntry_;
    bool rewriteConfirmed_ = false;
    bool isRequestingRewriteConfirmation_ = false;
    std::optional<PendingEdit> pendingEdit_;
    std::optional<LossCache> lossCache;
    std::shared_ptr<ParseTask> parseTask_;
    std::int64_t parseGeneration_ = 0;
    std::optional<TypingBurst> typingBurst_;

    ObserverList<ObserverToken, const TextChange&> observers;
    ChangeNotices<Property> properties;
};

} // namespace ondrel::engine
