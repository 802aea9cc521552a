#include "sketch/values/vd_text.hpp"

namespace ondrel::sketch {

std::string rawValue(VoiceDirection direction) {
    switch (direction) {
    case VoiceDirection::oneVoice: return "oneVoice";
    case VoiceDirection::voiceOne: return "voiceOne";
    case VoiceDirection::voiceTwo: return "voiceTwo";
    case VoiceDirection::voiceThree: return "voiceThree";
    case VoiceDirection::voiceFour: return "voiceFour";
    }
    return "oneVoice";
}

std::string command(VoiceDirection direction) { return "\\" + rawValue(direction); }

VoiceDirection voiceDirectionFromVoiceNumber(std::int64_t voiceNumber) {
    switch (voiceNumber) {
    case 1: return VoiceDirection::voiceOne;
    case 2: return VoiceDirection::voiceTwo;
    case 3: return VoiceDirection::voiceThree;
    default: return VoiceDirection::voiceFour;
    }
}

template <>
std::vector<VoiceDirection> allCases<VoiceDirection>() {
    return {VoiceDirection::oneVoice, VoiceDirection::voiceOne, VoiceDirection::voiceTwo, VoiceDirection::voiceThree,
            VoiceDirection::voiceFour};
}

template <>
std::optional<VoiceDirection> fromRawValue<VoiceDirection>(std::string_view text) {
    for (VoiceDirection direction : allCases<VoiceDirection>()) {
        if (rawValue(direction) == text) {
            return direction;
        }
    }
    return std::nullopt;
}

std::string escapeVdString(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"') {
            result += '\\';
        }
        result += c;
    }
    return result;
}

const std::set<std::string, std::less<>>& layoutBreakCommands() {
    static const std::set<std::string, std::less<>> commands{
        "\\break", "\\noBreak", "\\pageBreak", "\\noPageBreak", "\\allowPageTurn", "\\noPageTurn", "\\pageTurn"};
    return commands;
}

} // namespace ondrel::sketch
