#!/usr/bin/env bash
# The main job: open the example document, show it "Raytraced with Vaxil"
# until the last pass and write the image and the log to build/render/.
# Builds only what the job runs (the host driver, the plug-in and its
# layout), never the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT"

document="${1:-examples/Showroom.uvd}"
out="${2:-build/render}"
name="$(basename "${document%.*}")"
plugin=build/release/Tolvek/Tolvek.so

# Whether the source tree defines the plug-in target at all.
plugin_in_tree() {
  grep -rqsE --include=CMakeLists.txt '^[[:space:]]*add_library\([[:space:]]*Tolvek[[:space:]]' source/Tolvek
}

if plugin_in_tree; then
  echo "render: building the host (ulvane) and the plug-in (Tolvek.so), then rendering $document \"Raytraced with Vaxil\" into $out/"
  targets=(ulvane Tolvek)
else
  echo "render: the plug-in (Tolvek.so) does not exist yet: the raytraced view cannot be rendered."
  echo "render: building only the host (ulvane), which can show the document shaded."
  targets=(ulvane)
fi

bash scripts/setup.sh
cmake --preset release >/dev/null
if plugin_in_tree; then
  # The plug-in's layout: resources generated at build time.
  available="$(ninja -C build/release -t targets all)"
  for layout in SampleSequenceFile; do
    if grep -q "^$layout:" <<<"$available"; then targets+=("$layout"); fi
  done
fi
cmake --build --preset release -j "$ORVEX_JOBS" --target "${targets[@]}"
mkdir -p "$out"

if [[ ! -f "$plugin" ]]; then
  echo "render: the plug-in (Tolvek.so) is not built yet; the raytraced view cannot be rendered." >&2
  echo "render: the host alone can show the document shaded:" >&2
  echo "render:   build/release/bin/ulvane --document $document --display-mode Shaded --output $out/shaded.png" >&2
  exit 2
fi
exec build/release/bin/ulvane --document "$document" --plugin "$plugin" \
  --display-mode "Raytraced with Vaxil" --output "$out/$name.png" --log "$out/$name.log"
