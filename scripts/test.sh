#!/usr/bin/env bash
# Sets the machine up, builds everything with the sanitizers and warnings as errors, runs every
# test, runs the threaded tests under ThreadSanitizer, and runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=${NEXORA_JOBS:-$(nproc)}   # NEXORA_JOBS bounds the build where several run at once
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DNEXORA_SANITIZE=ON -DNEXORA_WERROR=ON
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The threaded tests again under ThreadSanitizer; a report of it fails the test.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEXORA_TSAN=ON -DNEXORA_WERROR=ON
cmake --build build/tsan -j "$jobs" --target threaded_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -L threaded --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null 2>&1; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNEXORA_FUZZ=ON -DNEXORA_SANITIZE=ON -DNEXORA_WERROR=ON -DNEXORA_TESTS=OFF
  cmake --build build/fuzz -j "$jobs"
  bash scripts/fuzz.sh build/fuzz 20
fi
