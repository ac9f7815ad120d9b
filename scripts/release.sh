#!/usr/bin/env bash
# Builds the tool chain optimised and profile-guided, without the tests: a first build records a
# training run (the example device's Tarvo and Brevik builds, and generated models of both
# modes compiled alone), and the second is optimised with that record.
#
#   bash scripts/release.sh [build folder]   (default: build/rel; the training build beside it)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=${NEXORA_JOBS:-$(nproc)}
out=${1:-build/rel}
training=$out-training
profile=$(realpath -m "$training/profile")

cmake -S . -B "$training" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEXORA_TESTS=OFF \
  -DNEXORA_PROFILE=generate "-DNEXORA_PROFILE_DIR=$profile" >/dev/null
cmake --build "$training" -j "$jobs"

# A record of an earlier run would be added to, so each training starts from none.
rm -rf "$profile"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example=$PWD/examples/heating_controller
for framework in tarvo brevik; do
  mkdir "$work/$framework"
  "$training/bin/cmxrun" "gen_$framework" "--file=$example/$framework.cmx" \
    "--source=$example/heating_controller.kx" "--out=$work/$framework" >/dev/null
  mkdir "$work/model_$framework"
  "$training/bench/model_gen" --scale 2 --mode "$framework" "$work/model_$framework" >/dev/null
  "$training/bin/cmxrun" "modcomp_$framework" -I "$work/model_$framework" \
    -O "$work/model_$framework/out" \
    "$work/model_$framework/model.kx" >/dev/null
done

cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEXORA_TESTS=OFF \
  -DNEXORA_PROFILE=use "-DNEXORA_PROFILE_DIR=$profile" >/dev/null
cmake --build "$out" -j "$jobs"
echo "The profile-guided build is in $out"
