# Sourced by the drivers: build settings shared by every command.
ORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ORVEX_ROOT
# Let a fresh clone in another folder reuse the compiler cache.
export CCACHE_BASEDIR="$ORVEX_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
ORVEX_JOBS="${ORVEX_JOBS:-$(nproc)}"
export ORVEX_JOBS
# The address sanitizer's leak check at exit reads the dynamic TLS blocks
# it recorded for each thread; with libraries loaded at run time (the
# ray-tracing runtime, LLVM, the worker threads of the BVH builder) a stale
# record sends its reader to an unmapped address and the check dies with
# "Tracer caught signal 11", failing a test that passed. Not recording
# dynamic TLS avoids that; leaks are still found.
case ":${ASAN_OPTIONS:-}:" in
  *:intercept_tls_get_addr=*) ;;
  *) export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" ;;
esac
