#pragma once

// Setting or removing the pickup: the song re-barred to a form whose first
// bar has the new length.

#include "sketch/values/duration.hpp"
#include "sketch/model/song.hpp"
#include "sketch/rebar/rebar_report.hpp"

#include <optional>
#include <utility>

namespace ondrel::sketch {

// The song re-barred to the new pickup (none removes it) with the report of
// the re-bar; the same song and an empty report when the pickup does not
// change. Throws GridError::formNotEditable for a form that cannot be held as
// a form specification, and every refusal of the re-bar.
std::pair<Song, RebarReport> settingPickupReporting(const Song& song, const std::optional<Duration>& pickup);
// The same edit without its report.
Song settingPickup(const Song& song, const std::optional<Duration>& pickup);

} // namespace ondrel::sketch
