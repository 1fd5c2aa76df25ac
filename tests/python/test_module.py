"""The module's attributes, constructors and small types."""

import datetime
import os
import re
import subprocess
import time
from pathlib import Path

import support
import xelvantis


class ModuleTest(support.TestCase):
    def test_globals_and_exception_tree(self):
        self.assertEqual(
            (xelvantis.apilevel, xelvantis.threadsafety, xelvantis.paramstyle, xelvantis.version),
            ("2.0", 2, "named", "1.3.0"),
        )
        tree = {
            Exception: "Warning Error",
            xelvantis.Error: "InterfaceError DatabaseError",
            xelvantis.DatabaseError: "DataError OperationalError IntegrityError InternalError "
            "ProgrammingError NotSupportedError",
            xelvantis.OperationalError: "XVCOperationalError",
        }
        for base, names in tree.items():
            for name in names.split():
                error = getattr(xelvantis, name)
                self.assertEqual((error.__bases__, error.__module__), ((base,), "xelvantis"))

    def test_import_is_a_good_guest(self):
        self.run_python(
            """
            import locale, os, sys
            before = locale.setlocale(locale.LC_ALL), os.listdir("/proc/self/task")
            import xelvantis
            assert before == (locale.setlocale(locale.LC_ALL), os.listdir("/proc/self/task"))
            with open("/proc/self/maps") as maps:
                assert not any("libgds" in line or "fbclient" in line for line in maps)

            first = sys.modules.pop("xelvantis")
            import xelvantis
            assert xelvantis.Error is first.Error and xelvantis.Binary(b"a") == b"a"
            """,
            LC_ALL="C.UTF-8",
        )

    def test_exports_one_symbol(self):
        symbols = subprocess.check_output(
            ["nm", "--dynamic", "--defined-only", "--just-symbols", xelvantis.__file__],
            env=support.TOOL_ENVIRONMENT,
        )
        self.assertEqual(symbols.split(), [b"PyInit_xelvantis"])

    def test_help_on_connect_names_every_keyword_of_the_guide(self):
        guide = (Path(__file__).resolve().parents[2] / "docs" / "guide.md").read_text()
        table = guide.split("| Keyword |")[1].split("\n\n")[0]
        keywords = re.findall(r"^\| `(\w+)`(?:, `(\w+)`)?", table, re.MULTILINE)
        self.assertGreater(len(keywords), 15)
        for names in keywords:
            for name in filter(None, names):
                self.assertIn("`%s`" % name, xelvantis.connect.__doc__)

    def test_date_constructors(self):
        utc = datetime.timezone.utc
        self.assertEqual(xelvantis.Date(2024, 2, 29), datetime.date(2024, 2, 29))
        self.assertEqual(xelvantis.Time(10, 20, 30.5, utc), datetime.time(10, 20, 30, 500000, utc))
        self.assertEqual(xelvantis.Time(1, 2, 59.9999999), datetime.time(1, 2, 59, 999999))
        self.assertEqual(xelvantis.Timestamp(2024, 1, 2), datetime.datetime(2024, 1, 2))
        self.assertEqual(xelvantis.Timestamp(2024, 1, 2, 3, 4, 5.25, utc), datetime.datetime(2024, 1, 2, 3, 4, 5, 250000, utc))
        self.assertRaises(TypeError, xelvantis.Date, "2024", 1, 1)
        for seconds in (60, -0.5, float("nan"), 1e300):
            self.assertRaises(ValueError, xelvantis.Timestamp, 2024, 1, 2, 3, 4, seconds)

    def test_ticks_use_the_offset_of_their_own_moment(self):
        os.environ["TZ"] = "America/New_York"
        time.tzset()
        for ticks in (1705320000.25, 1721044800.5, -0.25):
            moment = datetime.datetime.fromtimestamp(ticks)
            self.assertEqual(xelvantis.TimestampFromTicks(ticks), moment)
            self.assertEqual(xelvantis.DateFromTicks(ticks), moment.date())
            self.assertEqual(xelvantis.TimeFromTicks(ticks), moment.time())
        self.assertEqual(xelvantis.TimeFromTicks(0.9999999).microsecond, 999999)
        for ticks in (1e12, -1e18, 1e300, float("nan")):
            self.assertRaises(xelvantis.ProgrammingError, xelvantis.DateFromTicks, ticks)

    def test_binary(self):
        source = bytearray(b"a\0b")
        value = xelvantis.Binary(source)
        source[0] = 0
        for equal in (b"a\0b", "a\0b", xelvantis.binary(value="a\0b")):
            self.assertTrue(value == equal and not value != equal)
        self.assertNotEqual(value, "a")
        # A str that no binary value can be made of is unequal, not an error.
        self.assertEqual((value == "a\ud800", value != "a\ud800", "\udc80" == value), (False, True, False))
        self.assertRegex(repr(value), r"<xelvantis.binary object at 0x\w+; value=b'a\\x00b'>")
        self.assertEqual(str(value), repr(b"a\0b"))
        blank = xelvantis.binary.__new__(xelvantis.binary)
        self.assertEqual((repr(blank)[-12:], str(blank), blank.value, bytes(blank)), ("; value=b''>", "b''", None, b""))

        view = memoryview(value)
        value.value = "é"
        self.assertEqual((bytes(view), view.readonly, bytes(value)), (b"a\0b", True, b"\xc3\xa9"))
        self.assertRaises(TypeError, setattr, value, "value", 1)
        self.assertEqual(value.value, b"\xc3\xa9")
        self.assertRaises(TypeError, lambda: value < value)
        self.assertRaises(TypeError, xelvantis.Binary, [1])
        with self.raises(xelvantis.ProgrammingError, "incorrect number of arguments"):
            xelvantis.Binary(b"a", b"b")

    def test_type_objects(self):
        self.assertEqual(list(xelvantis.STRING), [(412, "Char"), (413, "Varchar"), (417, "Text")])
        self.assertEqual(list(xelvantis.DATETIME.values), [411, 409, 410])
        self.assertEqual((len(xelvantis.NUMBER), len(xelvantis.ROWID)), (8, 0))
        self.assertEqual((xelvantis.SPECIFIC.name, str(xelvantis.SPECIFIC)), ("SPECIFIC", "{}"))
        self.assertTrue(416 in xelvantis.BINARY and "Blob" in xelvantis.BINARY)
        with self.raises(IndexError, "index out of range"):
            xelvantis.STRING[3]
        self.assertFalse(412 in xelvantis.BINARY or xelvantis.STRING == 412)
        with self.raises(xelvantis.NotSupportedError, "incorrect argument type"):
            1.5 in xelvantis.NUMBER

    def test_special_numbers(self):
        nan = xelvantis.NaN
        self.assertEqual((nan == nan, nan != nan, nan != 1, nan < 1), (True, False, True, False))
        self.assertIs(-xelvantis.Infinity, -xelvantis.Infinity)
        self.assertEqual(type(-xelvantis.Infinity).__name__, "-Infinity")
