#!/usr/bin/env bash
# The soak of edits while rendering, for a long run: builds the soak program
# (TolvekSoak) with the release preset and runs it for the given seconds
# (default 1800) from the given seed (default: one made from the clock,
# printed first), writing its output to build/soak/soak-<seed>.log.
#
#   bash scripts/soak.sh [seconds] [seed] [program options]
#
# The program opens examples/Showroom.uvd with the older renderer as engine
# in "Raytraced with Vaxil", edits it through host operations at random
# while it renders and checks every settled frame against a fresh render of
# the same document (docs/Soak.md). A failure names its seed and step and
# the command line that replays it. SOAK_THREADS sets the ray tracer's
# worker threads (default 2) and SOAK_JOBS the build's (default 2);
# SOAK_PRESET another build preset (e.g. tsan, for the thread sanitizer).
# The program options after the seed go to the program: --round N,
# --passes N, --size WxH, --kinds LIST, --steps N, --calibrate and
# GoogleTest's --gtest_* options.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
cd "$ORVEX_ROOT"

seconds="${1:-1800}"
seed="${2:-$(date +%s)}"
shift $(( $# > 2 ? 2 : $# ))
[[ "$seconds" =~ ^[0-9]+$ && "$seed" =~ ^[0-9]+$ ]] || orvex_refuse "the seconds and the seed are whole numbers"
options=("$@")
while ((${#options[@]})); do
  case "${options[0]}" in
    --round | --passes | --size | --kinds | --steps) orvex_need_value "${options[@]}"; options=("${options[@]:2}") ;;
    --calibrate | --gtest_*) options=("${options[@]:1}") ;;
    *) orvex_refuse "unknown program option ${options[0]}" ;;
  esac
done
preset="${SOAK_PRESET:-release}"

echo "soak: seed $seed, $seconds seconds, preset $preset"
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${SOAK_JOBS:-2}" --target TolvekSoak

out=build/soak
mkdir -p "$out"
log="$out/soak-$seed.log"
status=0
(cd "build/$preset/source/Tolvek/Tests" &&
  QUARVEL_CODE_CACHE=off QUARVEL_THREADS="${SOAK_THREADS:-2}" \
    TSAN_OPTIONS="suppressions=$ORVEX_ROOT/scripts/tsan.supp second_deadlock_stack=1 history_size=4" \
    "../../../tests/TolvekSoak" --seed "$seed" --seconds "$seconds" --round 20 --calibrate \
    --gtest_filter=SoakTest.EditsWhileRendering "$@") >"$log" 2>&1 || status=$?
grep -E "^TolvekSoak: (seed|edits|live|heap|resident|checkpoint)|Failure|replay|WARNING: ThreadSanitizer" "$log" || true
echo "soak: exit status $status; the whole output is in $log"
exit "$status"
