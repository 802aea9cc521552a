#pragma once

// The kinds of notation that can be marked as an editor's addition, and how
// each kind is worded and shown once marked.

#include "sketch/values/enum_text.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// One kind of notation that can be marked as an editor's addition.
enum class EditorialKind { articulations, dynamics, fingerings, words, slurs, ties, accidentals, notes, noteHeads };

// The case name ("noteHeads").
std::string_view rawValue(EditorialKind kind);
// The case whose name is exactly `text`.
template <>
std::optional<EditorialKind> fromRawValue<EditorialKind>(std::string_view text);
template <>
std::vector<EditorialKind> allCases<EditorialKind>();

// The kind a mark written on an event belongs to: articulations, dynamics,
// fingerings or words; none for any other mark (slurs, ties and the rest are
// not marks of a kind).
std::optional<EditorialKind> editorialKindFromMark(std::string_view mark);

// How marking one kind as editorial is worded and what it gives the music.
struct EditorialConvention {
    EditorialKind kind = EditorialKind::articulations;
    std::string title;    // the kind's name in menus
    std::string given;    // how a marked item is shown
    std::string singular; // noun for one marked item
    std::string plural;   // noun for several
    std::string marked;   // adjective for a marked item

    EditorialConvention(EditorialKind kind, std::string title, std::string given, std::string singular,
                        std::string plural, std::string marked);
    // The built-in convention of a kind.
    explicit EditorialConvention(EditorialKind kind);

    // One convention per kind, in the order of the kinds.
    static const std::vector<EditorialConvention>& all();

    // The refusal for a selection that holds nothing of this kind.
    std::string nothingInSelection() const;
    std::string noneSentence() const { return nothingInSelection(); }

    bool operator==(const EditorialConvention&) const = default;
};

// The built-in convention of a kind.
const EditorialConvention& convention(EditorialKind kind);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::EditorialConvention> {
    std::size_t operator()(const ondrel::sketch::EditorialConvention& c) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(ondrel::sketch::rawValue(c.kind));
        for (const std::string* field : {&c.title, &c.given, &c.singular, &c.plural, &c.marked})
            h = h * 31 + std::hash<std::string>{}(*field);
        return h;
    }
};
