#!/usr/bin/env bash
# Prints the interpreters at both ends of the supported range: 3.7, and the newest that this machine
# has. Looks in pyenv and on the path, and says so when there is no 3.7.
set -euo pipefail

found=$(
  for python in "${PYENV_ROOT:-$HOME/.pyenv}"/versions/*/bin/python3 $(compgen -c python3. | grep -E '^python3\.[0-9]+$'); do
    "$python" -c 'import sys; print(sys.version_info[1], sys.executable)' 2>/dev/null || true
  done | sort -n
)
grep -m 1 '^7 ' <<<"$found" | cut -d ' ' -f 2- ||
  echo "No Python 3.7 here, so it goes untested; pyenv can install it." >&2
tail -n 1 <<<"$found" | cut -d ' ' -f 2-
