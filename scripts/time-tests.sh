#!/usr/bin/env bash
# Times the test command (scripts/test.sh) the way a small CI machine runs
# it: on the first N cores only, the build and ctest timed apart (wall clock
# and the CPU time, user + system, of everything they ran), the slowest
# tests, the test programs by their summed test time and where the build's
# time went (scripts/build-time.sh).
#
#   bash scripts/time-tests.sh [--cores N] [--cold] [--fresh] [--slowest K]
#                              [--report FILE] [--tests-only]
#                              [-- ctest arguments...]
#
#   --cores N    cores 0 .. N-1 (taskset) and ORVEX_JOBS=N; default 2, 0 all
#   --cold       an empty compiler cache of its own (a temporary folder);
#                the shared cache is neither read nor changed
#   --fresh      a fresh clone of this checkout's HEAD in a temporary folder
#                (an empty build folder, no earlier ctest cost data);
#                otherwise the checkout's own build/test is used as it is
#   --slowest K  how many of the slowest tests to list (default 30)
#   --report F   also write the summary to F
#   --tests-only ctest alone, over the build folder as it is
#
# The steps are those of scripts/test.sh (setup, configure, build, ctest
# with its timeout); only the timing and the core restriction are added.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"

cores=2 cold=0 fresh=0 slowest=30 report="" testsOnly=0
while (($#)); do
  case "$1" in
    --cores | --slowest | --report) orvex_need_value "$@" ;;&
    --cores) cores="$2"; shift 2 ;;
    --cold) cold=1; shift ;;
    --fresh) fresh=1; shift ;;
    --slowest) slowest="$2"; shift 2 ;;
    --report) report="$2"; shift 2 ;;
    --tests-only) testsOnly=1; shift ;;
    --) shift; break ;;
    *) orvex_refuse "unknown argument $1" ;;
  esac
done
orvex_check_ctest_arguments "$@"
[[ "$cores" =~ ^[0-9]+$ && "$slowest" =~ ^[0-9]+$ ]] || orvex_refuse "--cores and --slowest take a number"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root="$ORVEX_ROOT"
if ((fresh)); then
  git clone --quiet --no-hardlinks "$ORVEX_ROOT" "$work/orvex"
  root="$work/orvex"
  export ORVEX_ROOT="$root" CCACHE_BASEDIR="$root"
fi
if ((cold)); then
  export CCACHE_DIR="$work/ccache"
  mkdir -p "$CCACHE_DIR"
fi
pin=()
if ((cores > 0)); then
  ((cores <= $(nproc --all))) || { echo "time-tests: only $(nproc --all) cores" >&2; exit 1; }
  pin=(taskset -c "0-$((cores - 1))")
  export ORVEX_JOBS="$cores"
fi
jobs="${ORVEX_JOBS}"

# step NAME COMMAND...: runs the command pinned, its output kept in
# $work/NAME.out; wall clock, user and system seconds in $work/NAME.time.
step() {
  local name="$1"; shift
  echo "time-tests: $name: $*" >&2
  local rc=0
  /usr/bin/time -f "%e %U %S" -o "$work/$name.time" "${pin[@]}" "$@" >"$work/$name.out" 2>&1 || rc=$?
  if ((rc)) && [[ "$name" != ctest ]]; then
    tail -n 40 "$work/$name.out" >&2
    echo "time-tests: $name failed ($rc)" >&2
    exit "$rc"
  fi
  return 0
}

cd "$root"
steps=(ctest)
if ((!testsOnly)); then
  bash scripts/setup.sh
  step configure cmake --preset test
  step build cmake --build --preset test -j "$jobs"
  steps=(configure build ctest)
fi
step ctest ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300 "$@"
ctest --test-dir build/test --show-only=json-v1 "$@" >"$work/tests.json"

python3 - "$work" "$slowest" "$cores" "$cold" "$fresh" "$root" "${steps[@]}" >"$work/summary" <<'EOF'
import json, re, sys, os, datetime, subprocess
work, slowest, cores, cold, fresh, root = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5] == "1", sys.argv[6]
steps = sys.argv[7:]

def timed(name):
    wall, user, system = (float(v) for v in open(os.path.join(work, name + ".time")).read().split()[-3:])
    return wall, user + system

def mmss(s):
    return "%d m %02d s" % (s // 60, s % 60)

head = subprocess.run(["git", "-C", root, "log", "-1", "--format=%h %cs"], capture_output=True, text=True).stdout.strip()
print("Measured %s UTC on %s (%s), commit %s" % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), os.uname().nodename,
      "%d cores pinned, ORVEX_JOBS=%d" % (cores, cores) if cores else "all %d cores" % os.cpu_count(), head))
print("compiler cache: %s; build folder: %s" % ("empty (private)" if cold else "the shared one, as it is",
      "fresh clone" if fresh else "this checkout's build/test as it was"))
total_wall = total_cpu = 0.0
for name in steps:
    wall, cpu = timed(name)
    total_wall += wall; total_cpu += cpu
    print("  %-9s wall %-10s CPU (user+sys) %s" % (name, mmss(wall), mmss(cpu)))
print("  %-9s wall %-10s CPU (user+sys) %s" % ("all", mmss(total_wall), mmss(total_cpu)))

# ctest's result lines: "  12/345 Test  #67: Name ......   Passed    1.23 sec"
line = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(.*?)\s+([0-9.]+) sec\s*$")
results = []
for text in open(os.path.join(work, "ctest.out"), errors="replace"):
    m = line.match(text)
    if m: results.append((float(m.group(3)), m.group(1), m.group(2).strip("* ")))
summary = [t for t in open(os.path.join(work, "ctest.out"), errors="replace") if "tests passed" in t]
print("  tests: %d run, %s; summed test time %s" % (len(results), summary[-1].strip() if summary else "no summary", mmss(sum(r[0] for r in results))))

program = {}
for test in json.load(open(os.path.join(work, "tests.json"))).get("tests", []):
    command = test.get("command") or [""]
    program[test["name"]] = os.path.basename(command[0])
by_program = {}
for seconds, name, _ in results:
    p = program.get(name, "?")
    n, s = by_program.get(p, (0, 0.0))
    by_program[p] = (n + 1, s + seconds)

print("\nThe %d slowest tests (seconds, result):" % slowest)
for seconds, name, state in sorted(results, reverse=True)[:slowest]:
    print("  %7.2f  %-8s %s  [%s]" % (seconds, state, name, program.get(name, "?")))
print("\nTest programs by summed test time (seconds, tests):")
for p, (n, s) in sorted(by_program.items(), key=lambda kv: -kv[1][1])[:slowest]:
    print("  %8.1f  %4d  %s" % (s, n, p))
EOF
# Where the build's time went (a cold build shows the compiler's times).
if ((!testsOnly)); then
  { echo; bash scripts/build-time.sh "$root/build/test" --top 15; } >>"$work/summary" || true
fi
cat "$work/summary"
[[ -z "$report" ]] || cp "$work/summary" "$report"
ctest_rc=0
grep -q "100% tests passed" "$work/ctest.out" || ctest_rc=1
exit "$ctest_rc"
