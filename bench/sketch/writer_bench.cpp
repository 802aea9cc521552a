#include "sketch/model/song.hpp"
#include "sketch/model/direction_overrides.hpp"
#include "sketch/writer/track_music.hpp"
#include "sketch/model/voice_directions.hpp"

#include <benchmark/benchmark.h>

namespace ondrel::sketch {
namespace {

// 400 bars of 4/4 in eight tracks: four staves of a track and a voice, each voice
// resting (spacers) every fourth bar so its staff partner goes solo there.
Song bigSong() {
    constexpr std::int64_t bars = 400;
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, bars}}},
                     {SkeletonItem::bars(1, bars)});
    for (int staff = 0; staff < 4; ++staff) {
        for (int voice = 0; voice < 2; ++voice) {
            std::vector<Bar> list;
            for (std::int64_t n = 1; n <= bars; ++n) {
                std::vector<Event> events;
                if (voice == 1 && n % 4 == 0) {
                    events.push_back(Event::spacer(Duration::whole()));
                } else {
                    for (int beat = 0; beat < 8; ++beat) {
                        Event event = Event::note(Pitch(std::int64_t{80 + 2 * beat}), Duration::eighth());
                        if (beat == 0 && n % 16 == 1) {
                            event.commands = {"\\stemUp"};
                        }
                        events.push_back(std::move(event));
                    }
                }
                list.push_back(Bar(n, std::move(events)));
            }
            song.tracks.push_back(Track("track" + std::string(1, static_cast<char>('A' + staff * 2 + voice)),
                                        Track::Kind::notes, voice == 1, {}, std::move(list)));
        }
    }
    return song;
}

void BM_VoiceDirectionsAndRestatements(benchmark::State& state) {
    const Song song = bigSong();
    for (auto _ : state) {
        const auto inferred = VoiceDirections::inferred(song);
        std::size_t restated = 0;
        for (std::size_t t = 0; t < song.tracks.size(); ++t) {
            const auto directions = VoiceDirections::directions(static_cast<std::int64_t>(t), song, &inferred);
            RestatementRecord record;
            trackDirectionOverrides(song.tracks[t], directions, recordRestatement(record));
            restated += record.size();
        }
        benchmark::DoNotOptimize(restated);
    }
}
BENCHMARK(BM_VoiceDirectionsAndRestatements)->Unit(benchmark::kMillisecond);

// Every track variable of the song written with its voice directions.
void BM_TrackMusicLines(benchmark::State& state) {
    const Song song = bigSong();
    for (auto _ : state) {
        const auto inferred = VoiceDirections::inferred(song);
        std::size_t lines = 0;
        for (const auto& track : song.tracks) {
            lines += trackMusicLines(track, song, true, false, std::nullopt, true, true, true, &inferred).size();
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_TrackMusicLines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ondrel::sketch
