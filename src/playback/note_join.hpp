#pragma once

#include <cstdint>

namespace ondrel::playback {

// How a note joins its neighbours: played legato from the note before it, into the note
// after it, or both.
struct NoteJoin {
    std::uint8_t rawValue = 0;

    static constexpr NoteJoin previous() { return {1}; }
    static constexpr NoteJoin next() { return {2}; }

    constexpr bool contains(NoteJoin other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr NoteJoin operator|(NoteJoin other) const { return {static_cast<std::uint8_t>(rawValue | other.rawValue)}; }
    constexpr NoteJoin operator&(NoteJoin other) const { return {static_cast<std::uint8_t>(rawValue & other.rawValue)}; }

    // The join of a note with these flags.
    static constexpr NoteJoin of(bool joinsPrevious, bool joinsNext) {
        return {static_cast<std::uint8_t>((joinsPrevious ? 1 : 0) | (joinsNext ? 2 : 0))};
    }

    constexpr bool operator==(const NoteJoin&) const = default;
};

} // namespace ondrel::playback
