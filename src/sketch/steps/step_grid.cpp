#include "sketch/steps/step_grid.hpp"

#include "sketch/model/meter_beat.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace ondrel::sketch {

namespace {

Fraction over(const Fraction& a, const Fraction& b) { return a * Fraction(b.denominator, b.numerator); }

bool isWhole(const Fraction& f) { return f.denominator == 1; }

Fraction sum(const std::vector<Fraction>& values) {
    Fraction total;
    for (const Fraction& v : values) total = total + v;
    return total;
}

} // namespace

StepGridOption::StepGridOption(std::vector<Fraction> steps_, std::optional<TupletRatio> tuplet_, std::string label_,
                               Duration wholeBar_, std::vector<StepRun> runs_,
                               std::optional<std::vector<Fraction>> plain_)
    : steps(std::move(steps_)), tuplet(tuplet_), label(std::move(label_)), wholeBar(std::move(wholeBar_)),
      runs(std::move(runs_)), plain(runs.empty() ? std::nullopt : std::move(plain_)) {}

std::vector<Fraction> StepGridOption::onsets() const {
    std::vector<Fraction> out;
    out.reserve(steps.size());
    Fraction at;
    for (const Fraction& step : steps) {
        out.push_back(at);
        at = at + step;
    }
    return out;
}

Fraction StepGridOption::barLength() const { return sum(steps); }

std::set<std::int64_t> StepGridOption::edges() const {
    std::set<std::int64_t> out;
    for (const StepRun& run : runs) {
        out.insert(run.first);
        out.insert(run.end());
    }
    return out;
}

std::optional<StepRun> StepGridOption::runOfStep(std::int64_t step) const {
    for (const StepRun& run : runs)
        if (run.contains(step)) return run;
    return std::nullopt;
}

Fraction StepGridOption::scaleOfStep(std::int64_t step) const {
    if (tuplet) return Fraction(tuplet->denominator, tuplet->numerator);
    if (std::optional<StepRun> run = runOfStep(step)) return Fraction(run->ratio.denominator, run->ratio.numerator);
    return Fraction(1);
}

std::vector<Fraction> StepGridOption::writtenSteps() const {
    std::vector<Fraction> out;
    out.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) out.push_back(over(steps[i], scaleOfStep(static_cast<std::int64_t>(i))));
    return out;
}

std::vector<TupletRun> StepGridOption::barRuns() const {
    if (tuplet) return {TupletRun{*tuplet, Fraction(), barLength(), false}};
    std::vector<Fraction> starts = onsets();
    Fraction length = barLength();
    std::vector<TupletRun> out;
    for (const StepRun& run : runs) {
        if (run.count < 1 || run.first < 0 || run.end() > count()) continue;
        Fraction onset = starts[static_cast<std::size_t>(run.first)];
        Fraction end = run.end() == count() ? length : starts[static_cast<std::size_t>(run.end())];
        out.push_back(TupletRun{run.ratio, onset, end - onset, run.joinedWithNext});
    }
    return normalizeTupletRuns(std::move(out));
}

std::vector<TupletRun> StepGridOption::partialRuns() const {
    if (tuplet) return {};
    return barRuns();
}

StepGridOption StepGridOption::withoutRuns() const {
    if (runs.empty() || !plain) return *this;
    std::string plainLabel = label.size() >= 2 ? label.substr(0, label.size() - 2) : std::string();
    return StepGridOption(*plain, std::nullopt, plainLabel, wholeBar);
}

// Offered grids.

namespace {

constexpr std::size_t cacheLimit = 64;

struct CacheKey {
    Meter meter;
    std::optional<Fraction> length;

    bool operator<(const CacheKey& other) const {
        auto tie = [](const CacheKey& k) {
            return std::make_tuple(k.meter.numerator, k.meter.denominator, k.meter.groups.has_value(),
                                   k.meter.groups.value_or(std::vector<std::int64_t>{}), k.length.has_value(),
                                   k.length.value_or(Fraction()));
        };
        return tie(*this) < tie(other);
    }
};

template <typename Value>
struct BoundedCache {
    std::mutex lock;
    std::map<CacheKey, Value> entries;

    std::optional<Value> find(const CacheKey& key) {
        std::lock_guard guard(lock);
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    void store(const CacheKey& key, const Value& value) {
        std::lock_guard guard(lock);
        if (entries.size() >= cacheLimit) entries.clear();
        entries.insert_or_assign(key, value);
    }
};

BoundedCache<std::vector<StepGridOption>>& optionCache() {
    static BoundedCache<std::vector<StepGridOption>> cache;
    return cache;
}

BoundedCache<StepGridOption>& beatGridCache() {
    static BoundedCache<StepGridOption> cache;
    return cache;
}

const TupletRatio wholeBarRatio{3, 2};

// A plain or single-dotted note value of at least 1/64; dotted ones at least
// a dotted eighth.
bool passesNoteValue(const Fraction& step) {
    std::optional<Duration> value = Duration::exact(step, 1);
    if (!value) return false;
    if (step < Fraction(1, 64)) return false;
    if (value->dots > 0 && step < Fraction(3, 16)) return false;
    return true;
}

std::vector<std::int64_t> fineCounts(const Fraction& length) {
    std::vector<std::int64_t> out;
    for (std::int64_t v : {16, 32, 64}) {
        Fraction n = length * Fraction(v);
        if (isWhole(n) && n.numerator > 0) out.push_back(n.numerator);
    }
    return out;
}

std::vector<std::int64_t> candidates(const std::vector<std::int64_t>& fine, std::optional<std::int64_t> numerator) {
    std::set<std::int64_t> all{1, 2, 3, 4, 6, 8};
    all.insert(fine.begin(), fine.end());
    if (numerator) all.insert(*numerator);
    return {all.begin(), all.end()};
}

std::string tupletLabel(std::int64_t n) {
    if (n % 3 == 0) return std::to_string(n) + ":" + std::to_string(n / 3 * 2);
    return std::to_string(n) + "t";
}

std::optional<std::vector<std::int64_t>> defaultGroups(const Meter& meter) {
    if (meter.denominator == 8) {
        switch (meter.numerator) {
        case 4: return std::vector<std::int64_t>{2, 2};
        case 5: return std::vector<std::int64_t>{3, 2};
        case 7: return std::vector<std::int64_t>{2, 2, 3};
        case 8: return std::vector<std::int64_t>{3, 3, 2};
        default: break;
        }
    }
    if (meter.numerator >= 4 && meter.numerator % 3 == 0)
        return std::vector<std::int64_t>(static_cast<std::size_t>(meter.numerator / 3), 3);
    return std::nullopt;
}

std::vector<std::int64_t> beatGroups(const Meter& meter) {
    if (meter.groups) return *meter.groups;
    return defaultGroups(meter).value_or(std::vector<std::int64_t>{});
}

std::vector<StepGridOption> meterOptions(const Meter& meter) {
    Fraction length(meter.numerator, meter.denominator);
    Duration wholeBar = Duration::filling(meter.numerator, meter.denominator);
    std::vector<std::int64_t> fine = fineCounts(length);
    std::vector<StepGridOption> offers;
    for (std::int64_t n : candidates(fine, meter.numerator)) {
        if (n == 1) {
            offers.emplace_back(std::vector<Fraction>{length}, std::nullopt, "1", wholeBar);
            continue;
        }
        Fraction step = over(length, Fraction(n));
        if (passesNoteValue(step))
            offers.emplace_back(std::vector<Fraction>(static_cast<std::size_t>(n), step), std::nullopt,
                                std::to_string(n), wholeBar);
        bool isFine = std::find(fine.begin(), fine.end(), n) != fine.end();
        if (!isFine && passesNoteValue(step * Fraction(3, 2)))
            offers.emplace_back(std::vector<Fraction>(static_cast<std::size_t>(n), step), wholeBarRatio,
                                tupletLabel(n), wholeBar);
    }
    std::vector<std::int64_t> groups = beatGroups(meter);
    if (groups.size() >= 2) {
        std::vector<Fraction> steps;
        bool usable = true;
        std::string label;
        for (std::int64_t g : groups) {
            Fraction step(g, meter.denominator);
            if (step <= Fraction() || !Duration::exact(step, 1)) usable = false;
            steps.push_back(step);
            label += (label.empty() ? "" : "+") + std::to_string(g);
        }
        if (usable) offers.emplace_back(std::move(steps), std::nullopt, label, wholeBar);
    }
    std::vector<StepGridOption> kept;
    for (const StepGridOption& offer : offers) {
        bool repeated = std::any_of(kept.begin(), kept.end(), [&](const StepGridOption& k) {
            std::int64_t a = k.tuplet ? k.tuplet->numerator : 0;
            std::int64_t b = offer.tuplet ? offer.tuplet->numerator : 0;
            return a == b && k.steps == offer.steps;
        });
        if (!repeated) kept.push_back(offer);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const StepGridOption& a, const StepGridOption& b) { return a.steps.size() < b.steps.size(); });
    return kept;
}

std::vector<StepGridOption> ownLengthOptions(const Meter& meter, const Fraction& length) {
    Duration wholeBar = Duration::whole();
    if (std::optional<Duration> exact = Duration::exact(length, 2)) wholeBar = *exact;
    else if (length > Fraction()) {
        if (std::optional<Duration> multiplied = Duration::make(length.denominator, 0, {length.numerator}))
            wholeBar = *multiplied;
    }
    std::vector<std::int64_t> fine = fineCounts(length);
    std::vector<StepGridOption> offers;
    Fraction beat(1, meter.denominator);
    if (length > Fraction()) {
        for (std::int64_t n : candidates(fine, std::nullopt)) {
            Fraction step = over(length, Fraction(n));
            if (step > beat) continue;
            if (passesNoteValue(step))
                offers.emplace_back(std::vector<Fraction>(static_cast<std::size_t>(n), step), std::nullopt,
                                    std::to_string(n), wholeBar);
            bool isFine = std::find(fine.begin(), fine.end(), n) != fine.end();
            if (n >= 2 && !isFine && passesNoteValue(step * Fraction(3, 2)))
                offers.emplace_back(std::vector<Fraction>(static_cast<std::size_t>(n), step), wholeBarRatio,
                                    tupletLabel(n), wholeBar);
        }
    }
    if (offers.empty()) offers.emplace_back(std::vector<Fraction>{length}, std::nullopt, "1", wholeBar);
    return offers;
}

std::vector<StepGridOption> computeOptions(const Meter& meter, const std::optional<Fraction>& barLength) {
    Fraction length(meter.numerator, meter.denominator);
    if (barLength && *barLength != length) return ownLengthOptions(meter, *barLength);
    return meterOptions(meter);
}

StepGridOption computeBeatGrid(const Meter& meter, const std::optional<Fraction>& barLength) {
    std::vector<StepGridOption> offered = StepGrid::options(meter, barLength);
    Fraction length(meter.numerator, meter.denominator);
    auto firstPlain = [&](auto&& test) -> std::optional<StepGridOption> {
        for (const StepGridOption& g : offered)
            if (!g.tuplet && test(g)) return g;
        return std::nullopt;
    };
    if (barLength && *barLength != length) {
        if (auto g = firstPlain([](const StepGridOption&) { return true; })) return *g;
        return offered.front();
    }
    std::vector<std::int64_t> groups = beatGroups(meter);
    if (groups.size() >= 2) {
        std::vector<Fraction> steps;
        for (std::int64_t g : groups) steps.push_back(Fraction(g, meter.denominator));
        if (auto g = firstPlain([&](const StepGridOption& o) { return o.steps == steps; })) return *g;
    }
    std::vector<Fraction> beats(static_cast<std::size_t>(meter.numerator), Fraction(1, meter.denominator));
    if (auto g = firstPlain([&](const StepGridOption& o) { return o.steps == beats; })) return *g;
    return offered.front();
}

} // namespace

std::vector<StepGridOption> StepGrid::options(const Meter& meter, const std::optional<Fraction>& barLength) {
    CacheKey key{meter, barLength};
    if (auto hit = optionCache().find(key)) return *hit;
    std::vector<StepGridOption> value = computeOptions(meter, barLength);
    optionCache().store(key, value);
    return value;
}

StepGridOption StepGrid::beatGrid(const Meter& meter, const std::optional<Fraction>& barLength) {
    CacheKey key{meter, barLength};
    if (auto hit = beatGridCache().find(key)) return *hit;
    StepGridOption value = computeBeatGrid(meter, barLength);
    beatGridCache().store(key, value);
    return value;
}

StepGridOption StepGrid::option(const Meter& meter, const Fraction& length, bool) {
    return beatGrid(meter, length);
}

std::optional<StepGridOption> StepGrid::grid(const Fraction& step, const Meter& meter,
                                             const std::optional<Fraction>& barLength,
                                             const std::optional<TupletRatio>& tuplet) {
    Fraction sounding = tuplet ? step * Fraction(tuplet->denominator, tuplet->numerator) : step;
    if (sounding <= Fraction()) return std::nullopt;
    Fraction length = barLength.value_or(Fraction(meter.numerator, meter.denominator));
    Fraction count = over(length, sounding);
    if (!isWhole(count) || count.numerator <= 0) return std::nullopt;
    for (const StepGridOption& g : options(meter, barLength)) {
        bool sameTuplet = g.tuplet.has_value() == tuplet.has_value() &&
                          (!tuplet || (g.tuplet->numerator == tuplet->numerator &&
                                       g.tuplet->denominator == tuplet->denominator));
        bool sameSteps = g.count() == count.numerator &&
                         std::all_of(g.steps.begin(), g.steps.end(), [&](const Fraction& s) { return s == sounding; });
        if (sameTuplet && sameSteps) return g;
    }
    return std::nullopt;
}

std::vector<std::int64_t> StepGrid::runCellChoices(const Fraction& length) {
    std::vector<std::int64_t> out;
    for (std::int64_t n : {3, 6, 12})
        if (over(length, Fraction(n)) >= Fraction(1, 48)) out.push_back(n);
    return out;
}

std::optional<std::int64_t> StepGrid::runCells(const TupletRun& run, const std::set<Fraction>& onsets,
                                               std::int64_t minimum) {
    std::vector<Fraction> inside;
    for (const Fraction& x : onsets)
        if (run.onset <= x && x < run.onset + run.length) inside.push_back(x);
    for (std::int64_t n : runCellChoices(run.length)) {
        if (n < minimum) continue;
        Fraction cell = over(run.length, Fraction(n));
        bool fits = std::all_of(inside.begin(), inside.end(),
                                [&](const Fraction& x) { return isWhole(over(x - run.onset, cell)); });
        if (fits) return n;
    }
    return std::nullopt;
}

std::optional<StepGridOption> StepGrid::splicing(const StepGridOption& plain, const std::vector<TupletRun>& runs,
                                                 const std::vector<std::int64_t>& cells) {
    if (plain.tuplet || !plain.runs.empty() || runs.size() != cells.size()) return std::nullopt;
    if (runs.empty()) return plain;
    std::vector<Fraction> onsets = plain.onsets();
    std::vector<Fraction> steps;
    std::vector<StepRun> stepRuns;
    std::size_t k = 0;
    std::size_t i = 0;
    while (i < plain.steps.size()) {
        const Fraction& onset = onsets[i];
        const Fraction& length = plain.steps[i];
        if (k < runs.size() && onset == runs[k].onset) {
            const TupletRun& run = runs[k];
            std::int64_t n = cells[k];
            std::vector<std::int64_t> choices = runCellChoices(run.length);
            if (std::find(choices.begin(), choices.end(), n) == choices.end()) return std::nullopt;
            stepRuns.push_back(StepRun{static_cast<std::int64_t>(steps.size()), n, run.ratio, run.joinedWithNext});
            Fraction cell = over(run.length, Fraction(n));
            for (std::int64_t c = 0; c < n; ++c) steps.push_back(cell);
            Fraction consumed;
            while (i < plain.steps.size() && consumed < run.length) {
                consumed = consumed + plain.steps[i];
                ++i;
            }
            if (consumed != run.length) return std::nullopt;
            ++k;
            continue;
        }
        if (k < runs.size() && onset < runs[k].onset && runs[k].onset < onset + length) return std::nullopt;
        steps.push_back(length);
        ++i;
    }
    if (k != runs.size()) return std::nullopt;
    for (std::size_t r = 0; r < stepRuns.size(); ++r) {
        bool joined = r + 1 < stepRuns.size() && stepRuns[r + 1].first == stepRuns[r].end() &&
                      stepRuns[r + 1].ratio == stepRuns[r].ratio;
        stepRuns[r].joinedWithNext = stepRuns[r].joinedWithNext && joined;
    }
    return StepGridOption(std::move(steps), std::nullopt, plain.label + "+t", plain.wholeBar, std::move(stepRuns),
                          plain.steps);
}

// Written durations.

namespace {

const std::vector<std::pair<Fraction, Duration>>& pieceTable() {
    static const std::vector<std::pair<Fraction, Duration>> table = [] {
        std::vector<std::pair<Fraction, Duration>> out;
        for (std::int64_t base : {1, 2, 4, 8, 16, 32, 64, 128})
            for (std::int64_t dots = 0; dots <= 2; ++dots) {
                Duration d{base, dots, {}};
                out.emplace_back(d.length(), d);
            }
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        return out;
    }();
    return table;
}

} // namespace

std::vector<Duration> durationPieces(const Fraction& length) {
    std::vector<Duration> out;
    Fraction left = length;
    while (left > Fraction()) {
        const auto& table = pieceTable();
        auto it = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first <= left; });
        if (it == table.end()) break;
        out.push_back(it->second);
        left = left - it->first;
    }
    return out;
}

} // namespace ondrel::sketch
