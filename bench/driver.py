"""Times the module, through each build of the stand-in, against the least extension of the same
client calls (driver_floor.cpp) and, for information, a C program of bare calls, on the same
embedded engine.

    driver.py PEER DATABASE                         every figure; PEER is the program of driver_peer.c
    driver.py DATABASE WORK COUNT [LIBRARY [SIDE]]  one round of ours, or of the extension when SIDE
                                                    is "floor", as the peer takes its arguments
    driver.py DATABASE turns WORK COUNT PAIRS LIBRARY [defaults]
                                                    the seconds of ours and of the extension in each
                                                    of PAIRS pairs of turns of COUNT rows or selects;
                                                    with "defaults", both connect as a user's
                                                    connect() does
    driver.py DATABASE batch COUNT LIBRARY SIDE [defaults]
                                                    the memory of one executemany of COUNT rows
    driver.py DATABASE                              only the tables that the rounds read and write

A DATABASE of the form "127.0.0.1/PORT:PATH" is a server's, on loopback, whose login is SYSDBA with
SERVED_PASSWORD; there the extension sends one execution a row.

The rows named "-defaults" connect as a user's connect() does, with no more than the login: no
character set, so that each text column travels in its own, and autocommit on, so that each call is
committed retaining as it ends. The other rows connect with UTF8 and autocommit off.
"""

import datetime
import gc
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import xelvantis

# The rounds, each side in a process of its own, of the import, and of the module against the C
# program. The C program's engine holds the database that it opens alone; taking turns with this
# process on a copy of it, each of its turns would start on caches that this process had filled: a
# select took a fifth to two fifths longer than alone.
ROUNDS = 9
PEER_ROUNDS = 4
# Each client library that the module is timed through, and the suffix of its figures.
LIBRARIES = (("libgds-classic.so", "-classic"), ("libgds.so", ""))
COLUMNS = "(ID integer primary key, BIG bigint, REAL_ double precision, NAME varchar(40), MOMENT timestamp)"
BY_KEY = "select * from SOURCE where ID = ?"
INSERT = "insert into SINK values (?, ?, ?, ?, ?)"
# The tables that an executemany inserts into, the same in all but name: in a pair of turns, each
# side takes one of them.
SINKS = ("SINK", "SINK2")
SOURCE_ROWS = 100_000
# Each work: its name, its argument, its count in a round, the goal against the extension, and the
# count of a turn and the pairs of turns that time it against the extension. A turn of fetchall or
# executemany is one whole call of the work's count, so that what a call costs once weighs in a turn
# as in the work; the longer turns of executemany, whose pairs spread wider, come in more pairs.
WORKS = (
    ("fetchall", "fetch", SOURCE_ROWS, 1.05, SOURCE_ROWS, 14),
    ("executemany", "insert", 20_000, 1.10, 20_000, 30),
    ("select-by-key", "select", 3_000, 1.15, 100, 120),
)
BATCH_ROWS = 1_000_000
# An executemany of as many rows through a server of the tests' kind on loopback, against the
# extension sending one execution a row, each followed by its count, as a user's own loop would.
# Through libgds-classic.so the server is Firebird and the module sends EXECUTE BLOCK statements;
# through libgds.so the server is not, and both send one execution a row.
SERVED_ROWS = 20_000
SERVED_PAIRS = 15
SERVED_GOALS = {"libgds-classic.so": 0.5, "libgds.so": 1.10}
SERVED_PASSWORD = "bench"
FIREBIRD = str(Path(__file__).resolve().parents[1] / "scripts" / "firebird.sh")


def served(database):
    """The host, port and path of a server's database, or None for a file."""
    head, colon, path = database.partition(":")
    host, slash, port = head.partition("/")
    return (host, int(port), path) if colon and slash else None


def connect(database, library="libgds.so", defaults=False):
    where = served(database)
    login = dict(Server=where[0], Port=where[1], Password=SERVED_PASSWORD) if where else {}
    settings = {} if defaults else dict(Charset="UTF8", Autocommit=False)
    return xelvantis.connect(
        Database=where[2] if where else database, User="SYSDBA", ClientLibrary=library, **settings,
        **login
    )


def make_rows(count):
    start = datetime.datetime(2023, 2, 25)
    return [
        (id, id * 1000003, id / 7, "name number %d" % id, start + datetime.timedelta(seconds=id))
        for id in range(count)
    ]


class Floor:
    """The extension behind the face of a connection and a cursor, for what the bench does besides
    timing: the calls of one round, in the same order."""

    def __init__(self, database, library, defaults=False):
        global driver_floor
        import driver_floor  # only where the bench's build put it

        self.by_row = served(database) is not None
        driver_floor.connect(database, library, SERVED_PASSWORD if self.by_row else None, defaults)

    def cursor(self):
        driver_floor.begin()
        return self

    def execute(self, sql, *parameters):
        self.rows = driver_floor.query(sql, parameters)
        return self

    def fetchall(self):
        return self.rows

    def executemany(self, sql, rows):
        self.rowcount = driver_floor.executemany(sql, rows, self.by_row)

    def rollback(self):
        driver_floor.rollback()

    def empty_sink(self, sink="SINK"):
        driver_floor.executemany("delete from " + sink, [()], True)

    def close(self):
        driver_floor.close()


def open_side(database, library, side, defaults=False):
    opening = Floor if side == "floor" else connect
    return opening(database, library, defaults)


def work_on(cursor, work, values, insert=INSERT):
    """Does one round's or turn's work: fetches the whole SOURCE, inserts `values`, a list of rows,
    with `insert`, or selects the row of each key in `values`; returns the rows that it fetched, or
    the rows affected. The extension's work calls it straight, without the face of a cursor, which
    would only slow it."""
    if isinstance(cursor, Floor):
        if work == "fetch":
            return driver_floor.query("select * from SOURCE", ())
        if work == "insert":
            return driver_floor.executemany(insert, values, cursor.by_row)
        query = driver_floor.query
        return [query(BY_KEY, (key,))[0] for key in values]
    if work == "fetch":
        return cursor.execute("select * from SOURCE").fetchall()
    if work == "insert":
        cursor.executemany(insert, values)
        return cursor.rowcount
    return [cursor.execute(BY_KEY, key).fetchall()[0] for key in values]


def values_of(work, count, first=0):
    """What a work of `count` takes: the rows to insert, or the keys to select from `first` on."""
    if work == "insert":
        return make_rows(count)
    return list(range(first, first + count)) if work == "select" else None


def one_round(database, work, count, library="libgds.so", side="ours"):
    connection = open_side(database, library, side)
    values = values_of(work, count)
    start = time.perf_counter()
    cursor = connection.cursor()
    result = work_on(cursor, work, values)
    print(time.perf_counter() - start)
    assert result == count if work == "insert" else len(result) == count
    connection.close()


def stored_rows(cursor, sink="SINK"):
    return cursor.execute("select count(*) from " + sink).fetchall()[0][0]


def turns(database, work, count, pairs, library, defaults=False):
    """Prints the seconds of ours and of the extension in each of `pairs` pairs of turns, both sides
    in this process on the same engine and database, after a turn of each to warm up.

    The sides of a pair run next to each other, every other pair in the reverse order, so that the
    ratio of a pair compares like with like on a machine whose speed changes from one moment to the
    next. Both take the same Python objects: the same rows to insert and, in a pair, the same keys.
    Outside the timed turn, each side's result is checked and let go, and the garbage collector
    runs, which is off during the turns.

    An executemany turn inserts into one of SINKS, the other side's turn of the pair into the other,
    so that the second turn need not wait for the first one's rows to go; each side takes each
    table, first and second, once in every four pairs. Each side counts the rows that it inserted
    after its turn, and after the pair rolls them back; with `defaults`, whose autocommit has
    committed them, it deletes them first. Then both sides end their transactions and count the
    tables again, which reads them to the end in transactions that no other predates. The engine
    keeps the versions of deleted rows, and their keys in the index, until no transaction can see
    them, and removes them when a reader next meets them: left to a side's next turn, they would
    have it check each key that it inserts against them. So every turn inserts into an empty table
    with nothing left to collect, with the other side's turn next to it.
    """
    sides = [connect(database, library, defaults), Floor(database, library, defaults)]
    cursors = [side.cursor() for side in sides]
    source = make_rows(SOURCE_ROWS)
    values = values_of(work, count)
    expected = count if work == "insert" else source
    gc.disable()
    gc.freeze()  # what lives through every turn: the collections between turns pass it by
    for pair in range(-1, pairs):
        if work == "select":
            values = values_of(work, count, pair % (SOURCE_ROWS // count) * count)
            expected = [source[key] for key in values]
        # Each side takes each table, first and second, once in every four pairs.
        sinks = [SINKS[(index + pair // 2) % 2] for index in (0, 1)]
        inserts = [INSERT.replace("SINK", sink) for sink in sinks]
        seconds = [0.0, 0.0]
        for index in (0, 1) if pair % 2 == 0 else (1, 0):
            cursor = cursors[index]
            gc.collect()
            start = time.perf_counter()
            result = work_on(cursor, work, values, inserts[index])
            seconds[index] = time.perf_counter() - start
            if result != expected or (work == "insert" and stored_rows(cursor, sinks[index]) != count):
                sys.exit(f"a turn of the {work} through {library} gave other rows than it should")
            del result
        if work == "insert":
            if defaults:
                for side, cursor, sink in zip(sides, cursors, sinks):
                    empty_sink(side, cursor, sink)
            for side in sides:
                side.rollback()
            if any(stored_rows(cursor, sink) != 0 for cursor, sink in zip(cursors, sinks)):
                sys.exit(f"the rollback of the {work} through {library} left rows")
        if pair >= 0:
            print(*seconds, flush=True)
    for side in sides:
        side.close()
    gc.unfreeze()
    gc.enable()


def empty_sink(side, cursor, sink="SINK"):
    if isinstance(side, Floor):
        side.empty_sink(sink)
    else:
        cursor.execute("delete from " + sink)


# What ends or starts a transaction, whose calls the extension makes as the module does.
TRANSACTION_CALLS = ("isc_start_multiple", "isc_commit_retaining", "isc_commit_transaction",
                     "isc_rollback_transaction", "isc_rollback_retaining")


def transaction_calls(library):
    """The stand-in's count of each of TRANSACTION_CALLS since the last call of this, which starts
    the counts again."""
    import ctypes

    stand_in = ctypes.CDLL(library)  # the one that the module and the extension loaded
    stand_in.standin_fault_calls.argtypes = [ctypes.c_char_p]
    counts = [stand_in.standin_fault_calls(name.encode()) for name in TRANSACTION_CALLS]
    stand_in.standin_fault_reset()
    return counts


def check(database):
    """Fails unless the extension gives each work's rows as the cursor does, with the same types,
    and stores the same rows; and, with the defaults, unless it starts and ends transactions with
    the same calls."""
    for library, _ in LIBRARIES:
        for defaults in (False, True):
            for _, work, *_ in WORKS:
                results = []
                for side in ("ours", "floor"):
                    connection = open_side(database, library, side, defaults)
                    cursor = connection.cursor()
                    transaction_calls(library)
                    result = work_on(cursor, work, values_of(work, 1000))
                    calls = transaction_calls(library)
                    stored = cursor.execute("select * from SINK order by ID").fetchall()
                    rows = (result if isinstance(result, list) else []) + stored
                    results.append([result, stored, [[type(value) for value in row] for row in rows],
                                    calls if defaults else None])
                    if defaults and work == "insert":
                        empty_sink(connection, cursor)
                    connection.close()
                if results[0] != results[1] or (work == "insert" and results[0][1] != make_rows(1000)):
                    sys.exit(f"the extension's {work} through {library} differs from the cursor's"
                             + (" with the defaults" if defaults else ""))


def batch_memory(database, count, library, side, defaults=False):
    """Prints, in MiB, how much more than before one executemany of `count` rows held at its peak,
    and kept after it returned."""
    connection = open_side(database, library, side, defaults)
    cursor = connection.cursor()
    rows = make_rows(count)
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")  # the peak starts again from now
    before = status_mebibytes("VmRSS")
    cursor.executemany(INSERT, rows)
    print(status_mebibytes("VmHWM") - before, status_mebibytes("VmRSS") - before)
    if defaults:  # committed: they go, so that the next batch inserts into an empty table again
        empty_sink(connection, cursor)
    connection.close()


def report(name, goal, ratio, ours, peer, unit, spread=""):
    """Reports a ratio against its goal; without a goal, for information."""
    aim = f"goal={goal:.2f}" if goal else "goal=-"
    print(f"{name} ratio={ratio:.2f} {aim}{spread} ours={ours:.3f}{unit} peer={peer:.3f}{unit}", flush=True)


def seconds(command):
    return float(subprocess.check_output(command))


def rounds(sides, count=ROUNDS):
    """Runs each side, a command that prints its seconds, in `count` rounds; returns each side's times.

    Other work on the machine changes its speed from one second to the next, so the best time of
    one side and the best of another may come from a quiet moment and a busy one. The sides of a
    round run next to each other, every other round in the reverse order, so that the ratio of a
    round compares like with like; but a round of processes that each start, attach and end spans
    more than those moments, so its ratios spread wide.
    """
    times = []
    for number in range(count):
        order = range(len(sides)) if number % 2 == 0 else reversed(range(len(sides)))
        one = {index: seconds(sides[index]) for index in order}
        times.append([one[index] for index in range(len(sides))])
    return list(zip(*times))


def report_rounds(name, goal, ours, peer):
    """Reports the median of the rounds' ratios and their spread, then the ratio of the two sides'
    best times and those times: the best of the interleaved rounds, which a quiet moment for one side
    can flatter."""
    ratios = sorted(mine / theirs for mine, theirs in zip(ours, peer))
    best = min(ours) / min(peer)
    spread = f" spread={ratios[0]:.2f}-{ratios[-1]:.2f} best={best:.2f}"
    report(name, goal, statistics.median(ratios), min(ours) * 1000, min(peer) * 1000, "ms", spread)


def compare(name, goal, ours, peer):
    report_rounds(name, goal, *rounds([ours, peer]))


def report_turns(name, goal, command):
    """Reports the median of the ratios of the pairs of turns that `command` prints, with their
    lowest and highest and their quartiles, then each side's median time of a turn."""
    pairs = [[float(figure) for figure in line.split()]
             for line in subprocess.check_output(command).splitlines()]
    ratios = sorted(mine / theirs for mine, theirs in pairs)
    low, _, high = statistics.quantiles(ratios, n=4)
    spread = (f" spread={ratios[0]:.2f}-{ratios[-1]:.2f} quartiles={low:.2f}-{high:.2f}"
              f" pairs={len(ratios)}")
    ours, floor = (statistics.median(side) * 1000 for side in zip(*pairs))
    report(name, goal, statistics.median(ratios), ours, floor, "ms", spread)


def compare_libraries(database, peer, name, work, count, goal, turn, pairs):
    """Times ours against the extension through each library in pairs of turns in one process, then
    ours through each library against the C program in rounds of processes."""
    for library, suffix in LIBRARIES:
        command = [sys.executable, __file__, database, "turns", work, str(turn), str(pairs), library]
        report_turns(f"driver-{name}-pyfloor{suffix}", goal, command)
        report_turns(f"driver-{name}-defaults-pyfloor{suffix}", goal, command + ["defaults"])
    arguments = [database, work, str(count)]
    sides = [[sys.executable, __file__] + arguments + [library] for library, _ in LIBRARIES]
    times = rounds(sides + [[peer] + arguments], PEER_ROUNDS)
    for index, (_, suffix) in enumerate(LIBRARIES):
        report_rounds(f"driver-{name}-c{suffix}", None, times[index], times[-1])


def importing(module):
    script = "from time import perf_counter as now; start = now(); import %s; print(now() - start)"
    return [sys.executable, "-S", "-c", script % module]


def status_mebibytes(field):
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field)) / 1024


def memory(database, defaults=False):
    connection = connect(database, defaults=defaults)
    cursor = connection.cursor()
    sizes = []
    for count in (10_000, 990_000):
        for index in range(count):
            cursor.execute(BY_KEY, index % 1000).fetchall()
        sizes.append(status_mebibytes("VmRSS"))
    connection.close()
    name = "driver-memory-defaults" if defaults else "driver-memory"
    report(name, 1.05, sizes[1] / sizes[0], sizes[1], sizes[0], "MiB")


def make_tables(database):
    """Makes the tables, after setting the database to write through the system's cache: a write
    that waits for the disk of a shared machine would time the disk, and not the same in every turn."""
    subprocess.run(["gfix", "-user", "SYSDBA", "-write", "async", database], check=True)
    connection = connect(database)
    cursor = connection.cursor()
    for table in ("SOURCE",) + SINKS:
        cursor.execute("create table %s %s" % (table, COLUMNS))
    connection.commit()
    cursor.executemany(INSERT.replace("SINK", "SOURCE"), make_rows(SOURCE_ROWS))
    connection.commit()
    connection.close()


def report_batch_memory(database, defaults=False):
    """Reports the memory of one executemany of BATCH_ROWS rows: the peak, and what stays after the
    call, each less the extension's, which is the embedded engine's own; over what the rows'
    parameter values take packed: 8 bytes an integer or a float, 16 the time stamp, the text's bytes
    and an 8-byte end, and a null flag for each value."""
    need = sum(8 + 8 + 8 + len(row[3]) + 8 + 16 + 5 for row in make_rows(BATCH_ROWS)) / 2**20
    for library, suffix in LIBRARIES:
        command = [sys.executable, __file__, database, "batch", str(BATCH_ROWS), library]
        setting = ["defaults"] if defaults else []
        ours, floor = ([float(figure) for figure in
                        subprocess.check_output(command + [side] + setting).split()]
                       for side in ("ours", "floor"))
        peak, kept = ours[0] - floor[0], ours[1] - floor[1]
        name = "driver-executemany-memory" + ("-defaults" if defaults else "") + suffix
        print(f"{name} ratio={peak / need:.2f} goal=2.00 peak={peak:.0f}MiB "
              f"kept={kept:.0f}MiB values={need:.0f}MiB pyfloor-peak={floor[0]:.0f}MiB "
              f"pyfloor-kept={floor[1]:.0f}MiB", flush=True)


class Server:
    """A server of the tests' kind on loopback, with a database of its own with the bench's tables,
    which the embedded engine has closed before the server starts."""

    def __init__(self):
        self.root = tempfile.mkdtemp(dir=os.environ["FIREBIRD"])
        path = os.path.join(self.root, "served.gdb")
        subprocess.run([FIREBIRD, "create", path], check=True)
        subprocess.run(["gfix", "-user", "SYSDBA", "-write", "async", path], check=True)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.process = subprocess.Popen(
            [FIREBIRD, "serve", self.root, str(port)], env=dict(os.environ, FIREBIRD_PASSWORD=SERVED_PASSWORD)
        )
        while self.process.poll() is None:
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", port)) == 0:
                    break
            time.sleep(0.01)
        else:
            sys.exit("the server did not start")
        self.database = f"127.0.0.1/{port}:{path}"

    def stop(self):
        self.process.kill()
        self.process.wait()


def compare_served():
    """Times an executemany through a server, through each library, in pairs of turns."""
    server = Server()
    try:
        connection = connect(server.database)
        cursor = connection.cursor()
        for sink in SINKS:
            cursor.execute("create table %s %s" % (sink, COLUMNS))
        connection.commit()
        connection.close()
        for library, suffix in LIBRARIES:
            command = [sys.executable, __file__, server.database, "turns", "insert", str(SERVED_ROWS),
                       str(SERVED_PAIRS), library]
            report_turns(f"driver-executemany-server-pyfloor{suffix}", SERVED_GOALS[library], command)
            report_turns(f"driver-executemany-server-defaults-pyfloor{suffix}", SERVED_GOALS[library],
                         command + ["defaults"])
    finally:
        server.stop()


def main(peer, database):
    make_tables(database)
    check(database)
    for figure in WORKS:
        compare_libraries(database, peer, *figure)
    compare("driver-import", 1.5, importing("xelvantis"), importing("sqlite3"))
    memory(database)
    memory(database, defaults=True)
    report_batch_memory(database)
    report_batch_memory(database, defaults=True)
    compare_served()


if len(sys.argv) in (6, 7) and sys.argv[2] == "batch":
    batch_memory(sys.argv[1], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6:] == ["defaults"])
elif len(sys.argv) in (7, 8) and sys.argv[2] == "turns":
    turns(sys.argv[1], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6],
          sys.argv[7:] == ["defaults"])
elif len(sys.argv) in (4, 5, 6):
    one_round(sys.argv[1], sys.argv[2], int(sys.argv[3]), *sys.argv[4:])
elif len(sys.argv) == 2:
    make_tables(sys.argv[1])
else:
    main(*sys.argv[1:])
