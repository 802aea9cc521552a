// Writing 10 MB through a string port and through a file port, from Scheme
// (display in a loop) and natively (Port::write_str).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/port.hpp"

namespace {

using kestrun_scheme::value::Value;
namespace port = kestrun_scheme::port;

constexpr std::int64_t TOTAL = 10 * 1024 * 1024;

std::string bench_file() {
    return (std::filesystem::temp_directory_path() / ("kestrun-port-bench-" + std::to_string(::getpid()))).string();
}

// A 64-byte line of text.
const char LINE[] = "The quick brown fox jumps over the lazy dog; 0123456789 abcdefg\n";
static_assert(sizeof(LINE) - 1 == 64);

// Each iteration evaluates expr, which writes 10 MB and returns its port; the
// collected text of a string port is released afterwards.
void scheme_writes(benchmark::State& state, const std::string& expr) {
    kestrun_scheme::run([&] {
        std::string setup = "(define line \"" + std::string(LINE, 63) + "\\n\")"
                            "(define (fill p) (let loop ((i 0)) (if (< i 163840) (begin (display line p) (loop (+ i 1))))) p)";
        if (kestrun_scheme::eval::eval_str(setup).failed()) {
            state.SkipWithError("setup failed");
            return;
        }
        for (auto _ : state) {
            Value p = kestrun_scheme::eval::eval_str(expr);
            if (p.failed()) {
                state.SkipWithError("evaluation failed");
                return;
            }
            std::string().swap(port::as_port(p)->sink.bytes);
        }
        state.SetBytesProcessed(state.iterations() * TOTAL);
    });
    std::filesystem::remove(bench_file());
}

void BM_SchemeStringPort10MB(benchmark::State& state) { scheme_writes(state, "(fill (open-output-string))"); }
BENCHMARK(BM_SchemeStringPort10MB)->Unit(benchmark::kMillisecond);

void BM_SchemeFilePort10MB(benchmark::State& state) {
    scheme_writes(state, "(let ((p (fill (open-output-file \"" + bench_file() + "\")))) (close-port p) p)");
}
BENCHMARK(BM_SchemeFilePort10MB)->Unit(benchmark::kMillisecond);

void native_writes(benchmark::State& state, bool file) {
    kestrun_scheme::run([&] {
        for (auto _ : state) {
            Value p = file ? port::open_output_file(bench_file(), false) : port::open_output_string();
            port::Port* out = port::as_port(p);
            for (std::int64_t n = 0; n < TOTAL; n += 64) out->write_str(LINE);
            out->close();
            std::string().swap(out->sink.bytes);
        }
        state.SetBytesProcessed(state.iterations() * TOTAL);
    });
    std::filesystem::remove(bench_file());
}

void BM_NativeStringPort10MB(benchmark::State& state) { native_writes(state, false); }
BENCHMARK(BM_NativeStringPort10MB)->Unit(benchmark::kMillisecond);

void BM_NativeFilePort10MB(benchmark::State& state) { native_writes(state, true); }
BENCHMARK(BM_NativeFilePort10MB)->Unit(benchmark::kMillisecond);

} // namespace
