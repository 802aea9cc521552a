#!/usr/bin/env bash
# Runs the programs under programs/ in the interpreter's benchmark and, when
# they are installed, in Gambit's gsi and CHICKEN's csi (both interpreting),
# and prints each time and the ratio to the faster of the two.
#
#   bench/kestrun/compare_peers.sh [path/to/kestrun_scheme_bench]
#
# A peer's time for one run of (bench-main) is measured from outside: a run
# that loads the program and calls it REPS times, minus a run that only
# loads it, divided by REPS; the better of TRIALS such measurements is kept.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../../build/release/bench/kestrun_scheme_bench}
reps=${REPS:-3}
trials=${TRIALS:-2}
programs=(fib tak strings alist sieve)
benchmarks=(BM_Fib BM_Tak BM_Strings BM_Alist BM_Sieve)

if [[ ! -x $bench ]]; then
    echo "no benchmark executable at $bench (build kestrun_scheme_bench on the release preset)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Our times, in milliseconds: the median of three repetitions.
"$bench" --benchmark_filter='^BM_(Fib|Tak|Strings|Alist|Sieve)$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$work/ours.csv" 2>/dev/null
ours() {
    awk -F, -v name="\"$1_median\"" '$1 == name { t = $3; u = $5; gsub(/"/, "", u);
        if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3;
        printf "%.1f", t }' "$work/ours.csv"
}

now_ns() { date +%s%N; }

# driver FILE REPS: a program that loads FILE and calls (bench-main) REPS times,
# stopping with status 3 on a wrong result.
driver() {
    local out=$work/driver-$(basename "$1" .scm)-$2.scm
    cat >"$out" <<SCM
(load "$1")
(define (bench-repeat k)
  (if (> k 0)
      (if (equal? (bench-main) bench-expected)
          (bench-repeat (- k 1))
          (begin (display "wrong result") (newline) (exit 3)))))
(bench-repeat $2)
SCM
    echo "$out"
}

# peer_time COMMAND... FILE: milliseconds for one (bench-main), or "-" on failure.
peer_time() {
    local file=${!#}
    local cmd=("${@:1:$#-1}")
    local best=
    local zero full
    zero=$(driver "$file" 0)
    full=$(driver "$file" "$reps")
    for ((t = 0; t < trials; ++t)); do
        local a b c
        a=$(now_ns)
        "${cmd[@]}" "$zero" >/dev/null 2>&1 || { echo -; return; }
        b=$(now_ns)
        "${cmd[@]}" "$full" >/dev/null 2>&1 || { echo -; return; }
        c=$(now_ns)
        local ms=$(( ((c - b) - (b - a)) / reps / 1000 ))
        if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
    done
    awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

printf '%-8s %10s %10s %10s %8s\n' program ours/ms gsi/ms csi/ms ratio
for i in "${!programs[@]}"; do
    name=${programs[$i]}
    file=$here/programs/$name.scm
    mine=$(ours "${benchmarks[$i]}")
    gsi_ms=-
    csi_ms=-
    if command -v gsi >/dev/null; then gsi_ms=$(peer_time gsi "$file"); fi
    if command -v csi >/dev/null; then csi_ms=$(peer_time csi -s "$file"); fi
    ratio=$(awk -v m="$mine" -v g="$gsi_ms" -v c="$csi_ms" 'BEGIN {
        best = -1
        if (g != "-") best = g
        if (c != "-" && (best < 0 || c + 0 < best + 0)) best = c
        if (best <= 0 || m == "") print "-"; else printf "%.2fx", m / best }')
    printf '%-8s %10s %10s %10s %8s\n' "$name" "${mine:--}" "$gsi_ms" "$csi_ms" "$ratio"
done
