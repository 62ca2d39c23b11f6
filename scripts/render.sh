#!/usr/bin/env bash
# The main job: open a document from examples/, show it "Raytraced with Vaxil"
# until the last pass and write the image and the log.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT"

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$ORVEX_JOBS"

if [[ ! -x build/release/platform/ulvane/ulvane ]]; then
  echo "render: the host program and the plug-in are not built yet; nothing can be rendered." >&2
  echo "render: the SDK libraries were built under build/release/Tolvek/bin." >&2
  exit 2
fi
exec build/release/platform/ulvane/ulvane "${1:-examples/Example.ulv}" --out "${2:-build/render}"
