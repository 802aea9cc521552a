#pragma once

#include "sketch/model/enum_text.hpp"

#include <set>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// The voice direction command written before an event.
enum class VoiceDirection { oneVoice, voiceOne, voiceTwo, voiceThree, voiceFour };

std::string rawValue(VoiceDirection direction);

template <>
std::optional<VoiceDirection> fromRawValue<VoiceDirection>(std::string_view text);
template <>
std::vector<VoiceDirection> allCases<VoiceDirection>();

// A backslash before every backslash and every double quote, so the text can
// stand inside a double-quoted string of the engraving language.
std::string escapeVdString(std::string_view text);

// The line and page layout commands, "\break" and its kin.
const std::set<std::string, std::less<>>& layoutBreakCommands();

} // namespace ondrel::sketch
