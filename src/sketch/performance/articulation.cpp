#include "sketch/performance/articulation.hpp"

namespace ondrel::sketch {

std::string rawValue(Articulation articulation) {
    switch (articulation) {
    case Articulation::none: return "none";
    case Articulation::staccato: return "staccato";
    case Articulation::staccatissimo: return "staccatissimo";
    case Articulation::pizzicato: return "pizzicato";
    case Articulation::tremolo: return "tremolo";
    }
    return "none";
}

template <>
std::optional<Articulation> fromRawValue<Articulation>(std::string_view text) {
    for (Articulation articulation : allCases<Articulation>()) {
        if (rawValue(articulation) == text) return articulation;
    }
    return std::nullopt;
}

template <>
std::vector<Articulation> allCases<Articulation>() {
    return {Articulation::none, Articulation::staccato, Articulation::staccatissimo, Articulation::pizzicato,
            Articulation::tremolo};
}

} // namespace ondrel::sketch
