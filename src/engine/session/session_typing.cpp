#include "engine/session/document_session.hpp"

#include <utility>

namespace ondrel::engine {

bool DocumentSession::isReplayingUndo() const {
    return history_.isUndoing() || history_.isRedoing() || (textUndoActive && textUndoActive()) ||
           (sourceUndoActive && sourceUndoActive());
}

void DocumentSession::typeText(const std::string& newText) {
    if (textMatches(newText, text_)) {
        return;
    }
    dropPendingEdit(textChangedReason);
    properties.assign(topUndoEntry_, std::nullopt, Property::topUndoEntry);
    if (sharesTextUndo_ && !isReplayingUndo()) {
        history_.clearRedo();
    }
    if (!typingBurst_) {
        typingBurst_ = TypingBurst{textHash(text_), errorCount(parse_)};
    }
    setText(newText);
    properties.assign(songIsBehindText_, true, Property::songIsBehindText);
    document_->storeText(text_);
    notify(TextChange::source(false));
    if (textMatches(parse_.text, text_)) {
        installParse(parse_);
    } else {
        scheduleParse();
    }
}

void DocumentSession::updateText(const std::string& newText) {
    if (newText == text_) {
        return;
    }
    dropPendingEdit(textChangedReason);
    properties.assign(topUndoEntry_, std::nullopt, Property::topUndoEntry);
    if (sharesTextUndo_ && !isReplayingUndo()) {
        history_.clearRedo();
    }
    cancelParse();
    const std::int64_t hashBefore = textHash(text_);
    const std::int64_t errorsBefore = errorCount(parse_);
    typingBurst_.reset();
    properties.assign(songIsBehindText_, false, Property::songIsBehindText);
    setText(newText);
    properties.assignAlways(parse_, parser(text_, readOptions_), Property::parse);
    const bool hasSong = parse_.song.has_value();
    if (!hasSong) {
        properties.assign(isStale_, true, Property::isStale);
    } else {
        properties.assign(song_, parse_.song, Property::song);
        properties.assign(isStale_, false, Property::isStale);
    }
    document_->storeText(text_);
    notify(TextChange::source(hasSong));
    if (isSourceMenuEditing_) {
        return;
    }
    const std::int64_t hashAfter = textHash(text_);
    if (isReplayingUndo() && activity_.noteTextRestored(hashAfter)) {
        return;
    }
    activity_.recordTyping(errorsBefore, errorCount(parse_), hashBefore, hashAfter, runtime.date());
}

std::string DocumentSession::beginSourceMenuEdit() {
    isSourceMenuEditing_ = true;
    return text_;
}

void DocumentSession::finishSourceMenuEdit(const std::string& textBefore, const std::string& actionName,
                                           const std::string& summary) {
    isSourceMenuEditing_ = false;
    if (textBefore == text_) {
        return;
    }
    activity_.endTypingBurst();
    ActivityEntry entry =
        newEntry(EditOrigin::sourceMenu(), actionName, summary, ActivityEntry::Result::applied(), std::nullopt);
    entry.textBefore = textHash(textBefore);
    entry.textAfter = textHash(text_);
    activity_.append(std::move(entry));
}

void DocumentSession::undo() {
    if (hostUndo) {
        hostUndo();
        return;
    }
    if (history_.canUndo()) {
        history_.perform(history_.undoSteps().back().id);
    }
}

void DocumentSession::restore(const Snapshot& snapshot, const std::string& label,
                              const std::optional<EntryMark>& mark) {
    dropPendingEdit(textChangedReason);
    if (mark) {
        activity_.mark(mark->id, mark->state);
    }
    activity_.endTypingBurst();
    std::optional<sketch::Song> before = song_;
    Snapshot inverse{before, text_, cachedLosses()};
    setText(snapshot.text);
    if (snapshot.losses) {
        lossCache = LossCache{snapshot.text, *snapshot.losses};
    }
    properties.assign(song_, snapshot.song, Property::song);
    properties.assign(isStale_, !snapshot.song.has_value(), Property::isStale);
    properties.assign(songIsBehindText_, false, Property::songIsBehindText);
    typingBurst_.reset();
    std::optional<EditDelta> delta;
    if (snapshot.song) {
        delta = editDelta(before, *snapshot.song);
    }
    document_->storeText(text_);
    notify(TextChange::restore(std::move(delta), keepsRange(before, snapshot.song)));
    std::optional<EntryMark> inverseMark;
    if (mark) {
        inverseMark = EntryMark{mark->id, mark->state == ActivityEntry::State::applied ? ActivityEntry::State::undone
                                                                                       : ActivityEntry::State::applied};
    }
    recordUndoStep(std::move(inverse), label, inverseMark);
    scheduleParse();
}

bool DocumentSession::canUndo(const ActivityEntry& entry) const {
    if (!entry.isUndoable() || topUndoEntry_ != entry.id || entry.origin.isSource()) {
        return false;
    }
    const auto newest = activity_.newestUndoable();
    return newest && newest->id == entry.id;
}

void DocumentSession::clearUndo(bool grid) {
    if (sharesTextUndo_) {
        return;
    }
    if (grid) {
        history_.removeAll();
        properties.assign(topUndoEntry_, std::nullopt, Property::topUndoEntry);
    } else if (clearSourceUndo) {
        clearSourceUndo();
    }
}

} // namespace ondrel::engine
