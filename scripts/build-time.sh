#!/usr/bin/env bash
# Where a build's time went: sums the step times ninja recorded in
# <build folder>/.ninja_log (the last build of each output) by kind of step
# (compile, link, other commands) and by part of the tree (the SDK libraries,
# the stand-ins under platform/, the plug-in, and the tests of each), then
# lists the targets and the translation units that took longest.
#
#   bash scripts/build-time.sh [BUILD_FOLDER] [--top K]
#
# BUILD_FOLDER defaults to build/test. Step times are wall clock of each
# step as ninja saw it, so on a loaded machine they are inflated alike;
# read them as shares. A build served from the compiler cache shows the
# cache's times, not the compiler's: measure a cold build (an empty cache
# or CCACHE_DISABLE=1).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"

folder="$ORVEX_ROOT/build/test" top=15 folders=0
while (($#)); do
  case "$1" in
    --top) orvex_need_value "$@"; top="$2"; shift 2 ;;
    -*) orvex_refuse "unknown option $1" ;;
    *) folder="$1"; folders=$((folders + 1)); shift ;;
  esac
done
((folders <= 1)) || orvex_refuse "takes one build folder"
[[ "$top" =~ ^[0-9]+$ ]] || orvex_refuse "--top takes a number"
[[ -f "$folder/.ninja_log" && -f "$folder/build.ninja" ]] || { echo "build-time: no ninja build in $folder" >&2; exit 1; }

python3 - "$folder" "$top" <<'EOF'
import os, re, sys
folder, top = sys.argv[1], int(sys.argv[2])

# The rule of each output names its kind and its CMake target:
# "build <out>: CXX_COMPILER__<target>_<config> <source>".
rule = re.compile(r"^build (.+?)(?<!\$): (\w+?)__(\w+?)_(?:unscanned_)?[A-Z][A-Za-z]* (\S+)")
kind_of, target_of, source_of = {}, {}, {}
for text in open(os.path.join(folder, "build.ninja"), errors="replace"):
    m = rule.match(text)
    if not m: continue
    outputs, kind, target, first = m.groups()
    for out in outputs.replace("$ ", "\0").split(" "):
        out = out.replace("\0", " ")
        kind_of[out], target_of[out] = kind, target
        if kind.endswith("_COMPILER"): source_of[out] = first

# The part of the tree a target belongs to, from the folder of its sources
# (a batch file of the test preset, cmake/OrvexUnity.cmake, lies in the
# build folder's mirror of its sources' folder).
build = os.path.abspath(folder)
checkout = os.path.dirname(os.path.dirname(build))
def part(path, target):
    rel = os.path.relpath(path, build if path.startswith(build + "/") else checkout)
    tests = bool(re.search(r"(^|/)(Tests|tests)(/|$)", rel))
    if rel.startswith("Libraries/"): name = "SDK libraries"
    elif target == "QuarvelRuntime": name = "ray-tracing runtime (LLVM, Embree)"
    elif rel.startswith("platform/"): name = "platform stand-ins"
    elif rel.startswith("source/Tolvek"): name = "plug-in"
    else: name = "other (" + rel.split("/")[0] + ")"
    return name + (": tests" if tests else "")
target_part = {}
for out, src in source_of.items():
    target_part.setdefault(target_of[out], part(src, target_of[out]))

# .ninja_log v5: start end mtime output hash, in milliseconds; a later line
# for the same output replaces an earlier one.
steps = {}
for text in open(os.path.join(folder, ".ninja_log"), errors="replace"):
    if text.startswith("#"): continue
    fields = text.rstrip("\n").split("\t")
    if len(fields) >= 4:
        steps[fields[3]] = (int(fields[1]) - int(fields[0])) / 1000.0
seen, rows = set(), []
for out, seconds in steps.items():
    kind, target = kind_of.get(out, "CUSTOM_COMMAND"), target_of.get(out, "?")
    key = (kind, target, source_of.get(out))
    if (key, out) in seen: continue
    seen.add((key, out))
    step = "compile" if kind.endswith("_COMPILER") else "link" if kind.endswith("_LINKER") else "other"
    rows.append((seconds, step, target, target_part.get(target, "other"), source_of.get(out, out)))

def mmss(s): return "%3d m %02d s" % (s // 60, s % 60)
total = sum(r[0] for r in rows)
print("Build steps in %s: %d, summed step time %s" % (folder, len(rows), mmss(total).strip()))
def table(title, key):
    sums = {}
    for r in rows:
        k = key(r); n, s = sums.get(k, (0, 0.0)); sums[k] = (n + 1, s + r[0])
    print("\n" + title + " (summed time, share, steps):")
    for k, (n, s) in sorted(sums.items(), key=lambda kv: -kv[1][1])[:max(top, 12)]:
        print("  %s  %5.1f %%  %5d  %s" % (mmss(s), 100 * s / total if total else 0, n, k))
table("By part and kind of step", lambda r: "%-40s %s" % (r[3], r[1]))
table("The costliest %d targets" % top, lambda r: r[2])
print("\nThe %d slowest steps (seconds):" % top)
for r in sorted(rows, reverse=True)[:top]:
    print("  %7.1f  %-7s %s" % (r[0], r[1], os.path.relpath(r[4], checkout) if r[4].startswith("/") else r[4]))
EOF
