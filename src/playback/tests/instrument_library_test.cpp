#include "playback/instrument_library.hpp"
#include "playback/mixer_state.hpp"

#include <gtest/gtest.h>

namespace ondrel::playback {
namespace {

using sketch::Articulation;
using sketch::Instrument;
using Reason = SoundFallback::Reason;

Instrument named(const char* name) { return *Instrument::named(name); }

SoundSource librarySound(const char* file, SoundSource::Kind kind = SoundSource::Kind::sf2) {
    SoundSource source;
    source.bankFile = file;
    source.kind = kind;
    return source;
}

// A store over a few instruments, with files that exist when their names start with "here".
LibraryStore storeWith(std::map<std::string, LibraryStore::Entry> entries, std::map<std::string, std::string> substitutes = {}) {
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [entries](const Instrument& i) -> std::optional<LibraryStore::Entry> {
        auto found = entries.find(i.name);
        return found == entries.end() ? std::nullopt : std::optional(found->second);
    };
    store.substitute = [substitutes](const Instrument& i) -> std::optional<Instrument> {
        auto found = substitutes.find(i.name);
        if (found == substitutes.end()) return std::nullopt;
        if (found->second == "standard kit") return Instrument::standardKit();
        return Instrument::named(found->second);
    };
    store.fileExists = [](const std::filesystem::path& file) { return file.filename().string().starts_with("here"); };
    return store;
}

TEST(InstrumentLibrary, BuiltInSounds) {
    const InstrumentLibrary& library = InstrumentLibrary::builtIn();
    using R = InstrumentLibrary::Resolution;
    const auto piano = SoundCatalog::source(TrackSound::piano);
    const struct {
        const char* name;
        R expected;
    } cases[] = {
        {"pad 4 (choir)", {SoundCatalog::source(TrackSound::choirPad), std::nullopt, named("pad 4 (choir)"), {}}},
        {"choir aahs", {SoundCatalog::source(TrackSound::choirPad), std::nullopt, named("choir aahs"), {}}},
        {"orchestral harp",
         {piano, SoundFallback(named("orchestral harp"), "", Reason::nothingInFamily, Instrument::acousticGrand()),
          Instrument::acousticGrand(), {}}},
        {"timpani",
         {piano, SoundFallback(named("timpani"), "", Reason::nothingInFamily, Instrument::acousticGrand()),
          Instrument::acousticGrand(), {}}},
        {"electric grand",
         {piano, SoundFallback(named("electric grand"), "", Reason::noOwnSound, Instrument::acousticGrand()),
          Instrument::acousticGrand(), {}}},
        {"viola", {SoundCatalog::source(TrackSound::viola), std::nullopt, named("viola"), {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(library.soundResolution(named(c.name)), c.expected) << c.name;
    const R kit = library.soundResolution(Instrument::standardKit());
    EXPECT_EQ(kit.source, std::nullopt);
    EXPECT_EQ(kit.plays, std::nullopt);
    EXPECT_EQ(kit.fallback->reason, Reason::noKit);
    EXPECT_TRUE(library.availableArticulations(named("violin")).empty());
    EXPECT_EQ(library.resolution(named("violin")).placement, Placement(-0.6, 0.25));
    Instrument odd = named("violin");
    odd.bundledSound = "kazoo";
    EXPECT_EQ(library.state(odd), InstrumentLibrary::State::none());
}

TEST(InstrumentLibrary, ChosenSoundsAndSubstitutes) {
    const InstrumentLibrary library(storeWith(
        {{"violin", LibraryStore::Entry::chosen(librarySound("here-violin.sf2"))},
         {"viola", LibraryStore::Entry::chosen(librarySound("gone.sf2"))},
         {"cello", LibraryStore::Entry::chosen(librarySound("gone.sf2"), {"here-a", "here-b"})},
         {"contrabass", LibraryStore::Entry::substituted()},
         {"tremolo strings", LibraryStore::Entry::substituted()},
         {"flute", LibraryStore::Entry::chosen(librarySound("here.sfz", SoundSource::Kind::sfz))},
         {"standard kit", LibraryStore::Entry::chosen(librarySound("gone-kit.sf2"))}},
        {{"viola", "cello"}, {"contrabass", "contrabass"}, {"tremolo strings", "violin"}}));
    // A downloaded sf2 bank loads dynamically; an sfz program comes back as chosen.
    SoundSource dynamic = librarySound("here-violin.sf2");
    dynamic.dynamicLoading = true;
    EXPECT_EQ(library.soundResolution(named("violin")).source, dynamic);
    EXPECT_EQ(library.soundResolution(named("flute")).source, librarySound("here.sfz", SoundSource::Kind::sfz));
    // Required files decide, not the bank file itself.
    EXPECT_TRUE(library.hasSound(named("cello")));
    // Missing files: the first ready family member plays, the user's substitute is passed over.
    const auto viola = library.soundResolution(named("viola"));
    EXPECT_EQ(viola.plays, named("acoustic bass")); // the first strings instrument in program order
    EXPECT_EQ(viola.fallback->reason, Reason::downloadMissing);
    // A substitute that is the instrument itself goes on to the family.
    EXPECT_EQ(library.soundResolution(named("contrabass")).fallback->reason, Reason::noOwnSound);
    EXPECT_EQ(library.soundResolution(named("tremolo strings")).fallback,
              SoundFallback(named("tremolo strings"), "", Reason::substitute, named("violin")));
    const auto kit = library.soundResolution(Instrument::standardKit());
    EXPECT_EQ(kit.fallback->reason, Reason::downloadMissing);
    EXPECT_EQ(kit.fallback->message(), "The sound chosen for Drum Kit is missing. Drum Kit is silent on this Mac.");
}

TEST(InstrumentLibrary, ArticulationSounds) {
    LibraryStore store = storeWith({});
    store.articulationEntry = [](const Instrument& i, Articulation a) -> std::optional<LibraryStore::Entry> {
        if (i.name == "violin" && a == Articulation::staccato) return LibraryStore::Entry::chosen(librarySound("here-stacc.sf2"));
        if (i.name == "violin" && a == Articulation::pizzicato) return LibraryStore::Entry::chosen(librarySound("gone.sf2"));
        return std::nullopt;
    };
    store.placement = [](const Instrument&) { return std::optional(Placement(0.1, 0.2)); };
    const InstrumentLibrary library(store);
    EXPECT_EQ(library.availableArticulations(named("violin")), std::set<Articulation>{Articulation::staccato});
    EXPECT_EQ(library.resolution(named("violin"), Articulation::staccatissimo).source->bankFile, "here-stacc.sf2");
    EXPECT_EQ(library.resolution(named("violin"), Articulation::none), library.resolution(named("violin")));
    EXPECT_EQ(library.resolution(named("violin")).placement, Placement(0.1, 0.2));
    const auto available = library.articulationAvailability();
    EXPECT_EQ(available(named("violin")), std::set<Articulation>{Articulation::staccato});
    InstrumentLibrary::Resolution moved = library.resolution(named("violin"));
    moved.placement = Placement(0.3, 0.2);
    EXPECT_NE(moved, library.resolution(named("violin")));
}

TEST(MixerState, Gains) {
    MixerState mix;
    mix.setVolume(1.5F, "a");
    EXPECT_EQ(mix.volume("a"), 1);
    mix.setVolume(-0.2F, "a");
    EXPECT_EQ(mix.volume("a"), 0);
    EXPECT_EQ(mix.gain("nobody"), 0.8F);
    MixerState fresh;
    fresh.setVolume(0.8F, "b");
    EXPECT_NE(fresh, MixerState{});
    EXPECT_EQ(fresh.gain("b"), 0.8F);

    MixerState solo;
    solo.setMuted(true, "m");
    solo.setSoloed(true, "m");
    solo.setSoloed(true, "s");
    EXPECT_EQ(solo.gain("m"), 0.8F);
    EXPECT_EQ(solo.gain("other"), 0);
    solo.setMuted(true, "s");
    EXPECT_EQ(solo.gain("s"), 0.8F);
    solo.setSoloed(false, "m");
    solo.setSoloed(false, "s");
    EXPECT_FALSE(solo.hasSolo());
    EXPECT_EQ(solo.gain("m"), 0);
    EXPECT_EQ(solo.gain("other"), 0.8F);
}

} // namespace
} // namespace ondrel::playback
