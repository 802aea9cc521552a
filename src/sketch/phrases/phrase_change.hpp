#pragma once

// Which phrases an edit changed, and how many uses that touched.

#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct PhraseChange {
    std::vector<std::string> phrases;
    std::int64_t uses = 0;

    std::string summary() const;

    bool operator==(const PhraseChange&) const = default;
};

// The phrases of `after` whose bars differ from the same-named phrase of
// `before`; none when no phrase's music changed.
std::optional<PhraseChange> phraseChange(const Song& after, const Song& before);

} // namespace ondrel::sketch
