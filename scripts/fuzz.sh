#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (everything instrumented, ASan + UBSan) in
# build-fuzz and runs each for a bounded time on a copy of its committed seed corpus.
# Exits non-zero when any target finds a crash or a hang; the crashing input is kept in
# build-fuzz/artifacts/ so it can become a regression case in the unit tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${VESPERON_FUZZ_SECONDS:-60}"
jobs="${VESPERON_FUZZ_BUILD_JOBS:-$(nproc)}"
build="${VESPERON_FUZZ_BUILD_DIR:-build-fuzz}"
seeds="tests/fuzz/corpus"

# The test suite's sanitizer build is already instrumented for fuzzing; reuse it.
if ! grep -q "^VESPERON_BUILD_FUZZERS:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DVESPERON_BUILD_FUZZERS=ON -DVESPERON_BUILD_PLUGIN=OFF -DVESPERON_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "$jobs" --target vesperon_fuzzers

artifacts="$root/$build/artifacts"
mkdir -p "$artifacts"
status=0

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Each target runs on a core of its own (as many at once as there are cores): they share
# nothing but the read-only seeds, and the time each gets is the same as run one by one.
parallel="${VESPERON_FUZZ_PARALLEL:-$(nproc)}"

fuzz_one() {
    local target=$1 binary work log
    binary="$(find "$build" -type f -name "${target}_fuzzer" -perm -u+x | head -n 1)"
    work="$(mktemp -d)"
    log="$artifacts/${target}.log"

    # New inputs go into the scratch folder; the committed seeds are only read.
    # An input that runs longer than the time-out is a finding like a crash: a hang in
    # a reader would freeze the host.
    if "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=16384 \
            -dict="tests/fuzz/${target}.dict" -artifact_prefix="$artifacts/${target}-" \
            -print_final_stats=1 "$work" "$seeds/$target" > "$log" 2>&1; then
        echo ok > "$artifacts/${target}.status"
    else
        echo crash > "$artifacts/${target}.status"
    fi

    rm -rf "$work"
}

targets=(state preset_file module_order phrase_file)
running=0

for target in "${targets[@]}"; do
    rm -f "$artifacts/${target}.status"
    echo "== fuzz ${target} for ${seconds} s"
    fuzz_one "$target" &
    running=$(( running + 1 ))

    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$(( running - 1 ))
    fi
done
wait

# The progress lines stay in the logs; the summary and any crash report are printed.
for target in "${targets[@]}"; do
    log="$artifacts/${target}.log"
    if [ "$(cat "$artifacts/${target}.status" 2>/dev/null)" != ok ]; then
        tail -n 60 "$log" >&2
        echo "fuzz ${target}: crash, input kept under $artifacts" >&2
        status=1
    else
        echo "-- ${target}"
        grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$log" || true
    fi
done

exit $status
