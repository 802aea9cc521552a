#include "sketch/model/scale_in_force.hpp"

namespace ondrel::sketch {

std::optional<ScaleResolution> scaleResolution(const Song& song, std::int64_t bar) {
    const Form& form = song.form;
    const Section* holding = nullptr;
    for (const Section& section : form.sections) {
        if (section.bars.contains(bar)) {
            holding = &section;
            break;
        }
    }
    const auto library = ScaleLibrary::currentShared();
    return ScaleResolution::inForce(holding, &form, *library);
}

} // namespace ondrel::sketch
