#include "sketch/edit/follow_engine.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/song_transposition.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace ondrel::sketch;

Event chordEvent(std::int64_t root) {
    ChordSymbol s;
    s.root = root;
    return Event(EventKind::chordSymbol(s), Duration::half());
}

// 400 (or 800) bars in four sections of c major: a chords track moving through
// four chords and seven notes tracks of four quarter notes a bar, bound to the
// scale, the chord and the bass in turn.
Song bigSong(std::int64_t barCount = 400) {
    const std::int64_t sectionBars = barCount / 4;
    Song song;
    std::vector<Section> sections;
    std::vector<SkeletonItem> skeleton;
    for (std::int64_t s = 0; s < 4; ++s) {
        std::int64_t first = s * sectionBars + 1;
        sections.push_back(Section{std::nullopt, Meter(4, 4), Tempo::standard(),
                                   s == 0 ? std::optional<Key>(Key(0, "major")) : std::nullopt,
                                   BarRange{first, first + sectionBars - 1}});
        skeleton.push_back(SkeletonItem::bars(first, first + sectionBars - 1));
    }
    song.form = Form(sections, skeleton);
    const std::int64_t roots[] = {0, 10, 14, 18};
    std::vector<Bar> chordBars;
    for (std::int64_t b = 1; b <= barCount; ++b)
        chordBars.emplace_back(b, std::vector<Event>{chordEvent(roots[b % 4]), chordEvent(roots[(b + 1) % 4])});
    song.tracks.push_back(Track("harmony", TrackKind::chords, false, {}, chordBars));
    const Track::Follows bindings[] = {Track::Follows::scale, Track::Follows::chord, Track::Follows::bass};
    for (int t = 0; t < 7; ++t) {
        std::vector<Bar> bars;
        for (std::int64_t b = 1; b <= barCount; ++b) {
            std::vector<Event> events;
            for (std::int64_t i = 0; i < 4; ++i)
                events.push_back(Event::note(Pitch(std::int64_t{96 + 4 * ((b + i + t) % 5)}), Duration::quarter()));
            bars.emplace_back(b, std::move(events));
        }
        TrackMetadata metadata;
        metadata.follows = bindings[t % 3];
        song.tracks.push_back(Track("part" + std::string(1, static_cast<char>('A' + t)), TrackKind::notes, false,
                                    metadata, std::move(bars)));
    }
    song.validate();
    return song;
}

void BM_FollowKeyChange(benchmark::State& state) {
    const Song song = bigSong(state.range(0));
    const SongEditCommand command = SongEditCommand::moveNotesToKey(Key(14, "major"), 0);
    for (auto _ : state) benchmark::DoNotOptimize(command.apply(song));
}
BENCHMARK(BM_FollowKeyChange)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_FollowEveryChordChanged(benchmark::State& state) {
    const Song song = bigSong(state.range(0));
    Song edited = song;
    for (Bar& bar : edited.tracks[0].bars) bar.events = {chordEvent(4), chordEvent(8)};
    for (auto _ : state) benchmark::DoNotOptimize(follow(edited, song, FollowTrigger::chords()));
}
BENCHMARK(BM_FollowEveryChordChanged)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The whole song up a whole tone through the edit command, as the session applies it.
void BM_TransposeSong(benchmark::State& state) {
    const Song song = bigSong(state.range(0));
    const SongEditCommand command = SongEditCommand::transposeSong(2);
    for (auto _ : state) benchmark::DoNotOptimize(command.apply(song));
}
BENCHMARK(BM_TransposeSong)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// The transposition alone, without the command's common tail.
void BM_TransposeSongOnly(benchmark::State& state) {
    const Song song = bigSong();
    for (auto _ : state) benchmark::DoNotOptimize(transposedCounting(song, 2));
}
BENCHMARK(BM_TransposeSongOnly)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One copy of the same song, the yardstick for how much of an edit is copying.
void BM_CopySong(benchmark::State& state) {
    const Song song = bigSong();
    for (auto _ : state) {
        Song copy = song;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySong)->Unit(benchmark::kMillisecond);

// A copy of the song with one event of one bar changed: what an edit that touches one bar
// costs beyond its own work.
void BM_CopySongChangeOneEvent(benchmark::State& state) {
    const Song song = bigSong();
    for (auto _ : state) {
        Song copy = song;
        copy.tracks[3].bars[200].events[1].duration = Duration::half();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySongChangeOneEvent)->Unit(benchmark::kMillisecond);

} // namespace
