#pragma once

// What every source command is planned against: the sketch text with its latest parse, the
// selection as UTF-16 offsets, the placement direction and the typed text; and the
// resolutions nearly every planner starts from (the selected events of one track or phrase,
// the bar at the cursor) with their refusal sentences.

#include "sketch/model/form.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/planners/source_command.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/values/int_range.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// Why a source command was not planned: one complete sentence for the user.
class SourceRefusal : public std::exception {
public:
    std::string reason;

    explicit SourceRefusal(std::string reason_) : reason(std::move(reason_)) {}
    const std::string& message() const { return reason; }
    const char* what() const noexcept override { return reason.c_str(); }
    bool operator==(const SourceRefusal& other) const { return reason == other.reason; }
};

// One event of a track or phrase variable, with the variable and bar that hold it.
struct LocatedEvent {
    std::string variable;
    TrackKind trackKind = TrackKind::notes;
    std::int64_t bar = 0;
    EventMap event;

    EventID eventID() const { return EventID{variable, bar, event.index}; }
    bool operator==(const LocatedEvent&) const = default;
};

// A selection resolved to the events of one track or phrase definition.
struct Target {
    VariableMap variable;
    TrackKind trackKind = TrackKind::notes;
    std::vector<LocatedEvent> all;      // every event of the variable, in text order
    std::vector<LocatedEvent> selected; // never empty
    bool isRange = false;
};

// The bar at the cursor: the variable that holds it and its bar map.
struct CursorBar {
    VariableMap variable;
    BarMap bar;
};

struct InsertContext {
    const ParseResult& parse;
    const std::string& text;      // always parse.text
    IntRange selection;           // UTF-16 offsets, half-open; a caret is empty
    SourceDirection direction = SourceDirection::neutral;
    std::optional<std::string> input;

    // Both bounds are clamped to the text's UTF-16 length; a bound inside a surrogate
    // pair or between CR and LF moves to the start of that character, and an upper
    // bound below the lower one is raised to it.
    InsertContext(const ParseResult& parse, IntRange selection, SourceDirection direction = SourceDirection::neutral,
                  std::optional<std::string> input = std::nullopt);

    // The events the selection addresses; refuses when it addresses none.
    Target target() const;
    // The bar of a track or of the form at the selection's lower bound; refuses with
    // "Put the cursor in a bar.".
    CursorBar bar() const;

    // The text as UTF-16 code units.
    const std::u16string& units() const { return units_; }
    std::int64_t length() const { return static_cast<std::int64_t>(units_.size()); }
    // The text of a UTF-16 range, clamped to the text.
    std::string slice(IntRange range) const;
    std::string slice(std::int64_t from, std::int64_t to) const { return slice(IntRange{from, to}); }

private:
    std::u16string units_;
};

// The events of a track or phrase variable in text order (main voices only); empty for any
// other variable.
std::vector<LocatedEvent> locatedEvents(const VariableMap& variable);
// The event a caret addresses: the one that holds it, else the one that ends there, else the
// last one before it; none before every event.
std::optional<LocatedEvent> locatedEvent(std::int64_t at, const std::vector<LocatedEvent>& events);

// The bars after which a form draws a repeat, ending or fine bar line, counted as positions
// in written order.
std::set<std::int64_t> repeatBoundaryBars(const Form& form);
// Whether such a bar line stands after any bar from `from` up to, not including, `to`.
bool crossesRepeatOrEnding(const Form& form, std::int64_t from, std::int64_t to);

} // namespace ondrel::sketch
