#include "playback/offline_render.hpp"

#include "playback/event_scheduler.hpp"
#include "playback/fluid_synthesizer.hpp"
#include "playback/playback_engine.hpp"
#include "playback/sample_decoding.hpp"

#include <algorithm>
#include <cmath>

namespace ondrel::playback {

using sketch::Instrument;
using sketch::PerformedNote;

namespace {

// The most frames one render holds in memory (about 100 minutes at 44.1 kHz, 2 GiB).
constexpr std::int64_t maxRenderFrames = std::int64_t{1} << 28;

struct SoundingTrack {
    std::string name;
    SoundSource source;
};

} // namespace

std::map<std::string, std::vector<PerformedNote>> OfflineRender::notesByTrack(const sketch::Performance& performance) {
    std::map<std::string, std::vector<PerformedNote>> grouped;
    for (const PerformedNote& note : performance.notes) grouped[note.track].push_back(note);
    return grouped;
}

std::map<std::string, std::vector<sketch::PedalEvent>> OfflineRender::pedalsByTrack(const sketch::Performance& performance) {
    std::map<std::string, std::vector<sketch::PedalEvent>> grouped;
    for (const sketch::PedalEvent& pedal : performance.pedals) grouped[pedal.track].push_back(pedal);
    return grouped;
}

OfflineRender::Audio OfflineRender::render(const sketch::Performance& performance,
                                           const std::optional<std::filesystem::path>& soundsFolder,
                                           const InstrumentLibrary& library, double sampleRate, double maxReleaseSeconds) {
    Audio audio;
    std::vector<SoundingTrack> sounding;
    std::set<std::string> seen;
    for (const PerformedNote& note : performance.notes) {
        if (!seen.insert(note.track).second) continue;
        const Instrument instrument = note.kind == sketch::TrackKind::drums ? Instrument::standardKit() : note.sound;
        const InstrumentLibrary::Resolution resolution = library.resolution(instrument);
        if (resolution.fallback &&
            std::none_of(audio.fallbacks.begin(), audio.fallbacks.end(),
                         [&](const SoundFallback& f) { return f.instrument == resolution.fallback->instrument; }))
            audio.fallbacks.push_back(*resolution.fallback);
        if (!resolution.source) continue;
        SoundSource source = *resolution.source;
        if (soundsFolder && source.bundledPath) {
            source.bankFile = *soundsFolder / *source.bundledPath;
            source.dynamicLoading = false;
        }
        std::error_code error;
        if (!source.bankFile || !std::filesystem::exists(*source.bankFile, error)) {
            throw Failure::bankMissing(source.bundledPath ? *source.bundledPath
                                                          : (source.bankFile ? source.bankFile->filename().string() : "sound"));
        }
        if (sounding.size() >= 32) continue; // the channel layout holds 32 tracks
        sounding.push_back({note.track, std::move(source)});
    }
    const auto notes = notesByTrack(performance);
    const auto pedals = pedalsByTrack(performance);
    // Output pairs for the sounding tracks only, and a reverb unit only when the room has
    // one: the audio is the same as with all 32 pairs and a silent reverb, made faster.
    std::int64_t pairs = 1;
    while (pairs < static_cast<std::int64_t>(sounding.size())) pairs *= 2;
    const std::optional<std::string> reverb =
        library.store.room == Room::off ? std::nullopt : std::optional<std::string>("fdn");
    const auto synth = FluidSynthesizer::make(pairs, 4096, reverb, SFZProgramCache::shared(), sampleRate, 0.88);
    synth->setRoom(library.store.room);

    std::vector<EventScheduler::TrackInput> inputs;
    std::vector<float> gains(static_cast<std::size_t>(pairs), 0.0F);
    double longestRelease = 0;
    for (std::size_t i = 0; i < sounding.size(); ++i) {
        const SoundSource& source = sounding[i].source;
        longestRelease = std::max(longestRelease, source.releaseSeconds);
        std::vector<PerformedNote> trackNotes = notes.at(sounding[i].name);
        if (source.kind == SoundSource::Kind::sfz)
            for (PerformedNote& note : trackNotes) note = note.extendedIntoNext();
        const int font = synth->loadBank(*source.bankFile, source.dynamicLoading, source.bank == 128);
        const ChannelPlanner::Plan plan =
            ChannelPlanner::plan(trackNotes, source.octaveOffset, std::nullopt, ChannelPlanner::channelsPerTrack());
        const bool drums = trackNotes.front().kind == sketch::TrackKind::drums;
        const auto index = static_cast<std::int64_t>(i);
        for (std::int64_t k = 0; k < plan.channelCount; ++k) {
            const std::int64_t channel = index + 32 * k;
            if (channel > 127) throw FluidSynthesizer::Failure::call("fluid_synth_set_channel_type");
            synth->setChannelType(channel, drums);
            if (drums) {
                synth->deactivateTuning(channel);
            } else {
                synth->activateKeyTuning(channel, plan.tables.at(static_cast<std::size_t>(k)));
            }
            synth->selectProgram(channel, font, source.bank, source.program);
        }
        const Instrument instrument = drums ? Instrument::standardKit() : trackNotes.front().sound;
        const Placement placement = library.store.placement(instrument).value_or(Placement::defaultPlacement(instrument));
        const Placement::ChannelGenerators generators = placement.channelGenerators(1);
        for (std::int64_t channel = index; channel <= 127; channel += 32)
            for (ChannelGenerator generator : sketch::allCases<ChannelGenerator>())
                synth->setGenerator(channel, generator, generators.value(generator));
        std::vector<sketch::PedalEvent> trackPedals;
        if (auto found = pedals.find(sounding[i].name); found != pedals.end()) trackPedals = found->second;
        inputs.push_back({index, trackNotes, plan, trackPedals, {}, std::nullopt});
        float gain = source.gainDB;
        if (source.kind == SoundSource::Kind::sfz)
            if (auto report = synth->loadReport(*source.bankFile)) gain += static_cast<float>(report->gainDB);
        gains[i] = std::pow(10.0F, gain / 20.0F);
    }

    EventScheduler scheduler(inputs, synth->trackCount, 4096, sampleRate);
    const double tail = std::max(std::min(longestRelease, maxReleaseSeconds), tailSeconds(library.store.room));
    const std::int64_t frames = scheduler.endFrame() + framesOfSeconds(tail, sampleRate);
    if (frames < 0 || frames > maxRenderFrames) throw PlaybackError::renderFailed(-1);
    audio.left.assign(static_cast<std::size_t>(frames), 0.0F);
    audio.right.assign(static_cast<std::size_t>(frames), 0.0F);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min<std::int64_t>(4096, frames - done);
        scheduler.render(n, *synth, gains, audio.left.data() + done, audio.right.data() + done);
        done += n;
    }
    return audio;
}

std::string OfflineRender::wavData(const sketch::Performance& performance,
                                   const std::optional<std::filesystem::path>& soundsFolder,
                                   const InstrumentLibrary& library, double sampleRate, double maxReleaseSeconds) {
    const Audio audio = render(performance, soundsFolder, library, sampleRate, maxReleaseSeconds);
    return WAV::encode(audio.left, audio.right, static_cast<std::int64_t>(sampleRate));
}

} // namespace ondrel::playback
