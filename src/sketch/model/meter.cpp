#include "sketch/model/meter.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/values/model_error.hpp"

namespace ondrel::sketch {

namespace {

bool isMeterDenominator(std::int64_t value) {
    switch (value) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: return true;
    default: return false;
    }
}

std::string listText(const std::vector<std::int64_t>& values) {
    std::string result = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            result += ", ";
        }
        result += std::to_string(values[i]);
    }
    return result + "]";
}

} // namespace

Meter::Meter(std::int64_t numerator, std::int64_t denominator, std::optional<std::vector<std::int64_t>> groups)
    : numerator(numerator), denominator(denominator), groups(std::move(groups)) {
    if (numerator < 1) {
        throw ModelError::invalidMeter("numerator " + std::to_string(numerator));
    }
    if (!isMeterDenominator(denominator)) {
        throw ModelError::invalidMeter("denominator " + std::to_string(denominator));
    }
    if (this->groups) {
        const auto& list = *this->groups;
        // Summed with a cap so that a huge group list cannot overflow: any
        // partial sum past the numerator already fails.
        bool valid = !list.empty();
        std::int64_t sum = 0;
        for (std::int64_t g : list) {
            if (g < 1 || g > numerator - sum) {
                valid = false;
                break;
            }
            sum += g;
        }
        if (!valid || sum != numerator) {
            throw ModelError::invalidMeter("groups " + listText(list) + " do not sum to " + std::to_string(numerator));
        }
    }
}

std::string Meter::description() const {
    std::string result;
    if (groups) {
        for (std::size_t i = 0; i < groups->size(); ++i) {
            if (i > 0) {
                result += ",";
            }
            result += std::to_string((*groups)[i]);
        }
        result += " ";
    }
    return result + std::to_string(numerator) + "/" + std::to_string(denominator);
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::Meter>::operator()(const ondrel::sketch::Meter& m) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, m.numerator);
    ondrel::sketch::hashInto(seed, m.denominator);
    ondrel::sketch::hashInto(seed, m.groups);
    return seed;
}
