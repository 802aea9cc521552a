#include "engine/downloads/file_digest.hpp"

#include "ports/cancellation.hpp"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace ondrel::engine {

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext startSHA256() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available.");
    }
    return context;
}

std::string finishSHA256(EVP_MD_CTX* context) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) {
        throw std::runtime_error("SHA-256 is not available.");
    }
    std::string text;
    for (const std::string& pair : hexPairs(std::span<const std::uint8_t>(digest.data(), length))) {
        text += pair;
    }
    return text;
}

class ClosingDescriptor {
public:
    explicit ClosingDescriptor(int fd) : fd(fd) {}
    ~ClosingDescriptor() { ::close(fd); }
    ClosingDescriptor(const ClosingDescriptor&) = delete;
    ClosingDescriptor& operator=(const ClosingDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

} // namespace

std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not open " + file.string());
    }
    ClosingDescriptor closing(fd);
    DigestContext context = startSHA256();
    if (stop.stop_requested()) {
        throw ports::CancellationError();
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(closing.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "Could not read " + file.string());
        }
        if (got == 0) {
            return finishSHA256(context.get());
        }
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
        if (stop.stop_requested()) {
            throw ports::CancellationError();
        }
    }
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    DigestContext context = startSHA256();
    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size());
    return finishSHA256(context.get());
}

std::vector<std::string> hexPairs(std::span<const std::uint8_t> digest) {
    std::vector<std::string> pairs;
    pairs.reserve(digest.size());
    for (const std::uint8_t byte : digest) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", static_cast<unsigned>(byte));
        pairs.emplace_back(pair.data(), 2);
    }
    return pairs;
}

std::int64_t fileSize(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        return 0;
    }
    return static_cast<std::int64_t>(size);
}

} // namespace ondrel::engine
