"""Writes the list of the module's functions that every select by key runs, in the order in which
a select first calls them, for the module's link to lay first in its code
(src/python/hot_functions.txt).

    firebird.sh database hot_functions.py OUT

with PYTHONPATH and LD_LIBRARY_PATH as driver.py has them. Counts the calls under callgrind in two
runs of driver.py's turns of selects by key, of two counts, through each client library, with and
without the defaults: a function is listed when each select of the longer run's extra turns calls
it, and then only once, by the first of those runs that calls it.
"""

import collections
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import xelvantis

DRIVER = str(Path(__file__).resolve().parent / "driver.py")
# Selects in a turn, and the pairs of turns of the two runs: each side runs (LONG - SHORT) * TURN
# more selects in the longer.
TURN, SHORT, LONG = 10, 5, 35
RUNS = [("libgds.so", []), ("libgds-classic.so", []), ("libgds.so", ["defaults"]),
        ("libgds-classic.so", ["defaults"])]


def calls_of(database, library, extra, pairs, out):
    """The calls into the module's functions, as {(caller, site, callee): count}, with the site in
    the caller when the caller is the module's and None when it is not."""
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                    sys.executable, DRIVER, database, "turns", "select", str(TURN), str(pairs),
                    library, *extra],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    module = os.path.basename(xelvantis.__file__)
    names = {"ob": {}, "fn": {}}
    calls = collections.Counter()
    ob = fn = cob = cfn = None
    position = 0
    count = None

    def name(kind, text):
        number, given = re.match(r"\((\d+)\)(?: (.*))?", text.strip()).groups()
        if given is not None:
            names[kind][number] = given
        return names[kind][number]

    for line in open(out):
        if line[0] in "0+-*":
            first = line.split()[0]
            position = position if first == "*" else position + int(first, 0) if first[0] in "+-" \
                else int(first, 0)
            if count is not None:
                if os.path.basename(cob) == module:
                    calls[fn, position if os.path.basename(ob) == module else None, cfn] += count
                count, cob = None, ob  # a call names its callee's object when it is another
        elif line.startswith("ob="):
            ob = cob = name("ob", line[3:])
        elif line.startswith("fn="):
            fn, cob = name("fn", line[3:]), ob
        elif line.startswith("cob="):
            cob = name("ob", line[4:])
        elif line.startswith("cfn="):
            cfn = name("fn", line[4:])
        elif line.startswith("calls="):
            count = int(line[6:].split()[0])
    return calls


def order_of(short, long, selects):
    """The functions called at least once a select, depth first from those that Python calls, each
    function's calls in the order of their sites in it."""
    per_select = {key: n - short.get(key, 0) for key, n in long.items()}
    callees = collections.defaultdict(list)
    entries = []
    for (caller, site, callee), n in per_select.items():
        if n >= selects:
            if site is None:
                entries.append(callee)
            else:
                callees[caller].append((site, callee))
    order = []

    def visit(function):
        if function not in order:
            order.append(function)
            for _, callee in sorted(callees[function]):
                visit(callee)

    # execute before fetchall, as a select by key calls them
    for entry in sorted(set(entries), key=lambda entry: ("Execute" not in entry, entry)):
        visit(entry)
    return order


def symbols():
    """Each demangled name of the module's functions, with its mangled names (a constructor has
    two, of which one names the section)."""
    listing = subprocess.run(["nm", "--defined-only", xelvantis.__file__], check=True,
                             capture_output=True, text=True).stdout.split()
    mangled = listing[2::3]
    demangled = subprocess.run(["c++filt"], input="\n".join(mangled), check=True,
                               capture_output=True, text=True).stdout.split("\n")
    found = collections.defaultdict(list)
    for plain, name in zip(demangled, mangled):
        found[plain].append(name)
    return found


def main(out, database):
    subprocess.run([sys.executable, DRIVER, database], check=True, stdout=subprocess.DEVNULL)
    order = []
    with tempfile.TemporaryDirectory() as folder:
        for library, extra in RUNS:
            short, long = (calls_of(database, library, extra, pairs, f"{folder}/{pairs}.out")
                           for pairs in (SHORT, LONG))
            order += [f for f in order_of(short, long, (LONG - SHORT) * TURN) if f not in order]
    mangled = symbols()
    with open(out, "w") as listing:
        listing.write("# Written by bench/hot_functions.py: what each select by key runs, in the\n"
                      "# order of its first calls.\n")
        for function in order:
            for name in sorted(mangled.get(function, [])):
                listing.write(name + "\n")


main(*sys.argv[1:])
