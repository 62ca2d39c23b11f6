#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
#
#   bash scripts/setup.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
(($# == 0)) || orvex_refuse "takes no arguments"

packages=(cmake ninja-build g++ ccache lld pkg-config libgtest-dev libgmock-dev googletest locales bison python3 llvm-19-dev libembree-dev libpng-dev embree-tools)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
