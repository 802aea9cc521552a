#pragma once

// The scale by which the moved notes of a bar are spelt when a song or a track is
// transposed: the key in force in the section holding the bar, read once per section.

#include "sketch/model/form.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/scale_library.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ondrel::sketch {

class SpellingScales {
public:
    // Keeps a reference to the form, which must outlive the lookups.
    SpellingScales(const Form& form, std::shared_ptr<const ScaleLibrary> library);

    // The first section holding the bar gives the key: its own, else that of the nearest
    // keyed section before it that starts at a lower bar, else c major; spelt by the
    // library scale of the key's mode. None for a bar no section holds, a mode that is no
    // key mode, or a scale the library lacks.
    const std::optional<ScaleResolution>& at(std::int64_t bar);

private:
    std::optional<ScaleResolution> resolution(std::size_t section) const;

    const Form& form_;
    std::shared_ptr<const ScaleLibrary> library_;
    std::vector<std::optional<std::optional<ScaleResolution>>> cache_;
};

} // namespace ondrel::sketch
