#include "engine/session/document_session.hpp"

#include "sketch/writer/remark_entries.hpp"
#include "sketch/validation/validator.hpp"

#include <utility>

namespace ondrel::engine {

namespace {

void refuseActivityEntry(ActivityLog& log, const sketch::UUID& id, const std::string& reason) {
    log.update(id, [&reason](ActivityEntry& entry) { entry.result = ActivityEntry::Result::refused(reason); });
}

} // namespace

std::vector<std::string> DocumentSession::rewriteLosses() {
    if (lossCache && textMatches(lossCache->text, text_)) {
        return lossCache->losses;
    }
    const sketch::ParseResult& current = currentParse();
    std::vector<std::string> losses = sketch::Validator::rewriteChanges(current);
    lossCache = LossCache{text_, losses};
    return losses;
}

std::optional<std::vector<std::string>> DocumentSession::cachedLosses() const {
    if (lossCache && textMatches(lossCache->text, text_)) {
        return lossCache->losses;
    }
    return std::nullopt;
}

bool DocumentSession::needsRewriteConfirmation() { return !rewriteConfirmed_ && !rewriteLosses().empty(); }

EditResult DocumentSession::waitForConsent(sketch::EditOutcome outcome, const std::optional<std::string>& undoName,
                                           std::vector<std::string> losses, const EditOrigin& origin,
                                           const std::string& name,
                                           std::function<void(const sketch::EditOutcome&)> whenConfirmed) {
    if (origin.isAssistant()) {
        return recordRefusal(EditResult::needsRewriteConfirmation(std::move(losses)), origin, name);
    }
    const std::string summary = outcome.summary;
    activity_.endTypingBurst();
    const sketch::UUID waiting = activity_.append(newEntry(
        origin, summary, summary, ActivityEntry::Result::waiting("Waiting for you to agree to rewrite the file"),
        std::nullopt));
    if (pendingEdit_) {
        refuseActivityEntry(activity_, pendingEdit_->entry, "Replaced by a later edit");
    }
    sketch::Song song = outcome.song;
    properties.assignAlways(pendingEdit_,
                            PendingEdit{std::move(song), summary, undoName, origin, waiting, std::move(whenConfirmed),
                                        std::move(outcome)},
                            Property::pendingEdit);
    properties.assign(isRequestingRewriteConfirmation_, true, Property::isRequestingRewriteConfirmation);
    return EditResult::needsRewriteConfirmation(std::move(losses));
}

void DocumentSession::confirmRewrite() {
    properties.assign(rewriteConfirmed_, true, Property::rewriteConfirmed);
    properties.assign(isRequestingRewriteConfirmation_, false, Property::isRequestingRewriteConfirmation);
    if (!pendingEdit_) {
        return;
    }
    PendingEdit pending = std::move(*pendingEdit_);
    properties.assignAlways(pendingEdit_, std::nullopt, Property::pendingEdit);
    if (song_ && !isStale_) {
        commit(pending.song, pending.name, pending.name, pending.undoName, pending.origin, pending.entry);
        if (pending.whenConfirmed) {
            pending.whenConfirmed(pending.outcome);
        }
    } else {
        refuseActivityEntry(activity_, pending.entry, "The text changed while the edit waited");
    }
}

void DocumentSession::declineRewrite() {
    if (pendingEdit_) {
        refuseActivityEntry(activity_, pendingEdit_->entry, "You chose not to rewrite the file");
    }
    properties.assignAlways(pendingEdit_, std::nullopt, Property::pendingEdit);
    properties.assign(isRequestingRewriteConfirmation_, false, Property::isRequestingRewriteConfirmation);
}

void DocumentSession::dropPendingEdit(const std::string& reason) {
    if (!pendingEdit_) {
        return;
    }
    refuseActivityEntry(activity_, pendingEdit_->entry, reason);
    properties.assignAlways(pendingEdit_, std::nullopt, Property::pendingEdit);
    properties.assign(isRequestingRewriteConfirmation_, false, Property::isRequestingRewriteConfirmation);
}

EditResult DocumentSession::replaceText(const std::string& newText, const std::string& name,
                                        const std::string& summary, const EditOrigin& origin) {
    settleParse();
    if (!song_ || isStale_) {
        return recordRefusal(EditResult::stale(errorFindings()), origin, name);
    }
    if (newText == text_) {
        return EditResult::noChange();
    }
    sketch::ParseResult replacement = parser(newText, readOptions_);
    if (!replacement.song) {
        std::string listed;
        std::size_t named = 0;
        for (const auto& finding : replacement.findings) {
            if (finding.severity != sketch::Severity::error) {
                continue;
            }
            if (named == 3) {
                break;
            }
            listed += (named == 0 ? "" : "; ") + std::string("line ") + std::to_string(finding.line) + ": " +
                      finding.message;
            ++named;
        }
        const std::string message = "The new text would not read cleanly (" + listed + "); nothing was changed.";
        return recordRefusal(EditResult::failed(sketch::GridError::replacement(message)), origin, name);
    }
    dropPendingEdit(textChangedReason);
    cancelParse();
    const sketch::Song newSong = *replacement.song;
    const std::string finalSummary = summary + removedRemarksText(sketch::removedRemarkCount(*song_, newSong));
    Snapshot snapshot{song_, text_, cachedLosses()};
    activity_.endTypingBurst();
    const sketch::UUID id = activity_.append(newEntry(origin, name, finalSummary, ActivityEntry::Result::applied(),
                                                      ActivityTarget::between(*song_, newSong)));
    setText(newText);
    properties.assignAlways(parse_, std::move(replacement), Property::parse);
    properties.assign(song_, std::optional<sketch::Song>(newSong), Property::song);
    properties.assign(isStale_, false, Property::isStale);
    properties.assign(songIsBehindText_, false, Property::songIsBehindText);
    typingBurst_.reset();
    lossCache.reset();
    document_->storeText(text_);
    notify(TextChange::source(true));
    recordUndoStep(std::move(snapshot), undoLabel(name), EntryMark{id, ActivityEntry::State::undone});
    return EditResult::applied(sketch::EditOutcome(newSong, finalSummary));
}

} // namespace ondrel::engine
