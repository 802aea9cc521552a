#include "sketch/performance/audition.hpp"

#include "sketch/model/song.hpp"
#include "sketch/performance/dynamics.hpp"
#include "sketch/performance/performance_builder.hpp"

namespace ondrel::sketch {

PerformedNote Audition::note(const Pitch& pitch, const Track& track, std::int64_t velocity) {
    return PerformedNote(track.variableName, trackDisplayName(track.metadata.name, track.variableName), track.kind,
                         Instrument(track.metadata.sound, track.kind), 0, noteSeconds,
                         Tuning::cents(pitch.letter, pitch.accidental, pitch.octave), velocity);
}

std::optional<Voicing> Audition::voicingBefore(std::int64_t bar, const Track& track) {
    std::optional<Voicing> previous;
    for (const Bar& b : track.bars) {
        if (b.number >= bar) continue;
        for (const Event& event : b.events) {
            const auto& kind = event.kind().value;
            if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind)) {
                if (track.kind == TrackKind::chords)
                    previous = ChordVoicer::voicingChord(chord->pitches, previous, track.metadata.range);
            } else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind)) {
                previous = ChordVoicer::voicingSymbol(symbol->symbol, previous, track.metadata.range);
            }
        }
    }
    return previous;
}

std::vector<PerformedNote> Audition::notes(const Song& song, const Track& track, std::int64_t bar,
                                           const StepContent& content, const Fraction& onset) {
    std::int64_t velocity = track.unmarkedVelocity();
    const auto [bars, total] = PerformanceBuilder::schedule(song);
    for (const PerformanceBuilder::ScheduledBar& scheduled : bars) {
        if (scheduled.played.printed != bar) continue;
        const double at = scheduled.start + scheduled.secondsAtWholes(onset.value());
        velocity = Dynamics::timeline(track, song, bars, total).velocity(at);
        break;
    }

    std::vector<PerformedNote> result;
    const auto voiced = [&](const Voicing& voicing) {
        for (const Pitch& pitch : voicing.pitches()) result.push_back(note(pitch, track, velocity));
    };
    const auto& value = content.value;
    if (const auto* single = std::get_if<StepContent::Note>(&value)) {
        result.push_back(note(single->pitch, track, velocity));
    } else if (const auto* chord = std::get_if<StepContent::NoteChord>(&value)) {
        if (track.kind == TrackKind::chords) {
            voiced(ChordVoicer::voicingChord(chord->pitches, voicingBefore(bar, track), track.metadata.range));
        } else {
            for (const Pitch& pitch : chord->pitches) result.push_back(note(pitch, track, velocity));
        }
    } else if (const auto* symbol = std::get_if<StepContent::ChordSymbol>(&value)) {
        voiced(ChordVoicer::voicingSymbol(symbol->symbol, voicingBefore(bar, track), track.metadata.range));
    } else if (const auto* drums = std::get_if<StepContent::Drums>(&value)) {
        for (const DrumHit& hit : drums->hits) {
            auto key = DrumHit::midiNotes().find(hit.name);
            if (key == DrumHit::midiNotes().end()) continue;
            PerformedNote n(track.variableName, trackDisplayName(track.metadata.name, track.variableName), track.kind,
                            Instrument::standardKit(), 0, noteSeconds, static_cast<double>(key->second) * 100, velocity);
            result.push_back(std::move(n));
        }
    }
    return result;
}

} // namespace ondrel::sketch
