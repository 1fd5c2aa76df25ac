"""Values of each type, both ways, and type casts."""

import decimal
import os
from datetime import date, datetime, time, timedelta, timezone

import support
import xelvantis

ROUND_TRIPS = {
    "smallint": [-(2**15), 2**15 - 1],
    "integer": [-(2**31), 2**31 - 1],
    "bigint": [-(2**63), 2**63 - 1],
    "float": [0.5, -(2.0**127)],
    "double precision": [0.1, 1.7976931348623157e308, 5e-324],
    "numeric(9, 2)": [1234567.89, -0.01],
    "boolean": [True, False],
    "varchar(5)": ["", "a\0b ", "😀" * 5],
    "varchar(8000)": ["é" * 8000, "short"],
    "varchar(20)": ["ab", "abcdefgh", "abcdefghijklmnoé", "éabcdefghijklmnop", "x" * 20],
    "char(5)": ["a", "é😀"],
    "varchar(9) character set octets": [b"", b"\0\xff\0"],
    "date": [date.min, date(1899, 12, 29), date.max],
    "time": [time.min, time(23, 59, 59, 999000)],
    "timestamp": [datetime.min, datetime(1899, 12, 29, 18, 0, 0, 1000), datetime(9999, 12, 31, 23, 59, 59, 999000)],
}

# Later values of a batch are converted to the type of its first one that is not None.
BATCH_CONVERSIONS = [
    ("varchar(30)", [None, "a", 5, 2.5, True, "", date(2023, 2, 25)],
     [None, "a", "5", "2.5", "True", "", "2023-02-25"]),
    ("double precision", [1, True, None], [1.0, 1.0, None]),
    ("double precision", [0.5, 2, False], [0.5, 2.0, 0.0]),
    ("integer", ["", "7", None, 8, 9.0], [None, 7, None, 8, 9]),
    ("boolean", [True, 0, 1], [True, False, True]),
    ("timestamp", [datetime(2023, 2, 25, 1, 2, 3), date(2023, 2, 26), "2023-02-27 04:05:06.7"],
     [datetime(2023, 2, 25, 1, 2, 3), datetime(2023, 2, 26), datetime(2023, 2, 27, 4, 5, 6, 700000)]),
    ("date", [date(2023, 2, 25), "2023-02-26"], [date(2023, 2, 25), date(2023, 2, 26)]),
    ("time", [time(1, 2, 3), "04:05:06"], [time(1, 2, 3), time(4, 5, 6)]),
    ("varchar(9) character set octets", [b"\0a", "b", b""], [b"\0a", b"b", b""]),
]


class RoundTripTest(support.DatabaseTestCase):
    def store(self, column_type, values):
        """Stores the values one by one and as a batch; both must read back the same."""
        self.cursor.execute("recreate table V (ID integer, V %s)" % column_type)
        rows = list(enumerate(values))
        for row in rows:
            self.cursor.execute("insert into V values (?, ?)", row)
        self.cursor.executemany("insert into V values (? + 100, ?)", rows)
        stored = [value for value, in self.cursor.execute("select V from V order by ID")]
        self.assertEqual(stored[: len(rows)], stored[len(rows) :])
        return stored[: len(rows)]

    def test_extremes_and_null(self):
        for unicode in (False, True):
            self.connection.close()
            self.connection = self.connect(UseUnicode=unicode)
            self.cursor = self.connection.cursor()
            for column_type, values in ROUND_TRIPS.items():
                with self.subTest(column_type, unicode=unicode):
                    self.assertEqual(repr(self.store(column_type, [None] + values)), repr([None] + values))

    def test_blobs_of_any_size_come_back_as_binary(self):
        for size in (0, 10, 32765, 32766, 65536, 3_000_000):
            data, text = os.urandom(size), "é" * (size // 2)
            with self.subTest(size=size):
                stored = self.store("blob", [data, None, xelvantis.Binary(data), b"x"])
                self.assertIsInstance(stored[0], xelvantis.binary)
                self.assertTrue(stored == [data, None, data, b"x"])
                self.assertTrue(self.store("blob sub_type text", ["x", text]) == ["x", text])

    def test_times_come_back_to_the_millisecond(self):
        self.assertEqual(self.store("time", [time(1, 2, 3, 456789)]), [time(1, 2, 3, 456000)])
        last = datetime(2024, 12, 31, 23, 59, 59, 999999)
        self.assertEqual(self.store("timestamp", [last]), [last.replace(microsecond=999000)])
        self.assertEqual(self.value("(select cast(max(V) as varchar(30)) from V)"), "2024-12-31 23:59:59.9999")
        # A time goes to the millisecond; a datetime keeps what the column keeps, also in a TIME.
        self.cursor.execute("recreate table V (ID integer, V time)")
        self.cursor.execute("insert into V values (1, ?)", (time(12, 34, 56, 456789),))
        self.cursor.execute("insert into V values (2, ?)", (datetime(2020, 1, 1, 12, 34, 56, 456789),))
        stored = self.cursor.execute("select cast(V as varchar(13)) from V order by ID").fetchall()
        self.assertEqual(stored, [("12:34:56.4560",), ("12:34:56.4567",)])

    def test_in_a_batch_the_first_value_decides_the_type(self):
        for column_type, values, expected in BATCH_CONVERSIONS:
            with self.subTest(column_type, values=values):
                self.cursor.execute("recreate table V (ID integer, V %s)" % column_type)
                self.cursor.executemany("insert into V values (?, ?)", list(enumerate(values)))
                self.assertEqual([value for value, in self.cursor.execute("select V from V order by ID")], expected)

    def test_a_float_that_an_exact_column_would_turn_into_its_lowest_value_is_refused(self):
        # The server would store these as the lowest integer of the column.
        for column_type, lost in (
            ("integer", [float("nan")]),
            ("bigint", [float("nan"), 2.0**63]),
            ("numeric(18, 0)", [float("nan"), 2.0**63]),
            ("numeric(18, 4)", [float("nan"), 2.0**63 / 1e4]),
        ):
            self.cursor.execute("recreate table V (ID integer, V %s)" % column_type)
            for value in lost:
                with self.subTest(column_type, value=value):
                    with self.raises(xelvantis.OperationalError, "invalid parameter value"):
                        self.cursor.execute("insert into V values (1, ?)", (value,))
                    with self.raises(xelvantis.OperationalError, "invalid parameter value"):
                        self.cursor.executemany("insert into V values (?, ?)", [(2, 1.0), (3, value)])
            self.assertEqual(self.cursor.execute("select count(*) from V").fetchone(), (0,))
        self.assertEqual(self.store("bigint", [2.0**63 - 1024, -(2.0**63)]), [2**63 - 1024, -(2**63)])
        self.cursor.execute("recreate table V (V double precision)")
        self.cursor.executemany("insert into V values (?)", [float("nan"), 2.0**63])
        self.assertEqual(repr(self.cursor.execute("select V from V").fetchall()), "[(nan,), (9.223372036854776e+18,)]")

    def test_text_reaches_each_character_set_as_written_and_is_refused_whole(self):
        # Through execute and executemany alike; bytes taken as text reach the server unchecked.
        self.cursor.execute(
            "recreate table V (U varchar(3), W varchar(3) character set WIN1252,"
            " N varchar(3) character set NONE, O varchar(3) character set OCTETS, C char(3))"
        )
        octets = "select cast(%s as varchar(12) character set octets) from V"
        for column, text, stored in (
            ("U", "é😀", b"\xc3\xa9\xf0\x9f\x98\x80"),
            ("W", "é€", b"\xe9\x80"),
            ("N", "é", b"\xc3\xa9"),
            ("O", "é", b"\xc3\xa9"),
            ("C", "é", b"\xc3\xa9  "),
        ):
            with self.subTest(column, text=text):
                self.cursor.execute("delete from V")
                self.cursor.execute("insert into V (%s) values (?)" % column, (text,))
                self.cursor.executemany("insert into V (%s) values (?)" % column, [(text,), (text,)])
                self.assertEqual(self.cursor.execute(octets % column).fetchall(), [(stored,)] * 3)
        for column, text, message in (
            ("U", "éééé", "string right truncation\nexpected length 3, actual 4"),
            ("C", "abcd", "string right truncation\nexpected length 3, actual 4"),
            ("W", "日", "Cannot transliterate character between character sets"),
            ("U", b"\xc3", "Malformed string"),
            ("W", b"\x80", "Malformed string"),
        ):
            for many in (False, True):
                with self.subTest(column, text=text, many=many):
                    cursor = self.connection.cursor()
                    cursor.setinputsizes(str)
                    with self.raises(xelvantis.OperationalError, message):
                        if many:
                            cursor.executemany("insert into V (%s) values (?)" % column, [("a",), (text,)])
                        else:
                            cursor.execute("insert into V (%s) values (?)" % column, (text,))
        self.assertEqual(self.value("cast(? as varchar(4) character set win1252)", "é€"), "é€")
        self.assertEqual(self.value("'x' || cast(? as varchar(3))", "é😀"), "xé😀")
        self.assertEqual(self.cursor.execute("select count(*) from rdb$database where 'é' = ?", ("é",)).fetchone(), (1,))

    def test_what_has_no_python_form_raises(self):
        with self.raises(xelvantis.OperationalError, "unsupported value type"):
            self.value("cast(? as integer)", decimal.Decimal(1))
        self.cursor = self.connect(Charset="NONE").cursor()
        self.cursor.execute("select cast(x'ff' as varchar(1) character set none) from rdb$database")
        self.assertRaises(UnicodeDecodeError, self.cursor.next)

    def test_the_types_of_firebird_4_come_as_their_nearest_python_type(self):
        major = int(self.value("rdb$get_context('SYSTEM', 'ENGINE_VERSION')").split(".")[0])
        if major < 4:
            with self.raises(xelvantis.OperationalError, "INT128"):
                self.value("cast(1 as int128)")
            return
        self.cursor.execute("set time zone 'UTC'")
        # Zoned values come as the session's wall time, across a change of summer time too.
        self.assertEqual(self.value("timestamp '2024-03-31 01:30 Europe/Berlin'"), datetime(2024, 3, 31, 0, 30))
        self.assertEqual(self.value("timestamp '2024-03-31 03:30 Europe/Berlin'"), datetime(2024, 3, 31, 1, 30))
        self.assertEqual(self.value("time '10:00 +05:45'"), time(4, 15))
        # The wide numbers come as the nearest float, as NUMERIC does.
        self.assertEqual(self.value("cast(170141183460469231731687303715884105727 as int128)"), float(2**127 - 1))
        self.assertAlmostEqual(self.value("cast(-9999999999999999999999999999999999.99 as numeric(38, 2))") / -1e34, 1)
        self.assertEqual(self.value("cast(1.5 as decfloat(34))"), 1.5)
        self.assertIsNone(self.value("cast(null as decfloat(16))"))
        for text in ("NaN", "Infinity", "1E+6144"):
            with self.raises(xelvantis.OperationalError):
                self.value("cast('%s' as decfloat(34))" % text)
        self.cursor.execute("recreate table V (S timestamp with time zone, D decfloat(16))")
        self.cursor.execute("insert into V (S) values (?)", (datetime(2024, 1, 1, 12, 0),))
        self.assertEqual(self.value("(select S from V)"), datetime(2024, 1, 1, 12, 0))
        # Writing a DECFLOAT needs the object interface of a Firebird client.
        with self.raises(xelvantis.OperationalError, "GDS function is not linked"):
            self.cursor.execute("insert into V (D) values (?)", (1.5,))

    def test_an_aware_datetime_keeps_its_instant_where_a_column_holds_a_zone(self):
        zoned = int(self.value("rdb$get_context('SYSTEM', 'ENGINE_VERSION')").split(".")[0]) >= 4
        if zoned:
            self.cursor.execute("set time zone '+01:00'")  # neither the values' zones nor UTC
            self.cursor.execute("recreate table V (ID integer, P timestamp, Z timestamp with time zone)")
        else:
            self.cursor.execute("recreate table V (ID integer, P timestamp)")
        columns = "P, Z" if zoned else "P"
        markers = "?, ?" if zoned else "?"
        writes = {
            "execute": lambda id, moment: self.cursor.execute("insert into V values (?, %s)" % markers, (id,) + (moment,) * zoned + (moment,)),
            "executemany": lambda id, moment: self.cursor.executemany(
                "insert into V values (?, %s)" % markers, [(id,) + (moment,) * (1 + zoned), (id + 100,) + (moment,) * (1 + zoned)]
            ),
            "named": lambda id, moment: self.cursor.execute(
                "insert into V (ID, %s) values (:id, %s)" % (columns, ":m, :m" if zoned else ":m"), {"id": id, "m": moment}
            ),
        }
        cases = {}
        for minutes in (-300, 0, 330):
            for write, call in writes.items():
                id = len(cases) + 1
                moment = datetime(2024, 1, 1, 10, 30, 15, 250000, tzinfo=timezone(timedelta(minutes=minutes)))
                cases[id] = cases[id + 100] = moment
                call(id, moment)
        # A plain TIMESTAMP takes the clock time as it stands; a zoned one the instant.
        for id, plain in self.cursor.execute("select ID, P from V").fetchall():
            self.assertEqual(plain, cases[id].replace(tzinfo=None), id)
        if zoned:
            instants = self.cursor.execute(
                "select ID, datediff(millisecond from timestamp '1970-01-01 00:00 UTC' to Z) from V"
            ).fetchall()
            self.assertEqual(len(instants), 12)
            for id, milliseconds in instants:
                self.assertEqual(milliseconds, round(cases[id].timestamp() * 1000), cases[id])

    def test_closing_one_cursor_leaves_the_blobs_of_another(self):
        self.cursor.execute("select list('a') from rdb$database")
        self.connection.cursor().close()
        self.assertEqual(self.cursor.fetchall(), [("a",)])


class TypeCastTest(support.DatabaseTestCase):
    def test_each_way_to_name_columns(self):
        self.cursor.execute("insert into T values (1, '2')")
        id, name = self.cursor.execute("select * from T").description
        for arguments, row in (
            ((403, str), ("1", "2")),
            (("name", float), (1, 2.0)),
            ((name, int), (1, 2)),
            ((xelvantis.NUMBER, bool), (True, "2")),
            (([id, "NAME"], float), (1.0, 2.0)),
            (({403: 5, "NAME": bytes},), ("1", b"2")),
        ):
            self.cursor.addtypecast(*arguments)
            self.assertEqual(repr(self.cursor.execute("select * from T").fetchone()), repr(row))
            self.cursor.cleartypecast()

    def test_conversions(self):
        long = "é" * 5000
        for pytype, expression, expected in (
            (int, "2.9e0", 2),
            (int, "'many'", 0),
            (3, "'abcdef'", "abc"),
            (str, "-9223372036854775807", "-9223372036854775807"),
            (str, "date '2024-02-29'", "2024-02-29"),
            (str, "cast('%s' as blob sub_type text)" % long, long),
            (bytes, "cast('%s' as blob)" % long, long.encode()),
            (bytes, "'%s'" % long, long.encode()),
            (date, "timestamp '2024-02-29 01:02:03'", date(2024, 2, 29)),
            (time, "'01:02:03'", time(1, 2, 3)),
            (datetime, "date '2024-02-29'", datetime(2024, 2, 29)),
            (str, "cast(null as integer)", None),
        ):
            with self.subTest(expression[:40], pytype=pytype):
                self.cursor.cleartypecast()
                self.cursor.addtypecast("V", pytype)
                self.assertTrue(repr(self.value(expression + " V")) == repr(expected))

    def test_a_cursor_comes_before_its_connection(self):
        self.connection.addtypecast(403, str)
        self.assertEqual(self.value("1"), "1")
        self.cursor.addtypecast(403, float)
        self.cursor.execute("select 1 from rdb$database")
        self.cursor.cleartypecast()
        self.connection.cleartypecast()
        self.assertEqual(repr([self.cursor.fetchone()[0], self.value("1")]), "[1.0, 1]")

    def test_refusals_add_nothing(self):
        for arguments, message in (
            ((), "incorrect number of arguments"),
            ((403,), "invalid python type"),
            (({403: set},), "invalid python type"),
            (([403, 999], str), "invalid database type"),
            ((2**70, str), "invalid database type"),
            ((1.5, str), "incorrect argument type"),
        ):
            with self.raises(xelvantis.ProgrammingError, message):
                self.cursor.addtypecast(*arguments)
        self.assertEqual(self.value("1"), 1)
