#!/usr/bin/env bash
# Builds the fuzz preset (clang with libFuzzer, address and undefined-behaviour
# sanitizers) and runs every harness for the given number of seconds each
# (default 60), starting from the seeds under fuzz/corpus/<harness>/.
#
#   bash scripts/fuzz.sh [seconds] [harness...]
#
# New inputs are kept under build/fuzz/corpus/<harness>/, crashes, hangs (one
# input over 10 s) and memory blow-ups (over 2 GiB) under build/fuzz/crashes/,
# and each run's output in build/fuzz/logs/<harness>.log. FUZZ_PARALLEL sets
# how many harnesses run at once (default 1). The exit status is 1 when any
# harness failed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT"

seconds="${1:-60}"
shift || true
parallel="${FUZZ_PARALLEL:-1}"

bash scripts/setup.sh
# What only the fuzz build needs.
fuzz_packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

cmake --preset fuzz
cmake --build --preset fuzz -j "$ORVEX_JOBS"

out="build/fuzz"
mkdir -p "$out/crashes" "$out/logs"
if (($#)); then
  harnesses=("$@")
else
  harnesses=()
  for seeds in fuzz/corpus/*/; do harnesses+=("$(basename "$seeds")"); done
fi

run_one() {
  local name="$1"
  mkdir -p "$out/corpus/$name"
  "$out/bin/$name" "$out/corpus/$name" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$name-" >"$out/logs/$name.log" 2>&1
}

declare -A status=()
running=()
for name in "${harnesses[@]}"; do
  if [[ ! -x "$out/bin/$name" ]]; then
    echo "fuzz: no harness $name" >&2
    exit 2
  fi
  run_one "$name" &
  running+=("$!:$name")
  while ((${#running[@]} >= parallel)); do
    entry="${running[0]}"
    running=("${running[@]:1}")
    if wait "${entry%%:*}"; then status[${entry#*:}]=ok; else status[${entry#*:}]=FAILED; fi
  done
done
for entry in "${running[@]}"; do
  if wait "${entry%%:*}"; then status[${entry#*:}]=ok; else status[${entry#*:}]=FAILED; fi
done

failed=0
printf '%-28s %-7s %14s\n' harness result executions
for name in "${harnesses[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$name.log" | grep -o '[0-9]*$' || true)
  printf '%-28s %-7s %14s\n' "$name" "${status[$name]}" "${runs:-?}"
  [[ "${status[$name]}" == ok ]] || failed=1
done
if ((failed)); then
  echo "fuzz: see build/fuzz/logs/ and the inputs under build/fuzz/crashes/" >&2
fi
exit "$failed"
