#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// The English note-name syntax of the dialect (c, fs, bqf', ess,,).
struct NoteName {
    struct Components {
        std::int64_t letter = 0;     // 0-6 for c..b
        std::int64_t accidental = 0; // quarter tones
        std::int64_t marks = 0;      // + for ', - for ,

        std::int64_t octave() const { return marks + 3; }
        bool operator==(const Components&) const = default;
    };

    // Raised when a text does not read as a note name.
    class Error : public std::exception {
    public:
        enum class Case { invalidToken };

        static Error invalidToken(std::string text) { return Error(std::move(text)); }

        Case kind() const { return Case::invalidToken; }
        const std::string& token() const { return token_; }
        std::string message() const { return "Not an English note name: " + token_; }
        const char* what() const noexcept override { return what_.c_str(); }
        bool operator==(const Error& other) const { return token_ == other.token_; }

    private:
        explicit Error(std::string text)
            : token_(std::move(text)), what_("Not an English note name: " + token_) {}
        std::string token_;
        std::string what_;
    };

    // Accidental (quarter tones, -4..+4) to its written suffix.
    static const std::map<std::int64_t, std::string>& suffixes();

    // Reads a whole text as a note name; nothing when it is not one.
    static std::optional<Components> parse(std::string_view text);

    // A note name written with accidental signs (fs' becomes f, the sharp sign and ');
    // any other text unchanged.
    static std::string symbolText(std::string_view text);
};

// The English name of a quarter-tone pitch class (any slot, taken modulo 24).
std::string pitchClassName(std::int64_t slot);

} // namespace ondrel::sketch
