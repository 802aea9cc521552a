#include "engine/session/session_change.hpp"

#include <array>
#include <string_view>

namespace ondrel::engine {

namespace {

// The case names of the commands, in the order of the command's alternatives.
constexpr std::array<std::string_view, 43> commandCaseNames = {
    "setStep", "setSteps", "setGrid", "quantise", "replaceBars", "addTrack", "removeTrack", "moveTrack",
    "setTrackMetadata", "setClef", "groupTracks", "ungroup", "renameGroup", "moveGroup", "transposeTrack",
    "moveTrackToSoundingPitch", "setHeader", "setSongTempo", "setSectionTempo", "setSectionKey",
    "moveNotesToKey", "setTempoMark", "removeTempoMark", "setPickup", "reshape", "addSection",
    "insertSection", "duplicateSection", "deleteSection", "moveSection", "transposeSong", "transform",
    "markEditorial", "setRemark", "removeRemark", "derive", "makePhrase", "usePhrase", "detachUse",
    "detachUses", "renamePhrase", "deletePhrase", "setPhraseShift",
};
static_assert(std::variant_size_v<sketch::SongEditCommand::Value> == commandCaseNames.size());

} // namespace

std::string SessionChange::name() const {
    if (const auto* command = std::get_if<Command>(&value)) {
        return command->name ? *command->name : defaultName(command->command);
    }
    if (const auto* closure = std::get_if<Closure>(&value)) {
        return closure->name;
    }
    return std::get<Described>(value).name;
}

std::string SessionChange::defaultName(const sketch::SongEditCommand& command) {
    // Case names are plain ASCII words in lower camel case.
    const std::string_view caseName = commandCaseNames[command.value.index()];
    std::string words;
    for (const char c : caseName) {
        if (c >= 'A' && c <= 'Z') {
            words += ' ';
            words += static_cast<char>(c - 'A' + 'a');
        } else {
            words += c;
        }
    }
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') {
        words[0] = static_cast<char>(words[0] - 'a' + 'A');
    }
    return words;
}

} // namespace ondrel::engine
