#!/usr/bin/env bash
# The main job: open the example document, show it "Raytraced with Vaxil"
# until the last pass and write the image and the log to build/render/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT"

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$ORVEX_JOBS"

document="${1:-examples/Showroom.uvd}"
out="${2:-build/render}"
plugin=build/release/Tolvek/Tolvek.so
mkdir -p "$out"

if [[ ! -f "$plugin" ]]; then
  echo "render: the plug-in (Tolvek.so) is not built yet; the raytraced view cannot be rendered." >&2
  echo "render: the host alone can show the document shaded:" >&2
  echo "render:   build/release/bin/ulvane --document $document --display-mode Shaded --output $out/shaded.png" >&2
  exit 2
fi
exec build/release/bin/ulvane --document "$document" --plugin "$plugin" \
  --display-mode "Raytraced with Vaxil" --output "$out/$(basename "${document%.*}").png" \
  --log "$out/$(basename "${document%.*}").log"
