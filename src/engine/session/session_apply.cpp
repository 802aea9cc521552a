#include "engine/session/document_session.hpp"

#include "sketch/note_edits/partial_ties.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <utility>

namespace ondrel::engine {

namespace {

bool changeKeepsRemarkSummary(const SessionChange& change) {
    const auto* command = std::get_if<SessionChange::Command>(&change.value);
    return command != nullptr && (std::holds_alternative<sketch::SongEditCommand::SetRemark>(command->command.value) ||
                                  std::holds_alternative<sketch::SongEditCommand::RemoveRemark>(command->command.value));
}

} // namespace

std::string DocumentSession::removedRemarksText(std::int64_t count) {
    if (count < 1) {
        return {};
    }
    return std::string(" \u00B7 ") + std::to_string(count) + " remark" + (count == 1 ? "" : "s") + " removed";
}

EditResult DocumentSession::apply(const SessionChange& change, const EditOrigin& origin,
                                  std::function<void(const sketch::EditOutcome&)> whenConfirmed) {
    const std::string name = change.name();
    settleParse();
    if (!song_ || isStale_) {
        return recordRefusal(EditResult::stale(errorFindings()), origin, name);
    }
    const sketch::Song before = *song_;
    std::optional<sketch::EditOutcome> outcome;
    std::optional<std::string> undoName;
    try {
        if (const auto* command = std::get_if<SessionChange::Command>(&change.value)) {
            outcome.emplace(command->command.apply(before, command->keepNotes));
            undoName = command->name;
        } else if (const auto* closure = std::get_if<SessionChange::Closure>(&change.value)) {
            outcome.emplace(closure->body(before), closure->name);
        } else {
            const auto& described = std::get<SessionChange::Described>(change.value);
            DescribedSong result = described.body(before);
            outcome.emplace(std::move(result.song), std::move(result.summary));
            undoName = described.name;
        }
    } catch (const sketch::GridError& error) {
        return recordRefusal(EditResult::failed(error), origin, name);
    } catch (const std::exception&) {
        return recordRefusal(EditResult::failed(sketch::GridError::wrappingCurrent()), origin, name);
    }
    sketch::EditOutcome& edited = *outcome;
    if (edited.song == before) {
        return EditResult::noChange();
    }
    auto [repaired, dropped] = sketch::droppingPartialTies(edited.song, before);
    if (const auto sentence = sketch::DroppedPartialTie::sentence(dropped)) {
        edited.song = std::move(repaired);
        edited.droppedPartialTies.insert(edited.droppedPartialTies.end(), dropped.begin(), dropped.end());
        edited.summary += "; " + *sentence;
    }
    if (!changeKeepsRemarkSummary(change)) {
        edited.summary += removedRemarksText(sketch::removedRemarkCount(before, edited.song));
    }
    if (!rewriteConfirmed_) {
        std::vector<std::string> losses = rewriteLosses();
        if (!losses.empty()) {
            return waitForConsent(std::move(edited), undoName, std::move(losses), origin, name,
                                  std::move(whenConfirmed));
        }
    }
    commit(edited.song, edited.summary, name, undoName, origin, std::nullopt);
    return EditResult::applied(std::move(edited));
}

std::optional<sketch::GridError> DocumentSession::edit(const std::string& name, const EditOrigin& origin,
                                                       std::function<sketch::Song(const sketch::Song&)> body) {
    const EditResult result = apply(SessionChange::closure(name, std::move(body)), origin);
    if (const auto* failed = std::get_if<EditResult::Failed>(&result.value)) {
        return failed->error;
    }
    return std::nullopt;
}

ActivityEntry DocumentSession::newEntry(const EditOrigin& origin, const std::string& actionName,
                                        const std::string& summary, ActivityEntry::Result result,
                                        std::optional<ActivityTarget> target) const {
    ActivityEntry entry;
    entry.id = sketch::UUID::make();
    entry.date = runtime.date();
    entry.origin = origin;
    entry.actionName = actionName;
    entry.summary = summary;
    entry.result = std::move(result);
    entry.state = ActivityEntry::State::applied;
    entry.target = std::move(target);
    return entry;
}

std::string DocumentSession::undoLabel(const std::string& label) const {
    return sharesTextUndo_ ? label : label + " (Grid)";
}

void DocumentSession::commit(const sketch::Song& song, const std::string& summary, const std::string& name,
                             const std::optional<std::string>& undoName, const EditOrigin& origin,
                             const std::optional<sketch::UUID>& entry) {
    std::optional<ActivityTarget> target;
    if (song_) {
        target = ActivityTarget::between(*song_, song);
    }
    activity_.endTypingBurst();
    sketch::UUID id;
    if (!entry) {
        id = activity_.append(newEntry(origin, name, summary, ActivityEntry::Result::applied(), target));
    } else {
        id = *entry;
        activity_.update(id, [&target](ActivityEntry& waiting) {
            waiting.result = ActivityEntry::Result::applied();
            waiting.state = ActivityEntry::State::applied;
            waiting.target = target;
        });
    }
    writeSong(song, undoName ? *undoName : summary, EntryMark{id, ActivityEntry::State::undone});
}

void DocumentSession::writeSong(const sketch::Song& song, const std::string& label,
                                const std::optional<EntryMark>& mark) {
    dropPendingEdit(textChangedReason);
    std::optional<sketch::Song> before = song_;
    Snapshot snapshot{before, text_, cachedLosses()};
    std::optional<EditDelta> delta = editDelta(before, song);
    std::string written = sketch::writeSketch(song);
    properties.assign(song_, std::optional<sketch::Song>(song), Property::song);
    setText(written);
    properties.assign(isStale_, false, Property::isStale);
    properties.assign(songIsBehindText_, false, Property::songIsBehindText);
    typingBurst_.reset();
    lossCache = LossCache{written, {}};
    document_->storeText(text_);
    const bool keeps = keepsRange(before, song_);
    notify(TextChange::edit(std::move(delta), keeps));
    recordUndoStep(std::move(snapshot), undoLabel(label), mark);
    scheduleParse();
}

void DocumentSession::recordUndoStep(Snapshot snapshot, const std::string& label,
                                     const std::optional<EntryMark>& mark) {
    std::weak_ptr<DocumentSession> weak = weak_from_this();
    history_.record(label, [weak, snapshot = std::move(snapshot), label, mark] {
        if (auto self = weak.lock()) {
            self->restore(snapshot, label, mark);
        }
    });
    std::optional<sketch::UUID> top;
    if (!history_.isUndoing() && mark) {
        top = mark->id;
    }
    properties.assign(topUndoEntry_, top, Property::topUndoEntry);
}

EditResult DocumentSession::recordRefusal(EditResult result, const EditOrigin& origin, const std::string& name) {
    const std::string text = result.message().value_or("Refused.");
    activity_.append(newEntry(origin, name, text, ActivityEntry::Result::refused(text), std::nullopt));
    return result;
}

} // namespace ondrel::engine
