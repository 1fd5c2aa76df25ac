"""No Python code can crash the interpreter or make the module leak."""

import contextlib
import gc
import itertools
import sys

import support
import xelvantis


def public_names(type_):
    return [name for name in vars(type_) if not name.startswith("__")]


class HostileTest(support.DatabaseTestCase):
    def samples(self):
        description = self.cursor.execute("select * from T").description[0]
        pools = xelvantis.connection_pool
        return [self.connection, self.cursor, description, xelvantis.Binary(b""), xelvantis.STRING,
                xelvantis.NaN, xelvantis.Infinity, pools, pools[1]]

    def test_everything_is_documented(self):
        for owner in [xelvantis] + [type(sample) for sample in self.samples()]:
            self.assertTrue(owner.__doc__, owner)
            for name in public_names(owner):
                self.assertTrue(vars(owner)[name].__doc__, (owner, name))

    def test_objects_that_were_never_initialised(self):
        arguments = [(), (None,), ("select * from T",), (403, str), ("", []), (2**70,)]
        for base in [type(sample) for sample in self.samples()]:
            for type_ in (base, type("Sub", (base,), {})):
                blank = type_.__new__(type_)
                uses = [lambda use=use: use(blank) for use in (repr, str, len, bytes, iter, next, lambda b: b[0], lambda b: b == b)]
                for name in public_names(base):
                    uses.append(lambda name=name: delattr(blank, name))
                    for given in arguments:
                        uses.append(lambda name=name, given=given: getattr(blank, name)(*given))
                        uses.append(lambda name=name, given=given: setattr(blank, name, *given))
                uses.append(lambda: self.value("cast(? as blob)", blank))
                uses.append(lambda: self.cursor.addtypecast(blank, str))
                uses.append(lambda: type(self.cursor)(blank))
                for use in uses:
                    with contextlib.suppress(xelvantis.Error, TypeError, AttributeError, IndexError, OverflowError):
                        use()

    def test_init_can_be_repeated(self):
        other = self.connect()
        self.cursor.execute("select * from T").__init__(other)
        self.assertEqual((self.cursor.connection, self.cursor.description), (other, None))
        self.connection.close()
        self.insert(1)

        other.autocommit = False
        self.insert(2)
        other.__init__(**self.keywords)
        self.assertRaises(xelvantis.InterfaceError, self.insert, 3)
        self.assertEqual(other.cursor().execute("select ID from T").fetchall(), [(1,)])

    def test_parameters_that_change_while_they_are_read(self):
        def reused_row():
            row = [0, ""]
            for id in range(3):
                row[:] = id, "n%d" % id
                yield row
            row.clear()
            self.cursor.execute("select * from T")

        def closing(target):
            yield 9, "a"
            target.close()

        insert = "insert into T values (?, ?)"
        self.cursor.executemany(insert, reused_row())
        self.assertEqual(self.cursor.execute("select * from T").fetchall(), [(0, "n0"), (1, "n1"), (2, "n2")])
        self.assertRaises(xelvantis.InterfaceError, self.cursor.executemany, insert, closing(self.cursor))
        self.assertRaises(xelvantis.InterfaceError, self.connection.cursor().executemany, insert, closing(self.connection))
        self.assertEqual(self.committed(), [0, 1, 2])

    def test_the_collector_can_run_anything_in_the_middle_of_a_fetch(self):
        self.insert(*range(3000))
        attacks = (
            lambda cursor: cursor.connection.close(),
            lambda cursor: cursor.connection.commit(),
            lambda cursor: cursor.execute("select ID, ID, ID from T"),
            lambda cursor: cursor.fetchall(),
        )
        self.addCleanup(gc.set_threshold, *gc.get_threshold())
        for attack, rowtype in itertools.product(attacks, (tuple, list)):
            connection = self.connect()
            cursor = connection.cursor().execute("select ID from T")
            cursor.rowtype = rowtype

            def strike(phase, info):
                gc.callbacks.remove(strike)
                attack(cursor)

            gc.collect()
            gc.set_threshold(100)
            gc.callbacks.append(strike)
            with contextlib.suppress(xelvantis.Error):
                self.assertLessEqual(len(set(map(len, cursor.fetchall()))), 1)
            gc.collect()

    def test_objects_can_go_in_any_order(self):
        seen = []

        class Watcher:
            def __del__(self):
                seen.append(cursor.connection)

        connection = type("Sub", (type(self.connection),), {})(**self.keywords)
        connection.watcher = Watcher()
        cursor = connection.cursor().execute("select cast('a' as blob) from rdb$database")
        row, description = cursor.fetchone(), cursor.description
        del connection
        self.assertEqual((seen, cursor.connection), ([None], None))
        self.assertRaises(xelvantis.InterfaceError, cursor.fetchone)
        del cursor
        self.assertEqual((row, description[0].name), (("a",), "CAST"))

    def test_nothing_leaks(self):
        def work():
            cursor = self.connection.cursor()
            cursor.errorhandler = lambda *arguments: None
            cursor.rowtype = dict
            cursor.addtypecast({"A": str})
            cursor.executemany("update T set NAME = :a", [{"a": "x" * 9}, {"a": None}])
            cursor.execute("select 1.5 A, current_timestamp, cast(? as blob) from rdb$database", b"b" * 9)
            repr((cursor.description, cursor.fetchall(), self.connection, list(xelvantis.STRING)))
            for sql in ("nonsense", ""):
                with contextlib.suppress(xelvantis.Error):
                    cursor.execute(sql)
            cursor.close()

        def measure(rounds):
            for _ in range(rounds):
                work()
            gc.collect()
            return sys.getallocatedblocks() + sys.getrefcount(None) + sys.getrefcount(self.connection)

        before = measure(100)
        self.assertLess(abs(measure(300) - before), 100)
