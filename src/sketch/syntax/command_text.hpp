#pragma once

// Command texts kept inside music: which commands may be kept as text before an event,
// and how the texts move along when the events of a bar are rewritten.

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/syntax/anchored_command.hpp"
#include "sketch/syntax/span_index.hpp"
#include "sketch/model/step_content.hpp"
#include "sketch/values/name_set.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

const NameSet& figuredBassCommandNames();
const NameSet& propertyCommandNames();
const NameSet& timingContextNames();
const NameSet& timingPropertyNames();

struct PartitionedCommands {
    std::vector<std::string> tweaks;  // texts beginning with \once, \tweak or \shape
    std::vector<std::string> others;
    bool operator==(const PartitionedCommands&) const = default;
};

PartitionedCommands partitionTweakCommands(const std::vector<std::string>& commands);

// Whether a property path names nothing that affects timing.
bool isUntimedPropertyPath(std::string_view path);

// Whether a command met inside music can be kept as a command text of the next event.
bool isAnchorableCommand(std::string_view name, const std::vector<Argument>& arguments);

// The onset of each event: zero, then each onset plus the scaled length before it.
std::vector<Fraction> eventOnsets(const std::vector<Event>& events);
// The onset given plus the scaled length of the last event.
Fraction eventsEnd(const Fraction& after, const std::vector<Event>& events);

struct CommandTexts {
    std::map<std::int64_t, std::vector<std::string>> byEvent;  // event index -> texts
    std::vector<std::string> trailing;
    bool operator==(const CommandTexts&) const = default;
};

// The stored texts of the anchored commands of a bar or voice: each command's source
// text, cut where an event begins inside it, with white space runs made single blanks.
// None for the whole bar when a command cannot be located, holds a comment or is empty.
std::optional<CommandTexts> commandTexts(const std::vector<AnchoredCommand>& commands,
                                         std::int64_t eventCount, const std::vector<VdPosition>& positions,
                                         const SpanIndex& spans);

struct CarriedCommands {
    std::vector<Event> events;
    std::vector<std::string> trailing;
};

// Moves the command texts of old events (and old trailing commands) onto new events.
// eventFor maps an old event index to a new one, when the caller knows it.
CarriedCommands carryEventCommands(const std::vector<Event>& oldEvents,
                                   const std::vector<std::string>& oldTrailing,
                                   std::vector<Event> newEvents, std::vector<std::string> newTrailing,
                                   const std::optional<std::function<std::optional<std::int64_t>(std::int64_t)>>& eventFor);

// Appends command texts to the first timed event at or after the onset, else to the
// bar's trailing commands.
void attachCommands(const std::vector<std::string>& commands, Bar& bar, const Fraction& onset);

struct CarriedStepCommands {
    std::vector<std::vector<std::string>> steps;
    std::vector<std::string> trailing;
};

// Moves the plain commands of hold steps onto the next entry. There must be at least
// one command list per step.
CarriedStepCommands carryStepCommands(const std::vector<std::vector<std::string>>& commands,
                                      const std::vector<StepContent>& steps,
                                      const std::vector<std::string>& trailing);

} // namespace ondrel::sketch
