#!/usr/bin/env bash
# Times the render tool against sox's reverse reverb on the same generated take, in one
# run, and prints each ratio (ours / sox) on its own line, then the heavy render's peak
# memory. Not part of the test suite.
#   scripts/bench.sh [build-dir]     (default: build; builds the tool in Release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${BENCH_RUNS:-7}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --parallel 3 --target vesperon_render > /dev/null
tool="$build/bench/dsp/vesperon_render"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 10 s of stereo 48 kHz: plucked notes every half second over a little white noise.
sox -q -n -r 48000 -c 2 -b 16 "$work/plucks.wav" synth 0.5 pluck %-12 pluck %-5 repeat 19
sox -q -n -r 48000 -c 2 -b 16 "$work/noise.wav" synth 10 whitenoise vol 0.05
sox -q -m "$work/plucks.wav" "$work/noise.wav" -b 16 "$work/take.wav"

# Best of N wall-clock runs, in seconds.
best_time() {
    local best=""
    for _ in $(seq "$runs"); do
        local start end t
        start=$(date +%s.%N)
        "$@" > /dev/null 2>&1
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}

sox_short=$(best_time sox "$work/take.wav" "$work/sox.wav" reverse reverb 50 50 100 100 0 0 reverse)
sox_long=$(best_time sox "$work/take.wav" "$work/sox_long.wav" reverse pad 0 16 reverb 50 50 100 100 0 0 reverse)
ours_default=$(best_time "$tool" "$work/take.wav" "$work/default.wav" default)
ours_heavy=$(best_time "$tool" "$work/take.wav" "$work/heavy.wav" heavy)

printf 'default/sox: %.3f (%.1f ms / %.1f ms)\n' "$(echo "$ours_default / $sox_short" | bc -l)" \
    "$(echo "$ours_default * 1000" | bc -l)" "$(echo "$sox_short * 1000" | bc -l)"
printf 'heavy/sox-pad16: %.3f (%.1f ms / %.1f ms)\n' "$(echo "$ours_heavy / $sox_long" | bc -l)" \
    "$(echo "$ours_heavy * 1000" | bc -l)" "$(echo "$sox_long * 1000" | bc -l)"

peak_kb=$(/usr/bin/time -f '%M' "$tool" "$work/take.wav" "$work/heavy.wav" heavy 2>&1 > /dev/null | tail -1)
printf 'heavy peak memory: %.1f MiB\n' "$(echo "$peak_kb / 1024" | bc -l)"
