#!/usr/bin/env bash
# tidy.sh JOBS [all]: runs clang-tidy over the sources of src/, tools/ and tests/ that changed since
# the last tag or the last change to a .clang-tidy, whichever is later, and over every source that
# includes a header that changed. With `all`, or with no such commit, it takes every source.
# The headers that a source includes come from the last build in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
args=(-quiet -j "$1" -p "$build" -extra-arg=-Wno-unknown-warning-option
  -extra-arg=-Wno-ignored-optimization-argument)
everything() { exec run-clang-tidy "${args[@]}" "^$PWD/(src|tools|tests)/"; }

[[ ${2:-} != all ]] || everything
tag=$(git describe --tags --abbrev=0 2>/dev/null || true)
settings=(.clang-tidy tests/.clang-tidy)
config=$(git log -1 --format=%H -- "${settings[@]}" 2>/dev/null || true)
base=$tag
if [[ -z $tag ]] || { [[ -n $config ]] && ! git merge-base --is-ancestor "$config" "$tag"; }; then
  base=$config
fi
if [[ -z $base ]] || ! git diff --quiet "$base" -- "${settings[@]}"; then everything; fi

changed=$({
  git diff --name-only "$base" -- src tools tests
  git ls-files --others --exclude-standard -- src tools tests
} | grep -E '\.(c|cpp|h)$' || true)
deps=$(ninja -C "$build" -t deps 2>/dev/null || true)
[[ -n $deps ]] || everything

# Each object's first dependency is its source; headers are seen through build/release/include.
mapfile -t sources < <(awk -v changed="$changed" '
  BEGIN { n = split(changed, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
  /^[^ ]/ { source = ""; first = 1; next }
  /^ +/ {
    path = $1
    sub(/^(\.\.\/)+/, "", path)
    sub(/^include\/[^\/]+\//, "src/", path)
    if (first) { source = path; first = 0 }
    if (source ~ /^(src|tools|tests)\// && path in wanted) { print source; source = "" }
  }' <<<"$deps" | sort -u)

if ((${#sources[@]} == 0)); then
  echo "tidy: no source of src/, tools/ or tests/ has changed since $base"
  exit 0
fi
echo "tidy: the sources that changed since $base, or include what did: ${#sources[@]}"
patterns=()
for source in "${sources[@]}"; do patterns+=("^$PWD/${source//./\\.}\$"); done
run-clang-tidy "${args[@]}" "${patterns[@]}"
