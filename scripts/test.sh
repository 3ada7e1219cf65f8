#!/usr/bin/env bash
# The whole test suite: the Release build with every test; one clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer (instrumented for libFuzzer too)
# that runs the suite and then the fuzz targets for a bounded time each; and the
# threaded tests under ThreadSanitizer.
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

phase "Release"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
run_suite build

phase "AddressSanitizer + UndefinedBehaviorSanitizer (clang)"
cmake -S . -B build-asan "${light_flags[@]}" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVESPERON_SANITIZE=address,undefined -DVESPERON_BUILD_FUZZERS=ON
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -LE needs_plugin

phase "Fuzzing"
VESPERON_FUZZ_BUILD_DIR=build-asan bash scripts/fuzz.sh || status=1

phase "ThreadSanitizer (threaded tests)"
cmake -S . -B build-tsan "${light_flags[@]}" -DVESPERON_SANITIZE=thread
cmake --build build-tsan --parallel "$jobs" --target threaded_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_suite build-tsan -L threaded

phase "done"
exit $status
