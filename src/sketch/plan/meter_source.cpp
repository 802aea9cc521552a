#include "sketch/plan/extraction.hpp"

namespace ondrel::sketch {

std::function<Meter(std::int64_t)> SkeletonExtractor::meterSource(const Form& form) {
    std::vector<Section> sections = form.sections;
    return [sections = std::move(sections)](std::int64_t bar) {
        if (sections.empty()) return Meter(4, 4);
        return sectionMeter(bar, sections);
    };
}

} // namespace ondrel::sketch
