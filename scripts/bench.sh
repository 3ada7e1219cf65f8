#!/usr/bin/env bash
# Times the render tool against sox's reverse reverb on the same generated take and prints
# the median of the pair-by-pair ratios (ours / sox). The two alternate (ours, sox, ours,
# sox, ...), so a change in the load of a shared machine hits both sides of a pair alike.
# Then the in-process medians of the Google Benchmark target (renders, a take's resampling
# and the destruction of a worker mid-render) and the heavy render's peak memory. Not part
# of the test suite.
#   scripts/bench.sh [build-dir]     (default: build; builds the tools in Release)
#   BENCH_RUNS=n pairs per comparison (default 11)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${BENCH_RUNS:-11}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --parallel 3 --target vesperon_render vesperon_render_bench > /dev/null
tool="$build/bench/dsp/vesperon_render"
bench="$build/bench/dsp/vesperon_render_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 10 s of stereo 48 kHz: plucked notes every half second over a little white noise.
sox -q -n -r 48000 -c 2 -b 16 "$work/plucks.wav" synth 0.5 pluck %-12 pluck %-5 repeat 19
sox -q -n -r 48000 -c 2 -b 16 "$work/noise.wav" synth 10 whitenoise vol 0.05
sox -q -m "$work/plucks.wav" "$work/noise.wav" -b 16 "$work/take.wav"

ours_default() { "$tool" "$work/take.wav" "$work/default.wav" default; }
ours_heavy() { "$tool" "$work/take.wav" "$work/heavy.wav" heavy; }
sox_plain() { sox "$work/take.wav" "$work/sox.wav" reverse reverb 50 50 100 100 0 0 reverse; }
sox_pad16() { sox "$work/take.wav" "$work/sox_long.wav" reverse pad 0 16 reverb 50 50 100 100 0 0 reverse; }

# Wall-clock seconds of one whole-process run.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare <label> <ours> <reference>: alternating pairs, median ratio and median times.
compare() {
    local label=$1 ours=$2 reference=$3 a b
    local ratios=() ourTimes=() referenceTimes=()

    for _ in $(seq "$runs"); do
        a=$(seconds "$ours")
        b=$(seconds "$reference")
        ratios+=("$(echo "$a / $b" | bc -l)")
        ourTimes+=("$a")
        referenceTimes+=("$b")
    done

    reference_ms="$(printf '%s\n' "${referenceTimes[@]}" | median | awk '{ print $1 * 1000 }')"
    printf '%s %.3f (median of %d alternating pairs; medians %.1f ms / %.1f ms)\n' "$label" \
        "$(printf '%s\n' "${ratios[@]}" | median)" "$runs" \
        "$(printf '%s\n' "${ourTimes[@]}" | median | awk '{ print $1 * 1000 }')" "$reference_ms"
}

compare 'default/sox:' ours_default sox_plain
compare 'heavy/sox-pad16:' ours_heavy sox_pad16
sox_pad16_ms=$reference_ms

# In-process medians; the repetitions of the benchmarks are interleaved at random.
"$bench" --benchmark_filter='renderDefault|renderHeavy|destroyMidRender|resampleTake' --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2> /dev/null > "$work/inprocess.csv"

inprocess() {
    awk -F, -v name="\"$1_median\"" '$1 == name { print $3 }' "$work/inprocess.csv"
}

printf 'render default: %.2f ms\n' "$(inprocess renderDefault)"
printf 'render heavy: %.2f ms\n' "$(inprocess renderHeavy)"
# What the user waits for after a knob turn, against sox's whole run in the same session.
printf 'render heavy/sox-pad16 run: %.3f\n' "$(echo "$(inprocess renderHeavy) / $sox_pad16_ms" | bc -l)"
# Done once per take at another rate than the session's, not once per render.
printf 'resample a 10 s take 44.1 -> 48 kHz: %.2f ms\n' "$(inprocess resampleTake)"
printf 'destroy mid-render: %.2f ms 30 ms in, %.2f ms 300 ms in\n' \
    "$(inprocess 'destroyMidRender/30/iterations:15/manual_time')" \
    "$(inprocess 'destroyMidRender/300/iterations:15/manual_time')"

peak_kb=$(/usr/bin/time -f '%M' "$tool" "$work/take.wav" "$work/heavy.wav" heavy 2>&1 > /dev/null | tail -1)
printf 'heavy peak memory: %.1f MiB\n' "$(echo "$peak_kb / 1024" | bc -l)"
