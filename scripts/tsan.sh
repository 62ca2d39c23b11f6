#!/usr/bin/env bash
# Builds the tsan preset (the thread sanitizer, -O1 -g, no address sanitizer)
# into build/tsan and runs the test suites that start threads. Any argument
# is passed on to ctest (e.g. -R RenderThread, or --repeat until-fail:5).
#
#   bash scripts/tsan.sh [ctest options]
#
# A test fails when the sanitizer reports a data race, a lock-order inversion
# or a use of freed memory it sees; reports about code outside the project
# are silenced only by the entries of scripts/tsan.supp. TSAN_JOBS sets the
# build's and the run's parallelism (default 3). Not part of CI: the build is
# a separate full build and the run is slow.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
orvex_check_ctest_arguments "$@"
cd "$ORVEX_ROOT"

jobs="${TSAN_JOBS:-3}"

# The suites that start threads: threading primitives, the console manager,
# sockets and consoles, the render thread and control, the renderers, the
# render manager and its views, the work dispatch of image operations, the
# stand-in's worker pool and its compiles on several threads, graphs marking
# and printing the shader code they share on several threads, the asset
# manager and the sample sequences read ahead on another thread, and the
# plug-in's renderer and pipeline, scene and
# change queue, bitmaps read on another thread during a change run, the
# background reads' thread and the rows' teams, the free memory's give-back
# thread, and event watchers.
suites=(
  OrvexCoreThreadingTests
  OrvexCoreBaseTests
  OrvexCoreNetworkTests
  OrvexCoreRemoteConsoleTests
  OrvexCoreWindowConsoleTests
  OrvexCoreFileConsoleTests
  OrvexCoreAssetsTests
  OrvexRenderControlTests
  OrvexRenderRenderersTests
  OrvexRenderManagerTests
  OrvexRenderDisplaysTests
  OrvexRenderImagesTests
  OrvexRenderIntegratorsTests
  QuarvelFrameTests
  QuarvelLinkTests
  OrvexEffectsPassesTests
  OrvexEffectsEffectsTests
  OrvexQuarvelWrapperShadersTests
  TolvekBaseTests
  TolvekRendererTests
  TolvekSceneTests
  TolvekTexturesTests
  TolvekEventsTests
)

bash scripts/setup.sh
# What only the tsan build needs: the sanitizer's runtime.
if ! dpkg-query -W -f='${Status}' libtsan2 2>/dev/null | grep -q "install ok installed"; then
  echo "tsan: installing libtsan2"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq libtsan2
fi

cmake --preset tsan
# The console viewer is a program the remote console's suite starts.
cmake --build --preset tsan -j "$jobs" --target "${suites[@]}" Nevrik

labels="^($(IFS='|'; echo "${suites[*]}"))\$"
ctest --preset tsan -j "$jobs" -L "$labels" "$@"
