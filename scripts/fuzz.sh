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
# how many harnesses run at once (default 1; each takes one core and about
# 0.5 GB). The script says first how long the campaign will take and prints a
# line per harness as it ends (executions, coverage, corpus, peak memory,
# finding), then the table of all. The exit status is 1 when any harness
# failed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
cd "$ORVEX_ROOT"

for argument in "$@"; do
  [[ "$argument" != -* ]] || orvex_refuse "unknown option $argument"
done
seconds="${1:-60}"
shift || true
parallel="${FUZZ_PARALLEL:-1}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] ||
  orvex_refuse "the seconds per harness must be a whole number of at least 1, not '$seconds'"
[[ "$parallel" =~ ^[1-9][0-9]*$ ]] || orvex_refuse "FUZZ_PARALLEL must be a whole number of at least 1, not '$parallel'"
# A harness is named by its folder of seeds.
for name in "$@"; do
  [[ -d "fuzz/corpus/$name" ]] || orvex_refuse "no harness $name (fuzz/corpus/ holds one folder per harness)"
done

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

# One harness's figures from its log: executions, coverage (edges and
# features), corpus (inputs/bytes), peak memory in MB and the input that
# failed (none when it found nothing).
row() {
  local name="$1" result="$2" log="$out/logs/$1.log"
  local runs cov ft corp rss finding
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  local last
  last=$(grep -a ' cov: ' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*$' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*$' || true)
  corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' <<<"$last" | cut -d' ' -f2 || true)
  finding=$(grep -ao 'Test unit written to [^ ]*' "$log" | tail -n 1 | cut -d' ' -f5 || true)
  printf '%-28s %-7s %12s %6s %7s %12s %8s  %s\n' "$name" "$result" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "${rss:-?}" "$(basename "${finding:-none}")"
}
header() {
  printf '%-28s %-7s %12s %6s %7s %12s %8s  %s\n' harness result executions cov ft corpus peak-MB finding
}

for name in "${harnesses[@]}"; do
  if [[ ! -x "$out/bin/$name" ]]; then
    echo "fuzz: no harness $name" >&2
    exit 2
  fi
done
# The harnesses run back to back in $parallel lanes.
count=${#harnesses[@]}
lanes=$((parallel < count ? parallel : count))
rounds=$(((count + lanes - 1) / lanes))
echo "fuzz: $count harnesses, ${seconds} s each, $lanes at once: about $(((rounds * seconds + 59) / 60)) min," \
  "until about $(date -u -d "+$((rounds * seconds)) seconds" +%H:%M) UTC; logs in $out/logs/"
progress() { printf '[%2d/%d %3d min] ' "$1" "$count" "$2"; }
blank=$(progress 0 0)
printf '%*s' "${#blank}" ''
header

declare -A status=() pids=()
started=$SECONDS
done_count=0
finish_one() {
  local pid result=ok
  wait -n -p pid "${!pids[@]}" || result=FAILED
  local name="${pids[$pid]}"
  unset "pids[$pid]"
  status[$name]=$result
  done_count=$((done_count + 1))
  progress "$done_count" $(((SECONDS - started) / 60))
  row "$name" "$result"
}
for name in "${harnesses[@]}"; do
  while ((${#pids[@]} >= lanes)); do finish_one; done
  run_one "$name" &
  pids[$!]=$name
done
while ((${#pids[@]})); do finish_one; done

failed=0
echo
header
for name in "${harnesses[@]}"; do
  row "$name" "${status[$name]}"
  [[ "${status[$name]}" == ok ]] || failed=1
done
if ((failed)); then
  echo "fuzz: see build/fuzz/logs/ and the inputs under build/fuzz/crashes/" >&2
fi
exit "$failed"
