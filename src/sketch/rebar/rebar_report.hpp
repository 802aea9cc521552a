#pragma once

// What laying the music of a song into the bars of a changed form did to it.

#include "sketch/values/duration.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

struct RebarReport {
    struct SectionChange {
        std::int64_t index = 0;
        std::optional<std::string> label;
        Meter meterBefore{4, 4};
        Meter meterAfter{4, 4};
        std::int64_t barsBefore = 0;
        std::int64_t barsAfter = 0;

        std::string line() const;
        bool operator==(const SectionChange&) const = default;
    };
    struct PhraseUses {
        std::string phrase;
        std::int64_t count = 1;
        bool operator==(const PhraseUses&) const = default;
    };
    struct PickupNote {
        std::string track;
        std::string text;
        bool operator==(const PickupNote&) const = default;
    };
    struct RunMap {
        std::int64_t oldFirst = 1;
        std::int64_t oldCount = 0;
        Fraction oldLength = Fraction(1, 1);
        std::int64_t newFirst = 1;
        std::int64_t newCount = 0;
        Fraction newLength = Fraction(1, 1);
        bool operator==(const RunMap&) const = default;
    };

    std::vector<SectionChange> sections;
    std::int64_t notesSplit = 0;
    std::int64_t chordsStruck = 0;
    Fraction restAdded = Fraction(0, 1);
    std::int64_t tiesDropped = 0;
    std::vector<std::int64_t> barsOffGrid;
    std::int64_t commandsMoved = 0;
    std::int64_t roadmapMarksMoved = 0;
    std::vector<PhraseUses> usesDetached;
    std::vector<std::int64_t> barsDropped;
    std::vector<PickupNote> pickupNotesDropped;
    std::int64_t clefsDropped = 0;
    std::vector<RunMap> runs;
    std::map<std::int64_t, std::int64_t> barMap;
    Fraction pickupShift = Fraction(0, 1);

    static const RebarReport& empty();

    bool isEmpty() const;
    std::vector<std::string> lines() const;
    std::string headline() const;
    // The bar and onset that hold the music of an old bar's position after
    // the re-bar; none when it has no place there.
    std::optional<std::pair<std::int64_t, Fraction>> newPosition(std::int64_t bar, const Fraction& onset) const;

    bool operator==(const RebarReport&) const = default;
};

// "bar 7", "bars 7 and 8", "bars 2, 5–7 and 9".
std::string barListText(const std::vector<std::int64_t>& bars);

// The name of a note value's base: 1 "whole", 8 "eighth", 0 "breve"; none
// for a base without one.
std::optional<std::string> noteValueName(std::int64_t base);
// "a dotted quarter note", "an eighth note".
std::string noteValueWords(const Duration& value);
// A length in note values, longest first: "a half note and an eighth note".
std::string lengthWords(const Fraction& length);

} // namespace ondrel::sketch
