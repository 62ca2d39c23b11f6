#!/usr/bin/env bash
# The path-tracing benchmark: ours through the ray-tracing API and through
# the SDK against Embree's tutorial path tracer on the same scene with the
# same settings; both ratios are printed. Installs what it needs,
# builds the benchmark with the release preset (no tests) and runs it; the
# arguments go to the benchmark (--threads N, --frames N, --rounds N, --out F).
# Exit status: 0 when the SDK mode reaches its goal, 1 when below, 2 when nothing
# could be measured (a failed install or build counts as that too).
# `scripts/bench.sh --first-pass [ARGUMENTS]` measures the time to the first
# pass of the showroom in the host instead (scripts/first-pass.sh).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT" || exit 2
if [[ "${1:-}" == --first-pass ]]; then
  exec bash scripts/first-pass.sh "${@:2}"
fi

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
