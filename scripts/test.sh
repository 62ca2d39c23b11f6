#!/usr/bin/env bash
# Installs what is missing, builds everything with the test preset
# (sanitizers on) and runs every test through ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVEX_ROOT"

bash scripts/setup.sh
cmake --preset test
cmake --build --preset test -j "$ORVEX_JOBS"
ctest --test-dir build/test --output-on-failure -j "$ORVEX_JOBS" --timeout 300 "$@"
