#pragma once

// A sketch file as the headless engine's document: its text read once, and every new text
// saved at once (written to a temporary file beside it, then renamed over it).

#include "engine/session/document_text.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace ondrel::engine::mcp {

class FileDocument : public DocumentText {
public:
    // The document of a readable UTF-8 file; throws std::runtime_error with the reason.
    static std::shared_ptr<FileDocument> open(const std::filesystem::path& path);
    FileDocument(std::filesystem::path path, std::string text);

    std::string text() const override { return text_; }
    void setText(const std::string& text) override { storeText(text); }
    std::optional<ports::URL> fileURL() const override { return ports::URL::fileURL(path); }
    // Keeps the text and saves it; a failed save leaves the file as it was and is reported
    // on standard error.
    void storeText(const std::string& text) override;

    // Writes a file through a temporary file and a rename; throws std::system_error.
    static void saveAtomically(const std::filesystem::path& path, const std::string& text);

private:
    std::filesystem::path path;
    std::string text_;
};

} // namespace ondrel::engine::mcp
