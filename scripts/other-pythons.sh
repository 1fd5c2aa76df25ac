#!/usr/bin/env bash
# Prints the interpreters at both ends of the supported range, 3.7 and 3.13, one a line. Looks in
# pyenv and on the path. Under CI (CI set) a missing one fails by name; elsewhere it is left out with
# a warning, and the newest interpreter found stands in for 3.13.
set -euo pipefail

found=$(
  for python in "${PYENV_ROOT:-$HOME/.pyenv}"/versions/*/bin/python3 $(compgen -c python3. | grep -E '^python3\.[0-9]+$'); do
    "$python" -c 'import sys; print(sys.version_info[1], sys.executable)' 2>/dev/null || true
  done | sort -n
)

missing() {
  if [[ -n ${CI-} ]]; then
    echo "No Python 3.$1 here, which CI must test: install it with pyenv (pyenv install 3.$1)" >&2
    exit 1
  fi
  echo "No Python 3.$1 here, so $2; pyenv can install it." >&2
}

grep -m 1 '^7 ' <<<"$found" | cut -d ' ' -f 2- || missing 7 "3.7 goes untested"
if ! grep -m 1 '^13 ' <<<"$found" | cut -d ' ' -f 2-; then
  newest=$(tail -n 1 <<<"$found")
  if [[ -z $newest ]]; then
    missing 13 "no other Python is tested"
  else
    missing 13 "3.13 goes untested and 3.${newest%% *} stands in"
    echo "${newest#* }"
  fi
fi
