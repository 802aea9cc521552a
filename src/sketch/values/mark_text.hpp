#pragma once

// Mark texts: the text of one post-event as the parser keeps it and as an event keeps
// it among its marks. A mark text is an optional direction character ("-", "^", "_"),
// optional "\tweak" or "\parenthesize" prefixes, then the mark itself. Everything that
// reads or rewrites marks goes through these operations and name sets.
//
// Character tests compare whole characters (extended grapheme clusters), and "space"
// means U+0020 only.

#include "sketch/values/name_set.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Fixed name sets, built once on first use and read-only afterwards. All but
// spanMarkTokens hold command names without their backslash.
const NameSet& dynamicMarkNames();
const NameSet& hairpinWords();
const NameSet& hairpinEndWords();
const NameSet& articulationMarkNames();
const NameSet& spannerMarkNames();
// The union of the dynamics, hairpin words, articulations, spanner commands and "breathe".
const NameSet& knownMarkNames();
// The slur, phrasing-slur, beam and hairpin tokens as written: ( ) \( \) [ ] \< \> \!
const NameSet& spanMarkTokens();

// Given a piece of mark text that begins where a tweak value begins, the UTF-8 byte
// offset just after the value, or none when the value is unterminated (or v is empty).
std::optional<std::size_t> markValueEnd(std::string_view v);

struct MarkTweaks {
    std::vector<std::string> tweaks;  // "\tweak name value", in written order
    std::string rest;                 // the mark behind the tweaks, with its direction

    bool operator==(const MarkTweaks&) const = default;
};

// The leading tweaks of a mark and what is left behind them, or none when the mark
// has no (well-formed) leading tweak.
std::optional<MarkTweaks> splitMarkTweaks(std::string_view mark);

struct MarkWithoutTweaks {
    std::string text;
    bool parenthesized = false;

    bool operator==(const MarkWithoutTweaks&) const = default;
};

// The mark without its leading tweaks or its leading "\parenthesize" (one layer only),
// and whether a "\parenthesize" was removed. A mark with neither comes back unchanged.
MarkWithoutTweaks markWithoutTweaks(std::string_view mark);

// The same mark written behind "\parenthesize".
std::string parenthesizedMark(std::string_view mark);

// The slur, phrasing-slur, beam or hairpin token the mark carries (a member of
// spanMarkTokens), or none.
std::optional<std::string> markName(std::string_view mark);

// Whether the mark carries a tweak that hides it ("\tweak stencil ... ##f").
bool markIsHidden(std::string_view mark);

} // namespace ondrel::sketch
