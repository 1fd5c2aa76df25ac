"""Executing, fetching and describing."""

import array
import collections
import datetime
import gc
import itertools
import re
import threading
import weakref

import support
import xelvantis
from test_faults import FaultSwitch
from xelvantis import InterfaceError, OperationalError, ProgrammingError

INSERT = "insert into T values (:id, :name)"
# The client calls of running and fetching a query.
CALLS = ("isc_dsql_free_statement", "isc_dsql_prepare", "isc_dsql_sql_info", "isc_dsql_describe_bind",
         "isc_dsql_describe", "isc_dsql_execute2", "isc_dsql_fetch", "isc_dsql_alloc_statement2",
         "isc_commit_retaining")


class ExecuteTest(support.DatabaseTestCase):
    def rows(self):
        return self.connection.cursor().execute("select * from T order by ID").fetchall()

    def test_every_way_to_give_parameters(self):
        self.assertIs(self.cursor.execute(INSERT, 1, "a"), self.cursor)
        self.cursor.execute(INSERT, (2, "b"))
        self.cursor.execute(INSERT, [3, None])
        self.cursor.execute(INSERT, {"NAME": "d", "Id": 4})
        self.cursor.execute(INSERT, iter((5, "e")))
        self.cursor.execute(INSERT, array.array("i", [6, 66]))
        self.cursor.execute(INSERT, type("Ints", (array.array,), {})("i", [7, 77]))
        self.cursor.execute("insert into T values (?, ':id ?') -- :name", 8)
        self.assertEqual((self.cursor.rowcount, self.cursor.lastrowid, self.cursor.description), (1, None, None))
        self.assertEqual(
            self.rows(),
            [(1, "a"), (2, "b"), (3, None), (4, "d"), (5, "e"), (6, "66"), (7, "77"), (8, ":id ?")],
        )

    def test_a_repeated_name_and_returning(self):
        twice = "insert into T values (:n, :n) returning ID"
        self.cursor.execute(twice, {"n": 1})
        self.cursor.execute(twice, {"n": 2})
        self.assertEqual(self.cursor.execute(twice, 3, "c").rowcount, 1)
        self.assertEqual(self.cursor.executemany("update T set ID = ID where ID = ? returning ID", [1, 2, 9]).rowcount, 2)
        self.assertEqual(self.rows(), [(1, "1"), (2, "2"), (3, "c")])

    def test_bad_parameters_execute_nothing(self):
        self.cursor.execute(INSERT, 0, "first")
        for parameters, message in (
            ((), "incorrect number of parameter values: the statement has 2 parameters, 0 given"),
            (((1,),), "incorrect number of parameter values: the statement has 2 parameters, 1 given"),
            ((1, "a", 2), "incorrect number of parameter values: the statement has 2 parameters, 3 given"),
            (({"id": 1, "ID": 2},), "incorrect number of parameter values: the statement has 2 parameters, 2 given"),
            (({"id": 1, "nom": 2},), "parameter `nom` not found"),
            (({"id": 1},), "no value given for parameter `name`"),
            (({"NAME": "a"},), "no value given for parameter `id`"),
            ((2**63, "a"), "invalid parameter value: parameter id, of type int"),
            ((1, {2}), "unsupported value type: parameter name, of type set"),
            ((1, xelvantis.NaN), "unsupported value type: parameter name, of type "),
            ((1, "x" * 41), "truncation"),
            ((2**31, "a"), "out of range"),
        ):
            with self.subTest(parameters), self.raises(OperationalError, message):
                self.cursor.execute(INSERT, *parameters)
        # A batch names the value that failed as well, whether its rows go packed or one by one.
        for rows, message in (
            ([(1, "a"), (2**63, "b")], "invalid parameter value: parameter id, of type int"),
            ([(1, "a"), (2, {2})], "unsupported value type: parameter name, of type set"),
        ):
            with self.subTest(rows), self.raises(OperationalError, message):
                self.cursor.executemany(INSERT, rows)
        self.assertRaises(UnicodeEncodeError, self.cursor.execute, INSERT, 1, "\ud800")
        self.assertEqual(self.rows(), [(0, "first")])

    def test_bad_statements(self):
        for call, arguments, message in (
            (self.cursor.execute, (), "no query specified"),
            (self.cursor.execute, (b"select",), "invalid query specified"),
            (self.cursor.execute, (" \n",), "invalid query specified"),
            (self.cursor.execute, ("delete from T\0 where ID = 1",), "invalid query specified"),
            (self.cursor.executemany, ("", []), "cannot execute a cursor with an empty query"),
            (self.cursor.callproc, (), "no procedure specified"),
            (self.cursor.callproc, (1,), "invalid procedure specified"),
        ):
            with self.raises(ProgrammingError, message):
                call(*arguments)

        self.assertRaises(OperationalError, self.cursor.execute, "insert into U values (1)")
        with self.raises(OperationalError, "Unexpected end of command - line 2, column 9"):
            self.cursor.execute("select 1 from T\nwhere 'a")
        self.connection.cursor().execute("create table U (A integer)")
        self.assertEqual(self.cursor.execute("insert into U values (1)").rowcount, 1)

    def test_executemany(self):
        expected = [(id, None if id % 3 == 0 else "é" * (id % 41)) for id in range(700)]
        self.assertEqual(self.cursor.executemany(INSERT, expected[:600]).rowcount, 600)
        self.cursor.executemany(INSERT, ({"name": name, "id": id} for id, name in expected[600:650]))
        self.cursor.executemany(INSERT, collections.deque((str(id), name) for id, name in expected[650:]))
        # Rows of every kind in one batch, each bound by position or by name as it is.
        self.cursor.executemany(INSERT, [(700, "t"), [701, "l"], {"NAME": "d", "id": 702}, iter((703, None))])
        expected += [(700, "t"), (701, "l"), (702, "d"), (703, None)]
        self.assertEqual(self.cursor.executemany("delete from T", []).rowcount, 0)
        self.assertEqual(self.rows(), expected)

        self.assertEqual(self.cursor.executemany("update T set NAME = '' where ID < ?", [2, 3]).rowcount, 5)
        self.assertEqual(self.cursor.executemany("delete from T where ID = 9", [(), ()]).rowcount, 1)
        self.cursor.executemany("select ID from T where ID = ?", [1, 2])
        self.assertEqual(self.cursor.fetchall(), [(2,)])

    def test_a_failing_batch_stores_nothing(self):
        def failing():
            yield 1, "a"
            raise KeyError

        self.assertRaises(KeyError, self.cursor.executemany, INSERT, failing())
        self.assertRaises(TypeError, self.cursor.executemany, INSERT, object())
        # A lone value is not taken for one row, nor a text for a row of characters.
        self.insert(0)
        for rows in (5, 5.5, None, "ab", b"ab", xelvantis.Binary(b"ab")):
            with self.subTest(rows), self.raises(TypeError, "must be a sequence or an iterable of rows, not "):
                self.cursor.executemany("update T set NAME = ? where ID = 0", rows)
        self.assertEqual(self.rows(), [(0, None)])
        self.cursor.execute("delete from T")
        for rows in ([(1, "a"), (2,)], [(1, "a"), (2.5, "b")], [(1, "a"), (1, "b")]):
            self.assertRaises(OperationalError, self.cursor.executemany, INSERT, rows)
        self.insert(9)
        self.assertEqual(self.committed(), [9])

    def test_a_batch_with_several_bad_values_names_the_first_parameters(self):
        # The values are checked a parameter at a time: the first parameter's bad value is told,
        # wherever the rows hold others, and the next batch goes as though none had failed.
        too_big, lone = 2**70, "\ud800"
        overflow = (OperationalError, "invalid parameter value: parameter id, of type int")
        for rows, (error, message) in (
            ([(1, "a"), (too_big, lone)], overflow),
            ([(1, lone), (too_big, "b")], overflow),
            ([(1, lone), (2, "b")], (UnicodeEncodeError, "surrogates not allowed")),
            ([(1, "a"), (2, lone), (too_big, "c")], overflow),
        ):
            with self.subTest(rows), self.raises(error, message):
                self.cursor.executemany(INSERT, rows)
            self.assertEqual(self.cursor.executemany(INSERT, [(1, "a"), (2, None)]).rowcount, 2)
            self.assertEqual(self.rows(), [(1, "a"), (2, None)])
            self.cursor.execute("delete from T")

    def test_setinputsizes(self):
        self.cursor.setinputsizes(int, 10)
        self.cursor.execute(INSERT, "1", 2.5)
        with self.raises(OperationalError, "invalid parameter value: parameter id, of type str"):
            self.cursor.execute(INSERT, "one", "a")
        self.cursor.setinputsizes((None, str))
        self.cursor.execute(INSERT, 2, datetime.date(2024, 2, 29))
        self.cursor.setinputsizes(1)
        with self.raises(OperationalError, "incorrect number of inputsizes, expected 2"):
            self.cursor.execute(INSERT, 3, "c")
        # What no statement could use is refused when it is given, and the sizes before it stay.
        for sizes, message in (
            (([1], 1), "invalid inputsize, must be an `int` or Type Object: item 0, of type list"),
            ((None, object()), "invalid inputsize, must be an `int` or Type Object: item 1, of type object"),
            ((object(),), "invalid inputsize, must be an `int` or Type Object: item 0, of type object"),
        ):
            with self.raises(OperationalError, message):
                self.cursor.setinputsizes(*sizes)
        with self.raises(OperationalError, "incorrect number of inputsizes, expected 2"):
            self.cursor.execute(INSERT, 3, "c")
        # A statement without values is held to the count as well.
        with self.raises(OperationalError, "incorrect number of inputsizes, expected 0"):
            self.cursor.execute("delete from T where ID = 1")
        self.cursor.setinputsizes(())
        self.cursor.execute("select 1 from rdb$database")
        self.cursor.setinputsizes()
        self.cursor.setoutputsize(1, 0)
        self.cursor.execute(INSERT, 3, "c")
        self.assertEqual(self.rows(), [(1, "2.5"), (2, "2024-02-29"), (3, "c")])

    def test_callproc(self):
        self.cursor.execute(
            """create procedure P (A integer, B varchar(9))
               returns (N bigint, S varchar(20), Z integer, D date, T time, M timestamp, F double precision, L blob)
               as begin
                 N = A + 1; S = B || '!'; D = '2024-02-29'; T = '01:02:03'; M = D + T; F = 0.5; L = B;
               end"""
        )
        self.cursor.execute("create procedure Q as begin insert into T (ID) values (5); end")
        day, time = datetime.date(2024, 2, 29), datetime.time(1, 2, 3)
        outputs = (2, "é!", None, day, time, datetime.datetime.combine(day, time), 0.5, "é")
        self.assertEqual(self.cursor.callproc("P", 1, "é"), (1, "é") + outputs)
        self.assertEqual(self.cursor.callproc("p", {"b": "é", "a": 1}), (1, "é") + outputs)
        self.assertIsNone(self.cursor.callproc("Q"))
        self.assertEqual(self.committed(), [5])
        self.assertRaises(OperationalError, self.cursor.callproc, "Q; delete from T")

    def test_rowcount_after_a_procedure_counts_none_of_its_changes(self):
        body = "insert into T (ID) values (:A); insert into T (ID) values (:A + 1); insert into T (ID) values (:A + 2);"
        self.cursor.execute(f"create procedure R (A integer) as begin {body} end")
        block = f"execute block as declare A integer = 50; begin {body} end"
        for run, count in (
            (lambda: self.cursor.execute("execute procedure R(?)", 10), 0),
            (lambda: self.cursor.callproc("R", 20), 0),
            (lambda: self.cursor.executemany("execute procedure R(?)", [30, 40]), 0),
            (lambda: self.cursor.execute(block), 3),
        ):
            run()
            self.assertEqual(self.cursor.rowcount, count)
        self.assertEqual([id for id, _ in self.rows()], [a + i for a in (10, 20, 30, 40, 50) for i in range(3)])

    def test_a_named_cursor_runs_once(self):
        cursor = type(self.cursor)(conn=self.connection, name="once")
        cursor.execute("select * from T")
        with self.raises(ProgrammingError, "named cursor can not be executed more than once"):
            cursor.execute("select * from T")


class StatementTest(support.DatabaseTestCase):
    """What a statement costs the client library, and what it leaves behind."""

    def test_a_query_again_makes_the_calls_of_the_bare_client_and_one_for_its_type(self):
        faults = FaultSwitch()
        self.addCleanup(faults.reset)
        self.insert(1, 2, 3)
        query = "select * from T where ID = ?"
        self.cursor.execute(query, 1).fetchall()
        faults.reset()
        for id in (2, 3):
            self.assertEqual(self.cursor.execute(query, id).fetchall(), [(id, None)])
        per_query = {
            "isc_dsql_free_statement": 1,  # closes the cursor, and keeps the handle
            "isc_dsql_prepare": 1,  # describes the columns too
            "isc_dsql_sql_info": 1,  # the statement's type, and its tables' aliases where they are told
            "isc_dsql_describe_bind": 1,
            "isc_dsql_execute2": 1,
            "isc_dsql_fetch": 2,
            "isc_dsql_alloc_statement2": 0,
            "isc_dsql_describe": 0,
        }
        self.assertEqual({name: faults.calls(name) for name in per_query}, {n: 2 * c for n, c in per_query.items()})

    def test_a_query_again_takes_the_casts_of_its_columns_again(self):
        self.insert(1, 2)
        query = "select ID, ID + 1 from T where ID = ?"
        rows = [self.cursor.execute(query, 1).fetchall()]
        self.cursor.addtypecast("ID", 10)  # the server then sends the column as text
        rows += [self.cursor.execute(query, id).fetchall() for id in (2, 1)]
        self.assertEqual(rows, [[(1, 2)], [("2", 3)], [("1", 2)]])

    def test_a_query_again_is_described_anew_when_its_casts_or_columns_change(self):
        self.insert(1)

        def run():
            rows = self.cursor.execute("select * from T").fetchall()
            return repr(rows), [(column.name, column.type_code, column.display_size) for column in self.cursor.description]

        last = run()
        self.assertEqual(last, ("[(1, None)]", [("ID", 403, None), ("NAME", 413, 160)]))
        alter = self.cursor.execute
        changes = (
            ("a cast", lambda: self.cursor.addtypecast("ID", 10), "[('1', None)]", None),
            ("that cast cleared", self.cursor.cleartypecast, "[(1, None)]", None),
            ("a cast of the connection", lambda: self.connection.addtypecast(403, float), "[(1.0, None)]", None),
            ("that cast cleared", self.connection.cleartypecast, "[(1, None)]", None),
            ("a column's length", lambda: alter("alter table T alter NAME type varchar(60)"), "[(1, None)]", ("NAME", 413, 240)),
            ("a column's name", lambda: alter("alter table T alter NAME to LABEL"), "[(1, None)]", ("LABEL", 413, 240)),
        )
        for change, make, rows, second in changes:
            with self.subTest(change):
                make()
                now = run()
                self.assertNotEqual(now, last)
                self.assertEqual(now[0], rows)
                if second:
                    self.assertEqual(now[1], [("ID", 403, None), second])
                last = now

    def test_the_same_query_again_is_described_by_its_new_prepare(self):
        # The query's text stays the same on this cursor, so only the new description can tell
        # that another cursor changed the table between two of its runs.
        self.insert(1)
        other = self.connection.cursor()
        query = "select * from T where ID = ?"

        def run():
            rows = self.cursor.execute(query, 1).fetchall()
            return rows, [(column.name, column.type_code, column.display_size) for column in self.cursor.description]

        integer, text = ("ID", 403, None), ("NAME", 413, 160)
        self.assertEqual(run(), ([(1, None)], [integer, text]))
        changes = (
            ("a column added", "alter table T add EXTRA integer", [(1, None, None)], ("EXTRA", 403, None)),
            ("a value", "update T set EXTRA = 7", [(1, None, 7)], ("EXTRA", 403, None)),
            ("a column's type", "alter table T alter EXTRA type varchar(11)", [(1, None, "7")], ("EXTRA", 413, 11)),
            ("a column's length", "alter table T alter EXTRA type varchar(12)", [(1, None, "7")], ("EXTRA", 413, 12)),
            ("a column's name", "alter table T alter EXTRA to OTHER", [(1, None, "7")], ("OTHER", 413, 12)),
            ("a column dropped", "alter table T drop OTHER", [(1, None)], None),
        )
        for change, sql, rows, added in changes:
            with self.subTest(change):
                other.execute(sql)
                self.assertEqual(run(), (rows, [integer, text] + ([added] if added else [])))

    def test_the_same_query_again_gives_each_run_its_own_rows(self):
        # No row, one, and more than a block of records holds, after one another, each run of the
        # same text on what the last one kept; also after a run that was not fetched to its end.
        self.cursor.executemany("insert into T values (?, ?)", [(id, "n%d" % id) for id in range(60)])
        self.connection.commit()
        query = "select ID, NAME, ID * 2 from T where ID >= ? and ID < ? order by ID"
        runs = ((0, 1), (5, 5), (0, 60), (10, 12), (59, 60), (0, 60), (30, 31))
        settings = {name: value for name, value in self.keywords.items() if name != "Charset"}
        for label, connection in (("UTF8", self.connection), ("the defaults", xelvantis.connect(**settings))):
            self.addCleanup(support.close_quietly, connection)
            cursor = connection.cursor()
            for first, end in runs:
                with self.subTest(label, first=first, end=end):
                    rows = cursor.execute(query, first, end).fetchall()
                    self.assertEqual(rows, [(id, "n%d" % id, 2 * id) for id in range(first, end)])
                    self.assertEqual((cursor.rowcount, [column.name for column in cursor.description]),
                                     (end - first, ["ID", "NAME", "MULTIPLY"]))
            self.assertEqual(cursor.execute(query, 0, 60).fetchone(), (0, "n0", 0))
            self.assertEqual(cursor.execute(query, 40, 43).fetchall(), [(40, "n40", 80), (41, "n41", 82), (42, "n42", 84)])

    def test_the_same_query_again_fails_on_any_call_and_runs_again(self):
        faults = FaultSwitch()
        self.addCleanup(faults.reset)
        self.insert(1, 2)
        query = "select ID, NAME from T where ID = ?"
        self.assertEqual(self.cursor.execute(query, 1).fetchall(), [(1, None)])
        faults.reset()
        self.cursor.execute(query, 2).fetchall()
        per_query = faults.calls()
        for call in range(1, per_query + 1):
            with self.subTest(call=call):
                faults.reset()
                faults.fail("*", call)
                self.assertRaises(OperationalError, lambda: self.cursor.execute(query, 1).fetchall())
                faults.reset()
                self.assertEqual(self.cursor.execute(query, 2).fetchall(), [(2, None)])
                self.assertEqual([column.name for column in self.cursor.description], ["ID", "NAME"])
                self.assertEqual(self.cursor.execute(query, 1).fetchall(), [(1, None)])

    def test_the_same_query_again_answers_as_its_first_run(self):
        # Each case runs once after another text, which prepares it from the start, then twice more
        # as the text last run: each run must give the same rows, description, row count and
        # error however the rows are fetched, and the runs again the calls of a query again. A
        # case's change between two runs is made by `between`. (Altered tables between two runs of
        # the same text: test_the_same_query_again_is_described_by_its_new_prepare.)
        faults = FaultSwitch()
        self.addCleanup(faults.reset)
        other = self.connection.cursor()
        other.execute("create table W (ID integer not null primary key, SMALL smallint, BIG bigint, REAL_ double precision,"
                      " FIXED char(3), NAME varchar(40), MONEY numeric(12, 2), DAY_ date, MOMENT timestamp, FLAG boolean,"
                      " NOTE blob sub_type text)")
        moment = datetime.datetime(2024, 2, 29, 23, 59, 58, 123400)
        other.executemany("insert into W values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", [
            (1, 7, 2**40, 1.5, "ab", "één", 12.34, moment.date(), moment, True, "a note"),
            (2, None, None, None, None, None, None, None, None, None, None),
            (3, -1, -2**40, -0.25, "xyz", "ü" * 40, -0.01, datetime.date(1, 1, 1), datetime.datetime(9999, 12, 31), False, ""),
        ])
        self.connection.commit()
        plain = "select ID, SMALL, BIG, REAL_, FIXED, NAME, MONEY, DAY_, MOMENT, FLAG from W where ID between ? and ? order by ID"
        cases = (
            ("several rows", plain, (1, 3), None),
            ("no row", plain, (5, 9), None),
            ("one row of nulls", plain, (2, 2), None),
            ("a marker of another type", plain, ("1", 2.0), None),
            ("a marker given None", plain, (None, 3), None),
            ("a BLOB column", "select ID, NOTE from W where ID <= ? order by ID", (3,), None),
            ("a computed column", "select ID * cast(? as integer), NAME || cast(? as varchar(3)) from W where ID = 1", (2, "!"), None),
            ("a bad parameter", plain, ("one", 3), None),
            ("a parameter too many", plain, (1, 2, 3), None),
            ("a parameter too few", plain, (1,), None),
            ("a row deleted", plain, (1, 3), lambda cursor: cursor.execute("delete from W where ID = 3")),
        )

        def as_rows(cursor, row_type):
            cursor.rowtype = row_type
            try:
                return cursor.scroll(0, "absolute").fetchall()
            finally:
                cursor.rowtype = tuple

        def seen(cursor, sql, parameters):
            faults.reset()
            try:
                cursor.execute(sql, parameters)
            except xelvantis.Error as error:
                result = ("error", type(error), str(error), cursor.rowcount, cursor.description)
            else:
                count = cursor.rowcount
                result = (count, [tuple(column) for column in cursor.description], cursor.fetchone(), cursor.fetchmany(1),
                          cursor.rownumber, cursor.scroll(0, "absolute").fetchall(),
                          count and cursor.scroll(count - 1, "absolute").fetchone(), cursor.fetchall(), cursor.fetchone(),
                          as_rows(cursor, list), as_rows(cursor, dict))
            calls = {name: faults.calls(name) for name in CALLS}
            return re.sub(" at 0x[0-9a-f]+", "", repr(result)), result[0], calls

        connections = (("UTF8", self.connection, 1), ("UTF8 without autocommit", self.connect(Autocommit=False), 0),
                       ("the defaults", self.connect(Charset=None), 1))
        for label, connection, autocommit in connections:
            cursor = connection.cursor()
            for name, sql, parameters, between in cases:
                with self.subTest(label, case=name):
                    if between:
                        between(cursor)
                    cursor.execute("select 1 from rdb$database").fetchall()
                    first = seen(cursor, sql, parameters)
                    for run in (1, 2):
                        again = seen(cursor, sql, parameters)
                        self.assertEqual(again[0], first[0])
                        count = first[1]
                        if count != "error":
                            self.assertEqual(again[2], {
                                "isc_dsql_free_statement": 1, "isc_dsql_prepare": 1, "isc_dsql_sql_info": 1,
                                "isc_dsql_describe_bind": 1, "isc_dsql_describe": 0, "isc_dsql_execute2": 1,
                                "isc_dsql_fetch": count + 1, "isc_dsql_alloc_statement2": 0,
                                "isc_commit_retaining": autocommit})
                        elif run == 1:
                            # A good run between an error and the same text again.
                            cursor.execute(sql, (1, 3) if sql == plain else parameters).fetchall()
            connection.rollback()

    def test_the_same_query_again_takes_any_values_after_any_others(self):
        # A run of the same text again writes its values before the prepare's client calls. Each
        # run must give what the same values give after another text, whatever the run before
        # was given, and a run that succeeds must make the calls of a query again.
        faults = FaultSwitch()
        self.addCleanup(faults.reset)
        self.cursor.executemany("insert into T values (?, ?)", [(1, "one"), (2, "two"), (3, None)])
        self.connection.commit()
        query = "select ID, NAME from T where ID = ? or NAME = ? order by ID"
        values = ((1, "two"), (2, None), ("3", "one"), (None, None), (1.0, b"two"), (True, "x"),
                  (2**70, "one"), ("one", "two"), (3, "é" * 41), (2, "\udc80"), (2,), (3, "one"),
                  (1, 2), (3, 3))

        def run(cursor, row):
            faults.reset()
            try:
                result = cursor.execute(query, row).fetchall()
            except (xelvantis.Error, UnicodeError) as error:
                return ("error", type(error), str(error)), None
            return (result, cursor.rowcount), {name: faults.calls(name) for name in CALLS}

        for label, connection in (("UTF8", self.connection), ("the defaults", self.connect(Charset=None))):
            cursor = connection.cursor()
            first = {}
            for row in values:
                cursor.execute("select 1 from rdb$database").fetchall()
                first[row] = run(cursor, row)[0]
            self.assertEqual(first[(1, "two")], ([(1, "one"), (2, "two")], 2))
            self.assertEqual(first[("one", "two")][0], "error")
            again = {"isc_dsql_free_statement": 1, "isc_dsql_prepare": 1, "isc_dsql_sql_info": 1,
                     "isc_dsql_describe_bind": 1, "isc_dsql_describe": 0, "isc_dsql_execute2": 1,
                     "isc_dsql_alloc_statement2": 0, "isc_commit_retaining": 1}
            for before, row in itertools.product(values, repeat=2):
                with self.subTest(label, before=before, row=row):
                    for _ in range(2):
                        run(cursor, before)
                    result, calls = run(cursor, row)
                    self.assertEqual(result, first[row])
                    if calls:
                        # A run that failed left no cursor to close.
                        closes = int(first[before][0] != "error")
                        self.assertEqual(calls, dict(again, isc_dsql_fetch=len(result[0]) + 1,
                                                     isc_dsql_free_statement=closes))

    def test_the_same_query_again_makes_the_same_calls_when_its_description_changes(self):
        # Another cursor changes the table between two runs of the same text on this one. What a
        # value is sent as follows its marker's new type: an empty text is null to an integer.
        faults = FaultSwitch()
        self.addCleanup(faults.reset)
        self.cursor.execute("create table U (ID integer, CODE integer, KEPT integer)")
        self.cursor.execute("insert into U values (1, null, 7)")
        # Ints go ahead of the prepare where the run before sent ints.
        self.cursor.execute("insert into U values (2, 3, 8)")
        queries = (("select KEPT from U where ID = ? and CODE is not distinct from ?", (1, "")),
                   ("select KEPT from U where ID = ? and CODE = ?", (2, 3)))
        changes = (
            ("nothing", None, [[(7,)], [(8,)]]),
            ("a marker's type", "alter table U alter CODE type varchar(11)", [[], [(8,)]]),
            ("a value", "update U set CODE = '' where ID = 1", [[(7,)], [(8,)]]),
            ("a column's type", "alter table U alter KEPT type bigint", [[(7,)], [(8,)]]),
        )
        cursors = [self.connection.cursor() for _ in queries]
        for cursor, (query, values) in zip(cursors, queries):
            for _ in range(2):
                cursor.execute(query, values).fetchall()
        for change, sql, rows in changes:
            if sql:
                self.cursor.execute(sql)
            for cursor, (query, values), expected in zip(cursors, queries, rows):
                with self.subTest(change, values=values):
                    faults.reset()
                    self.assertEqual(cursor.execute(query, values).fetchall(), expected)
                    self.assertEqual({name: faults.calls(name) for name in CALLS}, {
                        "isc_dsql_free_statement": 1, "isc_dsql_prepare": 1, "isc_dsql_sql_info": 1,
                        "isc_dsql_describe_bind": 1, "isc_dsql_describe": 0, "isc_dsql_execute2": 1,
                        "isc_dsql_fetch": len(expected) + 1, "isc_dsql_alloc_statement2": 0,
                        "isc_commit_retaining": 1})

    def test_the_same_query_again_drops_its_rows_at_commit_and_in_another_thread(self):
        self.insert(1, 2, 3)
        query = "select ID from T where ID >= ? order by ID"

        def after(end, before):
            self.cursor.execute(before, 0).fetchall()
            self.assertEqual(self.cursor.execute(query, 2).fetchone(), (2,))
            end()
            return self.cursor.fetchall(), self.cursor.rowcount, [column.name for column in self.cursor.description]

        for end in (self.connection.commit, self.connection.rollback):
            with self.subTest(end.__name__):
                # After another text, and after the same one.
                self.assertEqual(after(end, "select ID from T where ID >= ?"), after(end, query))
                self.assertEqual(self.cursor.execute(query, 1).fetchall(), [(1,), (2,), (3,)])
        seen = []
        worker = threading.Thread(target=lambda: seen.append(self.cursor.execute(query, 3).fetchall()))
        worker.start()
        worker.join()
        self.assertEqual((seen, self.cursor.execute(query, 2).fetchall()), ([[(3,)]], [(2,), (3,)]))

    def test_a_statement_that_is_replaced_or_fails_holds_no_table(self):
        other = self.connection.cursor()
        for next_statement, dropper in (("drop table U", self.cursor), ("select * from NO_SUCH_TABLE", other)):
            with self.subTest(next_statement):
                self.cursor.execute("recreate table U (A integer)")
                self.assertEqual(self.cursor.execute("select * from U").fetchall(), [])
                if dropper is self.cursor:
                    self.cursor.execute(next_statement)
                else:
                    self.assertRaises(OperationalError, self.cursor.execute, next_statement)
                    dropper.execute("drop table U")
                self.assertEqual(other.execute("select count(*) from rdb$relations where rdb$relation_name = 'U'").fetchall(), [(0,)])


class FetchTest(support.DatabaseTestCase):
    def setUp(self):
        super().setUp()
        self.insert(*range(100))
        self.cursor.execute("select ID from T order by ID")

    def test_each_way_to_fetch(self):
        cursor = self.cursor
        self.assertEqual((cursor.rowcount, cursor.rownumber), (100, 0))
        self.assertEqual([cursor.fetchone(), cursor.next(), next(iter(cursor))], [(0,), (1,), (2,)])
        cursor.arraysize = 0
        self.assertEqual((cursor.fetchmany(), cursor.fetchmany(-3), cursor.arraysize), ([(3,)], [(4,)], 1))
        cursor.arraysize = 2
        self.assertEqual((len(cursor.fetchmany()), len(cursor.fetchmany(3)), cursor.rownumber), (2, 3, 10))
        self.assertIn("cursor state: FETCHING", repr(cursor))
        self.assertEqual(cursor.fetchall(), [(id,) for id in range(10, 100)])
        self.assertEqual((cursor.fetchone(), cursor.fetchmany(), cursor.fetchall()), (None, [], []))
        self.assertRaises(StopIteration, cursor.next)
        self.assertIn("cursor state: FETCHED", repr(cursor))

    def test_scroll(self):
        for value, mode, row in ((50, "relative", 50), (-2, "relative", 49), (99, "ABSOLUTE", 99), (0, "absolute", 0)):
            self.assertEqual(self.cursor.scroll(value, mode=mode).fetchone(), (row,))
        for value in (99, -2, 2**62):
            with self.raises(IndexError, "invalid scroll value"):
                self.cursor.scroll(value)
        with self.raises(ProgrammingError, "invalid scroll mode"):
            self.cursor.scroll(1, "up")
        self.assertEqual(len(self.cursor.fetchall()), 99)
        self.assertEqual(self.cursor.scroll(-3).fetchall(), [(97,), (98,), (99,)])

    def test_row_types(self):
        self.cursor.execute("select ID, ID + 1 ID, NAME from T order by 1")
        self.cursor.rowtype = " LIST "
        self.assertEqual(self.cursor.fetchone(), [0, 1, None])
        self.cursor.rowtype = dict
        self.assertEqual(self.cursor.fetchone(), {"ID": 1, "ID_1": 2, "NAME": None})
        for refused in ("object", set, 1):
            with self.raises(ProgrammingError, "invalid row type"):
                self.cursor.rowtype = refused
        self.assertIs(self.cursor.rowtype, dict)

    def test_description(self):
        id, name = self.cursor.execute("select * from T").description
        self.assertEqual(tuple(id), ("ID", 403, None, 4, None, None, False))
        with self.raises(IndexError, "index out of range"):
            id[7]
        self.assertTrue(name.type_code in xelvantis.STRING and name.null_ok)
        wide = self.connect(UseUnicode=True).cursor().execute("select NAME from T").description[0]
        self.assertEqual((name.display_size, wide.display_size), (160, 40))  # bytes, characters
        self.assertRegex(repr(id), r'name="ID", type_code=403 \(Integer\), display_size=None, internal_size=4, ')
        self.assertIsNone(self.cursor.execute("delete from T").description)

        # Closing a cursor, or its connection, ends its result.
        other = self.connection.cursor()
        for cursor in (self.cursor, other):
            cursor.execute("select * from T")
        self.cursor.close()
        self.connection.close()
        self.assertEqual((self.cursor.description, other.description), (None, None))

    def test_a_description_read_late_tells_of_its_own_result(self):
        def told(description):
            return [tuple(column) for column in description]

        query = "select ID, NAME as N from T"
        first = told(self.cursor.execute(query).description)
        self.assertEqual(first[0][:2], ("ID", 403))
        # Neither a cast given after the execution nor the end of the result at a commit changes it.
        self.cursor.execute(query)
        self.cursor.addtypecast("ID", 10)
        self.connection.commit()
        self.assertEqual(told(self.cursor.description), first)
        self.cursor.execute(query).fetchall()
        self.assertEqual((first[0][2], self.cursor.description[0].display_size), (None, 10))
        self.cursor.execute("select NAME from T")
        self.assertEqual(told(self.cursor.description), [("NAME",) + first[1][1:]])

    def test_states_without_rows(self):
        cursor = self.connection.cursor()
        states = [repr(cursor)]
        self.assertEqual((cursor.rowcount, cursor.rownumber, cursor.description), (-1, None, None))
        with self.raises(ProgrammingError, "cannot fetch from a cursor which is not executed yet"):
            cursor.fetchone()
        self.assertRaises(OperationalError, cursor.execute, "insert into T values (0, 'again')")
        states.append(repr(cursor))
        with self.raises(ProgrammingError, "cannot fetch from a cursor which is not executed yet"):
            cursor.fetchone()
        with self.raises(ProgrammingError, "the cursor does not return rows"):
            cursor.execute("delete from T where ID = 0").fetchall()
        states.append(repr(cursor))
        cursor.close()
        states.append(repr(cursor))
        self.assertEqual([state.split("; ")[1] for state in states],
                         ["cursor state: %s>" % name for name in ("NEW", "PREPARED", "EXECUTED", "CLOSED")])
        for use in (cursor.close, cursor.fetchall, cursor.next, cursor.setinputsizes, cursor.cleartypecast):
            with self.raises(InterfaceError, "the cursor already closed"):
                use()
        self.assertEqual((cursor.rowcount, cursor.rownumber, cursor.connection), (-1, None, self.connection))

    def test_an_error_in_a_later_row_is_not_a_short_result(self):
        self.assertRaises(OperationalError, self.cursor.execute, "select 1 / (ID - 90) from T order by ID")
        self.assertRaises(ProgrammingError, self.cursor.fetchall)
        self.assertEqual(self.value("1"), 1)

    def test_running_out_of_memory_in_a_fetch_gives_the_result_back(self):
        self.cursor.execute("create table R (ID integer, A varchar(1000), B varchar(1000))")
        self.cursor.execute(
            "execute block as declare i integer = 0; begin"
            " while (i < 20000) do begin insert into R values (:i, lpad(:i, 1000, 'a'), lpad(:i, 1000, 'b')); i = i + 1; end end"
        )
        self.connection.close()  # The engine lets one process at a time have the database.
        # Each method fetches until the end, one row, some or all at a time.
        methods = {
            "fetchone": "while cursor.fetchone(): pass",
            "next": "for row in cursor: pass",
            "fetchmany": "while cursor.fetchmany(700): pass",
            "fetchall": "cursor.fetchall()",
        }
        # In a process of its own, whose end must go well too. Python's allocators fail from the
        # 5000th allocation of the fetch on, which is some hundreds of rows into it.
        for (method, fetch), autocommit in itertools.product(methods.items(), (False, True)):
            with self.subTest(method=method, autocommit=autocommit):
                self.run_python(
                    """
                    import _testcapi, xelvantis
                    def mapped():
                        with open("/proc/self/status") as status:
                            return next(int(line.split()[1]) for line in status if line.startswith("VmSize"))
                    connection = xelvantis.connect(Autocommit=%r, DisablePooling=True, **%r)
                    cursor = connection.cursor()
                    before = mapped()
                    cursor.execute("select * from R")
                    result = mapped() - before
                    assert result > 30000, result
                    try:
                        _testcapi.set_nomemory(5000)
                        %s
                    except MemoryError:
                        _testcapi.remove_mem_hooks()
                    else:
                        raise AssertionError("no MemoryError")
                    assert cursor.rownumber > 100, cursor.rownumber
                    assert mapped() - before < result / 4, (before, result, mapped())
                    assert cursor.fetchone() is None and cursor.fetchmany() == [] and cursor.fetchall() == []
                    connection.commit()
                    assert connection.cursor().execute("select count(*) from R").fetchone() == (20000,)
                    cursor.close()
                    connection.close()
                    """ % (autocommit, self.keywords, fetch)
                )

    def test_a_cycle_through_its_errorhandler_is_collected(self):
        class Handler:
            def __call__(self, *arguments):
                pass

        # The connection holds its open cursors.
        cursor = xelvantis.connect(**self.keywords).cursor()
        cursor.errorhandler = Handler()
        cursor.errorhandler.cursor = cursor
        watch = weakref.ref(cursor.errorhandler)
        del cursor
        gc.collect()
        self.assertIsNone(watch())
