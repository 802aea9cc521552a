#include "sketch/model/slur_runs.hpp"

#include "sketch/model/mark_drawing.hpp"
#include "sketch/model/track.hpp"

namespace ondrel::sketch {

SlurRuns::SlurRuns(const Track& track) {
    State state;
    for (const Bar& bar : track.bars) {
        entering[bar.number] = state;
        // Only the bar's own events count: extra voices, grace notes and kept text do not.
        for (const Event& event : bar.events) {
            for (const std::string& mark : event.marks) {
                const MarkDrawing::Item item = MarkDrawing::item(mark);
                if (item.kind != MarkDrawing::Kind::slur) {
                    continue;
                }
                const bool opens = item.role == MarkDrawing::Role::start;
                if (!opens && item.role != MarkDrawing::Role::end) {
                    continue;
                }
                if (item.isPhrasing) {
                    state.phrasing = opens;
                    state.phrasingDashed = opens && event.phrasingSlurLine != CurveLine::solid;
                } else {
                    state.slur = opens;
                    state.slurDashed = opens && event.slurLine != CurveLine::solid;
                }
            }
        }
    }
}

SlurRuns::State SlurRuns::state(std::int64_t bar) const {
    auto found = entering.find(bar);
    return found == entering.end() ? State{} : found->second;
}

} // namespace ondrel::sketch
