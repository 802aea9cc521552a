#include "sketch/grid/spelling_scales.hpp"

#include "sketch/model/key.hpp"

#include <utility>

namespace ondrel::sketch {

SpellingScales::SpellingScales(const Form& form, std::shared_ptr<const ScaleLibrary> library)
    : form_(form), library_(std::move(library)), cache_(form.sections.size()) {}

const std::optional<ScaleResolution>& SpellingScales::at(std::int64_t bar) {
    static const std::optional<ScaleResolution> none;
    const auto& sections = form_.sections;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].bars.contains(bar)) {
            if (!cache_[i]) {
                cache_[i] = resolution(i);
            }
            return *cache_[i];
        }
    }
    return none;
}

std::optional<ScaleResolution> SpellingScales::resolution(std::size_t index) const {
    const auto& sections = form_.sections;
    std::optional<Key> key = sections[index].key;
    for (std::size_t j = index; !key && j-- > 0;) {
        if (sections[j].key && sections[j].bars.lowerBound < sections[index].bars.lowerBound) {
            key = sections[j].key;
        }
    }
    if (!key) {
        key = Key::cMajor();
    }
    const auto mode = fromRawValue<KeyMode>(key->mode);
    if (!mode) {
        return std::nullopt;
    }
    auto scale = library_->scale(scaleCode(*mode));
    if (!scale) {
        return std::nullopt;
    }
    return ScaleResolution(std::move(*scale), key->tonic);
}

} // namespace ondrel::sketch
