# Sourced by the commands under scripts/: the build settings they share, and
# the answer each gives to --help and to an argument it does not know.
#
#   source scripts/env.sh
#
# Run by itself it only prints this text (and exits 2).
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

# Every command checks its arguments before it installs or builds anything:
# --help (or -h) prints its usage, an option it does not know is refused
# with the usage, both with exit status 2. The usage is the command's
# opening comment, so the text a reader of the file sees is the one printed.
orvex_script="$(realpath -e "${BASH_SOURCE[1]:-${BASH_SOURCE[0]}}" 2>/dev/null || true)"

orvex_usage() {
  awk 'NR == 1 && /^#!/ { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$orvex_script"
}

# Prints the usage and exits 2 when any argument asks for help.
orvex_answer_help() {
  local argument
  for argument in "$@"; do
    if [[ "$argument" == --help || "$argument" == -h ]]; then
      orvex_usage
      exit 2
    fi
  done
}

# Says what is wrong with the arguments, prints the usage and exits 2.
orvex_refuse() {
  echo "$(basename "$orvex_script" .sh): $*" >&2
  orvex_usage >&2
  exit 2
}

# Refuses an option ($1) that comes without its value (the rest).
orvex_need_value() {
  (($# >= 2)) || orvex_refuse "$1 needs a value"
}

# Checks the ctest arguments a test command passes on: the options below,
# those of the first list with their value (the next argument, or after "="),
# and nothing else.
orvex_check_ctest_arguments() {
  local valued=" -R --tests-regex -E --exclude-regex -L --label-regex -LE --label-exclude -I --tests-information
    -j --parallel --repeat --repeat-until-fail --timeout --stop-time -O --output-log --output-junit --test-dir
    -C --build-config --test-load "
  local flags=" -N --show-only -V --verbose -VV --extra-verbose -Q --quiet --output-on-failure --rerun-failed
    --stop-on-failure --schedule-random --progress -U --union --print-labels --no-label-summary --no-tests "
  while (($#)); do
    local option="${1%%=*}"
    if [[ "$valued" == *[[:space:]]"$option"[[:space:]]* ]]; then
      if [[ "$1" == *=* ]]; then
        shift
      else
        orvex_need_value "$@"
        shift 2
      fi
    elif [[ "$flags" == *[[:space:]]"$option"[[:space:]]* || "$1" =~ ^-j[0-9]+$ ]]; then
      shift
    elif [[ "$1" == -* ]]; then
      orvex_refuse "unknown option $1 (the ctest options it passes on are listed in scripts/env.sh)"
    else
      orvex_refuse "unexpected argument $1"
    fi
  done
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  orvex_answer_help "$@"
  orvex_refuse "is sourced, not run"
fi
