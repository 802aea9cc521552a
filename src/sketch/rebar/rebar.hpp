#pragma once

// Laying the music of a song into the bars of a changed form.

#include "sketch/grid/form_spec.hpp"
#include "sketch/model/song.hpp"
#include "sketch/rebar/rebar_report.hpp"

#include <utility>

namespace ondrel::sketch {

// The song with the form built from `spec` and every track's music carried
// from the form of `from`: sections whose bar length stays move their bars
// whole; a section whose bar length changes has its music re-flowed into bars
// of the new length. Music that cannot be cut safely refuses the change
// (GridError::rebarRefused); what is merely lost or moved is counted in the
// report. Throws GridError.
std::pair<Song, RebarReport> rebar(const Song& song, const FormSpec& spec, const FormSpec& from);

} // namespace ondrel::sketch
