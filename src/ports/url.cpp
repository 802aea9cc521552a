#include "ports/url.hpp"

#include <cstdio>

namespace ondrel::ports {

namespace {

bool isUrlSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) {
        return letter;
    }
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

int urlHexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percentDecodedUrlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = urlHexValue(text[i + 1]);
            const int low = urlHexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

URL URL::fileURL(const std::filesystem::path& path) {
    URL url;
    url.scheme = "file";
    url.filePath = path.is_absolute() ? path : std::filesystem::current_path() / path;
    return url;
}

std::optional<URL> URL::make(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isUrlSchemeCharacter(text[i], i == 0)) {
            return std::nullopt;
        }
    }
    std::string scheme(text.substr(0, colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (scheme == "file") {
        std::string_view rest = text.substr(colon + 1);
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            const auto slash = rest.find('/');
            rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
        }
        if (!rest.starts_with('/')) {
            return std::nullopt;
        }
        URL url;
        url.scheme = "file";
        url.filePath = percentDecodedUrlText(rest);
        return url;
    }
    URL url;
    url.scheme = std::move(scheme);
    url.text = std::string(text);
    return url;
}

std::string URL::absoluteString() const {
    if (!isFileURL()) {
        return text;
    }
    std::string out = "file://";
    for (const unsigned char c : filePath.native()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                           c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

URL URL::standardized() const {
    if (!isFileURL()) {
        return *this;
    }
    URL url = *this;
    url.filePath = filePath.lexically_normal();
    return url;
}

} // namespace ondrel::ports
