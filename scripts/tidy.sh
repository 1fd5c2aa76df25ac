#!/usr/bin/env bash
# tidy.sh JOBS [all]: runs clang-tidy over the sources of src/, tools/, tests/, bench/ and examples/
# that changed since the last tag or the last change to a .clang-tidy, whichever is later, and over
# every source that includes a header that changed. With `all`, or with no such commit, it takes
# every source. The headers that a source includes come from the last build in build/release.
#
# A source that passed is remembered in ~/.cache/xelvantis/tidy (XDG_CACHE_HOME moves it) by a
# digest of all that clang-tidy reads of it: its text with every header and comment, as the
# preprocessor gives it, its command, every .clang-tidy and clang-tidy's version, with the checkout's
# own path left out. It is checked again only when one of those changes, in any checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
jobs=$1
cache=${XDG_CACHE_HOME:-$HOME/.cache}/xelvantis/tidy
unused_days=14 # a digest that no run has met for this long is removed
warnings='-Wno-unknown-warning-option -Wno-ignored-optimization-argument'

# Runs clang-tidy over each source of the build whose path matches the extended regular expression
# $1, in $jobs processes at a time, and fails if any of them fails.
run() {
  mkdir -p "$cache"
  find "$cache" -type f -mtime +"$unused_days" -delete
  local status=0
  list=$(mktemp)
  passed=$(mktemp)
  trap 'rm -f "$list" "$passed"' EXIT
  python3 -c '
import json, re, sys
entries = json.load(open(sys.argv[1]))
for entry in entries:
    if re.search(sys.argv[2], entry["file"]):
        print(entry["directory"], entry["command"], entry["file"], sep="\t")' \
    "$build/compile_commands.json" "$1" | sort -t $'\t' -k 3,3 -u >"$list"
  settings_digest=$( (clang-tidy --version && echo "$warnings" &&
    find . -name .clang-tidy -not -path './build/*' | sort | xargs cat) | sha256sum)
  # The checkout's path as a regular expression, for sed.
  checkout=$(printf '%s' "$PWD" | sed 's/[][\.*^$]/\\&/g')
  export build cache passed settings_digest checkout warnings
  export -f one
  echo "tidy: $(wc -l <"$list") sources"
  # shellcheck disable=SC2016 # expanded by that shell
  xargs -d '\n' -P "$jobs" -n 1 bash -c 'one "$1"' one <"$list" || status=$?
  echo "tidy: $(wc -l <"$passed") of them had passed as they are and were not checked again"
  return "$status"
}

# one "DIRECTORY<tab>COMMAND<tab>FILE": clang-tidy over FILE, unless it passed as it is.
one() {
  local directory command file digest output status=0 options
  set -o pipefail # a digest of a failed step would stand for what it never read
  IFS=$'\t' read -r directory command file <<<"$1"
  read -ra options <<<"$warnings"
  # The compiler's command, with the preprocessor's output, comments kept, in place of the object.
  command=$(sed -E 's/^[^ ]+/clang++/; s/ -o [^ ]+ / /; s/ -c / -E -C /' <<<"$command")
  digest=$({ echo "$settings_digest" && echo "$1" && (cd "$directory" && eval "$command -w"); } |
    sed "s"$'\1'"$checkout"$'\1'"."$'\1'"g" | sha256sum | cut -c 1-64) || digest=
  if [[ -n $digest && -e $cache/$digest ]]; then
    touch "$cache/$digest"
    echo "$file" >>"$passed"
    return
  fi
  output=$(clang-tidy -quiet -p "$build" "${options[@]/#/-extra-arg=}" "$file" 2>&1) || status=$?
  output=$(grep -vE '^[0-9]+ warnings? generated\.$' <<<"$output" || true)
  [[ -z $output ]] || printf '%s\n' "$output"
  if ((status == 0)) && [[ -n $digest ]]; then touch "$cache/$digest"; fi
  return "$status"
}

everything() {
  run "^$PWD/(src|tools|tests|bench|examples)/"
  exit
}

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
  git diff --name-only "$base" -- src tools tests bench examples
  git ls-files --others --exclude-standard -- src tools tests bench examples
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
    if (source ~ /^(src|tools|tests|bench|examples)\// && path in wanted) { print source; source = "" }
  }' <<<"$deps" | sort -u)

if ((${#sources[@]} == 0)); then
  echo "tidy: no source of src/, tools/, tests/, bench/ or examples/ has changed since $base"
  exit 0
fi
echo "tidy: the sources that changed since $base, or include what did: ${#sources[@]}"
pattern=
for source in "${sources[@]}"; do pattern+="|${source//./\\.}"; done
run "^$PWD/(${pattern#|})\$"
