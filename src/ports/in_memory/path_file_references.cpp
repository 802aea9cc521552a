#include "ports/in_memory/path_file_references.hpp"

#include "sketch/text/unicode_text.hpp"

#include <string>

namespace ondrel::ports {

std::vector<std::uint8_t> PathFileReferences::makeReference(const URL& url) {
    if (!url.isFileURL()) {
        throw FileReferenceError::cannotMake();
    }
    const std::string path = url.standardized().path().native();
    return {path.begin(), path.end()};
}

URL PathFileReferences::resolveReference(std::span<const std::uint8_t> reference) {
    const std::string text(reference.begin(), reference.end());
    if (text.empty() || !sketch::text::isValidUtf8(text) ||
        (!text.starts_with('/') && text.find(':') == std::string::npos)) {
        throw FileReferenceError::cannotResolve();
    }
    return URL::fileURL(text);
}

} // namespace ondrel::ports
