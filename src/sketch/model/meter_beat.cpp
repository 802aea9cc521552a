#include "sketch/model/meter_beat.hpp"

namespace ondrel::sketch {

MeterBeat meterBeat(const std::optional<Meter>& meter) {
    if (!meter) {
        return MeterBeat{Fraction(1, 4), 4};
    }
    const bool compound = meter->denominator >= 8 && meter->numerator >= 4 && meter->numerator % 3 == 0;
    if (compound) {
        return MeterBeat{Fraction(3, meter->denominator), meter->numerator / 3};
    }
    return MeterBeat{Fraction(1, meter->denominator), meter->numerator};
}

} // namespace ondrel::sketch
