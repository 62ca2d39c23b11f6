#!/usr/bin/env bash
# Checks README.md against the checkout: every link and every repository
# path it names exists, every script it names is there and parses, .ci/run
# runs the README's test command, every identifier and repository path in a
# code span of README.md or docs/ names something in the tracked files
# outside the pages (a short list of words it may skip is in the script),
# docs/README.md indexes every page, the lists the docs keep by hand name
# what they follow (the rendered document
# checks in docs/TolvekRenderHarness.md, the plug-in's test folders and the
# shell's test topics in docs/TolvekLayers.md, the fuzz harnesses in
# docs/Fuzzing.md, the stand-ins' folders in docs/Glossary.md), and every
# script under scripts/ answers --help and an unknown option with its usage
# and exit status 2 before it installs or builds anything (run with
# stand-ins of the installing and building programs that note each call
# and fail). With --run it also runs the quick commands the README names
# (those of the SDK example, the build-time report when a test build
# exists); the long ones (the main job, the tests, the benchmark, fuzzing,
# the soak, the sanitizer and timing runs) are only checked, not run. Not
# part of CI.
#
#   bash scripts/check-readme.sh [--run]
#
# Files a run writes (the SDK example's picture) go to a private temporary
# folder, removed at exit. Once the main job has run, the files the README
# says it writes are checked too. Exit status 1 when a check fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

orvex_answer_help "$@"
run=0
case "${1:-}" in
  --run) run=1 ;;
  "") ;;
  *) orvex_refuse "unknown option $1" ;;
esac
(($# <= 1)) || orvex_refuse "takes one option"
cd "$ORVEX_ROOT"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
python3 - README.md "$work/commands" <<'EOF' || status=1
import os, re, subprocess, sys
readme, commands_out = sys.argv[1], sys.argv[2]
text = open(readme, encoding="utf-8").read()
failures = []

# Links, relative to the README's folder.
for target in re.findall(r"\]\(([^)\s#]+)", text):
    if not re.match(r"[a-z]+://", target) and not os.path.exists(target):
        failures.append("link to a missing file: " + target)

# Repository paths in code spans: the first word that looks like a path and
# does not name something a run writes (build/, the user's cache) or a
# placeholder.
spans = re.findall(r"`([^`\n]+)`", text)
for span in spans:
    for word in span.split():
        word = word.rstrip(",.;:)")
        if "/" not in word or re.match(r"(build/|~|\$|-|https?:)", word) or "<" in word:
            continue
        if not re.match(r"[A-Za-z0-9_.][A-Za-z0-9_./-]*$", word):
            continue
        if not os.path.exists(word):
            failures.append("path that does not exist: " + word)

# Commands: indented code lines and code spans that start with a command.
lines = [l[4:] for l in text.split("\n") if l.startswith("    ") and l.strip()]
candidates = lines + spans
commands = []
for c in candidates:
    for part in c.split(" && "):
        part = part.strip()
        if re.match(r"(bash scripts/|cmake |build/\S*/bin/)", part) and part not in commands:
            commands.append(part)

for c in commands:
    m = re.match(r"bash (scripts/\S+)", c)
    if m:
        script = m.group(1)
        if not os.path.isfile(script):
            failures.append("script that does not exist: " + script)
        elif subprocess.run(["bash", "-n", script]).returncode != 0:
            failures.append("script that does not parse: " + script)

# What the main job writes, once it has run in this checkout.
if os.path.isfile("build/render/Showroom.png"):
    for path in sorted(set(re.findall(r"`(build/render/[^`\s]+)`", text))):
        if not os.path.exists(path):
            failures.append("the main job did not write " + path)

# The documents' index names every page.
index = open("docs/README.md", encoding="utf-8").read()
for page in sorted(os.listdir("docs")):
    if page.endswith(".md") and page != "README.md" and "(%s)" % page not in index:
        failures.append("docs/README.md does not index docs/" + page)

# Lists the docs keep by hand name every file, folder or target they
# follow: the rendered document checks, the plug-in's test folders and the
# shell's test topics, the fuzz harnesses, the stand-ins the glossary names.
def entries(folder, files=None):
    return lambda: sorted(n for n in os.listdir(folder)
                          if (files(n) if files else os.path.isdir(os.path.join(folder, n))))
def fuzzers():
    return re.findall(r"^orvex_add_fuzzer\((\w+)", open("fuzz/CMakeLists.txt", encoding="utf-8").read(), re.M)
hand_lists = [
    ("docs/TolvekRenderHarness.md", "source/Tolvek/Tests/Shell/Render/",
     entries("source/Tolvek/Tests/Shell/Render", lambda n: n.endswith("Tests.cpp"))),
    ("docs/TolvekLayers.md", "source/Tolvek/Tests/", entries("source/Tolvek/Tests")),
    ("docs/TolvekLayers.md", "source/Tolvek/Tests/Shell/", entries("source/Tolvek/Tests/Shell")),
    ("docs/Fuzzing.md", "the harness of fuzz/CMakeLists.txt ", fuzzers),
    ("docs/Glossary.md", "platform/", entries("platform")),
]
for page, where, names in hand_lists:
    listed = open(page, encoding="utf-8").read()
    for name in names():
        if not re.search(r"(?<![A-Za-z0-9_])%s(?![A-Za-z0-9_])" % re.escape(name), listed):
            failures.append("%s does not name %s%s" % (page, where, name))

# CI runs the README's test command.
ci = open(".ci/run", encoding="utf-8").read()
if "bash scripts/test.sh" not in text or "bash scripts/test.sh" not in ci:
    failures.append(".ci/run does not run the README's test command (bash scripts/test.sh)")

with open(commands_out, "w") as f:
    for c in commands:
        f.write(c + "\n")
print("check-readme: %d links, %d code spans, %d commands read" % (len(re.findall(r"\]\(", text)), len(spans), len(commands)))
for failure in failures:
    print("check-readme: " + failure)
sys.exit(1 if failures else 0)
EOF

# The names the pages quote still name something: every identifier and
# every repository path in a code span of README.md or docs/ is looked up in
# the tracked files outside the pages (names as whole words of their text,
# paths among the files and folders or in their text), so that a page naming
# a removed function or file fails here instead of waiting for a reader.
python3 - <<'EOF' || status=1
import bisect, os, re, subprocess, sys

# Words the pages may quote that name nothing in this tree: other programs
# and the system's settings, files a run writes, a name a page makes up as
# an example.
OUTSIDE = {
    "cmp", "GLIBC_TUNABLES", "ours-api.png", "ours-sdk.png", "reference.png",
    "out.png", "tint_k6_k8",
}
# Stands for a placeholder (<name>, {a,b}) in a span.
PLACEHOLDER = "\1"

tracked = [f for f in subprocess.run(["git", "ls-files", "-z"], capture_output=True, text=True,
                                     check=True).stdout.split("\0") if f]
pages = ["README.md"] + sorted("docs/" + n for n in os.listdir("docs") if n.endswith(".md"))

# The tree's text (the pages, the stand-ins' READMEs and the fuzz inputs
# left out) and its words.
words, texts = set(), []
for f in tracked:
    if f.endswith(".md") or f.startswith("fuzz/corpus/"):
        continue
    try:
        with open(f, "rb") as handle:
            data = handle.read()
    except OSError:
        continue
    if b"\0" in data[:8192]:
        continue
    text = data.decode("utf-8", "replace")
    texts.append(text)
    words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))
text_all = "\n".join(texts)
ordered = sorted(words)
backwards = sorted(w[::-1] for w in words)

# A path names a file or folder by any run of its components, with or
# without the file's extension (`Shell/Render/RenderHarness.h`,
# `src/cache/CodeCache`).
paths = set()
for f in tracked:
    for name in (f, os.path.splitext(f)[0]):
        parts = name.split("/")
        for first in range(len(parts)):
            for last in range(first + 1, len(parts) + 1):
                paths.add("/".join(parts[first:last]))
# Test programs are named by their folder: <prefix><Folder>Tests.
test_folders = {p.split("/")[-1] for p in paths if re.search(r"(^|/)(Tests|tests)(/Shell)?/[^/.]+$", p)}

def starts(prefix, sorted_words):
    at = bisect.bisect_left(sorted_words, prefix)
    return at < len(sorted_words) and sorted_words[at].startswith(prefix)

def name_known(name, before, after):
    if name in OUTSIDE or name in words:
        return True
    # name*, name..., name<placeholder> and a name ending in _ are prefixes;
    # *name, ...name and <placeholder>name are ends.
    if (after in ("*", "...", PLACEHOLDER) or name.endswith("_")) and starts(name, ordered):
        return True
    if before in ("*", "...", PLACEHOLDER) and starts(name[::-1], backwards):
        return True
    if name.endswith("Tests"):
        stem = name[:-len("Tests")]
        for folder in test_folders:
            if stem.endswith(folder) and (stem == folder or stem[:-len(folder)] in words):
                return True
    return False

def path_known(path):
    path = path.rstrip("/")
    return path in paths or path in OUTSIDE or path in text_all

# Which words of a span are names: in a span of one word, one with a
# capital or an underscore, or called; in a longer span (a command, an
# expression, a sentence of code) only what no English word looks like:
# camelCase, an underscore, or a call or a scope after it.
def is_name(name, after, single):
    if single:
        return re.search(r"_|[A-Z]", name) is not None or after == "("
    return re.search(r"_|[a-z0-9][A-Z]", name) is not None or (re.match(r"[A-Z_]", name) and after in ("(", ":"))

failures = []
looked_up = 0
for page in pages:
    text = open(page, encoding="utf-8").read()
    text = re.sub(r"^\s*```.*?^\s*```", "", text, flags=re.S | re.M)
    for span in re.findall(r"`([^`\n]+)`", text):
        plain = re.sub(r"<[^<>]*>|\{[^{}]*\}", PLACEHOLDER, span)
        single = len(span.split()) == 1
        for word in plain.split():
            # Of an assignment (NAME=value), the name; of libX.so, the target X.
            word = word.strip(",;:()\"'").split("=")[0]
            library = re.match(r"lib(\w+)\.so$", word)
            if library:
                word = library.group(1)
            elif ("/" in word or re.search(r"\w\.(h|cpp|c|py|sh|cmake|txt|json|y|ulp|in|png|dat)$", word)) \
                    and re.match(r"[A-Za-z0-9_.][A-Za-z0-9_./+*\1-]*$", word):
                # What a run writes (build/, the user's folders) and
                # patterns are not in the tree.
                if re.match(r"(build/|~|\.\.|https?:)", word) or re.search(r"[\1*]", word):
                    continue
                looked_up += 1
                if not path_known(word):
                    failures.append("%s names a path the tree does not have: %s" % (page, word))
                continue
            for m in re.finditer(r"(?:\.\.\.|[-*\1=.:]?)([A-Za-z_][A-Za-z0-9_]*)", word):
                name = m.group(1)
                before = m.group(0)[:-len(name)]
                after = word[m.end():m.end() + 3]
                after = "..." if after == "..." else after[:1]
                # Options (--name) and, in longer spans, what follows a dot
                # (an extension, a member of an example object) are skipped.
                if before == "-" or (before == "." and not single) or not is_name(name, after, single):
                    continue
                looked_up += 1
                if not name_known(name, before, after):
                    failures.append("%s names what the tree does not have: %s (in `%s`)" % (page, name, span))
print("check-readme: %d names and paths of %d pages looked up" % (looked_up, len(pages)))
for failure in sorted(set(failures)):
    print("check-readme: " + failure)
sys.exit(1 if failures else 0)
EOF

mkdir "$work/stand-ins"
for program in apt-get sudo dpkg-query cmake ctest ninja make git taskset; do
  cat >"$work/stand-ins/$program" <<EOF
#!/bin/sh
echo "$program \$*" >>"$work/calls"
exit 1
EOF
  chmod +x "$work/stand-ins/$program"
done
scripts=0
for script in scripts/*.sh; do
  for argument in --help --no-such-option; do
    : >"$work/calls"
    answer=0
    PATH="$work/stand-ins:$PATH" bash "$script" "$argument" </dev/null >"$work/answer" 2>&1 || answer=$?
    problem=""
    if [[ -s "$work/calls" ]]; then
      problem="ran '$(head -n 1 "$work/calls")' first"
    elif ((answer != 2)); then
      problem="exit status $answer, not 2"
    elif ! grep -q "scripts/$(basename "$script")" "$work/answer"; then
      problem="no usage naming scripts/$(basename "$script")"
    fi
    if [[ -n "$problem" ]]; then
      echo "check-readme: bash $script $argument: $problem"
      status=1
    fi
  done
  scripts=$((scripts + 1))
done
echo "check-readme: $scripts scripts asked for --help and given an unknown option"

((run)) || exit "$status"

# The quick commands, in the README's order. Long ones are named and skipped.
slow='^bash scripts/(render|test|bench|fuzz|soak|tsan|time-tests|docs-picture|unity-groups|check-readme)\.sh'
while IFS= read -r command; do
  if [[ "$command" =~ $slow || "$command" == *"["* ]]; then
    echo "check-readme: not run (long, or a usage line): $command"
    continue
  fi
  if [[ "$command" == "bash scripts/build-time.sh"* && ! -f build/test/.ninja_log ]]; then
    echo "check-readme: not run (no test build yet): $command"
    continue
  fi
  # A file the command writes into the working folder goes to the private one.
  command="${command//--output /--output $work/}"
  echo "check-readme: running: $command"
  if ! bash -c "$command" >"$work/last.log" 2>&1; then
    echo "check-readme: FAILED: $command (its last lines follow)"
    tail -n 20 "$work/last.log"
    status=1
  fi
done <"$work/commands"
exit "$status"
