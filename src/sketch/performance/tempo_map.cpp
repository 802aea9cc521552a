#include "sketch/performance/tempo_map.hpp"

#include "sketch/model/song.hpp"
#include "sketch/performance/tempo_words.hpp"

#include <cmath>
#include <map>

namespace ondrel::sketch {

namespace {

std::vector<TempoMap::Event> tempoEventsOfBar(const Form& form, const PlayedBar& bar) {
    std::vector<TempoMap::Event> events;
    const Section& section = form.sections.at(static_cast<std::size_t>(bar.section));
    if (bar.printed == section.bars.lowerBound) {
        events.push_back({section.tempo.quarterNotesPerMinute(), section.tempo.text, false});
    }
    for (const TempoMark& mark : form.tempoMarks) {
        if (mark.beforeBar != bar.printed) continue;
        std::optional<double> metronome;
        if (mark.metronome) metronome = mark.metronome->quarterNotesPerMinute();
        events.push_back({metronome, mark.text, true});
    }
    return events;
}

} // namespace

double TempoMap::beats(const Form& form, const PlayedBar& bar) {
    const std::int64_t n = bar.printed;
    std::optional<Fraction> length;
    if (n == 1 && form.pickup) {
        length = form.pickup->length();
    } else if (auto cadenza = form.cadenzas.find(n); cadenza != form.cadenzas.end()) {
        length = cadenza->second;
    } else if (auto own = form.ownLengths.find(n); own != form.ownLengths.end()) {
        length = own->second;
    } else {
        for (const Section& section : form.sections) {
            if (section.bars.contains(n)) {
                length = Fraction(section.meter.numerator, section.meter.denominator);
                break;
            }
        }
        if (!length) {
            const Meter& meter = form.sections.at(static_cast<std::size_t>(bar.section)).meter;
            length = Fraction(meter.numerator, meter.denominator);
        }
    }
    return length->value() * 4;
}

std::vector<TempoCurve> TempoMap::curves(const Form& form) {
    std::vector<TempoCurve> result;
    if (form.sections.empty()) return result;
    const std::vector<PlayedBar> played = form.playback().bars;
    std::vector<std::vector<Event>> events;
    std::vector<double> barBeats;
    events.reserve(played.size());
    for (const PlayedBar& bar : played) {
        events.push_back(tempoEventsOfBar(form, bar));
        barBeats.push_back(beats(form, bar));
    }

    const double firstTempo = form.sections.front().tempo.quarterNotesPerMinute();
    State state{firstTempo, std::nullopt, std::nullopt};
    std::map<std::int64_t, State> memo;
    for (std::size_t i = 0; i < played.size(); ++i) {
        const std::int64_t printed = played[i].printed;
        if (i > 0 && printed != played[i - 1].printed + 1) {
            if (auto found = memo.find(printed); found != memo.end()) state = found->second;
        }
        memo.try_emplace(printed, state);

        for (const Event& event : events[i]) {
            if (!event.isMark) {
                state.ramp.reset();
                state.base.reset();
            }
            if (event.metronome) {
                state.current = *event.metronome;
                state.ramp.reset();
            }
            const std::optional<TempoWords::Change> change = TempoWords::change(event.text);
            if (!change) continue;
            switch (*change) {
            case TempoWords::Change::slowing:
            case TempoWords::Change::quickening: {
                double target = (*change == TempoWords::Change::slowing ? 0.75 : 4.0 / 3.0) * state.current;
                double total = barBeats[i];
                for (std::size_t k = i + 1; k < played.size(); ++k) {
                    if (!events[k].empty()) {
                        for (const Event& later : events[k]) {
                            if (later.isMark && later.metronome) {
                                target = *later.metronome;
                                break;
                            }
                        }
                        break;
                    }
                    total += barBeats[k];
                }
                state.ramp = Ramp{state.current, target, total, 0};
                state.base = state.current;
                break;
            }
            case TempoWords::Change::aTempo:
                state.ramp.reset();
                if (state.base) state.current = *state.base;
                break;
            case TempoWords::Change::firstTempo:
                state.ramp.reset();
                state.current = firstTempo;
                break;
            }
        }

        const double b = barBeats[i];
        if (!state.ramp || state.ramp->total <= 0) {
            result.push_back({state.current, state.current, b});
            continue;
        }
        Ramp& ramp = *state.ramp;
        const double end = std::min(ramp.total, ramp.done + b);
        const double slope = (ramp.to - ramp.from) / ramp.total;
        result.push_back({ramp.from + ramp.done * slope, ramp.from + end * slope, b});
        if (end >= ramp.total - 1e-9) {
            state.current = ramp.to;
            state.ramp.reset();
        } else {
            ramp.done = end;
        }
    }
    return result;
}

std::optional<Tempo> Song::tempo(std::int64_t atBar) const {
    const std::vector<PlayedBar> played = form.playback().bars;
    const std::vector<TempoCurve> curves = TempoMap::curves(form);
    for (std::size_t i = 0; i < played.size() && i < curves.size(); ++i) {
        if (played[i].printed != atBar) continue;
        const Tempo& written = form.sections.at(static_cast<std::size_t>(played[i].section)).tempo;
        if (std::fabs(written.quarterNotesPerMinute() - curves[i].from) < 1e-9) return written;
        Tempo shown;
        shown.unit = Duration::quarter();
        shown.bpm = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(curves[i].from)));
        shown.text = std::nullopt;
        return shown;
    }
    return std::nullopt;
}

} // namespace ondrel::sketch
