#include "sketch/model/movements.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/model/movement_numbering.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// The last bar-number command placed before a bar decides alone.
std::optional<std::int64_t> barNumberBefore(const Form& form, std::int64_t bar) {
    for (auto command = form.commands.rbegin(); command != form.commands.rend(); ++command) {
        if (command->beforeBar != bar) {
            continue;
        }
        if (auto number = barNumber(command->text)) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> sectionHolding(const Form& form, std::int64_t bar) {
    for (std::size_t i = 0; i < form.sections.size(); ++i) {
        if (form.sections[i].bars.contains(bar)) {
            return i;
        }
    }
    return std::nullopt;
}

const Bar* trackBarNumbered(const Track& track, std::int64_t number) {
    for (const Bar& bar : track.bars) {
        if (bar.number == number) {
            return &bar;
        }
    }
    return nullptr;
}

bool isSilent(const Track& track, std::int64_t number) {
    const Bar* bar = trackBarNumbered(track, number);
    if (bar == nullptr || bar->verbatim || !bar->voices.empty() || bar->events.empty()) {
        return false;
    }
    return std::all_of(bar->events.begin(), bar->events.end(), [](const Event& event) {
        return std::holds_alternative<EventKind::Spacer>(event.kind().value);
    });
}

bool printsIn(const Track& track, std::int64_t first, std::int64_t last) {
    for (std::int64_t number = first; number <= last; ++number) {
        if (!isSilent(track, number)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::set<std::int64_t> movementStartCandidates(const Form& form) {
    std::set<std::int64_t> candidates;
    for (const SkeletonItem& item : form.skeleton) {
        if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value)) {
            for (std::int64_t bar = bars->range.lowerBound; bar <= bars->range.upperBound; ++bar) {
                candidates.insert(bar);
            }
        } else if (std::holds_alternative<SkeletonItem::Repeat>(item.value) ||
                   std::holds_alternative<SkeletonItem::Alternative>(item.value) ||
                   std::holds_alternative<SkeletonItem::Volta>(item.value)) {
            const auto numbers = skeletonBarNumbers({item});
            if (!numbers.empty()) {
                candidates.insert(numbers.front());
            }
        }
    }
    return candidates;
}

std::vector<std::int64_t> movementStarts(const Form& form) {
    std::vector<std::int64_t> starts;
    if (form.sections.size() < 2) {
        return starts;
    }
    const auto candidates = movementStartCandidates(form);
    for (std::size_t i = 1; i < form.sections.size(); ++i) {
        const std::int64_t bar = form.sections[i].bars.lowerBound;
        if (!candidates.contains(bar)) {
            continue;
        }
        const auto number = barNumberBefore(form, bar);
        if (!number) {
            continue;
        }
        const bool ownLength = form.ownLengths.contains(bar);
        if ((*number == 1 && !ownLength) || (*number == 0 && ownLength)) {
            starts.push_back(bar);
        }
    }
    return starts;
}

bool hasMovements(const Song& song) { return !movementStarts(song.form).empty(); }

std::vector<Movement> movements(const Song& song) {
    const Form& form = song.form;
    std::vector<std::int64_t> starts{1};
    const auto later = movementStarts(form);
    starts.insert(starts.end(), later.begin(), later.end());
    const std::int64_t total = form.barCount();

    std::vector<Movement> result;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int64_t first = starts[i];
        const std::int64_t last = i + 1 < starts.size() ? starts[i + 1] - 1 : total;
        if (last < first) {
            continue;
        }
        const auto sFirst = sectionHolding(form, first);
        const auto sLast = sectionHolding(form, last);
        if (!sFirst || !sLast) {
            continue;
        }
        Movement movement;
        movement.number = static_cast<std::int64_t>(i) + 1;
        movement.bars = {first, last};
        movement.sections = {static_cast<std::int64_t>(*sFirst), static_cast<std::int64_t>(*sLast)};
        const Section& opening = form.sections[*sFirst];
        if (opening.bars.lowerBound == first) {
            movement.label = opening.label;
        }
        if (i > 0) {
            movement.pageBreakBefore = std::any_of(form.commands.begin(), form.commands.end(), [&](const FormCommand& c) {
                return c.beforeBar == first && c.text == "\\pageBreak";
            });
            movement.opensWithPickup = form.isShortBar(first);
        } else {
            movement.opensWithPickup = form.pickup.has_value();
        }
        if (starts.size() > 1) {
            for (const HeaderExtra& extra : song.header.extras) {
                const auto [base, number] =
                    MovementNames::split(extra.name, static_cast<int>(starts.size()));
                if (base && number == movement.number) {
                    movement.headerFields.push_back(HeaderExtra{*base, extra.value});
                }
            }
        }
        for (const Track& track : song.tracks) {
            if (printsIn(track, first, last)) {
                movement.printedTracks.push_back(track.variableName);
            }
        }
        result.push_back(std::move(movement));
    }
    return result;
}

std::vector<HeaderExtra> sharedHeaderFields(const Song& song) {
    const auto count = movements(song).size();
    if (count < 2) {
        return song.header.extras;
    }
    std::vector<HeaderExtra> shared;
    for (const HeaderExtra& extra : song.header.extras) {
        if (!MovementNames::split(extra.name, static_cast<int>(count)).first) {
            shared.push_back(extra);
        }
    }
    return shared;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::Movement>::operator()(const ondrel::sketch::Movement& movement) const noexcept {
    using ondrel::sketch::hashInto;
    std::size_t seed = 0;
    hashInto(seed, movement.number);
    hashInto(seed, movement.label);
    hashInto(seed, movement.bars);
    hashInto(seed, movement.sections);
    hashInto(seed, movement.pageBreakBefore);
    hashInto(seed, movement.opensWithPickup);
    hashInto(seed, movement.headerFields.size());
    for (const ondrel::sketch::HeaderExtra& field : movement.headerFields) {
        hashInto(seed, field.name);
        hashInto(seed, field.value);
    }
    hashInto(seed, movement.printedTracks);
    return seed;
}
