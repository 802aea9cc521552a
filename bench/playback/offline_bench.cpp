// A 4-track, 32-bar piece (64 seconds at 120 quarter notes per minute) rendered offline at
// 44.1 kHz: by OfflineRender and by the offline engine, with the built-in sounds and with the
// TimGM6mb General MIDI bank; beside them, the fluidsynth program rendering the same piece
// written as a MIDI file through the same bank. The "realtime" counter is seconds of music
// per second of wall time.

#include "output/midi_file_writer.hpp"
#include "playback/instrument_library.hpp"
#include "playback/offline_render.hpp"
#include "playback/playback_engine.hpp"
#include "ports/in_memory/manual_main_loop.hpp"
#include "sketch/model/song.hpp"
#include "sketch/validation/parse_sketch.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace ondrel;

const std::filesystem::path generalMidiBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

sketch::Song benchPiece() {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\nform = {\n  \\key c \\major \\time 4/4 \\tempo 4 = 120\n";
    for (int bar = 0; bar < 32; ++bar) text += "  s1 |\n";
    text += "}\n\n";
    const char* steps[] = {"c", "d", "e", "f", "g", "a", "b"};
    const struct {
        const char* name;
        const char* sound;
        const char* octave;
        int notesPerBar;
    } tracks[] = {{"melody", "flute", "''", 8}, {"second", "violin", "'", 4}, {"keys", "acoustic grand", "'", 4},
                  {"low", "contrabass", "", 2}};
    std::string score = "\\score {\n  <<\n";
    for (const auto& track : tracks) {
        text += std::string(track.name) + " = {\n";
        for (int bar = 0; bar < 32; ++bar) {
            text += "  ";
            for (int n = 0; n < track.notesPerBar; ++n) {
                const std::string pitch = std::string(steps[(bar * 3 + n * 2) % 7]) + track.octave;
                const std::string length = std::to_string(track.notesPerBar);
                if (std::string(track.name) == "keys") {
                    text += "<" + pitch + " " + steps[(bar * 3 + n * 2 + 2) % 7] + track.octave + " " +
                            steps[(bar * 3 + n * 2 + 4) % 7] + track.octave + ">" + length + " ";
                } else {
                    text += pitch + length + " ";
                }
            }
            text += "|\n";
        }
        text += "}\n\n";
        score += "    \\new Staff = \"" + std::string(track.name) + "\" \\with { midiInstrument = \"" + track.sound +
                 "\" } << \\form \\" + track.name + " >>\n";
    }
    text += score + "  >>\n}\n";
    const sketch::ParseResult read = sketch::parseSketch(text);
    if (!read.song) throw std::logic_error("the bench piece does not read");
    return *read.song;
}

playback::InstrumentLibrary generalMidiLibrary() {
    playback::LibraryStore store = playback::LibraryStore::builtIn();
    store.entry = [](const sketch::Instrument& instrument) -> std::optional<playback::LibraryStore::Entry> {
        playback::SoundSource source;
        source.bankFile = generalMidiBank;
        source.program = static_cast<std::uint8_t>(instrument.program);
        source.bank = instrument.isStandardKit() ? 128 : 0;
        source.releaseSeconds = 1;
        return playback::LibraryStore::Entry::chosen(source);
    };
    return playback::InstrumentLibrary(store);
}

const sketch::Song& piece() {
    static const sketch::Song song = benchPiece();
    return song;
}

void reportRealtime(benchmark::State& state, double musicSeconds) {
    state.counters["realtime"] = benchmark::Counter(musicSeconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void offlineRender(benchmark::State& state, const playback::InstrumentLibrary& library) {
    const sketch::Performance performance = library.performance(piece());
    for (auto _ : state) {
        playback::OfflineRender::Audio audio = playback::OfflineRender::render(performance, std::nullopt, library);
        benchmark::DoNotOptimize(audio.left.data());
    }
    reportRealtime(state, performance.duration);
}

void BM_OfflineRenderBuiltIn(benchmark::State& state) { offlineRender(state, playback::InstrumentLibrary::builtIn()); }
BENCHMARK(BM_OfflineRenderBuiltIn)->Unit(benchmark::kMillisecond)->UseRealTime();

bool generalMidiBankMissing(benchmark::State& state) {
    if (std::filesystem::exists(generalMidiBank)) return false;
    state.SkipWithError("TimGM6mb is not installed");
    return true;
}

void BM_OfflineRenderGeneralMidi(benchmark::State& state) {
    if (!generalMidiBankMissing(state)) offlineRender(state, generalMidiLibrary());
}
BENCHMARK(BM_OfflineRenderGeneralMidi)->Unit(benchmark::kMillisecond)->UseRealTime();

void offlineEngine(benchmark::State& state, const playback::InstrumentLibrary& library) {
    const sketch::Performance performance = library.performance(piece());
    auto queue = std::make_shared<ports::ManualMainQueue>();
    auto clock = std::make_shared<ports::ManualClock>();
    auto runner = std::make_shared<ports::InlineWorkRunner>();
    for (auto _ : state) {
        auto engine = playback::PlaybackEngine::make(playback::PlaybackEngine::Mode::offlineAt(44100), {queue, clock, runner});
        engine->setLibrary(library);
        engine->prepare(performance, [](std::exception_ptr error) {
            if (error) std::rethrow_exception(error);
        });
        queue->runPending();
        engine->start(0);
        // As the audio export asks: at most 4 seconds a call.
        for (double done = 0; done < performance.duration; done += 4) {
            playback::RenderedAudio audio = engine->renderOffline(std::min(4.0, performance.duration - done));
            benchmark::DoNotOptimize(audio.left.data());
        }
        engine->pause();
    }
    reportRealtime(state, performance.duration);
}

void BM_OfflineEngineBuiltIn(benchmark::State& state) { offlineEngine(state, playback::InstrumentLibrary::builtIn()); }
BENCHMARK(BM_OfflineEngineBuiltIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OfflineEngineGeneralMidi(benchmark::State& state) {
    if (!generalMidiBankMissing(state)) offlineEngine(state, generalMidiLibrary());
}
BENCHMARK(BM_OfflineEngineGeneralMidi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fluidsynth program, when installed, rendering the piece's MIDI file through TimGM6mb.
void BM_FluidsynthProgramGeneralMidi(benchmark::State& state) {
    if (generalMidiBankMissing(state)) return;
    const sketch::Performance performance = playback::InstrumentLibrary::builtIn().performance(piece());
    const output::MidiExport midi =
        output::MidiFileWriter::exportSong(piece(), performance.notes, performance.timeline, performance.pedals, "Bench");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ondrel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path mid = folder / "piece.mid";
    const std::filesystem::path wav = folder / "piece.wav";
    {
        std::ofstream out(mid, std::ios::binary);
        out.write(reinterpret_cast<const char*>(midi.data.data()), static_cast<std::streamsize>(midi.data.size()));
    }
    const std::string midPath = mid.string();
    const std::string wavPath = wav.string();
    const std::string bankPath = generalMidiBank.string();
    std::vector<std::string> args{"fluidsynth", "-ni", "-q", "-r", "44100", "-F", wavPath, bankPath, midPath};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "fluidsynth", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("fluidsynth is not installed");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("fluidsynth failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
    reportRealtime(state, performance.duration);
}
BENCHMARK(BM_FluidsynthProgramGeneralMidi)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
