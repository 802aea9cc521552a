#include "sketch/rebar/pickup_edit.hpp"

#include "sketch/grid/form_spec.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/rebar/rebar.hpp"

namespace ondrel::sketch {

std::pair<Song, RebarReport> settingPickupReporting(const Song& song, const std::optional<Duration>& pickup) {
    if (pickup == song.form.pickup) return {song, RebarReport::empty()};
    std::optional<FormSpec> spec = FormSpec::fromForm(song.form);
    if (!spec) throw GridError::formNotEditable();
    FormSpec changed = *spec;
    changed.pickup = pickup;
    return rebar(song, changed, *spec);
}

Song settingPickup(const Song& song, const std::optional<Duration>& pickup) {
    return settingPickupReporting(song, pickup).first;
}

} // namespace ondrel::sketch
