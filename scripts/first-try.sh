#!/usr/bin/env bash
# Follows the README as a newcomer does, in a new home folder: its line that installs the module
# into a virtual environment, then the steps of its first try, whose example must print what the
# README says. Takes each from the README's text, so that the text cannot go stale. Needs what
# `make demo` installs and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "first-try.sh: $*" >&2
  exit 1
}

# The lines of the first fenced block of LANGUAGE after the heading HEADING.
block() {
  awk -v heading="$1" -v fence='```'"$2" '
    $0 == heading { section = 1; next }
    section && /^## / { exit }
    section && inside && $0 == "```" { exit }
    section && inside { print }
    section && $0 == fence { inside = 1 }' README.md
}

venv_line=$(grep '^python3 -m venv ' README.md) || fail "the README has no line that makes a virtual environment"
[[ $(wc -l <<<"$venv_line") == 1 ]] || fail "the README has more than one line that makes a virtual environment"
steps=$(block '## A first try, without a server' sh)
example=$(block '## A first try, without a server' python)
# shellcheck disable=SC2016 # the backquotes of Markdown
expected=$(sed -n 's/^It prints `\([^`]*\)`.*/\1/p' README.md)
[[ -n $steps && -n $example && -n $expected ]] || fail "the README's first try has lost its steps, example or output"

# The compiler cache stays the user's, so that pip's build finds what make compiled.
export CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir 2>/dev/null || true)}
[[ -n $CCACHE_DIR ]] || unset CCACHE_DIR
home=$(mktemp -d -t xelvantis-home-XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home
echo "$example" >"$HOME/example.py"

echo "$venv_line"
bash -euo pipefail -c "$venv_line" >"$HOME/pip.log" 2>&1 || { cat "$HOME/pip.log"; fail "the README's venv line failed"; }
printf '%s\n' "$steps"
printed=$(bash -euo pipefail -c "$steps") || fail "the README's first try failed"
echo "$printed"
[[ $printed == "$expected" ]] || fail "the README's example printed the above, where the README says: $expected"
