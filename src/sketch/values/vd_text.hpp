#pragma once

#include "sketch/values/enum_text.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// The voice direction command written before an event.
enum class VoiceDirection { oneVoice, voiceOne, voiceTwo, voiceThree, voiceFour };

std::string rawValue(VoiceDirection direction);
// The command: a backslash and the case name.
std::string command(VoiceDirection direction);
// voiceOne, voiceTwo, voiceThree for voices 1 to 3, voiceFour for any other number.
VoiceDirection voiceDirectionFromVoiceNumber(std::int64_t voiceNumber);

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
