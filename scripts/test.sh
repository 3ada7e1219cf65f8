#!/usr/bin/env bash
# The whole test suite: the Release build with every test; one clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer (instrumented for libFuzzer too)
# that runs the suite and then the fuzz targets for a bounded time each, side by
# side; and the threaded tests under ThreadSanitizer. Each build after the first
# compiles while the previous one's tests run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="$(nproc)"
status=0
started=$SECONDS

phase() { echo "== $1 (at $(( SECONDS - started )) s)"; }

run_suite() {
    local dir="$1"; shift
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@" || status=1
}

# The sanitizer builds only need line tables for their reports, and -O1 keeps
# JUCE's large translation units quick to compile.
light_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
             "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
             -DVESPERON_BUILD_BENCH=OFF -DVESPERON_BUILD_PLUGIN=OFF)

# A suite's run is partly idle (X servers starting, windows settling, threads
# waiting on each other), so while one build's tests run the next build compiles
# beside them, niced, so the tests keep the processor they ask for.
suite_in_background() {
    local log="$1"; shift
    ( status=0; run_suite "$@"; echo "$status" > "$log.status" ) > "$log" 2>&1 &
    suite_pid=$!
}

finish_suite() {
    local log="$1"
    wait "$suite_pid" || true
    cat "$log"
    [ "$(cat "$log.status" 2>/dev/null)" = 0 ] || status=1
}

logs="$(mktemp -d)"
suite_pid=
trap '[ -n "$suite_pid" ] && { kill "$suite_pid" 2> /dev/null || true; }; rm -rf "$logs"' EXIT

phase "Release"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
suite_in_background "$logs/release" build

phase "AddressSanitizer + UndefinedBehaviorSanitizer (clang): build beside the Release tests"
nice -n 10 cmake -S . -B build-asan "${light_flags[@]}" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVESPERON_SANITIZE=address,undefined -DVESPERON_BUILD_FUZZERS=ON
nice -n 10 cmake --build build-asan --parallel "$jobs"

phase "Release tests"
finish_suite "$logs/release"

phase "AddressSanitizer + UndefinedBehaviorSanitizer tests; ThreadSanitizer build beside them"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    suite_in_background "$logs/asan" build-asan -LE needs_plugin
nice -n 10 cmake -S . -B build-tsan "${light_flags[@]}" -DVESPERON_SANITIZE=thread
nice -n 10 cmake --build build-tsan --parallel "$jobs" --target threaded_tests
finish_suite "$logs/asan"

phase "Fuzzing"
VESPERON_FUZZ_BUILD_DIR=build-asan bash scripts/fuzz.sh || status=1

phase "ThreadSanitizer (threaded tests)"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_suite build-tsan -L threaded

phase "done"
exit $status
