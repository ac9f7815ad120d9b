#!/usr/bin/env bash
# Sets the machine up, builds everything with the sanitizers and warnings as errors, runs every
# test, runs the threaded tests under ThreadSanitizer, builds the optimised tool chain and
# compares its outputs with the test build's, and runs each fuzz target briefly.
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

# The optimised, profile-guided build (the one the benchmarks measure), which must write what the
# test build writes: the example device's Tarvo and Brevik builds and a generated model of each
# mode compiled alone, but for the time of the run that the outputs name (and the application
# signature taken from it, and the packed interface file that holds both).
bash scripts/release.sh build/rel
compare=$(mktemp -d)
trap 'rm -rf "$compare"' EXIT
example=$PWD/examples/heating_controller
for framework in tarvo brevik; do
  mkdir -p "$compare/model_$framework"
  build/rel/bench/model_gen --mode "$framework" "$compare/model_$framework" >/dev/null
  for tree in test rel; do
    out=$compare/$tree/$framework
    mkdir -p "$out/model"
    build/$tree/bin/cmxrun "gen_$framework" "--file=$example/$framework.cmx" \
      "--source=$example/heating_controller.kx" "--out=$out/device" >/dev/null
    build/$tree/bin/cmxrun "modcomp_$framework" -I "$compare/model_$framework" \
      -O "$out/model/model" "$compare/model_$framework/model.kx" >/dev/null
    rm "$out"/device/*.xfb
    sed -i '/Run on \|Created on \|VYN_APP_SIGNATURE /d' "$out"/model/* "$out"/device/*
  done
done
diff -r "$compare/test" "$compare/rel"
echo "The profile-guided build writes what the test build writes"

if command -v clang++ >/dev/null 2>&1; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNEXORA_FUZZ=ON -DNEXORA_SANITIZE=ON -DNEXORA_WERROR=ON -DNEXORA_TESTS=OFF
  cmake --build build/fuzz -j "$jobs"
  bash scripts/fuzz.sh build/fuzz 20
fi
