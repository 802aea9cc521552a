#pragma once

#include "ports/file_reference_port.hpp"

namespace ondrel::ports {

// File references that are simply the file's path as UTF-8 text: they follow no move of
// the file, which is all tests need.
class PathFileReferences : public FileReferencePort {
public:
    // The standardized path of a file URL; any other URL throws cannotMake.
    std::vector<std::uint8_t> makeReference(const URL& url) override;
    // The file URL of the path text. Throws cannotResolve for bytes that are not UTF-8, the
    // empty text, or a text that neither begins with "/" nor contains ":".
    URL resolveReference(std::span<const std::uint8_t> reference) override;
};

} // namespace ondrel::ports
