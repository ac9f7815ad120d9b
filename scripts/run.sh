#!/usr/bin/env bash
# Builds the tool chain and runs its main job on the bundled example device: a Tarvo and a Brevik
# build of examples/heating_controller through the command engine, each into a folder of its own.
#
#   bash scripts/run.sh [output folder]      (default: build/run/example)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/release.sh build/run

example=$PWD/examples/heating_controller
out=$(realpath -m "${1:-build/run/example}")
status=0
for framework in tarvo brevik; do
  folder=$out/$framework
  rm -rf "$folder"
  mkdir -p "$folder"
  echo
  echo "== $framework build of $example/heating_controller.kx"
  if build/run/bin/cmxrun "gen_$framework" "--file=$example/$framework.cmx" \
      "--source=$example/heating_controller.kx" "--out=$folder"; then
    echo "The $framework build's outputs are in $folder:"
    ls "$folder"
  else
    echo "The $framework build failed; what it left is in $folder"
    status=1
  fi
done
exit $status
