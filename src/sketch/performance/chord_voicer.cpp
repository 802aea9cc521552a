#include "sketch/performance/chord_voicer.hpp"

#include "sketch/values/chord_quality.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ondrel::sketch {

namespace {

std::vector<std::int64_t> classesOf(const std::vector<std::int64_t>& intervals, std::int64_t root) {
    std::vector<std::int64_t> classes;
    for (std::int64_t i : intervals) classes.push_back(floorMod(root + i, 24));
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    return classes;
}

std::vector<Pitch> spelled(const std::vector<std::int64_t>& slots) {
    std::vector<Pitch> out;
    for (std::int64_t s : slots) out.push_back(Pitch(s));
    return out;
}

std::vector<std::int64_t> slotsOf(const std::vector<Pitch>& pitches) {
    std::vector<std::int64_t> out;
    for (const Pitch& p : pitches) out.push_back(p.slot());
    return out;
}

std::int64_t nearest(std::int64_t slot, const std::vector<std::int64_t>& among) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::int64_t s : among) best = std::min(best, std::abs(slot - s));
    return best;
}

} // namespace

std::vector<Pitch> Voicing::pitches() const {
    std::vector<Pitch> out{bass};
    out.insert(out.end(), upper.begin(), upper.end());
    return out;
}

const ClosedRange<Pitch>& ChordVoicer::defaultVoicingRange() {
    static const ClosedRange<Pitch> range{Pitch(std::int64_t{72}), Pitch(std::int64_t{134})};
    return range;
}

const ClosedRange<Pitch>& ChordVoicer::defaultPitchRange() {
    static const ClosedRange<Pitch> range{Pitch(std::int64_t{72}), Pitch(std::int64_t{120})};
    return range;
}

std::int64_t ChordVoicer::distance(const std::vector<std::int64_t>& candidate, const std::vector<std::int64_t>& previous) {
    if (previous.empty()) return 0;
    std::int64_t a = 0;
    for (std::int64_t s : candidate) a += nearest(s, previous);
    std::int64_t b = 0;
    for (std::int64_t s : previous) b += nearest(s, candidate);
    std::int64_t sumC = 0;
    for (std::int64_t s : candidate) sumC += s;
    std::int64_t sumP = 0;
    for (std::int64_t s : previous) sumP += s;
    auto nP = static_cast<std::int64_t>(previous.size());
    auto nC = static_cast<std::int64_t>(candidate.size());
    std::int64_t c = std::abs(nP * sumC - nC * sumP) / std::max<std::int64_t>(1, nP * nC);
    return a + b + c;
}

std::vector<std::int64_t> ChordVoicer::chooseSlots(const std::vector<std::int64_t>& classes, std::int64_t root,
                                                   const std::optional<std::vector<std::int64_t>>& previous,
                                                   const ClosedRange<Pitch>& range) {
    std::int64_t lower = range.lowerBound.slot();
    std::int64_t upper = range.upperBound.slot();
    std::vector<std::vector<std::int64_t>> candidates;
    for (std::int64_t h : classes) {
        std::vector<std::int64_t> others;
        for (std::int64_t c : classes)
            if (c != h) others.push_back(floorMod(c - h, 24));
        std::sort(others.begin(), others.end());
        for (std::int64_t v = lower - 23; v <= upper; ++v) {
            if (floorMod(v, 24) != h) continue;
            std::vector<std::int64_t> stack{v};
            for (std::int64_t o : others) stack.push_back(v + o);
            if (stack.front() >= lower && stack.back() <= upper) candidates.push_back(std::move(stack));
        }
    }
    if (candidates.empty()) {
        std::int64_t mid = (lower + upper) / 2;
        std::int64_t base = mid - floorMod(mid - root, 24);
        std::vector<std::int64_t> rest;
        for (std::int64_t c : classes)
            if (c != floorMod(root, 24)) rest.push_back(base + floorMod(c - root, 24));
        std::sort(rest.begin(), rest.end());
        std::vector<std::int64_t> stack{base};
        stack.insert(stack.end(), rest.begin(), rest.end());
        return stack;
    }
    if (previous) {
        std::size_t best = 0;
        std::int64_t bestDistance = distance(candidates[0], *previous);
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            std::int64_t d = distance(candidates[i], *previous);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return candidates[best];
    }
    std::vector<const std::vector<std::int64_t>*> pool;
    for (const auto& c : candidates)
        if (floorMod(c.front(), 24) == floorMod(root, 24)) pool.push_back(&c);
    if (pool.empty())
        for (const auto& c : candidates) pool.push_back(&c);
    auto penalty = [](std::int64_t first) -> std::int64_t {
        if (first < 72) return 72 - first;
        if (first > 95) return first - 95;
        return 0;
    };
    const std::vector<std::int64_t>* best = pool.front();
    for (const auto* c : pool)
        if (penalty(c->front()) < penalty(best->front())) best = c;
    return *best;
}

std::vector<Pitch> ChordVoicer::voice(const std::vector<std::int64_t>& intervals, std::int64_t root,
                                      const std::optional<std::vector<Pitch>>& previous,
                                      const std::optional<ClosedRange<Pitch>>& range) {
    std::optional<std::vector<std::int64_t>> before;
    if (previous) before = slotsOf(*previous);
    return spelled(chooseSlots(classesOf(intervals, root), floorMod(root, 24), before,
                               range.value_or(defaultPitchRange())));
}

Voicing ChordVoicer::voicing(const std::vector<std::int64_t>& intervals, std::int64_t root, std::int64_t bass,
                             const std::optional<Voicing>& previous, const std::optional<ClosedRange<Pitch>>& range) {
    std::int64_t rootClass = floorMod(root, 24);
    std::optional<std::vector<std::int64_t>> before;
    if (previous) before = slotsOf(previous->upper);
    std::vector<std::int64_t> upper =
        chooseSlots(classesOf(intervals, rootClass), rootClass, before, range.value_or(defaultVoicingRange()));
    std::int64_t bassClass = floorMod(bass, 24);
    std::int64_t bassSlot = 0;
    auto held = std::find_if(upper.begin(), upper.end(), [&](std::int64_t s) { return floorMod(s, 24) == bassClass; });
    if (held != upper.end()) {
        bassSlot = *std::min_element(upper.begin(), upper.end(), [&](std::int64_t a, std::int64_t b) {
                       bool aHeld = floorMod(a, 24) == bassClass;
                       bool bHeld = floorMod(b, 24) == bassClass;
                       if (aHeld != bHeld) return aHeld;
                       return a < b;
                   }) -
                   24;
    } else {
        bassSlot = upper.front() - 1;
        while (floorMod(bassSlot, 24) != bassClass) --bassSlot;
    }
    return Voicing{Pitch(bassSlot), spelled(upper)};
}

Voicing ChordVoicer::voicingChord(const std::vector<Pitch>& chord, const std::optional<Voicing>& previous,
                                  const std::optional<ClosedRange<Pitch>>& range) {
    if (chord.empty()) return Voicing{Pitch(0, 0, 3), {}};
    const Pitch* lowest = &chord.front();
    for (const Pitch& p : chord)
        if (p.slot() < lowest->slot() || (p.slot() == lowest->slot() && p.letter < lowest->letter)) lowest = &p;
    std::vector<std::int64_t> intervals;
    for (const Pitch& p : chord) intervals.push_back(p.slot() - lowest->slot());
    std::int64_t rootClass = floorMod(lowest->slot(), 24);
    return voicing(intervals, rootClass, rootClass, previous, range);
}

Voicing ChordVoicer::voicingSymbol(const ChordSymbol& symbol, const std::optional<Voicing>& previous,
                                   const std::optional<ClosedRange<Pitch>>& range) {
    std::vector<int> parsed = ChordQualityParser::intervals(symbol.quality).value_or(ChordQualityParser::defaultIntervals());
    std::vector<std::int64_t> intervals(parsed.begin(), parsed.end());
    std::int64_t root = floorMod(symbol.root, 24);
    std::int64_t bass = symbol.bass ? floorMod(*symbol.bass, 24) : root;
    return voicing(intervals, root, bass, previous, range);
}

std::vector<Voicing> ChordVoicer::voicings(const std::vector<ChordSymbol>& symbols,
                                           const std::optional<ClosedRange<Pitch>>& range) {
    std::vector<Voicing> out;
    std::optional<Voicing> previous;
    for (const ChordSymbol& s : symbols) {
        out.push_back(voicingSymbol(s, previous, range));
        previous = out.back();
    }
    return out;
}

} // namespace ondrel::sketch
