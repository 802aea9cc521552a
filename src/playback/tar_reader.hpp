#pragma once

// Unpacks instrument archives: POSIX ustar files holding plain files and folders only, every
// path kept inside the destination, every refusal told in a sentence.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ondrel::playback {

struct TarReader {
    TarReader() = delete;

    struct Entry {
        std::string path;
        std::uint64_t size = 0;
        bool isDirectory = false;

        bool operator==(const Entry&) const = default;
    };

    class Failure : public std::runtime_error {
    public:
        enum class Case { unreadable, truncated, badChecksum, notUstar, badSize, unsupportedEntry, unsafePath, duplicate, cannotWrite };

        static Failure unreadable(std::string name) { return {Case::unreadable, std::move(name), {}, 0}; }
        static Failure truncated(std::string what) { return {Case::truncated, std::move(what), {}, 0}; }
        static Failure badChecksum(std::uint64_t offset) { return {Case::badChecksum, {}, {}, offset}; }
        static Failure notUstar(std::uint64_t offset) { return {Case::notUstar, {}, {}, offset}; }
        static Failure badSize(std::string entry) { return {Case::badSize, std::move(entry), {}, 0}; }
        static Failure unsupportedEntry(std::string entry, std::uint8_t typeflag) {
            return {Case::unsupportedEntry, std::move(entry), {}, typeflag};
        }
        static Failure unsafePath(std::string path) { return {Case::unsafePath, std::move(path), {}, 0}; }
        static Failure duplicate(std::string path) { return {Case::duplicate, std::move(path), {}, 0}; }
        static Failure cannotWrite(std::string entry, std::string reason) {
            return {Case::cannotWrite, std::move(entry), std::move(reason), 0};
        }

        Case which() const { return which_; }
        // The description shown to the user.
        std::string description() const { return what(); }

        bool operator==(const Failure& other) const {
            return which_ == other.which_ && text_ == other.text_ && reason_ == other.reason_ && number_ == other.number_;
        }

    private:
        Failure(Case which, std::string text, std::string reason, std::uint64_t number);
        static std::string describe(Case which, const std::string& text, const std::string& reason, std::uint64_t number);

        Case which_;
        std::string text_;
        std::string reason_;
        std::uint64_t number_ = 0;
    };

    // Throws Failure, or the platform's error while reading the archive.
    static std::vector<Entry> extract(const std::filesystem::path& archive, const std::filesystem::path& destination);
};

} // namespace ondrel::playback
