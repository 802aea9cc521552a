#pragma once

#include "sketch/values/enum_text.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/values/tab_tuning.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// One instrument a track can sound as: the General MIDI melodic programs named by their
// midiInstrument names, plus the drum kit that stands outside the catalogue.
struct Instrument {
    enum class Family { keys, strings, winds, voice, brass, plucked, guitars, synths, mallets, world, percussion };

    // What a sound picker shows for a track's sound.
    struct Choice {
        std::string selection;
        std::optional<std::string> custom;

        explicit Choice(const std::optional<std::string>& sound);
        Choice(std::string selection, std::optional<std::string> custom)
            : selection(std::move(selection)), custom(std::move(custom)) {}
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    std::string name;
    std::string displayName;
    Family family = Family::keys;
    std::string abbreviation;
    int program = 0;
    bool isBassSound = false;
    int unmarkedLevel = 98;
    std::optional<TabTuning> tabTuning;
    std::optional<std::string> bundledSound;

    // The named catalogue entry; the acoustic grand for an absent, empty or unknown name.
    explicit Instrument(const std::optional<std::string>& name);
    // The instrument a track plays as: the standard kit for a drums track, whatever its sound.
    Instrument(const std::optional<std::string>& name, TrackKind kind);

    Instrument(std::string name, std::string displayName, Family family, std::string abbreviation,
               int program, bool isBassSound, int unmarkedLevel, std::optional<TabTuning> tabTuning,
               std::optional<std::string> bundledSound);

    friend bool operator==(const Instrument&, const Instrument&) = default;

    bool isStandardKit() const;

    static const std::vector<Instrument>& catalogue();
    static const std::map<std::string, Instrument, std::less<>>& byName();
    static const std::vector<std::pair<Family, std::vector<Instrument>>>& byFamily();
    static const Instrument& standardKit();
    static const Instrument& acousticGrand();

    // The catalogue entry with exactly this name (no case folding, no trimming).
    static std::optional<Instrument> named(std::string_view name);
    static bool isCatalogueName(std::string_view name);
};

std::string_view rawValue(Instrument::Family family);
std::string_view title(Instrument::Family family);
template <> std::optional<Instrument::Family> fromRawValue<Instrument::Family>(std::string_view text);
template <> std::vector<Instrument::Family> allCases<Instrument::Family>();

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::Instrument> {
    std::size_t operator()(const ondrel::sketch::Instrument& instrument) const noexcept;
};
template <> struct std::hash<ondrel::sketch::Instrument::Choice> {
    std::size_t operator()(const ondrel::sketch::Instrument::Choice& choice) const noexcept;
};
