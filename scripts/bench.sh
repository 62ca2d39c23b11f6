#!/usr/bin/env bash
# The path-tracing benchmark: ours through the ray-tracing API and through
# the SDK against Embree's tutorial path tracer on the same scene with the
# same settings; both ratios are printed. Installs what it needs,
# builds the benchmark with the release preset (no tests) and runs it; the
# options go to the benchmark.
#
#   bash scripts/bench.sh [--threads N] [--frames N] [--rounds N]
#                         [--out FOLDER] [--reference PROGRAM]
#   bash scripts/bench.sh --first-pass [first-pass options]
#
#   --threads N     both renderers use N threads (default: all)
#   --frames N      timed frames per round and renderer (default 30)
#   --rounds N      alternating rounds (default 3)
#   --out FOLDER    the scene and the pictures (default build/bench)
#   --reference P   the reference path tracer (default /usr/bin/pathtracer)
#   --first-pass    times the showroom's first pass in the host instead
#                   (scripts/first-pass.sh, whose options follow)
#
# Exit status: 0 when the SDK mode reaches its goal, 1 when below, 2 when nothing
# could be measured (a failed install or build and wrong arguments count as
# that too).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT" || exit 2
if [[ "${1:-}" == --first-pass ]]; then
  exec bash scripts/first-pass.sh "${@:2}"
fi
orvex_answer_help "$@"
# Each option with its value; the benchmark checks the values.
arguments=("$@")
while ((${#arguments[@]})); do
  case "${arguments[0]}" in
    --threads | --frames | --rounds | --out | --reference) orvex_need_value "${arguments[@]}" ;;
    *) orvex_refuse "unknown option ${arguments[0]}" ;;
  esac
  arguments=("${arguments[@]:2}")
done

bash scripts/setup.sh || exit 2

# Only the benchmark needs these: the reference path tracer and PNG output.
missing=()
for p in embree-tools libpng-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if ((${#missing[@]})); then
  echo "bench: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"; } || exit 2
fi

cmake --preset release >/dev/null || exit 2
cmake --build --preset release -j "$ORVEX_JOBS" --target PathTraceBench || exit 2
build/release/bin/PathTraceBench "$@"
