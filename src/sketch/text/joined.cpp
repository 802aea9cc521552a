#include "sketch/text/joined.hpp"

namespace ondrel::sketch::text {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string joinedAfterText(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

void appendLines(std::vector<std::string>& lines, std::vector<std::string> more) {
    lines.reserve(lines.size() + more.size());
    for (auto& line : more) {
        lines.push_back(std::move(line));
    }
}

} // namespace ondrel::sketch::text
