#pragma once

// Which sound plays each instrument of the catalogue: the user's library sound, the
// instrument's built-in sound, or a stand-in with the reason, and which articulations have
// sounds of their own.

#include "playback/placement.hpp"
#include "playback/sound_source.hpp"
#include "sketch/performance/articulations.hpp"
#include "sketch/performance/performance.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace ondrel::sketch {
struct Song;
}

namespace ondrel::playback {

// What the user's sound library holds, as closures over its data.
struct LibraryStore {
    class Entry {
    public:
        // A sound the user chose, and the files that must all be present for it to play
        // (none: the source's bank file is the one to check).
        struct Chosen {
            SoundSource source;
            std::vector<std::filesystem::path> requiredFiles;
            bool operator==(const Chosen&) const = default;
        };
        // The user asked for a substitute to play the instrument.
        struct Substituted {
            bool operator==(const Substituted&) const = default;
        };

        std::variant<Chosen, Substituted> value;

        static Entry chosen(SoundSource source, std::vector<std::filesystem::path> requiredFiles = {}) {
            return Entry{Chosen{std::move(source), std::move(requiredFiles)}};
        }
        static Entry substituted() { return Entry{Substituted{}}; }

        bool operator==(const Entry&) const = default;
    };

    std::function<std::optional<Entry>(const sketch::Instrument&)> entry;
    std::function<std::optional<sketch::Instrument>(const sketch::Instrument&)> substitute;
    std::function<std::optional<Entry>(const sketch::Instrument&, sketch::Articulation)> articulationEntry;
    std::function<bool(const std::filesystem::path&)> fileExists;
    std::function<std::optional<Placement>(const sketch::Instrument&)> placement;
    Room room = Room::concertHall;

    // No entries, substitutes or placements; files checked on disk; the concert hall.
    static LibraryStore builtIn();
};

struct InstrumentLibrary {
    // Whether an instrument's own sound is playable, present but lacking files, or absent.
    class State {
    public:
        struct Ready { SoundSource source; bool operator==(const Ready&) const = default; };
        struct Missing { bool operator==(const Missing&) const = default; };
        struct None { bool operator==(const None&) const = default; };

        std::variant<Ready, Missing, None> value;

        static State ready(SoundSource source) { return State{Ready{std::move(source)}}; }
        static State missing() { return State{Missing{}}; }
        static State none() { return State{None{}}; }

        bool operator==(const State&) const = default;
    };

    struct Resolution {
        std::optional<SoundSource> source;
        std::optional<SoundFallback> fallback;
        std::optional<sketch::Instrument> plays;
        Placement placement{0, 0};

        bool operator==(const Resolution&) const = default;
    };

    LibraryStore store;

    explicit InstrumentLibrary(LibraryStore store) : store(std::move(store)) {}
    static const InstrumentLibrary& builtIn();

    State state(const sketch::Instrument& instrument) const;
    bool hasSound(const sketch::Instrument& instrument) const;
    std::optional<SoundSource> articulationSource(const sketch::Instrument& instrument,
                                                  sketch::Articulation articulation) const;
    // Without placement (pan 0, distance 0).
    Resolution soundResolution(const sketch::Instrument& instrument) const;
    Resolution resolution(const sketch::Instrument& instrument) const;
    Resolution resolution(const sketch::Instrument& instrument, sketch::Articulation articulation) const;
    Placement placement(const sketch::Instrument& instrument) const;
    std::set<sketch::Articulation> availableArticulations(const sketch::Instrument& instrument) const;
    // Answers through a cache of its own, made anew on every call.
    sketch::Articulations::Availability articulationAvailability() const;
    sketch::Performance performance(const sketch::Song& song) const;

private:
    State stateOfEntry(const LibraryStore::Entry& entry) const;
};

} // namespace ondrel::playback
