// Writing a 400-bar song of eight tracks back into sketch text, and into the engraver's
// web input.

#include "sketch/model/song.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <benchmark/benchmark.h>

namespace ondrel::sketch {
namespace {

Form longForm(std::int64_t barCount) {
    std::vector<Section> sections;
    std::vector<SkeletonItem> skeleton;
    for (std::int64_t first = 1; first <= barCount; first += 64) {
        const auto last = std::min(first + 63, barCount);
        const auto label = "S" + std::to_string(first);
        sections.push_back(Section{label, Meter(4, 4), Tempo::standard(), Key(4, "major"), BarRange{first, last}});
        skeleton.push_back(SkeletonItem::sectionLabel(label));
        skeleton.push_back(SkeletonItem::bars(first, last));
    }
    return Form(sections, skeleton);
}

Bar noteBar(std::int64_t n, std::int64_t low) {
    if (n % 16 == 0) {
        return Bar(n, {Event::rest(Duration::whole())});
    }
    std::vector<Event> events;
    for (int beat = 0; beat < 8; ++beat) {
        Event event = Event::note(Pitch(low + 2 * ((beat + n) % 7)), Duration::eighth());
        if (beat == 0) {
            event.marks = {"-."};
        }
        events.push_back(std::move(event));
    }
    return Bar(n, std::move(events));
}

Song bigSong(std::int64_t barCount) {
    std::vector<Track> tracks;
    for (int staff = 0; staff < 5; ++staff) {
        std::vector<Bar> bars;
        for (std::int64_t n = 1; n <= barCount; ++n) {
            bars.push_back(noteBar(n, 72 + 12 * staff));
        }
        TrackMetadata metadata;
        metadata.sound = "acoustic grand";
        tracks.emplace_back("part" + std::string(1, static_cast<char>('A' + staff)), Track::Kind::notes, false,
                            metadata, std::move(bars));
    }
    std::vector<Bar> voice;
    for (std::int64_t n = 1; n <= barCount; ++n) {
        voice.push_back(n % 4 == 0 ? Bar(n, {Event::spacer(Duration::whole())})
                                   : Bar(n, {Event::note(Pitch(std::int64_t{60}), Duration::whole())}));
    }
    tracks.emplace_back("partEVoice", Track::Kind::notes, true, TrackMetadata{}, std::move(voice));
    std::vector<Bar> chords;
    std::vector<Bar> drums;
    for (std::int64_t n = 1; n <= barCount; ++n) {
        chords.push_back(Bar(n, {Event::chord({Pitch("c"), Pitch("e"), Pitch("g")}, Duration::half()),
                                 Event::chord({Pitch("d"), Pitch("f"), Pitch("a")}, Duration::half())}));
        std::vector<Event> hits;
        for (int beat = 0; beat < 4; ++beat) {
            hits.push_back(Event::drums({DrumHit{beat % 2 ? "sn" : "bd"}}, Duration::quarter()));
        }
        drums.push_back(Bar(n, std::move(hits)));
    }
    tracks.emplace_back("harmony", Track::Kind::chords, false, TrackMetadata{}, std::move(chords));
    tracks.emplace_back("kit", Track::Kind::drums, false, TrackMetadata{}, std::move(drums));
    return Song::make({}, longForm(barCount), std::move(tracks), {}, {}, {}, {});
}

void BM_WriteSketch8Tracks(benchmark::State& state) {
    const Song song = bigSong(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto text = writeSketch(song);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteSketch8Tracks)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_WriteWebEngraving400Bars8Tracks(benchmark::State& state) {
    const Song song = bigSong(400);
    for (auto _ : state) {
        const auto text = writeEngravingSketch(song, true, 20, EngravingSettings::Remarks::foot, false);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteWebEngraving400Bars8Tracks)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ondrel::sketch
