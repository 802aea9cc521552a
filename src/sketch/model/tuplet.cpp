#include "sketch/model/tuplet.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/values/model_error.hpp"

namespace ondrel::sketch {

std::optional<TupletRatio> TupletRatio::make(std::int64_t numerator, std::int64_t denominator) {
    if (numerator < 1 || denominator < 1 || numerator == denominator) {
        return std::nullopt;
    }
    return TupletRatio{numerator, denominator};
}

Fraction TupletRatio::factor() const {
    if (numerator == 0) {
        throw ModelError::invalidTuplet("the ratio " + text() + " has no notes");
    }
    return Fraction(denominator, numerator);
}

std::string TupletRatio::text() const {
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::vector<TupletRun> normalizeTupletRuns(std::vector<TupletRun> runs) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].joinedWithNext) {
            continue;
        }
        bool keep = i + 1 < runs.size() && runs[i + 1].onset == runs[i].onset + runs[i].length &&
                    runs[i + 1].ratio == runs[i].ratio;
        runs[i].joinedWithNext = keep;
    }
    return runs;
}

std::optional<Fraction> tripletStep(const Fraction& spanning, const TupletRatio& ratio) {
    if (!(ratio == TupletRatio::triplet())) {
        return std::nullopt;
    }
    Fraction candidate = spanning * Fraction(1, 2);
    for (std::int64_t d : {32, 16, 8, 4, 2}) {
        if (candidate == Fraction(1, d)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::TupletRatio>::operator()(const ondrel::sketch::TupletRatio& r) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, r.numerator);
    ondrel::sketch::hashInto(seed, r.denominator);
    return seed;
}

std::size_t std::hash<ondrel::sketch::TupletRun>::operator()(const ondrel::sketch::TupletRun& r) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, r.ratio);
    ondrel::sketch::hashInto(seed, r.onset);
    ondrel::sketch::hashInto(seed, r.length);
    ondrel::sketch::hashInto(seed, r.joinedWithNext);
    return seed;
}
