#include "engine/mcp/open_documents.hpp"

#include "sketch/pitch/blank_trimming.hpp"

#include <algorithm>
#include <utility>

namespace ondrel::engine::mcp {

bool OpenDocumentEntry::isOpen() const { return !session.expired() && !document.expired(); }

std::string OpenDocumentEntry::title() const {
    if (const auto doc = document.lock()) {
        if (const auto url = doc->fileURL()) {
            std::string name = url->path().stem().string();
            if (!name.empty()) {
                return name;
            }
        }
    }
    if (const auto live = session.lock()) {
        if (const auto& song = live->song(); song && song->header.title) {
            std::string trimmed = sketch::trimmed(*song->header.title, true);
            if (!trimmed.empty()) {
                return trimmed;
            }
        }
    }
    return "Untitled";
}

sketch::UUID OpenDocuments::registerDocument(const std::shared_ptr<DocumentSession>& session,
                                             const std::shared_ptr<DocumentText>& document) {
    OpenDocumentEntry entry{sketch::UUID::make(), session, document, session ? session->text() : std::string()};
    const sketch::UUID id = entry.id;
    stored.push_back(std::move(entry));
    pruneClosed();
    bumpGeneration();
    return id;
}

void OpenDocuments::unregister(const sketch::UUID& id) {
    const std::size_t before = stored.size();
    std::erase_if(stored, [&](const OpenDocumentEntry& entry) { return entry.id == id; });
    pruneClosed();
    if (stored.size() != before) {
        bumpGeneration();
    }
}

void OpenDocuments::pruneClosed() {
    const std::size_t before = stored.size();
    std::erase_if(stored, [](const OpenDocumentEntry& entry) { return !entry.isOpen(); });
    if (stored.size() != before) {
        bumpGeneration();
    }
}

std::vector<OpenDocumentEntry> OpenDocuments::entries() {
    pruneClosed();
    return stored;
}

std::optional<OpenDocumentEntry> OpenDocuments::entry(const sketch::UUID& id) {
    pruneClosed();
    for (const auto& candidate : stored) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

sketch::UUID OpenDocuments::addListener(std::function<void()> listener) {
    const sketch::UUID key = sketch::UUID::make();
    listeners.emplace(key, std::move(listener));
    return key;
}

void OpenDocuments::removeListener(const sketch::UUID& key) { listeners.erase(key); }

void OpenDocuments::bumpGeneration() {
    ++generation_;
    if (onChange) {
        onChange();
    }
    // The round is over the listeners as they stand now.
    std::vector<std::function<void()>> round;
    round.reserve(listeners.size());
    for (const auto& [key, listener] : listeners) {
        round.push_back(listener);
    }
    for (const auto& listener : round) {
        listener();
    }
}

} // namespace ondrel::engine::mcp
