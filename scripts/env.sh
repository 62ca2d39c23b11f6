# Sourced by the drivers: build settings shared by every command.
ORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ORVEX_ROOT
# Let a fresh clone in another folder reuse the compiler cache.
export CCACHE_BASEDIR="$ORVEX_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
ORVEX_JOBS="${ORVEX_JOBS:-$(nproc)}"
export ORVEX_JOBS
