#include "playback/tar_reader.hpp"

#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace ondrel::playback {

namespace {

constexpr std::size_t tarBlock = 512;
constexpr std::size_t tarChunk = 1'048'576;

// Closes a descriptor when it goes; close errors are ignored.
class TarDescriptor {
public:
    explicit TarDescriptor(int fd = -1) : fd_(fd) {}
    ~TarDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TarDescriptor(TarDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TarDescriptor& operator=(TarDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads exactly n bytes; false at the end of the archive first. A read error is thrown.
bool readExactly(int fd, char* into, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, into + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "reading the archive");
        }
        if (r == 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

std::optional<std::uint64_t> octalField(const char* field, std::size_t length) {
    std::uint64_t value = 0;
    bool digits = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = field[i];
        if (c == '\0') break;
        if (c == ' ') {
            if (digits) break;
            continue;
        }
        if (c < '0' || c > '7') return std::nullopt;
        if (value > (UINT64_MAX >> 3U)) return std::nullopt;
        value = value * 8 + static_cast<std::uint64_t>(c - '0');
        digits = true;
    }
    return digits ? std::optional<std::uint64_t>(value) : std::nullopt;
}

std::string nulTerminated(const char* field, std::size_t length) {
    const auto* end = static_cast<const char*>(std::memchr(field, '\0', length));
    return std::string(field, end != nullptr ? static_cast<std::size_t>(end - field) : length);
}

// The validated path, or none when the path could leave the destination.
std::optional<std::string> validatedTarPath(std::string path, bool folder) {
    if (folder && !path.empty() && path.back() == '/') path.pop_back();
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return std::nullopt;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return path;
}

std::vector<std::string> tarPathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Opens (creating when missing) each folder below the root without following links; the
// descriptor of the last one.
TarDescriptor openFolders(int root, const std::vector<std::string>& parts, const std::string& entry) {
    TarDescriptor current(::dup(root));
    for (const std::string& part : parts) {
        if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST)
            throw TarReader::Failure::cannotWrite(entry, std::strerror(errno));
        TarDescriptor next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) throw TarReader::Failure::cannotWrite(entry, std::strerror(errno));
        current = std::move(next);
    }
    return current;
}

} // namespace

TarReader::Failure::Failure(Case which, std::string text, std::string reason, std::uint64_t number)
    : std::runtime_error(describe(which, text, reason, number)), which_(which), text_(std::move(text)),
      reason_(std::move(reason)), number_(number) {}

std::string TarReader::Failure::describe(Case which, const std::string& text, const std::string& reason,
                                         std::uint64_t number) {
    switch (which) {
    case Case::unreadable: return "The archive could not be read: " + text;
    case Case::truncated: return "The archive is cut short (" + text + ").";
    case Case::badChecksum: return "The archive has a damaged header at byte " + std::to_string(number) + ".";
    case Case::notUstar: return "The archive is not a ustar archive (byte " + std::to_string(number) + ").";
    case Case::badSize: return "The archive gives " + text + " an impossible size.";
    case Case::unsupportedEntry:
        return "The archive holds " + text + " as a kind of entry (" + std::to_string(number) + ") that is not accepted.";
    case Case::unsafePath: return "The archive holds an unsafe path: " + text;
    case Case::duplicate: return "The archive holds " + text + " twice.";
    case Case::cannotWrite: return text + " could not be written: " + reason;
    }
    return {};
}

std::vector<TarReader::Entry> TarReader::extract(const std::filesystem::path& archive,
                                                 const std::filesystem::path& destination) {
    const TarDescriptor in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw Failure::unreadable(archive.filename().string());
    std::error_code error;
    std::filesystem::create_directories(destination, error);
    if (error) throw Failure::cannotWrite(destination.filename().string(), error.message());
    const std::filesystem::path root = std::filesystem::weakly_canonical(destination, error);
    std::string rootPrefix = root.string();
    if (rootPrefix.empty() || rootPrefix.back() != '/') rootPrefix += '/';
    const TarDescriptor rootFolder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFolder.get() < 0) throw Failure::cannotWrite(destination.filename().string(), std::strerror(errno));

    std::vector<Entry> entries;
    std::set<std::string> seen;
    std::uint64_t offset = 0;
    std::array<char, tarBlock> header{};
    std::vector<char> chunk;
    while (true) {
        if (!readExactly(in.get(), header.data(), tarBlock))
            throw Failure::truncated("header at byte " + std::to_string(offset));
        const bool zero = std::all_of(header.begin(), header.end(), [](char c) { return c == 0; });
        if (zero) {
            if (!readExactly(in.get(), header.data(), tarBlock)) throw Failure::truncated("end marker");
            if (std::all_of(header.begin(), header.end(), [](char c) { return c == 0; })) return entries;
            throw Failure::badChecksum(offset + tarBlock);
        }
        if (std::string_view(header.data() + 257, 5) != "ustar") throw Failure::notUstar(offset);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < tarBlock; ++i)
            sum += (i >= 148 && i < 156) ? 32U : static_cast<unsigned char>(header[i]);
        const std::optional<std::uint64_t> stated = octalField(header.data() + 148, 8);
        if (!stated || *stated != sum) throw Failure::badChecksum(offset);

        const std::string name = nulTerminated(header.data(), 100);
        const std::string prefix = nulTerminated(header.data() + 345, 155);
        const std::string path = sketch::text::repairedUtf8(prefix.empty() ? name : prefix + "/" + name);
        if (path.empty() || path.find("\xEF\xBF\xBD") != std::string::npos) throw Failure::unsafePath(path);
        const std::optional<std::uint64_t> size = octalField(header.data() + 124, 12);
        if (!size) throw Failure::badSize(path);
        const auto typeflag = static_cast<std::uint8_t>(header[156]);
        const bool isFile = typeflag == 0 || typeflag == '0';
        if (!isFile && typeflag != '5') throw Failure::unsupportedEntry(path, typeflag);

        const std::optional<std::string> valid = validatedTarPath(path, !isFile);
        if (!valid) throw Failure::unsafePath(path);
        if (!seen.insert(*valid).second) throw Failure::duplicate(*valid);
        if (!isFile && *size != 0) throw Failure::badSize(path);
        const std::string target = (root / *valid).lexically_normal().string();
        if (!target.starts_with(rootPrefix)) throw Failure::unsafePath(path);

        std::vector<std::string> parts = tarPathParts(*valid);
        if (!isFile) {
            openFolders(rootFolder.get(), parts, *valid);
            entries.push_back({*valid, 0, true});
            offset += tarBlock;
            continue;
        }
        const std::string fileName = parts.back();
        parts.pop_back();
        const TarDescriptor parent = openFolders(rootFolder.get(), parts, *valid);
        const TarDescriptor out(
            ::openat(parent.get(), fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0) throw Failure::cannotWrite(*valid, "the file could not be created");
        std::uint64_t left = *size;
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, tarChunk));
            chunk.resize(n);
            if (!readExactly(in.get(), chunk.data(), n)) throw Failure::truncated(*valid);
            std::size_t written = 0;
            while (written < n) {
                const ssize_t w = ::write(out.get(), chunk.data() + written, n - written);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) throw Failure::cannotWrite(*valid, std::strerror(errno));
                written += static_cast<std::size_t>(w);
            }
            left -= n;
        }
        const std::uint64_t padding = (tarBlock - *size % tarBlock) % tarBlock;
        if (padding > 0 && !readExactly(in.get(), header.data(), static_cast<std::size_t>(padding)))
            throw Failure::truncated(*valid);
        entries.push_back({*valid, *size, false});
        offset += tarBlock + *size + padding;
    }
}

} // namespace ondrel::playback
