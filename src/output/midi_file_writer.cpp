#include "output/midi_file_writer.hpp"

#include "sketch/text/joined.hpp"

#include <optional>
#include <set>

namespace ondrel::output {

namespace {

constexpr std::uint8_t textMeta = 1;
constexpr std::uint8_t trackNameMeta = 3;
constexpr std::uint8_t markerMeta = 6;

SMF::Track conductorTrack(const sketch::Song& song, const std::vector<sketch::PlayheadMark>& timeline,
                          const TempoMap& tempoMap, const std::string& title, std::int64_t limit,
                          const std::vector<std::string>& leftOut) {
    SMF::Track track;
    track.text(trackNameMeta, title, 0);
    if (!leftOut.empty()) {
        track.text(textMeta,
                   "A MIDI file holds " + std::to_string(limit) + " pitched tracks and the drums. Left out: " +
                       sketch::text::joined(leftOut, ", ") + ".",
                   0);
    }
    for (const TempoMap::Segment& segment : tempoMap.segments) {
        track.tempo(roundedClamped(60'000'000.0 / segment.bpm, 0, 16'777'215), segment.tick);
    }
    std::optional<sketch::Meter> written;
    for (const sketch::PlayheadMark& mark : timeline) {
        const std::int64_t tick = tempoMap.tick(mark.startSeconds);
        const auto& sections = song.form.sections;
        if (mark.section >= 0 && static_cast<std::size_t>(mark.section) < sections.size()) {
            const sketch::Meter& meter = sections[static_cast<std::size_t>(mark.section)].meter;
            if (!written || !(*written == meter)) {
                track.timeSignature(meter.numerator, meter.denominator, tick);
                written = meter;
            }
        }
        track.text(markerMeta, "bar " + std::to_string(mark.printed) + " pass " + std::to_string(mark.pass), tick);
    }
    return track;
}

} // namespace

std::map<std::string, std::vector<sketch::PedalEvent>, std::less<>>
MidiFileWriter::pedalsByTrack(const std::vector<sketch::PedalEvent>& pedals) {
    std::map<std::string, std::vector<sketch::PedalEvent>, std::less<>> byTrack;
    for (const sketch::PedalEvent& pedal : pedals) byTrack[pedal.track].push_back(pedal);
    return byTrack;
}

MidiExport MidiFileWriter::exportSong(const sketch::Song& song, const std::vector<sketch::PerformedNote>& notes,
                                      const std::vector<sketch::PlayheadMark>& timeline,
                                      const std::vector<sketch::PedalEvent>& pedals, const std::string& title,
                                      std::int64_t pitchedTracks) {
    MidiExport result;
    result.tempoMap = TempoMap(song, timeline);
    const TempoMap& tempoMap = result.tempoMap;

    std::set<std::string, std::less<>> performed;
    for (const sketch::PerformedNote& note : notes) performed.insert(note.track);
    std::set<std::string, std::less<>> leftOut;
    std::int64_t kept = 0;
    for (const sketch::Track& track : song.tracks) {
        if (track.kind == sketch::TrackKind::drums || !performed.contains(track.variableName)) continue;
        if (kept < pitchedTracks) {
            kept += 1;
        } else {
            result.omittedTracks.push_back(track.variableName);
            leftOut.insert(track.variableName);
        }
    }
    result.allocation = ChannelAllocation(song, notes, timeline, pedals, leftOut);
    const ChannelAllocation& allocation = result.allocation;

    std::vector<SMF::Track> tracks{conductorTrack(song, timeline, tempoMap, title, pitchedTracks, result.omittedTracks)};
    const auto pedalChanges = pedalsByTrack(pedals);
    bool drumProgramWritten = false;
    for (const ChannelAllocation::TrackPlan& plan : allocation.tracks) {
        SMF::Track& track = tracks.emplace_back();
        track.text(trackNameMeta, plan.variable, 0);
        if (plan.kind == sketch::TrackKind::drums) {
            if (!plan.noteIndices.empty() && !drumProgramWritten) {
                track.program(plan.source.program, ChannelAllocation::drumChannel(), 0);
                drumProgramWritten = true;
            }
        } else if (!plan.unplaced) {
            for (std::size_t c = 0; c < plan.channels.size(); ++c) {
                const std::int64_t channel = plan.channels[c];
                track.control(0, plan.source.bank, channel, 0);
                track.control(32, 0, channel, 0);
                track.program(plan.midiProgram, channel, 0);
                track.keyTuning(c < plan.tables.size() ? plan.tables[c] : std::vector<double>{}, channel, channel, 0);
            }
        }
        for (std::int64_t index : plan.noteIndices) {
            const auto n = static_cast<std::size_t>(index);
            const sketch::PerformedNote& note = notes[n];
            const std::int64_t start = tempoMap.tick(note.startSeconds);
            const std::int64_t end = tempoMap.tick(note.startSeconds + note.durationSeconds);
            track.noteOn(allocation.keyOfNote[n], note.velocity, allocation.channelOfNote[n], start);
            track.noteOff(allocation.keyOfNote[n], allocation.channelOfNote[n], end > start ? end : start + 1);
        }
        if (plan.kind != sketch::TrackKind::drums) {
            if (const auto found = pedalChanges.find(plan.variable); found != pedalChanges.end()) {
                for (const sketch::PedalEvent& pedal : found->second) {
                    const std::int64_t tick = tempoMap.tick(pedal.seconds);
                    for (std::int64_t channel : plan.channels) track.pedal(pedal.down, channel, tick);
                }
            }
        }
    }

    result.data = SMF::file(TempoMap::ticksPerQuarter(), tracks);
    return result;
}

} // namespace ondrel::output
