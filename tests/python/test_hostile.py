"""No Python code can crash the interpreter or make the module leak."""

import contextlib
import gc
import itertools
import sys

import support
import xelvantis


class Text(str):
    """Text that is not of the very type str."""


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

    def test_text_of_every_kind_at_every_entry_point(self):
        """Each kind of text or name gives its result or a clear error, never a cut one."""
        OperationalError, ProgrammingError = xelvantis.OperationalError, xelvantis.ProgrammingError
        self.cursor.execute("create procedure P (A varchar(9)) returns (R varchar(9)) as begin R = A; suspend; end")
        self.insert(1)
        one = "select cast(? as varchar(9)) from rdb$database"
        none = "select 1 from rdb$database"
        login = "Database=%(Database)s;ClientLibrary=%(ClientLibrary)s;User=SYSDBA" % self.keywords

        def cast_then_select(name):
            cursor = self.connection.cursor()
            cursor.addtypecast(name, str)
            return cursor.execute("select ID from T").fetchall()

        def run_twice(name):
            cursor = self.connection.cursor(name)
            cursor.execute(none)
            return cursor.execute(none).fetchall()

        for call, expected in (
            # Parameters: a key is quoted whole, and an object that no column takes is one value.
            (lambda: self.cursor.execute("select cast(:a as integer) from rdb$database", {"a\0b": 1}),
             (OperationalError, "parameter `a\0b` not found")),
            (lambda: self.cursor.execute(none, bytearray(b"a")), (OperationalError, "0 parameters, 1 given")),
            (lambda: self.cursor.execute(none, object()), (OperationalError, "0 parameters, 1 given")),
            (lambda: self.cursor.executemany(none, [memoryview(b"a")]), (OperationalError, "0 parameters, 1 given")),
            (lambda: self.cursor.execute(one, memoryview(b"a")),
             (OperationalError, "unsupported value type: parameter p0, of type memoryview")),
            (lambda: self.cursor.callproc("P", bytearray(b"a")),
             (OperationalError, "unsupported value type: parameter A, of type bytearray")),
            (lambda: self.cursor.execute(one, b"a\0b").fetchall(), [("a\0b",)]),
            (lambda: self.cursor.execute(one, Text("é😀")).fetchall(), [("é😀",)]),
            # Statements and procedures.
            (lambda: self.cursor.execute(Text(none)).fetchall(), [(1,)]),
            (lambda: self.cursor.execute(none + "\0"), (ProgrammingError, "invalid query specified")),
            (lambda: self.cursor.execute("select '\ud800' from rdb$database"), UnicodeEncodeError),
            (lambda: self.cursor.executemany(b"delete from T", []), (ProgrammingError, "empty query")),
            (lambda: self.cursor.callproc(Text("p"), "é😀"), ("é😀", "é😀")),
            (lambda: self.cursor.callproc("P\0; drop table T"), (ProgrammingError, "invalid procedure specified")),
            (lambda: self.cursor.callproc(bytearray(b"P")), (ProgrammingError, "invalid procedure specified")),
            (lambda: self.cursor.callproc("P\ud800"), UnicodeEncodeError),
            # Names of columns, row types, cursors and modes: a zero character is no end.
            (lambda: cast_then_select("ID\0junk"), [(1,)]),
            (lambda: cast_then_select(Text("ID")), [("1",)]),
            (lambda: cast_then_select(b"ID"), (ProgrammingError, "incorrect argument type")),
            (lambda: setattr(self.connection.cursor(), "rowtype", "li\0st"), (ProgrammingError, "invalid row type")),
            (lambda: setattr(self.connection.cursor(), "rowtype", "\ud800"), UnicodeEncodeError),
            (lambda: run_twice("a\0b"), (ProgrammingError, "named cursor can not be executed more than once")),
            (lambda: run_twice(b"a"), (ProgrammingError, "named cursor can not be executed more than once")),
            (lambda: run_twice(bytearray(b"a")), [(1,)]),
            (lambda: self.connection.cursor("\ud800"), UnicodeEncodeError),
            (lambda: self.cursor.execute(none).scroll(0, "absolute\0"), ValueError),
            (lambda: self.cursor.execute(none).scroll(0, b"absolute"), TypeError),
            (lambda: xelvantis.Binary("\ud800"), UnicodeEncodeError),
            # The connection string and its keywords.
            (lambda: self.connect(Role="\ud800"), UnicodeEncodeError),
            (lambda: self.connect(Role="a\0b"), (OperationalError, "zero character")),
            (lambda: self.connect(Password="x" * 100000), (OperationalError, "longer than 255 bytes")),
            (lambda: self.connect(**{"Role\0": "a"}), (OperationalError, "zero character")),
            (lambda: xelvantis.connect(login + "\0;Role=a"), ValueError),
            (lambda: xelvantis.connect(login.encode()), TypeError),
            (lambda: close_after(xelvantis.connect(Text(login), TimeKind="é😀")), None),
        ):
            with self.subTest(expected=expected):
                if isinstance(expected, tuple) and isinstance(expected[0], type):
                    with self.raises(*expected):
                        call()
                elif isinstance(expected, type):
                    self.assertRaises(expected, call)
                else:
                    self.assertEqual(call(), expected)

    def test_values_of_every_kind_reach_every_column(self):
        """Text with a zero character, astral text, bytes and a str subclass keep every byte."""
        self.cursor.execute("create table X (S varchar(40), B blob sub_type binary, TB blob sub_type text, "
                            "O varchar(40) character set octets)")
        for charset in ("UTF8", "NONE"):
            cursor = self.connect(Charset=charset).cursor()
            for value in ("a\0b", "é€😀", Text("ab"), b"a\0\xc3\xa9", "x" * 40):
                with self.subTest(charset=charset, value=value[:9]):
                    cursor.execute("delete from X")
                    cursor.execute("insert into X values (?, ?, ?, ?)", (value,) * 4)
                    text = value.decode() if isinstance(value, bytes) else str(value)
                    binary = text.encode()
                    row = cursor.execute("select * from X").fetchone()
                    self.assertEqual((row[0], row[1].value, row[2].value, row[3]), (text, binary, binary, binary))
            for value, error in ((bytearray(b"a"), xelvantis.OperationalError), (memoryview(b"a"), xelvantis.OperationalError),
                                 ("\ud800", UnicodeEncodeError)):
                with self.subTest(charset=charset, value=value):
                    self.assertRaises(error, cursor.execute, "insert into X (S) values (?)", value)

        # Rows that run one at a time are checked before the first of them runs.
        block = "execute block (A integer = ?) as begin insert into T (ID) values (:A); end"
        self.connection.autocommit = False
        for bad in ("\ud800", bytearray(b"a"), {2}):
            with self.subTest(bad=bad):
                self.assertRaises((xelvantis.OperationalError, UnicodeEncodeError), self.cursor.executemany, block, [(1,), (bad,)])
                self.connection.commit()
                self.assertEqual(self.committed(), [])


def close_after(connection):
    connection.close()
