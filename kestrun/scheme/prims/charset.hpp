#pragma once
// Character sets: sorted ranges of Unicode scalar values with a bit mask for
// ASCII, the set algebra on range lists, and the standard sets.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::charset {

using value::Value;

struct CharRange {
    std::uint32_t first;
    std::uint32_t last;
    bool operator==(const CharRange&) const = default;
};
using Ranges = std::vector<CharRange>;

class CharSet : public value::Object {
public:
    Ranges ranges;
    std::uint64_t ascii_low = 0;  // members 0-63
    std::uint64_t ascii_high = 0; // members 64-127
    bool is_mutable = true;

    explicit CharSet(Ranges r, bool mut = true);
    std::string_view type_name() const override { return "charset"; }
    void print(std::string& out, bool write) const override;

    bool contains(char32_t c) const;
    // Installs a new normalised range list and recomputes the masks.
    void set_ranges(Ranges r);
};

class Cursor : public value::Object {
public:
    std::uint64_t state = 0; // 1 on a member, else at the end
    std::uint64_t range_index = 0;
    std::uint32_t code_point = 0;

    std::string_view type_name() const override { return "charset-cursor"; }
    void print(std::string& out, bool write) const override;
};

CharSet* as_charset(Value v);
Value make_charset(Ranges r);

// The masks of a range list: (members 0-63, members 64-127).
std::pair<std::uint64_t, std::uint64_t> masks_of(const Ranges& r);

Ranges normalize(Ranges r);
Ranges set_union(const Ranges& a, const Ranges& b);
Ranges intersect(const Ranges& a, const Ranges& b);
Ranges difference(const Ranges& a, const Ranges& b);
Ranges set_xor(const Ranges& a, const Ranges& b);
Ranges complement(const Ranges& a);
bool same_ranges(const Ranges& a, const Ranges& b);
bool is_subset(const Ranges& a, const Ranges& b);
const Ranges& universe();

struct Standard {
    CharSet* letter;
    CharSet* digit;
    CharSet* whitespace;
    CharSet* upper_case;
    CharSet* lower_case;
    CharSet* graphic;
};
// The thread's standard sets, binding the char-set: variables on first use.
const Standard& standard();

// Membership in the standard sets without touching the thread's tables.
bool is_graphic(char32_t c);
bool is_letter(char32_t c);
bool is_digit(char32_t c);

void register_primitives();

} // namespace kestrun_scheme::prims::charset
