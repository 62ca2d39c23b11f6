#!/usr/bin/env bash
# Writes cmake/OrvexUnityGroups.cmake: which sources of a target must not
# share a batch of the batched build (cmake/OrvexUnity.cmake) because their
# file-local names clash (a constant, a helper or a fixture class of the
# same name in an anonymous namespace of two sources).
#
# Every target's sources are compiled as one unit (-fsyntax-only, without
# the sanitizers: only the names matter); each redefinition or conflicting
# declaration names two sources that clash. The other errors of that
# compile follow from the clashes and are not read. Each source then goes
# to the lowest group that holds no source it clashes with (in path order),
# and the batches the build makes of the groups are compiled the same way;
# a clash that only a batch shows is added and the groups are made again,
# until every batch compiles. A batch that fails without a clash between
# two of its sources stops the script with the compiler's message. Run it
# after adding sources, or when a batched build reports a redefinition in a
# build/.../unity/ file.
#
#   bash scripts/unity-groups.sh [BATCH]
#
# BATCH (default 8) is the ORVEX_UNITY_BATCH the batches are checked with.
# The script installs the packages the build needs when they are missing
# (scripts/setup.sh), configures the test preset with it in a private
# temporary folder (removed at exit) and runs ORVEX_JOBS compiles at a time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
cd "$ORVEX_ROOT"
(($# <= 1)) || orvex_refuse "takes one batch size"
batch="${1:-8}"
[[ "$batch" =~ ^[1-9][0-9]*$ ]] || orvex_refuse "the batch size must be a whole number of at least 1, not '$batch'"

bash scripts/setup.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --preset test -B "$work/build" -DORVEX_UNITY_BATCH="$batch" >"$work/configure.log" 2>&1 ||
  { tail -n 20 "$work/configure.log" >&2; exit 1; }

python3 - "$work/build" "$ORVEX_ROOT" "$ORVEX_JOBS" "$batch" >"$work/groups.cmake" <<'EOF'
import collections, json, os, re, shlex, subprocess, sys, threading
from concurrent.futures import ThreadPoolExecutor
build, root, jobs, batch = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
running = threading.BoundedSemaphore(jobs)  # compiles at a time

# The sources of each target (from its batch files) and one compile command
# of it, without the cache launcher, the output, the optimisation, debug and
# sanitizer flags.
targets = collections.OrderedDict()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    m = re.search(r"/unity/([^/]+)_(\d+)\.cpp$", entry["file"])
    if not m: continue
    args = shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache": args = args[1:]
    at = args.index("-o"); del args[at:at + 2]
    args = [a for a in args if not a.startswith(("-fsanitize", "-O", "-g")) and a != entry["file"]]
    t = targets.setdefault(m.group(1), {"folder": os.path.dirname(entry["file"]), "dir": entry["directory"],
                                        "args": args, "sources": []})
    for text in open(entry["file"]):
        if text.startswith("#include"):
            t["sources"].append(os.path.normpath(os.path.join(t["folder"], text.split('"')[1])))
for t in targets.values(): t["sources"].sort()

def compile_unit(name, sources, tag):
    """The compiler's messages for the sources compiled as one unit, and
    whether the compile failed."""
    t = targets[name]
    unit = os.path.join(t["folder"], "%s_check%s.cpp" % (name, tag))
    with open(unit, "w") as f:
        f.writelines('#include "%s"\n' % os.path.relpath(s, t["folder"]) for s in sources)
    with running:
        run = subprocess.run(t["args"] + ["-fsyntax-only", "-fmax-errors=0", unit], cwd=t["dir"],
                             capture_output=True, text=True)
    return run.stderr, run.returncode != 0

CLASH = re.compile(r"error: (redefinition of|conflicting declaration|.* redeclared as different kind of entity)")

def clashes(name, stderr):
    """The pairs of the target's sources that a redefinition or a
    conflicting declaration names: the error's source and its note's. The
    sources whose errors point at one earlier definition clash with each
    other as well (a name defined by three sources shows as two errors)."""
    t, at, same = targets[name], None, collections.defaultdict(set)
    mine = set(t["sources"])
    def source(path):
        path = os.path.normpath(os.path.join(t["dir"], path))
        return path if path in mine else None
    for line in stderr.splitlines():
        m = re.match(r"(\S+?):(\d+):\d+: (error|note):", line)
        if not m: continue
        if m.group(3) == "error":
            at = source(m.group(1)) if CLASH.search(line) else None
        elif at:
            other = source(m.group(1))
            if other and other != at: same[(other, m.group(2))] |= {at, other}
            at = None
    return {tuple(sorted((a, b))) for sources in same.values() for a in sources for b in sources if a < b}

def batches(name, pairs):
    """The group of each source (the lowest with no source it clashes with)
    and the batches cmake/OrvexUnity.cmake makes of the groups."""
    group, members = {}, collections.OrderedDict()
    for s in targets[name]["sources"]:
        taken = {group[b if a == s else a] for a, b in pairs if s in (a, b) and (b if a == s else a) in group}
        group[s] = next(g for g in range(len(group) + 1) if g not in taken)
        members.setdefault(group[s], []).append(s)
    made = [members[g][i:i + batch] for g in sorted(members) for i in range(0, len(members[g]), batch)]
    return group, made

def settle(name):
    """The groups of a target once every batch of them compiles."""
    stderr, failed = compile_unit(name, targets[name]["sources"], "")
    if not failed:
        return name, {}
    pairs = clashes(name, stderr)
    while True:
        group, made = batches(name, pairs)
        found, unexplained = set(), None
        with ThreadPoolExecutor(len(made)) as pool:
            compiled = list(pool.map(lambda i: compile_unit(name, made[i], i) if len(made[i]) > 1 else ("", False),
                                     range(len(made))))
        for stderr, failed in compiled:
            if failed:
                new = clashes(name, stderr) - pairs
                if not new: unexplained = stderr
                found |= new
        if found:
            pairs |= found
            continue
        if unexplained:
            sys.exit("unity-groups: a batch of %s fails without a clash of two sources:\n%s" % (name, unexplained[:3000]))
        return name, group

by_group = collections.defaultdict(set)
with ThreadPoolExecutor(len(targets)) as pool:
    for name, group in pool.map(settle, list(targets)):
        for source, g in group.items():
            if g: by_group[g].add("%s:%s" % (name, os.path.relpath(source, root)))
print("""# Groups of the batched build (cmake/OrvexUnity.cmake), written by
# scripts/unity-groups.sh: a source named in group N is batched only with the
# other sources of its target in group N; every other source is in group 0.
# Two sources of a target whose file-local names clash (a constant, a helper
# function or a fixture class of the same name in an anonymous namespace)
# are in different groups, and every batch of a group compiles. A new clash
# shows as a redefinition in a build/test/.../unity/ file: make the names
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
