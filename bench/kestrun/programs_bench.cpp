// The interpreter on small whole programs: the same .scm files that
// compare_peers.sh runs with other Scheme systems.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/printer.hpp"
#include "scheme/value.hpp"

namespace {

using kestrun_scheme::value::Value;

std::string program_path(const char* name) {
    const char* dir = std::getenv("KESTRUN_BENCH_PROGRAMS");
    std::string base = dir != nullptr ? dir : KESTRUN_BENCH_PROGRAMS;
    return base + "/" + name;
}

// Loads the program on the interpreter's thread, then times (bench-main) and
// checks each result against bench-expected.
void run_program(benchmark::State& state, const char* file) {
    kestrun_scheme::run([&] {
        namespace eval = kestrun_scheme::eval;
        if (eval::load_file(program_path(file)).failed()) {
            state.SkipWithError(kestrun_scheme::report_error().c_str());
            return;
        }
        Value expected = eval::eval_str("bench-expected");
        for (auto _ : state) {
            Value v = eval::eval_str("(bench-main)");
            if (v.failed()) {
                state.SkipWithError(kestrun_scheme::report_error().c_str());
                return;
            }
            if (!kestrun_scheme::value::equal(v, expected)) {
                state.SkipWithError(("wrong result " + kestrun_scheme::printer::write_string(v)).c_str());
                return;
            }
            benchmark::DoNotOptimize(v.bits);
        }
    });
}

void BM_Fib(benchmark::State& state) { run_program(state, "fib.scm"); }
void BM_Tak(benchmark::State& state) { run_program(state, "tak.scm"); }
void BM_Strings(benchmark::State& state) { run_program(state, "strings.scm"); }
void BM_Alist(benchmark::State& state) { run_program(state, "alist.scm"); }
void BM_Sieve(benchmark::State& state) { run_program(state, "sieve.scm"); }
BENCHMARK(BM_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Alist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sieve)->Unit(benchmark::kMillisecond);

// Scanning a text of state.range(0) characters with string-ref: the time
// must grow linearly with the length, for one-byte and for wider text.
void scan_text(benchmark::State& state, const char* fill) {
    kestrun_scheme::run([&] {
        namespace eval = kestrun_scheme::eval;
        if (eval::load_file(program_path("strings.scm")).failed()) {
            state.SkipWithError(kestrun_scheme::report_error().c_str());
            return;
        }
        std::string setup = "(define scan-subject (make-string " + std::to_string(state.range(0)) + " " + fill + "))";
        if (eval::eval_str(setup).failed()) {
            state.SkipWithError(kestrun_scheme::report_error().c_str());
            return;
        }
        for (auto _ : state) {
            Value v = eval::eval_str("(count-vowels scan-subject)");
            if (v.failed()) {
                state.SkipWithError(kestrun_scheme::report_error().c_str());
                return;
            }
            benchmark::DoNotOptimize(v.bits);
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    });
}

void BM_ScanAscii(benchmark::State& state) { scan_text(state, "#\\a"); }
void BM_ScanWide(benchmark::State& state) { scan_text(state, "#\\x3bb"); }
BENCHMARK(BM_ScanAscii)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWide)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
