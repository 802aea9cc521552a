#include "engraver/music_output.hpp"

#include "engraver/midi/performance.hpp"
#include "engraver/paper_score.hpp"

namespace kestrun::music_output {

MusicOutput* as_music_output(kestrun_scheme::value::Value v) {
    if (auto* p = paper_score::as_paper_score(v)) return p;
    if (auto* p = midi::performance::as_performance(v)) return p;
    return nullptr;
}

} // namespace kestrun::music_output
