#!/usr/bin/env bash
# Writes src/python/section_order.txt: the module's functions that a select by key runs, the
# busiest first. A release links them side by side, so that they share the processor's caches.
# Run it on a release build after a change to that path. It needs valgrind.
#
#   scripts/order-functions.sh
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."

if (($# == 0)); then
  command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 1; }
  exec scripts/firebird.sh database "$0" # Runs this again with a new database's path.
fi

profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
export PYTHONPATH=build/release/lib LD_LIBRARY_PATH=build/release/lib
python=$(${PYTHON:-python3} -c 'import sys; print(sys.executable)')
"$python" bench/driver.py "$1"
# What 301 selects run beyond what 1 runs is what each select runs, without the start.
for count in 1 301; do
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$profiles/$count" \
    "$python" bench/driver.py "$1" select $count >/dev/null 2>&1
done

"$python" - "$profiles" >src/python/section_order.txt <<'PYTHON'
import re
import subprocess
import sys

def instructions(profile):
    """The instructions that each function of the module ran."""
    report = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", profile],
                            capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in report.splitlines():
        found = re.match(r"\s*([\d,]+) \(.*?\)\s+\S*:(\S+) \[\S*/xelvantis\.[^]]*\]$", line)
        if found:
            counts[found[2]] = int(found[1].replace(",", ""))
    return counts

once, many = (instructions(f"{sys.argv[1]}/{count}") for count in (1, 301))
each = {name: (count - once.get(name, 0)) / 300 for name, count in many.items()}
print("# Written by scripts/order-functions.sh: the functions that a select by key runs.")
# A build from a profile puts the functions that its training ran often under ".text.hot.".
for name in sorted((name for name in each if each[name] >= 1), key=lambda name: -each[name]):
    print(".text.hot." + name)
    print(".text." + name)
PYTHON
