"""The training run of the module's profile-guided build: the works of the driver benchmark, through
each training client library given, on the table that the library holds.

    train.py CLIENT_LIBRARY...

It imports the module from the path, where the build puts the instrumented one first, and ends
with a message and a non-zero status where a work gives other rows than the library holds, so that
the build stops rather than train the module on its error paths.
"""

import datetime
import sys

import xelvantis

# As client.cpp holds them.
SOURCE_ROWS = 20_000
SELECTS = 3_000
FETCHES = 2
INSERT_ROWS = 5_000
INSERTS = 2

BY_KEY = "select * from SOURCE where ID = ?"
INSERT = "insert into SINK values (?, ?, ?, ?, ?)"


# The benchmark's rows, which the library holds too.
def make_rows(count):
    start = datetime.datetime(2023, 2, 25)
    return [
        (id, id * 1000003, id / 7, "name number %d" % id, start + datetime.timedelta(seconds=id))
        for id in range(count)
    ]


def train(library, source):
    connection = xelvantis.connect(
        Database="training.gdb",
        User="SYSDBA",
        Charset="UTF8",
        Autocommit=False,
        ClientLibrary=library,
    )
    cursor = connection.cursor()
    # Keys across the table, so that names of each length come up, as in the benchmark.
    for key in range(SELECTS):
        key = key * 7 % SOURCE_ROWS
        if cursor.execute(BY_KEY, key).fetchall() != [source[key]]:
            sys.exit(f"the select of row {key} through {library} gave another row")
    for _ in range(FETCHES):
        if cursor.execute("select * from SOURCE").fetchall() != source:
            sys.exit(f"the select of every row through {library} gave other rows")
    rows = source[:INSERT_ROWS]
    for _ in range(INSERTS):
        cursor.executemany(INSERT, rows)
        if cursor.rowcount != INSERT_ROWS:
            sys.exit(f"the insert through {library} counted {cursor.rowcount} rows")
        connection.rollback()
    connection.close()


def main(libraries):
    if not libraries:
        sys.exit(__doc__)
    source = make_rows(SOURCE_ROWS)
    for library in libraries:
        try:
            train(library, source)
        except xelvantis.Error as error:
            sys.exit(f"the training through {library} failed: {error}")


main(sys.argv[1:])
