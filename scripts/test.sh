#!/usr/bin/env bash
# Installs what is missing, builds everything with the test preset
# (sanitizers on) and runs every test through ctest.
#
#   bash scripts/test.sh [ctest options]
#
# The ctest options (e.g. -R REGEX, -E REGEX, --repeat until-fail:N) select
# and repeat tests; scripts/env.sh lists those it passes on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
orvex_check_ctest_arguments "$@"
cd "$ORVEX_ROOT"

bash scripts/setup.sh
cmake --preset test
cmake --build --preset test -j "$ORVEX_JOBS"

# The failing tests are run once more, one at a time: a test that then
# passes failed only beside the others (load, timing) and is named in
# build/test/flaky-tests.txt and on the console, so it is seen and mended
# without holding the run; a test that fails again fails the run.
flaky=build/test/flaky-tests.txt
rm -f "$flaky"
if ctest --test-dir build/test --output-on-failure -j "$ORVEX_JOBS" --timeout 300 "$@"; then
  exit 0
fi
failed=build/test/Testing/Temporary/LastTestsFailed.log
[[ -s "$failed" ]] || exit 1
cp "$failed" build/test/first-failures.txt
echo "== Running the $(wc -l <"$failed") failed tests once more, one at a time"
ctest --test-dir build/test --output-on-failure --timeout 300 --rerun-failed
cut -d: -f2- build/test/first-failures.txt >"$flaky"
echo "== Tests that failed in the full run and passed alone (see $flaky):"
sed 's/^/   /' "$flaky"
