// Reading a generated sketch of 400 (and 800) bars in 8 tracks through the read entry: its
// time, the memory a kept result holds, and the first read of a fresh process.

#include "long_song_text.hpp"

#include "sketch/validation/parse_sketch.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern char** environ;

namespace {

using namespace ondrel::sketch;
using bench::longSongText;

void BM_ReadSketch(benchmark::State& state) {
    const std::string text = longSongText(static_cast<int>(state.range(0)), 8);
    state.counters["bytes"] = static_cast<double>(text.size());
    // A sketch that does not read would measure the error path only.
    ParseResult probe = parseSketch(text);
    if (!probe.song || probe.song->tracks.size() != 8) {
        state.SkipWithError("the generated sketch does not read into a song of 8 tracks");
        return;
    }
    for (auto _ : state) {
        ParseResult result = parseSketch(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadSketch)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// Heap bytes in use, from the allocator's own tally.
double heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// What a parse result kept by its reader (the session keeps the last one) holds on the heap.
void BM_KeptParseResultBytes(benchmark::State& state) {
    const std::string text = longSongText(400, 8);
    double kept = 0;
    for (auto _ : state) {
        const double before = heapBytesInUse();
        auto result = std::make_unique<ParseResult>(parseSketch(text));
        kept = heapBytesInUse() - before;
        benchmark::DoNotOptimize(result);
    }
    state.counters["kept_MB"] = kept / 1e6;
}
BENCHMARK(BM_KeptParseResultBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The peak resident size of this process image. Not getrusage: a spawned child's figure
// there carries its parent's peak across the exec.
long residentHighWaterKiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

// Started with ONDREL_BENCH_FRESH_READ set, this executable reads the song once before any
// benchmark runs, notes the time and its peak resident size, reads it three times more, and
// prints "first later peakKiB" without running a benchmark.
[[maybe_unused]] const bool freshReadChild = [] {
    if (std::getenv("ONDREL_BENCH_FRESH_READ") == nullptr) return false;
    const std::string text = longSongText(400, 8);
    auto start = std::chrono::steady_clock::now();
    { ParseResult first = parseSketch(text); benchmark::DoNotOptimize(first); }
    const double firstMs = millisecondsSince(start);
    const long peakKiB = residentHighWaterKiB();
    double laterMs = 1e9;
    for (int run = 0; run < 3; ++run) {
        start = std::chrono::steady_clock::now();
        ParseResult later = parseSketch(text);
        benchmark::DoNotOptimize(later);
        laterMs = std::min(laterMs, millisecondsSince(start));
    }
    std::printf("%f %f %ld\n", firstMs, laterMs, peakKiB);
    std::fflush(stdout);
    std::_Exit(0);
}();

// The first read of a fresh process against a later one, and the peak resident size of a
// process that has read the song once (its own start-up included).
void BM_FirstReadFreshProcess(benchmark::State& state) {
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::string flag = "ONDREL_BENCH_FRESH_READ=1";
        std::vector<char*> env{flag.data()};
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        env.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        std::string output;
        char buffer[256];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        if (spawned == 0) waitpid(child, &status, 0);
        double firstMs = 0;
        double laterMs = 0;
        long peakKiB = 0;
        if (spawned != 0 || std::sscanf(output.c_str(), "%lf %lf %ld", &firstMs, &laterMs, &peakKiB) != 3) {
            state.SkipWithError("the reading child gave no figures");
            return;
        }
        state.SetIterationTime(firstMs / 1000);
        state.counters["first_ms"] = firstMs;
        state.counters["later_ms"] = laterMs;
        state.counters["first_over_later"] = firstMs / laterMs;
        state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024;
    }
}
BENCHMARK(BM_FirstReadFreshProcess)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
