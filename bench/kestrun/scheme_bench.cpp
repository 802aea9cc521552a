// Bignum and rational arithmetic and sorting in the Scheme interpreter.

#include <benchmark/benchmark.h>

#include "scheme/eval.hpp"
#include "scheme/lib.hpp"

namespace {

using kestrun_scheme::value::Value;

// Runs the loop on the interpreter's own thread (it needs its large stack).
void on_scheme_thread(benchmark::State& state, const char* setup, const char* expr) {
    kestrun_scheme::run([&] {
        if (kestrun_scheme::eval::eval_str(setup).failed()) {
            state.SkipWithError("setup failed");
            return;
        }
        for (auto _ : state) {
            Value v = kestrun_scheme::eval::eval_str(expr);
            if (v.failed()) {
                state.SkipWithError("evaluation failed");
                return;
            }
            benchmark::DoNotOptimize(v.bits);
        }
    });
}

void BM_Factorial1000(benchmark::State& state) {
    on_scheme_thread(state, "(define (fact n) (let loop ((i 1) (acc 1)) (if (> i n) acc (loop (+ i 1) (* acc i)))))",
                     "(fact 1000)");
}
BENCHMARK(BM_Factorial1000)->Unit(benchmark::kMicrosecond);

void BM_HarmonicSeries500(benchmark::State& state) {
    // An exact rational series: the sum of 1/k for k = 1 .. 500.
    on_scheme_thread(state, "(define (harmonic n) (let loop ((k 1) (s 0)) (if (> k n) s (loop (+ k 1) (+ s (/ 1 k))))))",
                     "(harmonic 500)");
}
BENCHMARK(BM_HarmonicSeries500)->Unit(benchmark::kMicrosecond);

void BM_SortList100000(benchmark::State& state) {
    on_scheme_thread(state,
                     "(define nums (let loop ((i 0) (x 12345) (acc '()))"
                     "  (if (= i 100000) acc (loop (+ i 1) (modulo (+ (* x 1103515245) 12345) 2147483648) (cons x acc)))))",
                     "(sort nums <)");
}
BENCHMARK(BM_SortList100000)->Unit(benchmark::kMillisecond);

} // namespace
