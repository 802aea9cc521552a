#include "engine/files/confined_files.hpp"

#include "sketch/model/uuid.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel::engine {

namespace {

constexpr int removalDepthLimit = 256;

class FolderHandle {
public:
    explicit FolderHandle(int fd = -1) : fd(fd) {}
    ~FolderHandle() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FolderHandle(FolderHandle&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            if (fd >= 0) {
                ::close(fd);
            }
            fd = other.fd;
            other.fd = -1;
        }
        return *this;
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int get() const { return fd; }
    bool valid() const { return fd >= 0; }

private:
    int fd;
};

// Opens the folder holding the last component of `relative`, walking from `base` without
// following links; the last component's name goes to `leaf`.
std::optional<FolderHandle> openParentNoFollow(const std::filesystem::path& base,
                                               const std::filesystem::path& relative, std::string& leaf) {
    FolderHandle current(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "/") {
            continue;
        }
        if (name == "..") {
            return std::nullopt;
        }
        parts.push_back(name);
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        FolderHandle next(::openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            return std::nullopt;
        }
        current = std::move(next);
    }
    leaf = parts.back();
    return current;
}

// The names a listing holds, "." and ".." left out.
std::vector<std::string> takeEntryNames(DIR* listing) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return names;
}

bool removeEntryAt(int folder, const char* name, int depth) {
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlinkat(folder, name, 0) == 0;
    }
    if (depth >= removalDepthLimit) {
        return false;
    }
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return false;
    }
    bool removedAll = true;
    for (const auto& child : takeEntryNames(listing)) {
        removedAll = removeEntryAt(::dirfd(listing), child.c_str(), depth + 1) && removedAll;
    }
    ::closedir(listing);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && removedAll;
}

} // namespace

bool itemExists(const std::filesystem::path& base, const std::filesystem::path& relative) {
    std::string leaf;
    const auto parent = openParentNoFollow(base, relative, leaf);
    if (!parent) {
        return false;
    }
    struct stat info {};
    return ::fstatat(parent->get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool removeTree(const std::filesystem::path& base, const std::filesystem::path& relative) {
    std::string leaf;
    const auto parent = openParentNoFollow(base, relative, leaf);
    if (!parent) {
        return false;
    }
    struct stat info {};
    if (::fstatat(parent->get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    return removeEntryAt(parent->get(), leaf.c_str(), 0);
}

std::vector<std::string> folderEntryNames(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not list " + folder.string());
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "Could not list " + folder.string());
    }
    std::vector<std::string> names = takeEntryNames(listing);
    ::closedir(listing);
    return names;
}

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& folder, const std::string& name,
                                          std::int64_t maxBytes) {
    const std::filesystem::path shown = folder / name;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        throw std::system_error(EINVAL, std::generic_category(), "Not a file name: " + name);
    }
    FolderHandle parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        throw std::system_error(errno, std::generic_category(), "Could not open " + folder.string());
    }
    FolderHandle file(::openat(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        throw std::system_error(errno, std::generic_category(), "Could not open " + shown.string());
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not read " + shown.string());
    }
    if (!S_ISREG(info.st_mode)) {
        throw std::system_error(EINVAL, std::generic_category(), shown.string() + " is not a regular file");
    }
    if (info.st_size > maxBytes) {
        throw std::system_error(EFBIG, std::generic_category(), shown.string() + " is larger than expected");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "Could not read " + shown.string());
        }
        if (got == 0) {
            return bytes;
        }
        if (static_cast<std::int64_t>(bytes.size()) + got > maxBytes) {
            throw std::system_error(EFBIG, std::generic_category(), shown.string() + " is larger than expected");
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::filesystem::path temporary =
        folder / ("." + file.filename().string() + ".tmp-" + sketch::UUID::make().uuidString());
    FolderHandle out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid()) {
        throw std::system_error(errno, std::generic_category(), "Could not write " + file.string());
    }
    const auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "Could not write " + file.string());
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = ::write(out.get(), bytes.data() + written, bytes.size() - written);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<std::size_t>(wrote);
    }
    if (::fsync(out.get()) != 0) {
        fail(errno);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        fail(errno);
    }
}

} // namespace ondrel::engine
