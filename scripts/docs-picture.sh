#!/usr/bin/env bash
# Regenerates the README's picture, docs/images/Showroom.png: runs the main
# job (scripts/render.sh) on the bundled example into build/docs-picture/
# and copies its picture into docs/images/. Run it after any change to the
# look of the raytraced view and commit the new picture.
#
#   bash scripts/docs-picture.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
(($# == 0)) || orvex_refuse "takes no arguments"
cd "$ORVEX_ROOT"

out=build/docs-picture
bash scripts/render.sh examples/Showroom.uvd "$out"
mkdir -p docs/images
cp "$out/Showroom.png" docs/images/Showroom.png
echo "docs-picture: wrote docs/images/Showroom.png"
