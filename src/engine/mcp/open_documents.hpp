#pragma once

// The registry of the sketches that are open: every open document under an identifier drawn
// at registration, held only weakly, so that a closed document drops out at the next
// pruning. The MCP server lists, reads and finds documents through it. Main thread only.

#include "engine/session/document_session.hpp"
#include "engine/session/document_text.hpp"
#include "sketch/model/uuid.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::engine::mcp {

struct OpenDocumentEntry {
    sketch::UUID id;
    std::weak_ptr<DocumentSession> session;
    std::weak_ptr<DocumentText> document;
    // The session's text when the document was registered.
    std::string openedText;

    // Both the session and the document are still alive.
    bool isOpen() const;
    // The file name without its extension; else the song's title, trimmed; else "Untitled".
    std::string title() const;
};

class OpenDocuments {
public:
    std::int64_t generation() const { return generation_; }
    // Called at every change notice, before the listeners.
    std::function<void()> onChange;

    // Registers a document under a fresh identifier and answers it.
    sketch::UUID registerDocument(const std::shared_ptr<DocumentSession>& session,
                                  const std::shared_ptr<DocumentText>& document);
    void unregister(const sketch::UUID& id);
    // Drops the entries whose session or document is gone; notifies when it dropped any.
    void pruneClosed();
    // Prunes, then answers the entries in registration order.
    std::vector<OpenDocumentEntry> entries();
    // Prunes, then answers the first entry with the identifier.
    std::optional<OpenDocumentEntry> entry(const sketch::UUID& id);

    sketch::UUID addListener(std::function<void()> listener);
    void removeListener(const sketch::UUID& key);

private:
    void bumpGeneration();

    std::int64_t generation_ = 0;
    std::map<sketch::UUID, std::function<void()>> listeners;
    std::vector<OpenDocumentEntry> stored;
};

} // namespace ondrel::engine::mcp
