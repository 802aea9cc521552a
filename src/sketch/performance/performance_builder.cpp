#include "sketch/performance/performance_builder.hpp"

#include "sketch/model/mark_drawing.hpp"
#include "sketch/model/slur_runs.hpp"
#include "sketch/model/song.hpp"
#include "sketch/performance/chord_voicer.hpp"
#include "sketch/performance/dynamics.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace ondrel::sketch {

namespace {

// A sounding note under construction.
struct OpenNote {
    double start = 0;
    double length = 0;
    double cents = 0;
    Instrument sound;
    Articulation articulation = Articulation::none;
    std::optional<double> shortened;
    std::optional<std::int64_t> unfolded;
    double wholes = 0;
    // 0 for a bar's main voice, 1, 2 ... for extra voices, -1 for grace notes.
    std::int64_t line = 0;
    bool slurred = false;
};

// A voice line and a time in whole microseconds: notes that meet there may join.
struct NoteSlot {
    std::int64_t line = 0;
    std::int64_t micros = 0;

    bool operator==(const NoteSlot&) const = default;
};

struct NoteSlotHash {
    std::size_t operator()(const NoteSlot& slot) const noexcept {
        return std::hash<std::int64_t>{}(slot.line) * 31U + std::hash<std::int64_t>{}(slot.micros);
    }
};

std::int64_t microsOf(double seconds) { return static_cast<std::int64_t>(std::round(seconds * 1'000'000)); }

double centsOfSlot(std::int64_t slot) { return static_cast<double>(slot - 96) * 50 + 6000; }

// The mark behind its tweaks and its direction prefix.
std::string reducedPedalMark(std::string_view mark) {
    std::string core = markWithoutTweaks(mark).text;
    if (core.size() > 1 && (core.front() == '-' || core.front() == '^' || core.front() == '_')) core.erase(0, 1);
    return core;
}

class TrackBuilder {
public:
    TrackBuilder(const Track& track, Dynamics::Timeline levels, const Articulations::Availability& available,
                 std::string playsAs)
        : track_(track), range_(track.metadata.range), levels_(std::move(levels)),
          available_(available), own_(Instrument(track.metadata.sound, track.kind)), passage_{own_, Articulation::none},
          barStart_(passage_), slurs_(track), playsAs_(std::move(playsAs)) {}

    void renderBar(const Bar& bar, const PerformanceBuilder::ScheduledBar& scheduled) {
        barStart_ = passage_;
        barChanges_.clear();
        if (track_.kind == TrackKind::notes && bar.verbatim) barChanges_ = bar.verbatim->instrumentChanges;
        line_ = 0;
        slurOpen_ = slurs_.state(scheduled.played.printed).slur;
        render(bar.events, Fraction::zero(), scheduled);
        for (const BarVoice& voice : bar.voices) {
            ++voiceCount_;
            line_ = voiceCount_;
            slurOpen_ = false;
            std::map<std::int64_t, OpenNote> mainTies = std::move(tied_);
            tied_.clear();
            render(voice.events, voice.onset, scheduled);
            closeTies({});
            tied_ = std::move(mainTies);
        }
        passage_ = Articulations::passage(barStart_, own_, barChanges_, std::nullopt);
    }

    void releasePedal(double at) {
        if (!pedalDown_) return;
        pedals_.push_back({playsAs_, at, false});
        pedalDown_ = false;
    }

    const std::vector<PedalEvent>& pedals() const { return pedals_; }

    std::vector<PerformedNote> finish() const {
        std::vector<OpenNote> notes = done_;
        for (const auto& [slot, note] : tied_) notes.push_back(note);
        const auto [joinsPrevious, joinsNext] = legatoJoins(notes);
        const std::string trackName = trackDisplayName(track_.metadata.name, track_.variableName);
        std::vector<PerformedNote> performed;
        performed.reserve(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const OpenNote& n = notes[i];
            const std::int64_t velocity = levels_.velocity(n.start);
            const bool previous = joinsPrevious.contains(i);
            const bool next = joinsNext.contains(i);
            const auto make = [&](double start, double duration, Articulation articulation) {
                performed.emplace_back(playsAs_, trackName, track_.kind, n.sound, start, duration, n.cents, velocity,
                                       articulation, previous, next);
            };
            if (n.unfolded) {
                const double m = std::round(static_cast<double>(*n.unfolded) * n.wholes);
                const std::int64_t count = m >= 2 ? static_cast<std::int64_t>(m) : 1;
                const double piece = n.length / static_cast<double>(count);
                for (std::int64_t j = 0; j < count; ++j)
                    make(n.start + static_cast<double>(j) * piece,
                         std::max(0.0, piece - std::min(piece * 0.5, performanceNoteGap)), Articulation::none);
            } else if (n.shortened) {
                make(n.start, *n.shortened * n.length, Articulation::none);
            } else {
                make(n.start, std::max(0.0, n.length - std::min(n.length * 0.5, performanceNoteGap)), n.articulation);
            }
        }
        return performed;
    }

private:
    bool joinsAsWind(const OpenNote& note) const {
        return track_.kind == TrackKind::notes && note.sound.family == Instrument::Family::winds &&
               note.articulation == Articulation::none && !note.shortened && !note.unfolded;
    }

    std::pair<std::set<std::size_t>, std::set<std::size_t>> legatoJoins(const std::vector<OpenNote>& notes) const {
        std::unordered_map<NoteSlot, std::vector<std::size_t>, NoteSlotHash> ends;
        std::unordered_map<NoteSlot, std::vector<std::size_t>, NoteSlotHash> starts;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            ends[{notes[i].line, microsOf(notes[i].start + notes[i].length)}].push_back(i);
            starts[{notes[i].line, microsOf(notes[i].start)}].push_back(i);
        }
        std::set<std::size_t> previous;
        std::set<std::size_t> next;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const OpenNote& note = notes[i];
            if (!note.slurred || !joinsAsWind(note)) continue;
            const std::int64_t j = microsOf(note.start);
            std::vector<std::size_t> predecessors;
            std::vector<std::size_t> companions;
            for (std::int64_t key : {j - 1, j, j + 1}) {
                if (auto found = ends.find({note.line, key}); found != ends.end())
                    for (std::size_t p : found->second)
                        if (std::fabs(notes[p].start + notes[p].length - note.start) < 1e-6) predecessors.push_back(p);
                if (auto found = starts.find({note.line, key}); found != starts.end())
                    for (std::size_t c : found->second)
                        if (std::fabs(notes[c].start - note.start) < 1e-6) companions.push_back(c);
            }
            if (predecessors.size() != 1 || companions != std::vector<std::size_t>{i}) continue;
            const std::size_t p = predecessors.front();
            if (p == i || !joinsAsWind(notes[p]) || notes[p].cents == note.cents) continue;
            previous.insert(i);
            next.insert(p);
        }
        return {previous, next};
    }

    void closeTies(const std::set<std::int64_t>& keeping) {
        for (auto it = tied_.begin(); it != tied_.end();) {
            if (keeping.contains(it->first)) {
                ++it;
            } else {
                done_.push_back(std::move(it->second));
                it = tied_.erase(it);
            }
        }
    }

    void readPedalMarks(const Event& event, double at) {
        if (track_.kind != TrackKind::notes) return;
        const auto& kind = event.kind().value;
        if (!std::holds_alternative<EventKind::Note>(kind) && !std::holds_alternative<EventKind::NoteChord>(kind) &&
            !std::holds_alternative<EventKind::Rest>(kind))
            return;
        bool on = false;
        bool off = false;
        for (const std::string& mark : event.marks) {
            const std::string reduced = reducedPedalMark(mark);
            on = on || reduced == "\\sustainOn";
            off = off || reduced == "\\sustainOff";
        }
        if (off) {
            if (on || pedalDown_) {
                pedals_.push_back({playsAs_, at, false});
                pedalDown_ = false;
            }
            if (on) {
                pedals_.push_back({playsAs_, at, true});
                pedalDown_ = true;
            }
        } else if (on) {
            pedals_.push_back({playsAs_, at, true});
            pedalDown_ = true;
        }
    }

    void render(const std::vector<Event>& events, const Fraction& firstOnset,
                const PerformanceBuilder::ScheduledBar& bar) {
        Fraction onset = firstOnset;
        double steadySum = 0;
        const bool ramping = bar.curve.changes();
        for (const Event& event : events) {
            const Fraction length = event.duration ? event.duration->length() * event.scale : Fraction::zero();
            const Fraction end = onset + length;
            double start = 0;
            double seconds = 0;
            if (ramping) {
                const double from = bar.curve.seconds(4 * onset.value());
                start = bar.start + from;
                seconds = bar.curve.seconds(4 * end.value()) - from;
            } else {
                start = bar.start + firstOnset.value() * bar.secondsPerWhole + steadySum;
                seconds = length.value() * bar.secondsPerWhole;
                steadySum += seconds;
            }
            readPedalMarks(event, start);
            const bool slurredBefore = slurOpen_;
            for (const std::string& mark : event.marks) {
                const MarkDrawing::Item item = MarkDrawing::item(mark);
                if (item.kind != MarkDrawing::Kind::slur || item.isPhrasing) continue;
                if (item.role == MarkDrawing::Role::start) slurOpen_ = true;
                if (item.role == MarkDrawing::Role::end) slurOpen_ = false;
            }

            std::vector<Pitch> pitches;
            const auto& kind = event.kind().value;
            if (const auto* note = std::get_if<EventKind::Note>(&kind)) {
                pitches = {note->pitch};
            } else if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind)) {
                if (track_.kind == TrackKind::chords) {
                    voicing_ = ChordVoicer::voicingChord(chord->pitches, voicing_, range_);
                    pitches = voicing_->pitches();
                } else {
                    pitches = chord->pitches;
                }
            } else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind)) {
                voicing_ = ChordVoicer::voicingSymbol(symbol->symbol, voicing_, range_);
                pitches = voicing_->pitches();
            } else if (const auto* drums = std::get_if<EventKind::Drums>(&kind)) {
                closeTies({});
                for (const DrumHit& hit : drums->hits) {
                    const auto& keys = DrumHit::midiNotes();
                    auto key = keys.find(hit.name);
                    if (key == keys.end()) continue;
                    done_.push_back({start, seconds, static_cast<double>(key->second) * 100, own_, Articulation::none,
                                     std::nullopt, std::nullopt, 0, 0, false});
                }
            } else if (std::holds_alternative<EventKind::Rest>(kind) || std::holds_alternative<EventKind::Spacer>(kind)) {
                closeTies({});
            }
            if (!pitches.empty()) renderPitches(event, pitches, onset, start, seconds, length, slurredBefore, bar);
            onset = end;
        }
    }

    void renderPitches(const Event& event, const std::vector<Pitch>& pitches, const Fraction& onset, double start,
                       double seconds, const Fraction& length, bool slurredBefore,
                       const PerformanceBuilder::ScheduledBar& bar) {
        std::set<std::int64_t> slots;
        for (const Pitch& pitch : pitches) slots.insert(pitch.slot());
        closeTies(slots);

        bool graceSounded = false;
        if (event.grace && !event.grace->notes.empty() && track_.kind == TrackKind::notes && tied_.empty()) {
            const auto count = static_cast<double>(event.grace->notes.size());
            double g = 0;
            if (event.grace->style == GraceGroup::Style::appoggiatura) {
                const double share = event.duration && event.duration->dots > 0 ? 2.0 / 3.0 : 0.5;
                g = share * seconds / count;
            } else {
                const double at = onset.value();
                const double thirtySecond = bar.secondsAtWholes(at + 1.0 / 32) - bar.secondsAtWholes(at);
                g = std::min(seconds * 0.5 / count, thirtySecond);
            }
            const Instrument graceSound = Articulations::passage(barStart_, own_, barChanges_, onset).instrument;
            for (std::size_t j = 0; j < event.grace->notes.size(); ++j) {
                for (const Pitch& pitch : event.grace->notes[j].pitches)
                    done_.push_back({start + static_cast<double>(j) * g, g, centsOfSlot(pitch.slot()), graceSound,
                                     Articulation::none, std::nullopt, std::nullopt, 0, -1, false});
            }
            start += count * g;
            seconds -= count * g;
            graceSounded = true;
        }

        Articulations::Resolution resolution{own_, Articulation::none, std::nullopt, std::nullopt};
        if (track_.kind == TrackKind::notes) {
            const Articulations::Passage passage = Articulations::passage(barStart_, own_, barChanges_, onset);
            const Articulations::Written written = Articulations::written(event);
            resolution = Articulations::resolve(written.articulation, written.tremolo, passage, available_);
        }

        std::map<std::int64_t, OpenNote> stillTied;
        for (std::size_t i = 0; i < pitches.size(); ++i) {
            const std::int64_t slot = pitches[i].slot();
            const auto held = tied_.find(slot);
            OpenNote note = held != tied_.end() ? held->second
                                                : OpenNote{start,
                                                           seconds,
                                                           centsOfSlot(slot),
                                                           resolution.sound,
                                                           resolution.articulation,
                                                           resolution.shortened,
                                                           resolution.unfolded,
                                                           length.value(),
                                                           line_,
                                                           slurredBefore && !graceSounded && pitches.size() == 1};
            if (held != tied_.end()) {
                note.length += seconds;
                note.wholes += length.value();
                tied_.erase(held);
            }
            bool ties = false;
            if (track_.kind == TrackKind::notes) {
                ties = !event.pitchTies.empty() ? (i < event.pitchTies.size() && event.pitchTies[i]) : event.wholeTie;
            } else {
                ties = event.wholeTie || !event.pitchTies.empty();
            }
            if (ties) {
                stillTied.insert_or_assign(slot, std::move(note));
            } else {
                done_.push_back(std::move(note));
            }
        }
        for (auto& [slot, note] : tied_) done_.push_back(std::move(note));
        tied_ = std::move(stillTied);
    }

    const Track& track_;
    std::optional<ClosedRange<Pitch>> range_;
    Dynamics::Timeline levels_;
    std::vector<OpenNote> done_;
    std::map<std::int64_t, OpenNote> tied_;
    std::optional<Voicing> voicing_;
    std::vector<PedalEvent> pedals_;
    bool pedalDown_ = false;
    const Articulations::Availability& available_;
    Instrument own_;
    Articulations::Passage passage_;
    Articulations::Passage barStart_;
    std::vector<InstrumentChange> barChanges_;
    SlurRuns slurs_;
    bool slurOpen_ = false;
    std::int64_t line_ = 0;
    std::int64_t voiceCount_ = 0;
    std::string playsAs_;
};

} // namespace

Performance PerformanceBuilder::build(const Song& song, const Articulations::Availability& available) {
    const auto [bars, total] = schedule(song);
    std::vector<TrackBuilder> builders;
    builders.reserve(song.tracks.size());
    for (std::size_t i = 0; i < song.tracks.size(); ++i) {
        const Track& track = song.tracks[i];
        if (track.kind == TrackKind::figures) continue;
        const auto staff = static_cast<std::size_t>(song.staffIndex(static_cast<std::int64_t>(i)));
        builders.emplace_back(track, Dynamics::timeline(track, song, bars, total), available,
                              song.tracks.at(staff).variableName);
    }
    std::vector<const Track*> tracks;
    for (const Track& track : song.tracks)
        if (track.kind != TrackKind::figures) tracks.push_back(&track);

    Performance performance;
    for (std::size_t p = 0; p < bars.size(); ++p) {
        const ScheduledBar& bar = bars[p];
        performance.timeline.push_back({bar.start, bar.seconds, static_cast<std::int64_t>(p) + 1, bar.played.printed,
                                        bar.played.pass, bar.played.section, bar.curve});
        if (p > 0 && bar.played.printed != bars[p - 1].played.printed + 1)
            for (TrackBuilder& builder : builders) builder.releasePedal(bar.start);
        for (std::size_t t = 0; t < builders.size(); ++t) {
            const std::optional<Bar> trackBar = tracks[t]->bar(bar.played.printed);
            if (trackBar) builders[t].renderBar(*trackBar, bar);
        }
    }
    for (TrackBuilder& builder : builders) builder.releasePedal(total);
    for (const TrackBuilder& builder : builders) {
        std::vector<PerformedNote> notes = builder.finish();
        performance.notes.insert(performance.notes.end(), std::make_move_iterator(notes.begin()),
                                 std::make_move_iterator(notes.end()));
        performance.pedals.insert(performance.pedals.end(), builder.pedals().begin(), builder.pedals().end());
    }
    sortNotes(performance.notes);
    sortPedals(performance.pedals);
    performance.duration = total;
    return performance;
}

void PerformanceBuilder::sortNotes(std::vector<PerformedNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const PerformedNote& a, const PerformedNote& b) {
        if (a.startSeconds != b.startSeconds) return a.startSeconds < b.startSeconds;
        if (a.cents != b.cents) return a.cents < b.cents;
        return a.track < b.track;
    });
}

void PerformanceBuilder::sortPedals(std::vector<PedalEvent>& pedals) {
    std::stable_sort(pedals.begin(), pedals.end(), [](const PedalEvent& a, const PedalEvent& b) {
        if (a.seconds != b.seconds) return a.seconds < b.seconds;
        return !a.down && b.down;
    });
}

void PerformanceBuilder::sortChanges(std::vector<InstrumentChange>& changes) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const InstrumentChange& a, const InstrumentChange& b) { return a.onset < b.onset; });
}

} // namespace ondrel::sketch
