#include "sketch/note_edits/partial_ties.hpp"

#include <set>

namespace ondrel::sketch {

std::optional<std::string> DroppedPartialTie::report(const std::vector<DroppedPartialTie>& ties) {
    if (ties.empty()) return std::nullopt;
    std::set<std::string> seen;
    std::string phrases;
    for (const DroppedPartialTie& tie : ties) {
        std::string bar = std::to_string(tie.bar);
        if (!seen.insert(tie.track + " " + bar + " " + tie.pitch).second) continue;
        if (!phrases.empty()) phrases += "; ";
        phrases += "bar " + bar + " of " + tie.track + ", the tie on " + tie.pitch;
    }
    return "Dropped a tie on one note of a chord, since the next event no longer holds it: " + phrases;
}

} // namespace ondrel::sketch
