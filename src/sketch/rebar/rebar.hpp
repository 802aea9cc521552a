#pragma once

// Laying the music of a song into the bars of a changed form.

#include "sketch/edit/form_spec.hpp"
#include "sketch/model/song.hpp"
#include "sketch/rebar/rebar_report.hpp"

#include <utility>

namespace ondrel::sketch {

// The song with the form built from `spec` and every track's bars carried
// from `from` by the sections they belong to. This build lays bars that move
// whole: a section whose bar lengths change is refused with invalidForm
// until re-flowing music across new bar lines is in place. Phrase uses of a
// track are written out as bars. Throws GridError.
std::pair<Song, RebarReport> rebar(const Song& song, const FormSpec& spec, const FormSpec& from);

} // namespace ondrel::sketch
