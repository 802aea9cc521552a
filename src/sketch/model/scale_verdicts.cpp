#include "sketch/model/scale_verdicts.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/model/scale_in_force.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace ondrel::sketch {

namespace {

struct SiblingTable {
    std::mutex lock;
    std::optional<std::int64_t> revision;
    std::map<std::string, std::vector<ScaleSibling>> siblings;
};

SiblingTable& siblingTable() {
    static SiblingTable table;
    return table;
}

std::optional<std::size_t> slotIndexIn(const std::vector<std::int64_t>& list, std::int64_t value) {
    auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - list.begin());
}

// 0 in key, 1 alternate, 2 substitute, 3 out.
int severity(const ScaleVerdict& verdict) { return static_cast<int>(verdict.value.index()); }

bool isWorse(const ScaleVerdict& candidate, const ScaleVerdict& current) {
    if (severity(candidate) != severity(current)) {
        return severity(candidate) > severity(current);
    }
    const auto* a = std::get_if<ScaleVerdict::Out>(&candidate.value);
    const auto* b = std::get_if<ScaleVerdict::Out>(&current.value);
    return a != nullptr && b != nullptr && std::llabs(a->quarterTones) > std::llabs(b->quarterTones);
}

// Rebuilds the table when it was built for another library revision; the caller holds
// the table's lock.
void refresh(SiblingTable& shared, const ScaleLibrary& library) {
    if (shared.revision == library.revision) {
        return;
    }
    std::map<std::string, std::vector<ScaleSibling>> built;
    for (const Scale& scale : library.scales) {
        built[scale.code] = ScaleSibling::siblings(scale, library.scales);
    }
    shared.siblings = std::move(built);
    shared.revision = library.revision;
}

} // namespace

bool ScaleVerdict::isInScale() const {
    return std::holds_alternative<InKey>(value) || std::holds_alternative<Alternate>(value);
}

ScaleVerdict ScaleResolution::verdict(const Pitch& pitch) const {
    const std::int64_t r = floorMod(pitch.pitchClassSlot() - root, 24);
    if (auto i = slotIndexIn(slots(scale.up), r)) {
        return ScaleVerdict::inKey(static_cast<std::int64_t>(*i) + 1);
    }
    if (auto i = slotIndexIn(slots(scale.down), r)) {
        return ScaleVerdict::alternate(static_cast<std::int64_t>(*i) + 1);
    }
    for (const ScaleSibling& sibling : ScaleSibling::siblings(scale)) {
        for (const auto& difference : sibling.differences) {
            if (difference.slot == r) {
                return ScaleVerdict::substitute(sibling.code, sibling.name, difference.degree);
            }
        }
    }
    const Coordinate at = nearestDegree(pitch);
    const std::int64_t n = std::max<std::int64_t>(degreeCount(), 1);
    return ScaleVerdict::out(floorMod(at.rung, n) + 1, at.offset);
}

std::vector<ScaleSibling> ScaleSibling::siblings(const Scale& scale, const std::vector<Scale>& scales) {
    struct Candidate {
        ScaleSibling sibling;
        std::uint32_t mask;
        std::size_t position;
    };
    std::vector<Candidate> candidates;
    for (std::size_t position = 0; position < scales.size(); ++position) {
        const Scale& other = scales[position];
        if (other.code == scale.code || other.set != scale.set || other.up == scale.up) {
            continue;
        }
        const std::uint32_t ours = scale.up & 0xFFFFFFU;
        const std::uint32_t theirs = other.up & 0xFFFFFFU;
        const int added = std::popcount(theirs & ~ours);
        const int removed = std::popcount(ours & ~theirs);
        const int changed = std::max(added, removed);
        if (changed < 1 || changed > 2 || std::abs(added - removed) > 1) {
            continue;
        }
        ScaleSibling sibling;
        sibling.code = other.code;
        sibling.name = other.name;
        sibling.changedNotes = changed;
        const auto siblingSlots = slots(theirs);
        for (std::size_t degree = 0; degree < siblingSlots.size(); ++degree) {
            const std::int64_t slot = siblingSlots[degree];
            if (((ours >> static_cast<unsigned>(slot)) & 1U) == 0) {
                sibling.differences.push_back({static_cast<std::int64_t>(degree) + 1, slot});
            }
        }
        candidates.push_back({std::move(sibling), other.up, position});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.sibling.changedNotes != b.sibling.changedNotes) {
            return a.sibling.changedNotes < b.sibling.changedNotes;
        }
        return a.position < b.position;
    });
    std::vector<ScaleSibling> result;
    std::vector<std::uint32_t> seenMasks;
    for (Candidate& candidate : candidates) {
        if (std::find(seenMasks.begin(), seenMasks.end(), candidate.mask) != seenMasks.end()) {
            continue;
        }
        seenMasks.push_back(candidate.mask);
        result.push_back(std::move(candidate.sibling));
    }
    return result;
}

std::map<std::string, std::vector<ScaleSibling>> ScaleSibling::table() {
    // The library lock is released before the table's own lock is taken.
    const std::shared_ptr<const ScaleLibrary> library = ScaleLibrary::currentShared();
    SiblingTable& shared = siblingTable();
    std::lock_guard guard(shared.lock);
    refresh(shared, *library);
    return shared.siblings;
}

std::vector<ScaleSibling> ScaleSibling::siblings(const Scale& scale) {
    const std::shared_ptr<const ScaleLibrary> library = ScaleLibrary::currentShared();
    SiblingTable& shared = siblingTable();
    std::lock_guard guard(shared.lock);
    refresh(shared, *library);
    auto found = shared.siblings.find(scale.code);
    return found == shared.siblings.end() ? std::vector<ScaleSibling>{} : found->second;
}

ChordScaleVerdict ChordScaleVerdict::of(const std::vector<Pitch>& pitches,
                                        const std::optional<ScaleResolution>& resolution) {
    ChordScaleVerdict result;
    if (!resolution) {
        return result;
    }
    for (const Pitch& pitch : pitches) {
        ScaleVerdict verdict = resolution->verdict(pitch);
        if (std::holds_alternative<ScaleVerdict::Substitute>(verdict.value) ||
            std::holds_alternative<ScaleVerdict::Out>(verdict.value)) {
            ++result.outOfScaleCount;
        }
        if (!result.worst || isWorse(verdict, *result.worst)) {
            result.worst = std::move(verdict);
        }
    }
    return result;
}

ChordScaleVerdict chordScaleVerdict(const Song& song, const std::vector<Pitch>& pitches, std::int64_t bar) {
    return ChordScaleVerdict::of(pitches, scaleResolution(song, bar));
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::ScaleVerdict>::operator()(const ondrel::sketch::ScaleVerdict& verdict) const noexcept {
    using ondrel::sketch::hashInto;
    std::size_t seed = verdict.value.index();
    std::visit(
        [&seed](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, ondrel::sketch::ScaleVerdict::Substitute>) {
                hashInto(seed, payload.sibling);
                hashInto(seed, payload.name);
                hashInto(seed, payload.degree);
            } else if constexpr (std::is_same_v<T, ondrel::sketch::ScaleVerdict::Out>) {
                hashInto(seed, payload.nearestDegree);
                hashInto(seed, payload.quarterTones);
            } else {
                hashInto(seed, payload.degree);
            }
        },
        verdict.value);
    return seed;
}

std::size_t std::hash<ondrel::sketch::ScaleSibling>::operator()(const ondrel::sketch::ScaleSibling& sibling) const noexcept {
    using ondrel::sketch::hashInto;
    std::size_t seed = 0;
    hashInto(seed, sibling.code);
    hashInto(seed, sibling.name);
    hashInto(seed, sibling.differences.size());
    for (const auto& difference : sibling.differences) {
        hashInto(seed, difference.degree);
        hashInto(seed, difference.slot);
    }
    hashInto(seed, sibling.changedNotes);
    return seed;
}

std::size_t std::hash<ondrel::sketch::ChordScaleVerdict>::operator()(
    const ondrel::sketch::ChordScaleVerdict& verdict) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, verdict.worst);
    ondrel::sketch::hashInto(seed, verdict.outOfScaleCount);
    return seed;
}
