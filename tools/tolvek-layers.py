#!/usr/bin/env python3
"""Counts the includes between the plug-in's folders (source/Tolvek) and
reports those that run upward, against the order of the layers.

The layers, bottom first: Utilities, Base (what every translator
uses), Textures, Materials, Scene, Shell (docs/TolvekLayers.md). A file
may include its own folder and any folder below it; an include of a
folder above is upward. A folder outside this order is counted in the
table but has no rank, so none of its includes counts as upward.

The test folders follow the same names (Tests/<layer>, the shell's topics
under Tests/Shell): a second table counts what each takes in, the layers'
folders and the test folders alike, and reports the includes of a layer
above the test folder's own. A test folder outside the layers has no rank.
Those are reported but do not change the exit status: a test may need more
than its layer (most take in the shell), and only the base's tests are held
to their layer by the build.

Usage: tools/tolvek-layers.py [--root source/Tolvek] [--list]
  --list  prints every upward include (file:line and the included path).
Exits 1 when a layer's source includes upward, 0 otherwise.
"""
import argparse
import collections
import os
import re
import sys

LAYERS = ["Utilities", "Base", "Textures", "Materials", "Scene", "Shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_sources(root):
    """Yields (folder, path) for each source and header outside Tests/."""
    for folder in sorted(os.listdir(root)):
        top = os.path.join(root, folder)
        if folder == "Tests" or not os.path.isdir(top):
            continue
        for base, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".c", ".inl")):
                    yield folder, os.path.join(base, name)


def test_sources(root):
    """Yields (test folder, path) for each source and header under Tests/."""
    tests = os.path.join(root, "Tests")
    if not os.path.isdir(tests):
        return
    for folder in sorted(os.listdir(tests)):
        top = os.path.join(tests, folder)
        if not os.path.isdir(top):
            continue
        for base, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".c", ".inl")):
                    yield folder, os.path.join(base, name)


def test_include_target(root, path, included):
    """The folder a test file's include reaches, as ("Tests", folder) or
    ("Layer", folder), or None outside the plug-in (the SDK's test helpers)
    and for a file that does not exist. A path from Tests/ wins over the
    same path from the layers' folders, as in the test programs' include
    roots; "../" paths go from the including file."""
    tests = os.path.join(root, "Tests")
    candidates = [os.path.join(os.path.dirname(path), included), os.path.join(tests, included),
                  os.path.join(root, included)]
    for candidate in candidates:
        if not os.path.isfile(candidate):
            continue
        relative = os.path.relpath(os.path.normpath(candidate), root).split(os.sep)
        if relative[0] == "..":
            return None
        if relative[0] == "Tests":
            return ("Tests", relative[1]) if len(relative) > 2 else None
        return ("Layer", relative[0]) if len(relative) > 1 else None
    return None


def report_tests(root, rank, show_list):
    """Prints what each test folder takes in and its upward includes."""
    counts = collections.Counter()
    upward = []
    seen = set()
    for folder, path in test_sources(root):
        seen.add(folder)
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                reached = test_include_target(root, path, match.group(1))
                if reached is None or reached == ("Tests", folder):
                    continue
                kind, target = reached
                column = target if kind == "Layer" else "Tests/" + target
                counts[(folder, column)] += 1
                if folder in rank and target in rank and rank[target] > rank[folder]:
                    upward.append((os.path.relpath(path, root), number, match.group(1), target))
    if not seen:
        return
    rows = [f for f in LAYERS if f in seen] + sorted(seen - set(LAYERS))
    columns = [f for f in LAYERS if any((r, f) in counts for r in rows)]
    columns += ["Tests/" + f for f in rows if any((r, "Tests/" + f) in counts for r in rows)]
    print()
    print("Includes of the test folders (row includes column; a layer or a test folder):")
    width = max(len(f) for f in rows) + 2
    cell = max([12] + [len(c) + 2 for c in columns])
    print("".ljust(width) + "".join(c.rjust(cell) for c in columns))
    for row in rows:
        print(row.ljust(width) + "".join((str(counts[(row, c)]) if counts[(row, c)] else ".").rjust(cell)
                                         for c in columns))
    unranked = sorted(seen - set(LAYERS))
    if unranked:
        print("Test folders outside the layers: %s" % ", ".join(unranked))
    by_pair = collections.Counter((path.split(os.sep)[1], target) for path, _, _, target in upward)
    print("Test folders taking in a layer above their own: %d includes" % len(upward))
    for (source, target), count in sorted(by_pair.items(), key=lambda item: (rank[item[0][0]], rank[item[0][1]])):
        print("  Tests/%s -> %s: %d" % (source, target, count))
    if show_list:
        for path, number, included, _ in upward:
            print("  %s:%d includes %s" % (path, number, included))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "source", "Tolvek"))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    root = os.path.normpath(args.root)
    folders = {f for f in os.listdir(root) if os.path.isdir(os.path.join(root, f)) and f != "Tests"}
    rank = {name: i for i, name in enumerate(LAYERS)}

    counts = collections.Counter()
    upward = []
    for folder, path in folder_sources(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1).split("/")[0]
                if target not in folders or target == folder:
                    continue
                counts[(folder, target)] += 1
                if folder in rank and target in rank and rank[target] > rank[folder]:
                    upward.append((os.path.relpath(path, root), number, match.group(1)))

    order = [f for f in LAYERS if f in folders] + sorted(folders - set(LAYERS))
    print("Includes between the folders of %s (row includes column):" % os.path.relpath(root))
    width = max(len(f) for f in order) + 2
    print("".ljust(width) + "".join(f[:11].rjust(12) for f in order))
    for source in order:
        cells = "".join((str(counts[(source, target)]) if counts[(source, target)] else ".").rjust(12)
                        for target in order)
        print(source.ljust(width) + cells)
    unranked = sorted(folders - set(LAYERS))
    if unranked:
        print("Folders outside the layers: %s" % ", ".join(unranked))
    by_pair = collections.Counter()
    for path, _, target in upward:
        by_pair[(path.split("/")[0], target.split("/")[0])] += 1
    print("Upward includes: %d" % len(upward))
    for (source, target), count in sorted(by_pair.items()):
        print("  %s -> %s: %d" % (source, target, count))
    if args.list:
        for path, number, target in upward:
            print("  %s:%d includes %s" % (path, number, target))
    report_tests(root, rank, args.list)
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
