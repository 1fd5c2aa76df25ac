"""Times the module, through each build of the stand-in, against bare calls on the same embedded engine.

    driver.py PEER DATABASE                  every figure; PEER is the program of driver_peer.c
    driver.py DATABASE WORK COUNT [LIBRARY]  one round of ours, as the peer takes its arguments
    driver.py DATABASE                       only the tables that the rounds read and write
"""

import datetime
import statistics
import subprocess
import sys
import time

import xelvantis

ROUNDS = 9
# Each client library that the module is timed through, the suffix of its figures, and their goal.
LIBRARIES = (("libgds-classic.so", "-classic", 1.10), ("libgds.so", "", 1.15))
COLUMNS = "(ID integer primary key, BIG bigint, REAL_ double precision, NAME varchar(40), MOMENT timestamp)"
BY_KEY = "select * from SOURCE where ID = ?"


def connect(database, library="libgds.so"):
    return xelvantis.connect(
        Database=database, User="SYSDBA", Charset="UTF8", Autocommit=False, ClientLibrary=library
    )


def make_rows(count):
    start = datetime.datetime(2023, 2, 25)
    return [
        (id, id * 1000003, id / 7, "name number %d" % id, start + datetime.timedelta(seconds=id))
        for id in range(count)
    ]


def one_round(database, work, count, library="libgds.so"):
    connection = connect(database, library)
    rows = make_rows(count) if work == "insert" else None
    start = time.perf_counter()
    cursor = connection.cursor()
    if work == "fetch":
        rows = cursor.execute("select * from SOURCE").fetchall()
    elif work == "insert":
        cursor.executemany("insert into SINK values (?, ?, ?, ?, ?)", rows)
    else:
        rows = [cursor.execute(BY_KEY, key).fetchall()[0] for key in range(count)]
    print(time.perf_counter() - start)
    assert len(rows) == count
    connection.close()


def report(name, goal, ratio, ours, peer, unit, best=""):
    print(f"{name} ratio={ratio:.2f} goal={goal:.2f}{best} ours={ours:.3f}{unit} peer={peer:.3f}{unit}", flush=True)


def seconds(command):
    return float(subprocess.check_output(command))


def rounds(sides):
    """Runs each side, a command that prints its seconds, in ROUNDS rounds; returns each side's times.

    Other work on the machine changes its speed from one second to the next, so the best time of
    one side and the best of another may come from a quiet moment and a busy one. The sides of a
    round run next to each other, every other round in the reverse order, so that the ratio of a
    round compares like with like.
    """
    times = []
    for count in range(ROUNDS):
        order = range(len(sides)) if count % 2 == 0 else reversed(range(len(sides)))
        one = {index: seconds(sides[index]) for index in order}
        times.append([one[index] for index in range(len(sides))])
    return list(zip(*times))


def report_rounds(name, goal, ours, peer):
    """Reports the median of the rounds' ratios, then the ratio of the two sides' best times and
    those times: the best of the interleaved rounds, which a quiet moment for one side can flatter."""
    ratio = statistics.median(mine / theirs for mine, theirs in zip(ours, peer))
    best = min(ours) / min(peer)
    report(name, goal, ratio, min(ours) * 1000, min(peer) * 1000, "ms", f" best={best:.2f}")


def compare(name, goal, ours, peer):
    report_rounds(name, goal, *rounds([ours, peer]))


def compare_libraries(name, ours, peer):
    """Times `ours` through each library in the same rounds as the peer; `ours` takes the library."""
    times = rounds([ours(library) for library, _, _ in LIBRARIES] + [peer])
    for (_, suffix, goal), mine in zip(LIBRARIES, times):
        report_rounds(name + suffix, goal, mine, times[-1])


def importing(module):
    script = "from time import perf_counter as now; start = now(); import %s; print(now() - start)"
    return [sys.executable, "-S", "-c", script % module]


def resident_mebibytes():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS")) / 1024


def memory(database):
    connection = connect(database)
    cursor = connection.cursor()
    sizes = []
    for count in (10_000, 990_000):
        for index in range(count):
            cursor.execute(BY_KEY, index % 1000).fetchall()
        sizes.append(resident_mebibytes())
    connection.close()
    report("driver-memory", 1.05, sizes[1] / sizes[0], sizes[1], sizes[0], "MiB")


def make_tables(database):
    connection = connect(database)
    cursor = connection.cursor()
    for table in ("SOURCE", "SINK"):
        cursor.execute("create table %s %s" % (table, COLUMNS))
    connection.commit()
    cursor.executemany("insert into SOURCE values (?, ?, ?, ?, ?)", make_rows(100_000))
    connection.commit()
    connection.close()


def main(peer, database):
    make_tables(database)
    for name, work, count in (
        ("fetchall", "fetch", 100_000),
        ("executemany", "insert", 20_000),
        ("select-by-key", "select", 3_000),
    ):
        arguments = [database, work, str(count)]
        ours = lambda library: [sys.executable, __file__] + arguments + [library]
        compare_libraries("driver-" + name, ours, [peer] + arguments)
    compare("driver-import", 1.5, importing("xelvantis"), importing("sqlite3"))
    memory(database)


if len(sys.argv) in (4, 5):
    one_round(sys.argv[1], sys.argv[2], int(sys.argv[3]), *sys.argv[4:])
elif len(sys.argv) == 2:
    make_tables(sys.argv[1])
else:
    main(*sys.argv[1:])
