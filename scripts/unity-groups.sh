#!/usr/bin/env bash
# Writes cmake/OrvexUnityGroups.cmake: which sources of a target must not
# share a batch of the batched build (cmake/OrvexUnity.cmake) because their
# file-local names clash. Every target's sources are compiled as one unit
# (-fsyntax-only, no sanitizers: only the names matter); the sources an
# error points at go to group 1, those of group 1 are compiled together the
# same way, and so on until a group compiles. Run it after adding sources,
# or when a batched build reports a redefinition in a build/.../unity/ file.
#
#   bash scripts/unity-groups.sh
#
# It configures the test preset with ORVEX_UNITY_BATCH=8 in a private
# temporary folder (removed at exit) and runs ORVEX_JOBS compiles at a time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --preset test -B "$work/build" -DORVEX_UNITY_BATCH=8 >"$work/configure.log" 2>&1 ||
  { tail -n 20 "$work/configure.log" >&2; exit 1; }

python3 - "$work/build" "$ORVEX_ROOT" "$ORVEX_JOBS" >"$work/groups.cmake" <<'EOF'
import collections, json, os, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor
build, root, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])

# The batch files of each target and one compile command of it, without the
# cache launcher, the output, the optimisation, debug and sanitizer flags.
targets = collections.OrderedDict()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    m = re.search(r"/unity/([^/]+)_(\d+)\.cpp$", entry["file"])
    if not m: continue
    args = shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache": args = args[1:]
    at = args.index("-o"); del args[at:at + 2]
    args = [a for a in args if not a.startswith(("-fsanitize", "-O", "-g")) and a != entry["file"]]
    t = targets.setdefault((m.group(1), os.path.dirname(entry["file"])), {"dir": entry["directory"], "args": args, "sources": []})
    for text in open(entry["file"]):
        if text.startswith("#include"):
            t["sources"].append(os.path.normpath(os.path.join(os.path.dirname(entry["file"]), text.split('"')[1])))

def clashing(key, sources, tag):
    """The sources an error of their compile as one unit points at."""
    name, folder = key
    unit = os.path.join(folder, "%s_%s.cpp" % (name, tag))
    with open(unit, "w") as f:
        f.writelines('#include "%s"\n' % os.path.relpath(s, folder) for s in sources)
    t = targets[key]
    run = subprocess.run(t["args"] + ["-fsyntax-only", "-fmax-errors=0", unit], cwd=t["dir"], capture_output=True, text=True)
    # Every clash has to be reported: a compile that stopped early would
    # leave clashing sources in one group.
    if "compilation terminated" in run.stderr or "confused by earlier errors" in run.stderr:
        sys.exit("unity-groups: %s stopped before reporting every clash:\n%s" % (name, run.stderr[-3000:]))
    found, including = set(), None
    for line in run.stderr.splitlines():
        m = re.match(r"(?:In file included from|\s+from) (\S+?):\d+[:,]", line)
        if m:
            if m.group(1).endswith(".cpp") and not m.group(1).endswith(unit): including = m.group(1)
            continue
        m = re.match(r"(\S+?):\d+:\d+: error:", line)
        if m:
            source = m.group(1) if m.group(1).endswith(".cpp") else including
            if source and not source.endswith(os.path.basename(unit)):
                found.add(os.path.normpath(os.path.join(t["dir"], source)))
            including = None
    if run.returncode and not found:
        sys.exit("unity-groups: %s does not compile as one unit:\n%s" % (name, run.stderr[:3000]))
    return found

def groups_of(key):
    rest, group, result = targets[key]["sources"], 0, {}
    while rest:
        bad = clashing(key, rest, "group%d" % group)
        if group and len(bad) == len(rest):
            sys.exit("unity-groups: %s: sources clash in every arrangement: %s" % (key[0], sorted(bad)))
        for s in rest:
            if s not in bad and group: result["%s:%s" % (key[0], os.path.relpath(s, root))] = group
        rest, group = [s for s in rest if s in bad], group + 1
    return result

by_group = collections.defaultdict(set)
with ThreadPoolExecutor(jobs) as pool:
    for result in pool.map(groups_of, list(targets)):
        for source, group in result.items(): by_group[group].add(source)
print("""# Groups of the batched build (cmake/OrvexUnity.cmake), written by
# scripts/unity-groups.sh: a source named in group N is batched only with the
# other sources of its target in group N; every other source is in group 0.
# The sources of one group share no file-local name within a target (a
# constant, a helper function or a fixture class of the same name in an
# anonymous namespace): group N holds the sources that clash with group N-1
# when every source of a target is compiled as one unit. A new clash shows
# as a redefinition in a build/test/.../unity/ file: make the names
# distinct, or run the script again. Entries are <target>:<path from the
# checkout's root>.""")
groups = sorted(by_group)
print("set(ORVEX_UNITY_GROUPS %s)" % " ".join(map(str, groups)))
for g in groups:
    print("set(ORVEX_UNITY_GROUP_%d" % g)
    for source in sorted(by_group[g]): print("  " + source)
    print(")")
EOF
cp "$work/groups.cmake" cmake/OrvexUnityGroups.cmake
echo "unity-groups: wrote cmake/OrvexUnityGroups.cmake"
