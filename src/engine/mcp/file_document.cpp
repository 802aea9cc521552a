#include "engine/mcp/file_document.hpp"

#include "sketch/text/unicode_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace ondrel::engine::mcp {

FileDocument::FileDocument(std::filesystem::path path, std::string text)
    : path(std::move(path)), text_(std::move(text)) {}

std::shared_ptr<FileDocument> FileDocument::open(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("not a readable file");
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("not a readable file");
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw std::runtime_error("not a readable file");
    }
    if (!sketch::text::isValidUtf8(text)) {
        throw std::runtime_error("not UTF-8 text");
    }
    return std::make_shared<FileDocument>(std::filesystem::absolute(path, error), std::move(text));
}

void FileDocument::saveAtomically(const std::filesystem::path& path, const std::string& text) {
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create a temporary file");
    }
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            const int failure = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw std::system_error(failure, std::generic_category(), "cannot write the file");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(failure, std::generic_category(), "cannot write the file");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(failure, std::generic_category(), "cannot replace the file");
    }
}

void FileDocument::storeText(const std::string& text) {
    text_ = text;
    try {
        saveAtomically(path, text);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "ondrel-engine: could not save %s: %s\n", path.c_str(), failure.what());
    }
}

} // namespace ondrel::engine::mcp
