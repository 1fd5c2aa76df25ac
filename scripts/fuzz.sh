#!/usr/bin/env bash
# fuzz.sh SECONDS JOBS [NAME...]: runs tests/fuzz/NAME_fuzz.cpp, or every target, side by side.
# Each keeps its corpus, its log and any failing input in build/fuzz/runs/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."

export seconds=$1
jobs=$2
names=("${@:3}")
((${#names[@]})) || mapfile -t names < <(basename --suffix=_fuzz.cpp tests/fuzz/*_fuzz.cpp)

fuzz() {
  local run=build/fuzz/runs/$1
  mkdir -p "$run/corpus"
  [[ ! -d tests/fuzz/seeds/$1 ]] || cp "tests/fuzz/seeds/$1"/* "$run/corpus"
  if "build/fuzz/bin/$1_fuzz" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$run/" \
    "$run/corpus" >"$run/log" 2>&1; then
    echo "$1: $(tail -n 1 "$run/log")"
  else
    echo "$1: FAILED, see $run/log"
    return 1
  fi
}
export -f fuzz

cmake --build build/fuzz --parallel "$jobs" --target "${names[@]/%/_fuzz}"
printf '%s\n' "${names[@]}" | xargs --max-procs="$jobs" -I{} bash -c 'fuzz {}'
