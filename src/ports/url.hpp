#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::ports {

// A location as the ports exchange it: a file on this computer (a file URL) or any other
// absolute URL (a web address). File URLs keep their path as it was given; the text form
// percent-encodes it.
class URL {
public:
    // The file URL of a path; a relative path is taken from the current working folder.
    static URL fileURL(const std::filesystem::path& path);
    // The URL an absolute URL text names ("scheme:" then the rest); none without a scheme.
    static std::optional<URL> make(std::string_view text);

    bool isFileURL() const { return scheme == "file"; }
    // The file path of a file URL; the empty path for other URLs.
    const std::filesystem::path& path() const { return filePath; }
    // The URL as text ("file://" and the percent-encoded path for a file URL).
    std::string absoluteString() const;
    // The same URL with "." and ".." segments of a file path resolved lexically.
    URL standardized() const;

    auto operator<=>(const URL&) const = default;

private:
    std::string scheme;
    std::filesystem::path filePath;
    std::string text; // the whole text of a URL that is not a file URL
};

} // namespace ondrel::ports
