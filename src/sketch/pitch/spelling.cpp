#include "sketch/pitch/spelling.hpp"

#include "sketch/text/integer_math.hpp"

#include <bit>
#include <mutex>
#include <unordered_map>

namespace ondrel::sketch {

namespace {

struct KeyHash {
    std::size_t operator()(const KeyAssignment::Key& key) const {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(key.mask) << 8) ^
                                          static_cast<std::uint64_t>(key.root));
    }
};

struct Memo {
    std::mutex lock;
    std::unordered_map<KeyAssignment::Key, KeyAssignment::Result, KeyHash> table;
};

Memo& memo() {
    static Memo instance;
    return instance;
}

// Whether the remaining slots (from `position` on) can still get distinct unused keys:
// a bipartite matching by augmenting paths. Slots have at most two candidates and
// there are twelve keys, so this is cheap.
bool completable(const std::vector<std::vector<std::int64_t>>& options, std::size_t position,
                 std::uint32_t usedKeys) {
    std::array<int, 12> owner;
    owner.fill(-1);
    const auto augment = [&](auto&& self, std::size_t slot, std::uint32_t& visited) -> bool {
        for (const auto key : options[slot]) {
            const auto bit = std::uint32_t{1} << key;
            if ((usedKeys & bit) != 0 || (visited & bit) != 0) {
                continue;
            }
            visited |= bit;
            auto& holder = owner[static_cast<std::size_t>(key)];
            if (holder < 0 || self(self, static_cast<std::size_t>(holder), visited)) {
                holder = static_cast<int>(slot);
                return true;
            }
        }
        return false;
    };
    for (std::size_t slot = position; slot < options.size(); ++slot) {
        std::uint32_t visited = 0;
        if (!augment(augment, slot, visited)) {
            return false;
        }
    }
    return true;
}

// The first assignment a depth-first search would find (slots ascending, upper key
// first). A candidate is taken only when the rest can still be completed, so the
// search never backtracks and stays fast for any mask, with the same answer.
std::optional<KeyAssignment::Assignment> computeAssignment(std::uint32_t mask, std::int64_t root) {
    if (std::popcount(mask & 0xFFFFFFU) > 12) {
        return std::nullopt;
    }
    std::vector<std::int64_t> offsets;
    std::vector<std::vector<std::int64_t>> options;
    for (std::int64_t i = 0; i < 24; ++i) {
        if (((mask >> i) & 1U) != 0) {
            offsets.push_back(i);
            options.push_back(KeyAssignment::candidates(floorMod(i + root, 24)));
        }
    }
    if (!completable(options, 0, 0)) {
        return std::nullopt;
    }
    KeyAssignment::Assignment assignment;
    std::uint32_t used = 0;
    for (std::size_t position = 0; position < offsets.size(); ++position) {
        bool placed = false;
        for (const auto key : options[position]) {
            const auto bit = std::uint32_t{1} << key;
            if ((used & bit) != 0 || !completable(options, position + 1, used | bit)) {
                continue;
            }
            assignment[offsets[position]] = key;
            used |= bit;
            placed = true;
            break;
        }
        if (!placed) {
            return std::nullopt; // cannot happen after the first check; kept for safety
        }
    }
    return assignment;
}

// The alteration that spells pitch-class slot s with letter L, in -11..+12.
std::int64_t alterationFor(std::int64_t letter, std::int64_t slot) {
    const auto d = floorMod(slot - Pitch::letterSlots()[static_cast<std::size_t>(letter)], 24);
    return d < 13 ? d : d - 24;
}

std::int64_t maskBitsBelow(std::uint32_t mask, std::int64_t bit) {
    return std::popcount(mask & ((std::uint32_t{1} << bit) - 1U));
}

bool has(std::uint32_t mask, std::int64_t bit) { return ((mask >> bit) & 1U) != 0; }

} // namespace

std::vector<std::int64_t> KeyAssignment::candidates(std::int64_t pitchClassSlot) {
    const auto s = floorMod(pitchClassSlot, 24);
    if (s % 2 == 0) {
        return {s / 2};
    }
    return {((s + 1) / 2) % 12, (s - 1) / 2};
}

std::optional<KeyAssignment::Assignment> KeyAssignment::keys(std::uint32_t mask, std::int64_t root) {
    const Key key{mask, root};
    auto& m = memo();
    {
        std::lock_guard guard(m.lock);
        if (const auto found = m.table.find(key); found != m.table.end()) {
            return found->second.assignment;
        }
    }
    Result result{computeAssignment(mask, root)};
    {
        std::lock_guard guard(m.lock);
        if (m.table.size() >= memoLimit) {
            m.table = {};
        }
        m.table.insert_or_assign(key, result);
    }
    return result.assignment;
}

std::size_t KeyAssignment::memoCount() {
    auto& m = memo();
    std::lock_guard guard(m.lock);
    return m.table.size();
}

std::optional<std::int64_t> KeyAssignment::firstAssigned(const std::vector<std::int64_t>& candidates,
                                                         const Assignment& assignment) {
    for (const auto candidate : candidates) {
        for (const auto& [slot, key] : assignment) {
            if (key == candidate) {
                return candidate;
            }
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return candidates.front();
}

std::optional<std::int64_t> KeyAssignment::assigned(std::int64_t slot, const std::optional<Assignment>& assignment,
                                                    std::pair<std::int64_t, std::optional<std::int64_t>> fallback) {
    if (assignment) {
        if (const auto found = assignment->find(slot); found != assignment->end()) {
            return found->second;
        }
    }
    if (slot == fallback.first) {
        return fallback.second;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Spelling::rootLetter(std::uint32_t up, std::uint32_t down, std::int64_t root) {
    bool rootIsNatural = false;
    for (std::int64_t letter = 0; letter < 7; ++letter) {
        rootIsNatural = rootIsNatural || alterationFor(letter, root) == 0;
    }
    std::int64_t bestCost = 99;
    std::int64_t bestAccidental = 0;
    std::optional<std::int64_t> chosen;
    for (std::int64_t letter = 0; letter < 7; ++letter) {
        const auto v = alterationFor(letter, root);
        if (v < -2 || v > 2 || (rootIsNatural && v != 0)) {
            continue;
        }
        std::int64_t cost = 0;
        for (const auto mask : {up, down}) {
            std::int64_t k = 0;
            for (std::int64_t i = 0; i < 24; ++i) {
                if (!has(mask, i)) {
                    continue;
                }
                const auto d = alterationFor((letter + k) % 7, root + i);
                cost += (d < -2 || d > 2) ? 99 : (d != 0 ? 1 : 0);
                ++k;
            }
            if (std::popcount(mask) != 7 || !has(mask, 0)) {
                return std::nullopt;
            }
        }
        if (cost < bestCost) {
            chosen = letter;
            bestCost = cost;
            bestAccidental = v;
        } else if (cost == bestCost && v < bestAccidental) {
            chosen = letter;
            bestAccidental = v;
        }
    }
    return chosen;
}

std::optional<Scale::Assignment> Scale::keyAssignment(std::int64_t root) const {
    return KeyAssignment::keys(allSlots(), root);
}

Pitch Scale::spell(std::int64_t slot, std::pair<std::uint32_t, std::uint32_t> masks, std::int64_t root,
                   const Choice& choose) {
    const auto [upMask, downMask] = masks;
    const auto p = floorMod(slot, 24);
    const auto rootLetter = Spelling::rootLetter(upMask, downMask, root);
    if (!rootLetter) {
        return Pitch(slot);
    }
    const auto rel = floorMod(p - root, 24);
    std::optional<std::int64_t> letter;
    if (has(upMask, rel)) {
        letter = (*rootLetter + maskBitsBelow(upMask, rel)) % 7;
    } else if (has(downMask, rel)) {
        letter = (*rootLetter + maskBitsBelow(downMask, rel)) % 7;
    } else {
        const auto h = choose ? choose(rel) : std::nullopt;
        if (!h) {
            return Pitch(slot);
        }
        for (std::int64_t i = 0; i < 24; ++i) {
            if (choose(i) != h) {
                continue;
            }
            if (has(upMask, i)) {
                letter = (*rootLetter + maskBitsBelow(upMask, i)) % 7;
            } else if (has(downMask, i)) {
                letter = (*rootLetter + maskBitsBelow(downMask, i)) % 7;
            }
        }
        if (!letter) {
            return Pitch(slot);
        }
    }
    const auto t = alterationFor(*letter, p);
    if (t >= -2 && t <= 2) {
        if (const auto spelled = Pitch::fromSlot(slot, *letter)) {
            return *spelled;
        }
    }
    return Pitch(slot);
}

Pitch Scale::spell(std::int64_t slot, std::int64_t root) const {
    const auto keys = KeyAssignment::keys(allSlots(), root);
    const auto p = floorMod(slot, 24);
    const auto rel = floorMod(p - root, 24);
    const auto candidates = KeyAssignment::candidates(p);
    const std::optional<std::int64_t> fallbackKey =
        keys ? KeyAssignment::firstAssigned(candidates, *keys) : std::nullopt;
    const Choice choose = [&keys, rel, fallbackKey](std::int64_t offset) {
        return KeyAssignment::assigned(offset, keys, {rel, fallbackKey});
    };
    return spell(slot, {up, down}, root, choose);
}

} // namespace ondrel::sketch
