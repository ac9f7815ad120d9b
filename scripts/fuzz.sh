#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, from its seed corpus, each with a
# temporary folder of its own that it must leave empty.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-20}
shopt -s nullglob
ran=0
for fuzzer in "$build"/fuzz/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds=()
  [ -d "fuzz/$name" ] && seeds+=("fuzz/$name")
  for d in */tests/fuzz/"$name" */*/tests/fuzz/"$name"; do seeds+=("$d"); done
  scratch=$(mktemp -d)
  echo "fuzz: $name for ${seconds}s"
  TMPDIR="$scratch" "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$corpus" \
    "${seeds[@]}" > "$corpus.log" 2>&1 || { tail -n 60 "$corpus.log"; exit 1; }
  if [ -n "$(ls -A "$scratch")" ]; then
    echo "fuzz: $name left files in its temporary folder:" >&2
    ls -A "$scratch" >&2
    exit 1
  fi
  rm -rf "$corpus" "$corpus.log" "$scratch"
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
