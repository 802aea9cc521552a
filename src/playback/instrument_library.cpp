#include "playback/instrument_library.hpp"

#include "sketch/model/song.hpp"
#include "sketch/performance/performance_builder.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ondrel::playback {

using sketch::Articulation;
using sketch::Instrument;

namespace {

// Which articulations each instrument has sounds for, shared by the threads that render.
struct AvailabilityCache {
    std::mutex lock;
    std::unordered_map<Instrument, std::set<Articulation>> found;
};

} // namespace

LibraryStore LibraryStore::builtIn() {
    LibraryStore store;
    store.entry = [](const Instrument&) { return std::optional<Entry>(); };
    store.substitute = [](const Instrument&) { return std::optional<Instrument>(); };
    store.articulationEntry = [](const Instrument&, Articulation) { return std::optional<Entry>(); };
    store.fileExists = [](const std::filesystem::path& file) {
        std::error_code error;
        return std::filesystem::exists(file, error);
    };
    store.placement = [](const Instrument&) { return std::optional<Placement>(); };
    store.room = Room::concertHall;
    return store;
}

const InstrumentLibrary& InstrumentLibrary::builtIn() {
    static const InstrumentLibrary library(LibraryStore::builtIn());
    return library;
}

InstrumentLibrary::State InstrumentLibrary::stateOfEntry(const LibraryStore::Entry& entry) const {
    const auto* chosen = std::get_if<LibraryStore::Entry::Chosen>(&entry.value);
    if (chosen == nullptr) return State::none();
    if (!chosen->source.bankFile) return State::missing();
    const std::vector<std::filesystem::path> files =
        chosen->requiredFiles.empty() ? std::vector<std::filesystem::path>{*chosen->source.bankFile} : chosen->requiredFiles;
    for (const std::filesystem::path& file : files)
        if (!store.fileExists(file)) return State::missing();
    SoundSource source = chosen->source;
    if (source.kind == SoundSource::Kind::sf2 && !source.bundledPath && !source.dynamicLoading) source.dynamicLoading = true;
    return State::ready(std::move(source));
}

InstrumentLibrary::State InstrumentLibrary::state(const Instrument& instrument) const {
    const std::optional<LibraryStore::Entry> entry = store.entry(instrument);
    if (!entry) {
        if (instrument.bundledSound) {
            if (auto sound = sketch::fromRawValue<TrackSound>(*instrument.bundledSound))
                return State::ready(SoundCatalog::source(*sound));
        }
        if (instrument.family == Instrument::Family::voice) return State::ready(SoundCatalog::source(TrackSound::choirPad));
        return State::none();
    }
    if (std::holds_alternative<LibraryStore::Entry::Substituted>(entry->value)) return State::none();
    return stateOfEntry(*entry);
}

bool InstrumentLibrary::hasSound(const Instrument& instrument) const {
    return std::holds_alternative<State::Ready>(state(instrument).value);
}

std::optional<SoundSource> InstrumentLibrary::articulationSource(const Instrument& instrument,
                                                                 Articulation articulation) const {
    if (articulation == Articulation::staccatissimo) articulation = Articulation::staccato;
    if (articulation == Articulation::none) return std::nullopt;
    const std::optional<LibraryStore::Entry> entry = store.articulationEntry(instrument, articulation);
    if (!entry) return std::nullopt;
    const State found = stateOfEntry(*entry);
    if (const auto* ready = std::get_if<State::Ready>(&found.value)) return ready->source;
    return std::nullopt;
}

InstrumentLibrary::Resolution InstrumentLibrary::soundResolution(const Instrument& instrument) const {
    const State own = state(instrument);
    if (const auto* ready = std::get_if<State::Ready>(&own.value)) return {ready->source, std::nullopt, instrument, {0, 0}};
    const bool missing = std::holds_alternative<State::Missing>(own.value);
    const auto fallingBack = [&](std::optional<SoundSource> source, std::optional<Instrument> plays,
                                 SoundFallback::Reason reason) {
        return Resolution{std::move(source), SoundFallback(instrument, "", reason, plays), plays, {0, 0}};
    };
    if (instrument.isStandardKit())
        return fallingBack(std::nullopt, std::nullopt,
                           missing ? SoundFallback::Reason::downloadMissing : SoundFallback::Reason::noKit);
    if (!missing) {
        if (const std::optional<Instrument> substitute = store.substitute(instrument);
            substitute && !(*substitute == instrument) && !substitute->isStandardKit()) {
            const State theirs = state(*substitute);
            if (const auto* ready = std::get_if<State::Ready>(&theirs.value))
                return fallingBack(ready->source, substitute, SoundFallback::Reason::substitute);
        }
    }
    for (const Instrument& member : Instrument::catalogue()) {
        if (member.family != instrument.family || member == instrument) continue;
        const State theirs = state(member);
        if (const auto* ready = std::get_if<State::Ready>(&theirs.value))
            return fallingBack(ready->source, member,
                               missing ? SoundFallback::Reason::downloadMissing : SoundFallback::Reason::noOwnSound);
    }
    return fallingBack(SoundCatalog::source(TrackSound::piano), Instrument::acousticGrand(),
                       missing ? SoundFallback::Reason::downloadMissing : SoundFallback::Reason::nothingInFamily);
}

InstrumentLibrary::Resolution InstrumentLibrary::resolution(const Instrument& instrument) const {
    Resolution result = soundResolution(instrument);
    result.placement = placement(instrument);
    return result;
}

InstrumentLibrary::Resolution InstrumentLibrary::resolution(const Instrument& instrument,
                                                            Articulation articulation) const {
    if (std::optional<SoundSource> source = articulationSource(instrument, articulation))
        return {std::move(source), std::nullopt, instrument, placement(instrument)};
    return resolution(instrument);
}

Placement InstrumentLibrary::placement(const Instrument& instrument) const {
    if (std::optional<Placement> chosen = store.placement(instrument)) return *chosen;
    return Placement::defaultPlacement(instrument);
}

std::set<Articulation> InstrumentLibrary::availableArticulations(const Instrument& instrument) const {
    std::set<Articulation> available;
    for (Articulation articulation : sketch::allCases<Articulation>()) {
        if (articulation == Articulation::staccatissimo) continue;
        if (articulationSource(instrument, articulation)) available.insert(articulation);
    }
    return available;
}

sketch::Articulations::Availability InstrumentLibrary::articulationAvailability() const {
    auto cache = std::make_shared<AvailabilityCache>();
    InstrumentLibrary library = *this;
    return [cache, library](const Instrument& instrument) {
        {
            std::lock_guard guard(cache->lock);
            if (auto found = cache->found.find(instrument); found != cache->found.end()) return found->second;
        }
        std::set<Articulation> available = library.availableArticulations(instrument);
        std::lock_guard guard(cache->lock);
        cache->found[instrument] = available;
        return available;
    };
}

sketch::Performance InstrumentLibrary::performance(const sketch::Song& song) const {
    return sketch::PerformanceBuilder::build(song, articulationAvailability());
}

} // namespace ondrel::playback
