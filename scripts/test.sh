#!/usr/bin/env bash
# The whole test suite: the Release build with every test, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, and the fuzz targets for a bounded time each.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="$(nproc)"
status=0

run_suite() {
    local dir="$1"; shift
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@" || status=1
}

echo "== Release"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
run_suite build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPERON_SANITIZE=address,undefined \
      -DVESPERON_BUILD_BENCH=OFF -DVESPERON_BUILD_PLUGIN=OFF
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -LE needs_plugin

echo "== ThreadSanitizer (threaded tests)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPERON_SANITIZE=thread \
      -DVESPERON_BUILD_BENCH=OFF -DVESPERON_BUILD_PLUGIN=OFF
cmake --build build-tsan --parallel "$jobs" --target threaded_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_suite build-tsan -L threaded

if [ -x scripts/fuzz.sh ]; then
    echo "== Fuzzing"
    bash scripts/fuzz.sh || status=1
fi

exit $status
