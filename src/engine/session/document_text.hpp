#pragma once

#include "ports/url.hpp"

#include <optional>
#include <string>

namespace ondrel::engine {

// The document behind a session: the application's document type, or a file in the
// headless engine. The session reads `text()` once when it is made and from then on hands
// every new text to `storeText`.
class DocumentText {
public:
    virtual ~DocumentText() = default;

    virtual std::string text() const = 0;
    // Writing goes through the document's own change handling.
    virtual void setText(const std::string& text) = 0;
    // Where the document is stored; none for a document never saved.
    virtual std::optional<ports::URL> fileURL() const = 0;
    // Replaces the stored text without announcing a change to the document machinery.
    virtual void storeText(const std::string& text) = 0;

protected:
    DocumentText() = default;
    DocumentText(const DocumentText&) = default;
    DocumentText& operator=(const DocumentText&) = default;
};

} // namespace ondrel::engine
