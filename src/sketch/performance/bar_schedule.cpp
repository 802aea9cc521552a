#include "sketch/model/song.hpp"
#include "sketch/performance/performance_builder.hpp"
#include "sketch/performance/tempo_map.hpp"

namespace ondrel::sketch {

double PerformanceBuilder::ScheduledBar::secondsAtWholes(double atWholes) const { return curve.seconds(4 * atWholes); }

std::pair<std::vector<PerformanceBuilder::ScheduledBar>, double> PerformanceBuilder::schedule(const Song& song) {
    const std::vector<TempoCurve> curves = TempoMap::curves(song.form);
    const std::vector<PlayedBar> played = song.form.playback().bars;
    std::vector<ScheduledBar> bars;
    double start = 0;
    for (std::size_t i = 0; i < played.size() && i < curves.size(); ++i) {
        const TempoCurve& c = curves[i];
        ScheduledBar bar{played[i], song.form.sections.at(static_cast<std::size_t>(played[i].section)), start,
                         c.seconds(), 240 / c.from, c};
        start += bar.seconds;
        bars.push_back(std::move(bar));
    }
    return {std::move(bars), start};
}

} // namespace ondrel::sketch
