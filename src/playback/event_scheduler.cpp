#include "playback/event_scheduler.hpp"

#include "playback/fluid_synthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace ondrel::playback {

namespace {

struct NoteSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t channel = 0;
    std::int64_t key = 0;
    std::int64_t velocity = 0;
    std::int64_t order = 0;
    std::optional<EventScheduler::Program> select;
    NoteJoin join;
    bool releases = true;
};

struct OrderedEvent {
    ScheduledEvent event;
    std::int64_t order = 0;
};

int kindRank(ScheduledEvent::Kind kind) {
    switch (kind) {
    case ScheduledEvent::Kind::off: return 0;
    case ScheduledEvent::Kind::on:
    case ScheduledEvent::Kind::program: return 1;
    case ScheduledEvent::Kind::pedal: return 2;
    }
    return 1;
}

bool spanBefore(const NoteSpan* a, const NoteSpan* b) {
    return a->start != b->start ? a->start < b->start : a->order < b->order;
}

} // namespace

std::optional<ScheduledEvent::Kind> ScheduledEvent::kindFromRawValue(std::uint8_t raw) {
    if (raw > 3) return std::nullopt;
    return static_cast<Kind>(raw);
}

ClickRun::ClickRun(std::int64_t channel, std::int64_t beatKey, std::int64_t downbeatKey, std::int64_t beatVelocity,
                   std::int64_t downbeatVelocity, std::int64_t start, double samplesPerBeat, std::int64_t beatsPerBar,
                   std::int64_t firstBeatInBar, std::int64_t noteSamples)
    : channel(channel), beatKey(beatKey), downbeatKey(downbeatKey), beatVelocity(beatVelocity),
      downbeatVelocity(downbeatVelocity), start(start), samplesPerBeat(samplesPerBeat),
      beatsPerBar(std::max<std::int64_t>(beatsPerBar, 1)), firstBeatInBar(firstBeatInBar),
      noteSamples(std::max<std::int64_t>(noteSamples, 1)) {}

std::int64_t ClickRun::frameOfBeat(std::int64_t beat) const {
    return start + framesOfSeconds(static_cast<double>(beat), samplesPerBeat);
}

bool ClickRun::isDownbeat(std::int64_t beat) const { return (firstBeatInBar + beat) % beatsPerBar == 0; }

std::int64_t framesOfSeconds(double seconds, double sampleRate) {
    const double frames = std::round(seconds * sampleRate);
    if (std::isnan(frames)) return 0;
    if (frames >= 9.2e18) return 9'200'000'000'000'000'000;
    if (frames <= -9.2e18) return -9'200'000'000'000'000'000;
    return static_cast<std::int64_t>(frames);
}

EventScheduler::EventScheduler(const std::vector<TrackInput>& tracks, std::int64_t trackCount, std::int64_t maxFrames,
                               double sampleRate)
    : sampleRate(sampleRate), trackCount(trackCount) {
    std::vector<NoteSpan> spans;
    std::vector<std::pair<std::size_t, std::size_t>> trackSpans; // [first, last) per track
    for (const TrackInput& input : tracks) {
        const std::size_t first = spans.size();
        for (std::size_t i = 0; i < input.notes.size() && i < input.plan.channelOfNote.size(); ++i) {
            const sketch::PerformedNote& note = input.notes[i];
            NoteSpan span;
            span.start = std::max<std::int64_t>(framesOfSeconds(note.startSeconds, sampleRate), 0);
            span.end = std::max(framesOfSeconds(note.startSeconds + note.durationSeconds, sampleRate), span.start + 1);
            span.channel = input.plan.channelOfNote[i] * 32 + input.track;
            span.key = input.plan.keyOfNote[i];
            span.velocity = std::clamp<std::int64_t>(note.velocity, 1, 127);
            if (i < input.programs.size()) span.select = input.programs[i];
            span.join = NoteJoin::of(note.joinsPrevious, note.joinsNext);
            span.order = static_cast<std::int64_t>(spans.size());
            spans.push_back(span);
        }
        trackSpans.emplace_back(first, spans.size());
    }

    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].programs.empty()) continue;
        std::vector<NoteSpan*> ordered;
        for (std::size_t s = trackSpans[t].first; s < trackSpans[t].second; ++s) ordered.push_back(&spans[s]);
        std::stable_sort(ordered.begin(), ordered.end(), spanBefore);
        std::map<std::int64_t, Program> current;
        if (tracks[t].base)
            for (const NoteSpan* span : ordered) current[span->channel] = *tracks[t].base;
        for (NoteSpan* span : ordered) {
            auto entry = current.find(span->channel);
            if (entry != current.end() && !span->select) {
                current.erase(entry);
            } else if (entry != current.end() && span->select == entry->second) {
                span->select.reset();
            } else if (span->select) {
                current[span->channel] = *span->select;
            }
        }
    }

    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<NoteSpan*>> byKey;
    for (NoteSpan& span : spans) byKey[{span.channel, span.key}].push_back(&span);
    for (auto& [slot, group] : byKey) {
        std::stable_sort(group.begin(), group.end(), spanBefore);
        NoteSpan* currentSpan = group.front();
        for (std::size_t i = 1; i < group.size(); ++i) {
            NoteSpan* following = group[i];
            if (following->start >= currentSpan->end) {
                currentSpan = following;
            } else if (following->end > currentSpan->end) {
                currentSpan->releases = false;
                currentSpan = following;
            } else {
                following->releases = false;
            }
        }
    }

    std::vector<OrderedEvent> ordered;
    auto pedalOrder = static_cast<std::int64_t>(2 * spans.size());
    for (const TrackInput& input : tracks) {
        for (const sketch::PedalEvent& pedal : input.pedals) {
            const std::int64_t frame = std::max<std::int64_t>(framesOfSeconds(pedal.seconds, sampleRate), 0);
            for (std::int64_t k = 0; k < input.plan.channelCount; ++k) {
                ordered.push_back({{frame, input.track + 32 * k, 64, pedal.down ? 127 : 0, ScheduledEvent::Kind::pedal,
                                    0, 0, NoteJoin{}},
                                   pedalOrder++});
            }
        }
    }
    for (const NoteSpan& span : spans) {
        if (span.select)
            ordered.push_back({{span.start, span.channel, span.key, span.select->program, ScheduledEvent::Kind::program,
                                span.select->font, span.select->bank, NoteJoin{}},
                               span.order});
        ordered.push_back(
            {{span.start, span.channel, span.key, span.velocity, ScheduledEvent::Kind::on, 0, 0, span.join}, span.order});
        if (span.releases)
            ordered.push_back(
                {{span.end, span.channel, span.key, span.velocity, ScheduledEvent::Kind::off, 0, 0, NoteJoin{}}, span.order});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const OrderedEvent& a, const OrderedEvent& b) {
        if (a.event.sample != b.event.sample) return a.event.sample < b.event.sample;
        const int ra = kindRank(a.event.kind);
        const int rb = kindRank(b.event.kind);
        if (ra != rb) return ra < rb;
        if (a.event.channel != b.event.channel) return a.event.channel < b.event.channel;
        if (a.event.key != b.event.key) return a.event.key < b.event.key;
        if (a.order != b.order) return a.order < b.order;
        return a.event.kind == ScheduledEvent::Kind::program && b.event.kind == ScheduledEvent::Kind::on;
    });
    events.reserve(ordered.size());
    for (const OrderedEvent& e : ordered) events.push_back(e.event);
    sizeScratch(std::max<std::int64_t>(maxFrames, 64));
}

void EventScheduler::sizeScratch(std::int64_t frames) {
    const auto size = static_cast<std::size_t>(frames);
    scratchLeft.assign(static_cast<std::size_t>(trackCount), std::vector<float>(size, 0.0F));
    scratchRight.assign(static_cast<std::size_t>(trackCount), std::vector<float>(size, 0.0F));
    roomLeft.assign(size, 0.0F);
    roomRight.assign(size, 0.0F);
    leftPointers_.clear();
    rightPointers_.clear();
    for (auto& buffer : scratchLeft) leftPointers_.push_back(buffer.data());
    for (auto& buffer : scratchRight) rightPointers_.push_back(buffer.data());
}

void EventScheduler::render(std::int64_t frames, FluidSynthesizer& synth, const std::vector<float>& gains,
                            std::vector<float>& left, std::vector<float>& right) {
    if (frames <= 0 || static_cast<std::int64_t>(left.size()) < frames ||
        static_cast<std::int64_t>(right.size()) < frames)
        return;
    render(frames, synth, gains, left.data(), right.data());
}

void EventScheduler::render(std::int64_t frames, FluidSynthesizer& synth, const std::vector<float>& gains, float* left,
                            float* right) {
    if (frames <= 0) return;
    std::fill_n(left, frames, 0.0F);
    std::fill_n(right, frames, 0.0F);
    if ((!scratchLeft.empty() && static_cast<std::int64_t>(scratchLeft[0].size()) < frames) ||
        static_cast<std::int64_t>(roomLeft.size()) < frames)
        sizeScratch(frames);
    // The synthesizer fills a pair for each of its tracks.
    if (trackCount < synth.trackCount) {
        trackCount = synth.trackCount;
        sizeScratch(std::max<std::int64_t>(frames, static_cast<std::int64_t>(roomLeft.size())));
    }

    std::int64_t done = 0;
    while (done < frames) {
        while (nextEvent < static_cast<std::int64_t>(events.size()) &&
               events[static_cast<std::size_t>(nextEvent)].sample <= position) {
            const ScheduledEvent& e = events[static_cast<std::size_t>(nextEvent++)];
            switch (e.kind) {
            case ScheduledEvent::Kind::on: synth.noteOn(e.channel, e.key, e.velocity, e.join); break;
            case ScheduledEvent::Kind::off: synth.noteOff(e.channel, e.key); break;
            case ScheduledEvent::Kind::pedal: synth.controlChange(e.channel, e.key, e.velocity); break;
            case ScheduledEvent::Kind::program: synth.programChange(e.channel, e.font, e.bank, e.velocity); break;
            }
        }
        advanceClick(synth);

        std::int64_t segment = frames - done;
        if (nextEvent < static_cast<std::int64_t>(events.size()))
            segment = std::min(segment, events[static_cast<std::size_t>(nextEvent)].sample - position);
        if (click) {
            std::int64_t target = click->frameOfBeat(nextBeat);
            if (clickOff && clickOff->first < target) target = clickOff->first;
            segment = std::min(segment, std::max<std::int64_t>(target - position, 1));
        }
        segment = std::max<std::int64_t>(segment, 1);

        synth.renderGroups(segment, leftPointers_.data(), rightPointers_.data(), roomLeft.data(), roomRight.data());
        const std::int64_t tracks = std::min<std::int64_t>(trackCount, synth.trackCount);
        for (std::int64_t t = 0; t < tracks; ++t) {
            const float gain = t < static_cast<std::int64_t>(gains.size()) ? gains[static_cast<std::size_t>(t)] : 1.0F;
            if (gain == 0 || std::isinf(gain) || std::isnan(gain)) continue;
            const float* fromLeft = scratchLeft[static_cast<std::size_t>(t)].data();
            const float* fromRight = scratchRight[static_cast<std::size_t>(t)].data();
            for (std::int64_t i = 0; i < segment; ++i) {
                left[done + i] += fromLeft[i] * gain;
                right[done + i] += fromRight[i] * gain;
            }
        }
        for (std::int64_t i = 0; i < segment; ++i) {
            left[done + i] += roomLeft[static_cast<std::size_t>(i)];
            right[done + i] += roomRight[static_cast<std::size_t>(i)];
        }
        done += segment;
        position += segment;
    }
}

void EventScheduler::advanceClick(FluidSynthesizer& synth) {
    if (!click) return;
    if (clickOff && position >= clickOff->first) {
        synth.noteOff(click->channel, clickOff->second);
        clickOff.reset();
    }
    while (true) {
        const std::int64_t beatFrame = click->frameOfBeat(nextBeat);
        if (position < beatFrame) break;
        const bool downbeat = click->isDownbeat(nextBeat);
        const std::int64_t key = downbeat ? click->downbeatKey : click->beatKey;
        const std::int64_t velocity =
            std::clamp<std::int64_t>(downbeat ? click->downbeatVelocity : click->beatVelocity, 1, 127);
        if (clickOff) synth.noteOff(click->channel, clickOff->second);
        synth.noteOn(click->channel, key, velocity, NoteJoin{});
        clickOff = std::pair<std::int64_t, std::int64_t>{beatFrame + click->noteSamples, key};
        ++nextBeat;
    }
}

void EventScheduler::seek(std::int64_t to) {
    position = std::max<std::int64_t>(to, 0);
    const auto found = std::lower_bound(events.begin(), events.end(), position,
                                        [](const ScheduledEvent& e, std::int64_t frame) { return e.sample < frame; });
    nextEvent = found - events.begin();
}

std::int64_t EventScheduler::endSample() const { return events.empty() ? 0 : events.back().sample + 1; }

void EventScheduler::startClick(ClickRun run) {
    run.start += position;
    click = run;
    nextBeat = 0;
    clickOff.reset();
}

std::optional<std::pair<std::int64_t, std::int64_t>> EventScheduler::stopClick() {
    std::optional<std::pair<std::int64_t, std::int64_t>> sounding;
    if (click && clickOff) sounding = std::pair<std::int64_t, std::int64_t>{click->channel, clickOff->second};
    click.reset();
    clickOff.reset();
    return sounding;
}

} // namespace ondrel::playback
