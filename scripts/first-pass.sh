#!/usr/bin/env bash
# Time to the first pass: opens the showroom "Raytraced with Vaxil" in the
# host as scripts/render.sh does and times, from the start of the host to
# the status line of its first pass (the first picture, which the renderer
# draws at a fraction of the resolution; the first pass at full resolution
# is printed too):
#   cold   the native-code cache empty (a new private folder each run);
#   warm   a second process on the cache the cold run left;
#   edit   in the cold run, once its last pass is done, a material is given
#          a content of another type (the host's ChangeMaterialType): from
#          that command to the first pass of the new picture;
#   2 cpu  cold, the host bound to two processors (taskset: the first two
#          this script may run on, so `taskset -c 2-7 scripts/first-pass.sh`
#          binds it to 2 and 3) with the pool sized as on a two-processor
#          machine (QUARVEL_THREADS=1: one worker besides the rendering
#          thread).
# Each figure is the median of --runs runs (default 5). It also prints the
# median pass time of the warm runs' passes that end more than a second
# after their first one (the rate the view keeps). The load average is
# printed before and after: other work on the machine slows every figure.
#
#   bash scripts/first-pass.sh [--runs N] [--edit "MATERIAL TYPE"] [--document FILE]
#
# Builds what scripts/render.sh builds. Exit status: 0 when every goal is
# reached (cold <= 1.0 s, warm <= 0.3 s, edit <= 0.5 s, 2 cpu <= 2.5 s),
# 1 when one is not, 2 when nothing could be measured (wrong arguments too).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
orvex_answer_help "$@"
cd "$ORVEX_ROOT" || exit 2
export LC_ALL=C

runs=5
edit="Clay palvio-pam"
document=examples/Showroom.uvd
while (($#)); do
  case "$1" in
    --runs | --edit | --document) orvex_need_value "$@" ;;&
    --runs) runs="$2"; shift 2 ;;
    --edit) edit="$2"; shift 2 ;;
    --document) document="$2"; shift 2 ;;
    *) orvex_refuse "unknown argument $1" ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]?$ ]] || orvex_refuse "--runs takes 1 to 99"
[[ -f "$document" ]] || orvex_refuse "no document $document"

out=build/first-pass
bash scripts/render.sh --build-only "$document" "$out" || exit 2

work="$(mktemp -d)" || exit 2
trap 'rm -rf "$work"' EXIT

host=(build/release/bin/ulvane --document "$document" --plugin build/release/plugins/palvio.20.v50.ulp
      --plugin build/release/Tolvek/Tolvek.so --texture-path build/release/examples/textures
      --display-mode "Raytraced with Vaxil" --time-limit 900 --script "_VaxilHUD _Visible _No _Enter"
      --output "$work/picture.png" --log "$work/host.log")

# Runs the host once with the code cache in $1 and the command prefix in the
# rest (after --); its output goes to $work/run.txt, each line after the
# seconds since the start at which it arrived. The first pass is the first
# picture the view shows: the first of the renderer's passes, which starts
# at a fraction of the resolution ("preview pass"). Then sets:
#   first       seconds to the first pass, empty when none came;
#   first_full  seconds to the first pass at the full resolution;
#   edit_first  seconds from the edit to its first pass, empty when none;
#   pass_ms     the pass times (ms) of full passes that ended more than a
#               second after the first pass, before any edit.
run_host() {
  local cache="$1"
  shift 2
  local start now line seconds edit_at=""
  first="" first_full="" edit_first="" pass_ms=()
  start=$EPOCHREALTIME
  : >"$work/run.txt"
  while IFS= read -r line; do
    now=$EPOCHREALTIME
    seconds=$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.3f", b - a }')
    printf '%s %s\n' "$seconds" "$line" >>"$work/run.txt"
    case "$line" in
      "Script when done "*) edit_at="$seconds" ;;
      "Vaxil: pass "* | "Vaxil: preview pass "*)
        if [[ -n "$edit_at" ]]; then
          if [[ -z "$edit_first" ]]; then edit_first=$(awk -v a="$edit_at" -v b="$seconds" 'BEGIN { printf "%.3f", b - a }'); fi
          continue
        fi
        if [[ -z "$first" ]]; then first="$seconds"; fi
        if [[ "$line" == "Vaxil: pass "* ]]; then
          if [[ -z "$first_full" ]]; then first_full="$seconds"; fi
          if awk -v a="$first" -v b="$seconds" 'BEGIN { exit !(b - a > 1) }'; then
            local ms="${line#*, }"
            pass_ms+=("${ms%% ms*}")
          fi
        fi ;;
    esac
  done < <(QUARVEL_CODE_CACHE="$cache" VAXIL_LOG_DIR="$work" "$@" 2>"$work/stderr.txt")
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print ""; exit }
    if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The run's failure: its output kept beside the others for a look.
failed() {
  local name="$1"
  mkdir -p "$out"
  cp "$work/run.txt" "$out/$name.txt"
  cat "$work/stderr.txt" >>"$out/$name.txt"
  echo "first-pass: $name gave no first pass; its output is in $out/$name.txt" >&2
}

# The first two processors of this process's affinity list ("2-7,9" gives 2,3).
two_processors() {
  local list cpus=() part
  list=$(taskset -pc $$ | sed 's/.*: //')
  IFS=, read -ra parts <<<"$list"
  for part in "${parts[@]}"; do
    if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]]; then
      for ((c = BASH_REMATCH[1]; c <= BASH_REMATCH[2] && ${#cpus[@]} < 2; ++c)); do cpus+=("$c"); done
    elif [[ "$part" =~ ^[0-9]+$ ]]; then
      cpus+=("$part")
    fi
    ((${#cpus[@]} >= 2)) && break
  done
  ((${#cpus[@]} >= 2)) || return 1
  echo "${cpus[0]},${cpus[1]}"
}
pair=$(two_processors) || { echo "first-pass: fewer than two processors to run on" >&2; exit 2; }

echo "first-pass: $runs runs each of $document; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors, the two-processor runs on $pair"
cold=() cold_full=() warm=() warm_full=() edited=() two=() warm_ms=()
for ((i = 1; i <= runs; i++)); do
  cache="$work/cache-$i"
  mkdir -m 700 "$cache" || exit 2
  run_host "$cache" -- "${host[@]}" --script-when-done "ChangeMaterialType $edit"
  line="first-pass: run $i: cold ${first:--} s (full ${first_full:--} s), edit ${edit_first:--} s"
  if [[ -n "$first" ]]; then cold+=("$first"); else failed "cold-$i"; fi
  if [[ -n "$first_full" ]]; then cold_full+=("$first_full"); fi
  if [[ -n "$edit_first" ]]; then edited+=("$edit_first"); else failed "edit-$i"; fi
  # The second process: the same document, nothing edited.
  run_host "$cache" -- "${host[@]}"
  line+=", warm ${first:--} s (full ${first_full:--} s)"
  if [[ -n "$first" ]]; then warm+=("$first"); warm_ms+=("${pass_ms[@]}"); else failed "warm-$i"; fi
  if [[ -n "$first_full" ]]; then warm_full+=("$first_full"); fi
  rm -rf "$cache"
  mkdir -m 700 "$cache" || exit 2
  run_host "$cache" -- env QUARVEL_THREADS=1 taskset -c "$pair" "${host[@]}"
  line+=", 2 cpu ${first:--} s"
  if [[ -n "$first" ]]; then two+=("$first"); else failed "two-$i"; fi
  rm -rf "$cache"
  echo "$line"
done
echo "first-pass: load average $(cut -d' ' -f1-3 /proc/loadavg)"

status=0
report() {
  local name="$1" goal="$2"
  shift 2
  if (($# == 0)); then
    printf 'first-pass: %-52s not measured\n' "$name"
    status=2
    return
  fi
  local m verdict
  m=$(median "$@")
  if awk -v m="$m" -v g="$goal" 'BEGIN { exit !(m <= g) }'; then verdict=reached; else verdict="NOT reached"; fi
  printf 'first-pass: %-52s median %6.3f s of %d (goal <= %s s: %s)\n' "$name" "$m" $# "$goal" "$verdict"
  if [[ "$verdict" != reached && $status -eq 0 ]]; then status=1; fi
}
report "cold (empty code cache)" 1.0 "${cold[@]}"
report "warm (second process)" 0.3 "${warm[@]}"
report "structural edit ($edit) to its first pass" 0.5 "${edited[@]}"
report "cold on 2 processors" 2.5 "${two[@]}"
if ((${#cold_full[@]} && ${#warm_full[@]})); then
  echo "first-pass: the first pass at full resolution: cold median $(median "${cold_full[@]}") s, warm median $(median "${warm_full[@]}") s"
fi
if ((${#warm_ms[@]})); then
  echo "first-pass: pass time after the first second (warm runs): median $(median "${warm_ms[@]}") ms of ${#warm_ms[@]} passes"
fi
exit "$status"
