#!/usr/bin/env bash
# The main job: open the example document, show it "Raytraced with Vaxil"
# until the last pass and write the image and the log to build/render/.
# Builds only what the job runs (the host driver, the older renderer's
# stand-in, the example's textures, the plug-in and its layout), never the
# tests. With --build-only, it builds them and stops (the benchmark of the
# time to the first pass builds so).
#
#   bash scripts/render.sh [--build-only] [DOCUMENT [OUTPUT_FOLDER]]
#
# DOCUMENT defaults to examples/Showroom.uvd, OUTPUT_FOLDER to build/render.
# Exit status: 0 when the picture was written, 2 for wrong arguments or when
# the raytraced view cannot be rendered, otherwise the host's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
cd "$ORVEX_ROOT"

build_only=0
positional=()
for argument in "$@"; do
  case "$argument" in
    --build-only) build_only=1 ;;
    -*) orvex_refuse "unknown option $argument" ;;
    *) positional+=("$argument") ;;
  esac
done
((${#positional[@]} <= 2)) || orvex_refuse "takes a document and an output folder, not '${positional[*]}'"
document="${positional[0]:-examples/Showroom.uvd}"
out="${positional[1]:-build/render}"
[[ -f "$document" ]] || orvex_refuse "no document $document"
name="$(basename "${document%.*}")"
plugin=build/release/Tolvek/Tolvek.so
older=build/release/plugins/palvio.20.v50.ulp
textures=build/release/examples/textures

# Whether the source tree builds a plug-in the host can load: the module
# target and the plug-in object it hands to the host.
plugin_in_tree() {
  grep -rqsE --include=CMakeLists.txt '^[[:space:]]*add_library\([[:space:]]*Tolvek[[:space:]]' source/Tolvek &&
    grep -rqsE '^class[[:space:]]+CTolvekPlugIn[[:space:]]*:' source/Tolvek
}

# The host, the older renderer's stand-in (the example's render engine) and
# the textures the example uses, written at build time.
targets=(ulvane Palvio ExampleTextures)
if plugin_in_tree; then
  if ((build_only)); then
    echo "render: building the host (ulvane) and the plug-in (Tolvek.so)"
  else
    echo "render: building the host (ulvane) and the plug-in (Tolvek.so), then rendering $document \"Raytraced with Vaxil\" into $out/"
  fi
  targets+=(Tolvek)
else
  echo "render: the plug-in (Tolvek.so) cannot be loaded by the host yet (no plug-in object): the raytraced view cannot be rendered."
  echo "render: building only the host (ulvane), which draws the document shaded into $out/$name-shaded.png."
fi

bash scripts/setup.sh
mkdir -p "$out"
# Compiler output (warnings among it) goes to a log file; only a failed
# build shows its errors here.
build_log="$out/build.log"
build_failed() {
  echo "render: the build failed; its errors (the whole output is in $build_log):" >&2
  grep -E "error|FAILED:" "$build_log" | head -n 40 >&2 || tail -n 40 "$build_log" >&2
  exit 1
}
cmake --preset release >"$build_log" 2>&1 || build_failed
if plugin_in_tree; then
  # The plug-in's layout: resources generated at build time.
  available="$(ninja -C build/release -t targets all)"
  for layout in SampleSequenceFile QuarvelRuntime OrvexEffectLibraries; do
    if grep -q "^$layout:" <<<"$available"; then targets+=("$layout"); fi
  done
fi
echo "render: building (compiler output in $build_log)"
cmake --build --preset release -j "$ORVEX_JOBS" --target "${targets[@]}" >>"$build_log" 2>&1 || build_failed
if ((build_only)); then
  if ! plugin_in_tree || [[ ! -f "$plugin" ]]; then exit 2; fi
  exit 0
fi

# The host alone draws the document shaded into $out/$name-shaded.png.
draw_shaded() {
  echo "render: the host alone draws the document shaded:" >&2
  shaded=(build/release/bin/ulvane --document "$document" --plugin "$older" --texture-path "$textures"
          --display-mode Shaded --output "$out/$name-shaded.png" --log "$out/$name-shaded.log")
  echo "render:   ${shaded[*]}" >&2
  "${shaded[@]}" || true
}

if ! plugin_in_tree || [[ ! -f "$plugin" ]]; then
  echo "render: the plug-in (Tolvek.so) is not built yet; the raytraced view cannot be rendered." >&2
  draw_shaded
  exit 2
fi
# The plug-in writes its own log files into the output folder. What the
# host and the plug-in write to standard error (debugger output among it)
# is added to the run's log when the run ends.
export VAXIL_LOG_DIR="$out"
errors="$out/$name.stderr"
status=0
started=$(date +%s.%N)
build/release/bin/ulvane --document "$document" --plugin "$older" --plugin "$plugin" --texture-path "$textures" \
  --display-mode "Raytraced with Vaxil" --time-limit 1800 --script "_VaxilHUD _Visible _No _Enter" \
  --output "$out/$name.png" --log "$out/$name.log" 2>"$errors" || status=$?
seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
if [[ -s "$errors" ]]; then
  { echo "--- standard error of the run ---"; cat "$errors"; } >>"$out/$name.log"
fi
rm -f "$errors"
# Exit status 4 of the host: the display mode does not exist. The plug-in
# loads (its load texts are in $out/$name.log) but does not register its
# raytraced display mode yet.
if [[ $status -eq 4 ]]; then
  echo "render: the plug-in loaded, but its display mode \"Raytraced with Vaxil\" does not exist yet: nothing was ray traced (see $out/$name.log)." >&2
  draw_shaded
  exit 2
fi
if [[ $status -eq 0 ]]; then
  echo "render: the picture is $out/$name.png (the log $out/$name.log); rendering took $seconds s"
else
  echo "render: the run failed with exit status $status after $seconds s; see $out/$name.log" >&2
fi
exit "$status"
