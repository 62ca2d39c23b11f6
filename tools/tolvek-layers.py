#!/usr/bin/env python3
"""Counts the includes between the plug-in's folders (source/Tolvek) and
reports those that run upward, against the order of the layers.

The layers, bottom first: Utilities, Base (what every translator
uses), Textures, Materials, Scene, Shell (docs/TolvekLayers.md). A file
may include its own folder and any folder below it; an include of a
folder above is upward. A folder outside this order is counted in the
table but has no rank, so none of its includes counts as upward.
Tests/ is left out.

Usage: tools/tolvek-layers.py [--root source/Tolvek] [--list]
  --list  prints every upward include (file:line and the included path).
Exits 1 when there is an upward include, 0 otherwise.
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
    return 1 if upward else 0


if __name__ == "__main__":
    sys.exit(main())
