#!/usr/bin/env bash
# The compile's cost from scale 1 to scale 16: a generated model of each scale compiled by the
# compile benchmark, one line per scale with the figures that show how the cost grows.
#
#   bash bench/scales.sh [build tree] [mode] [runs]     (default: build/rel tarvo 5)
set -euo pipefail
tree=${1:-build/rel}
mode=${2:-tarvo}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%6s %10s %12s %9s %9s %10s %12s\n' scale tokens "compile ms" ns/token "peak MiB" "/ tcc -c" "after parse"
for scale in 1 2 4 8 16; do
  mkdir -p "$work/$scale"
  "$tree/bench/model_gen" --scale "$scale" --mode "$mode" "$work/$scale" >/dev/null
  "$tree/bench/compile_bench" --runs "$runs" --library "modcomp_$mode" "$work/$scale/model.kx" \
      >"$work/$scale/report"
  awk -v scale="$scale" '
    /tokens after preprocessing/ { tokens = $2 }
    /^compile \(a process\) +[0-9]/ { ms = $4; ns = $6; peak = $7 }
    /^compile \(a process\) \/ tcc -c:/ { ratio = $7; sub(";", "", ratio) }
    /^the stages after the parse/ { for (i = 1; i <= NF; ++i) if ($i ~ /%$/) share = $i }
    END { printf "%6d %10d %12.2f %9.1f %9.1f %10s %12s\n", scale, tokens, ms, ns, peak, ratio, share }
  ' "$work/$scale/report"
done
