#pragma once

#include "sketch/model/voice_directions.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

class Track;

// The direction settings in force in a voice, oldest first, at most one per
// grob key: (key, command as written).
using DirectionOverrides = std::vector<std::pair<std::string, std::string>>;

// A parsed direction command: the grob key it sets and the command, or no
// command when it resets the key to its default.
struct DirectionCommand {
    std::string key;
    std::optional<std::string> command;

    bool operator==(const DirectionCommand&) const = default;
};

// Called where an inserted "\oneVoice" cancels the overrides in force: (bar index,
// event index, overrides, the event's commands) -> commands to put in place of the
// event's, or none to keep them.
using DirectionVisitor = std::function<std::optional<std::vector<std::string>>(
    std::int64_t bar, std::int64_t event, const DirectionOverrides& overrides, const std::vector<std::string>& commands)>;

// The commands to write again right after an inserted "\oneVoice", by event.
using RestatementRecord = std::map<EventAddress, std::vector<std::string>>;

// The direction and voice commands of a bar's kept text, in order, up to the
// first "<<"; commands after "\once" are left out.
std::vector<std::string> directionCommands(std::string_view text);
std::optional<DirectionCommand> parseDirectionCommand(std::string_view text);
void setDirectionOverride(std::string_view command, DirectionOverrides& overrides);
std::set<std::string, std::less<>> directionKeys(const std::vector<std::string>& commands);
// The overrides in force whose keys the event's own commands do not set again.
std::vector<std::string> directionRestatement(const std::vector<std::string>& commands,
                                              const DirectionOverrides& overrides);

// Follows a track's direction overrides and calls the visitor at every event where
// an inserted "\oneVoice" cancels some; commands the visitor answers replace the
// event's. Does nothing unless the directions hold a oneVoice.
void trackDirectionOverrides(Track& track, const DirectionMap& voiceDirections, const DirectionVisitor& visit);
// The same walk over a track that is only read; answered commands are followed
// but not stored.
void trackDirectionOverrides(const Track& track, const DirectionMap& voiceDirections, const DirectionVisitor& visit);

// The writer's visitor: adds each needed restatement to the record.
DirectionVisitor recordRestatement(RestatementRecord& record);
// The reader's visitor: removes a restatement that leads an event's commands.
DirectionVisitor stripRestatement();

// The 17 grob names whose direction a command can set.
const std::set<std::string, std::less<>>& directionGrobNames();

} // namespace ondrel::sketch
