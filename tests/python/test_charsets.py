import contextlib
import unittest

import support
import xelvantis

# A value in each set, and the bytes that the engine stores for it, as a UTF8 connection that
# casts it to the set shows them.
STORED = [
    ("WIN1250", "Łódź ő", "A3 F3 64 9F 20 F5"),
    ("WIN1251", "Привет", "CF F0 E8 E2 E5 F2"),
    ("WIN1252", "é€ü", "E9 80 FC"),
    ("WIN1253", "Αθήνα", "C1 E8 DE ED E1"),
    ("WIN1254", "İstanbul ğ", "DD 73 74 61 6E 62 75 6C 20 F0"),
    ("WIN1255", "שלום ₪", "F9 EC E5 ED 20 A4"),
    ("WIN1256", "سلام", "D3 E1 C7 E3"),
    ("WIN1257", "Rīga ų", "52 EE 67 61 20 F8"),
    ("WIN1258", "Đà", "D0 E0"),
    ("ISO8859_1", "Ñandú", "D1 61 6E 64 FA"),
    ("ISO8859_2", "Łódź", "A3 F3 64 BC"),
    ("ISO8859_3", "Ħ ġ", "A1 20 F5"),
    ("ISO8859_4", "ĀĒĪ ĸ", "C0 AA CF 20 A2"),
    ("ISO8859_5", "Привет", "BF E0 D8 D2 D5 E2"),
    ("ISO8859_6", "سلام", "D3 E4 C7 E5"),
    ("ISO8859_7", "Αθήνα", "C1 E8 DE ED E1"),
    ("ISO8859_8", "שלום", "F9 EC E5 ED"),
    ("ISO8859_9", "İğ", "DD F0"),
    ("ISO8859_13", "Rīga", "52 EE 67 61"),
    ("KOI8R", "Привет", "F0 D2 C9 D7 C5 D4"),
    ("KOI8U", "Їжак ґ", "B7 D6 C1 CB 20 AD"),
    ("DOS437", "Ç½░", "80 AB B0"),
    ("DOS850", "ÆØÅ", "92 9D 8F"),
    ("DOS852", "Łódź", "9D A2 64 AB"),
    ("DOS866", "Привет", "8F E0 A8 A2 A5 E2"),
    ("CYRL", "Мир", "CC E8 F0"),
    ("TIS620", "ไทย", "E4 B7 C2"),
    ("ASCII", "plain", "70 6C 61 69 6E"),
    ("SJIS_0208", "日本ｱ", "93 FA 96 7B B1"),
    ("EUCJ_0208", "日本語", "C6 FC CB DC B8 EC"),
    ("GB_2312", "中文", "D6 D0 CE C4"),
    ("BIG_5", "中文", "A4 A4 A4 E5"),
    ("KSC_5601", "한국", "C7 D1 B1 B9"),
    ("GBK", "中文", "D6 D0 CE C4"),
    ("CP943C", "日本", "93 FA 96 7B"),
    ("GB18030", "中文€", "D6 D0 CE C4 A2 E3"),
    ("NEXT", "Ça fait", "87 61 20 66 61 69 74"),
]

# A character beyond U+FFFF.
ASTRAL = "\U0001F600"

MULTI_BYTE = {"SJIS_0208", "EUCJ_0208", "GB_2312", "BIG_5", "KSC_5601", "GBK", "CP943C", "GB18030"}

# Each character of a set that the engine can read, with its bytes as OCTETS: every byte of a
# single-byte set, and every pair of bytes with the top bit set in the lead of another set. The
# engine reads a byte that has no character as U+0000, and a pair as U+FFFD; those it leaves out.
EVERY_CHARACTER = """execute block returns (code integer, c varchar(4) character set %(set)s) as
declare lead integer = %(first_lead)d;
declare trail integer;
declare u varchar(4) character set utf8;
begin
  while (lead <= %(last_lead)d) do begin
    trail = 0;
    while (trail <= 255) do begin
      code = lead * 256 + trail;
      u = null;
      begin
        c = cast(cast(%(bytes)s as varchar(2) character set octets) as varchar(2) character set %(set)s);
        u = c;
        when any do u = null;
      end
      if (u is not null and (code = 0 or u <> ascii_char(0)) and position(x'EFBFBD' in u) = 0
          and not (%(reported)s)) then
        suspend;
      trail = trail + 1;
    end
    lead = lead + 1;
  end
end"""


# What the engine reads that has no character in the set, and the driver reports instead: control
# characters above 0x7F, pairs whose trail is 0x7F or whose lead no pair has, and the user-defined
# areas, which the engine gives characters of the private use area.
REPORTED = {
    "TIS620": "u between x'C280' and x'C29F' or u between x'EE8080' and x'EFA3BF'",
    "SJIS_0208": "bin_and(code, 255) = 127",
    "EUCJ_0208": "lead < 161 or bin_and(code, 255) < 161",
    "GBK": "lead = 128 or lead = 255 or trail = 255 or u between x'EE8080' and x'EFA3BF'",
    # Firebird 4 alone reads a lead of 0x80, which the driver reports. These 19 codes Firebird 4
    # reads as the characters that later versions of the set gave them, and Firebird 3, like the
    # driver, as characters of the private use area.
    "GB18030": "lead = 128 or code in (%s)" % ", ".join(str(code) for code in (
        0xA3A0, 0xA6D9, 0xA6DA, 0xA6DB, 0xA6DC, 0xA6DD, 0xA6DE, 0xA6DF, 0xA6EC, 0xA6ED, 0xA6F3,
        0xFE59, 0xFE61, 0xFE66, 0xFE67, 0xFE6D, 0xFE7E, 0xFE90, 0xFEA0)),
}


def every_character(cursor, charset):
    multi = charset in MULTI_BYTE
    sql = EVERY_CHARACTER % {
        "set": charset,
        "first_lead": 0x80 if multi else 0,
        "last_lead": 0xFF if multi else 0,
        "bytes": "ascii_char(lead) || ascii_char(trail)" if multi else "ascii_char(trail)",
        "reported": REPORTED.get(charset, "1 = 0"),
    }
    return cursor.execute(sql).fetchall()


class CharacterSetTest(support.DatabaseTestCase):
    def octets(self, sql):
        return self.cursor.execute("select cast(%s as varchar(80) character set octets) from V order by ID" % sql).fetchall()

    def test_each_set_stores_its_own_bytes_and_every_reader_sees_the_same_text(self):
        for number, (charset, _, _) in enumerate(STORED):
            self.cursor.execute(
                "create table V%d (ID integer, S varchar(20) character set %s, F char(12) character set %s,"
                " B blob sub_type text character set %s)" % ((number,) + (charset,) * 3)
            )
        self.connection.commit()
        # UseUnicode reads through UTF8, and through UNICODE_FSS when the connection names no set.
        wide = [self.connect(UseUnicode=True, **keywords) for keywords in ({}, {"Charset": "NONE"})]
        for number, (charset, text, stored) in enumerate(STORED):
            with self.subTest(charset):
                with contextlib.closing(self.connect(Charset=charset, DisablePooling=True)) as connection:
                    cursor = connection.cursor()
                    cursor.execute("insert into V%d values (1, ?, ?, ?)" % number, (text, text, text))
                    cursor.executemany("insert into V%d values (?, ?, ?, ?)" % number, [(2, text, text, text), (3, text, text, text)])
                    cursor.execute("insert into V%d values (4, '%s', '%s', '%s')" % ((number,) + (text,) * 3))
                    connection.commit()
                    stored = bytes.fromhex(stored)
                    padding = b" " * (12 - len(text))
                    for column, value in (("S", stored), ("B", stored), ("F", stored + padding)):
                        sql = "select cast(%s as varchar(80) character set octets) from V%d" % (column, number)
                        self.assertEqual(self.cursor.execute(sql).fetchall(), [(value,)] * 4, column)
                    # A text BLOB comes as `binary`, unless a type cast makes it text.
                    for reader in (cursor, self.cursor, *(other.cursor() for other in wide)):
                        reader.addtypecast("B", str)
                        rows = reader.execute("select S, trim(F), B from V%d" % number).fetchall()
                        self.assertEqual(rows, [(text,) * 3] * 4)
        # The engine's own tool, which needs the database to itself.
        for other in (self.connection, *wide):
            other.close()
        listed = support.isql(
            self.keywords["Database"],
            "".join("select '<' || S || '>' from V%d where ID = 1;" % number for number in range(len(STORED))),
        )
        for charset, text, _ in STORED:
            self.assertIn("<%s>" % text, listed, charset)

    def test_the_driver_reads_every_character_of_a_set_as_the_engine_does(self):
        # A connection without a set has each column come in its own, as the engine keeps it.
        cursor = self.connect(Charset="NONE", DisablePooling=True).cursor()
        for charset, _, _ in STORED:
            with self.subTest(charset):
                read = every_character(cursor, charset)
                self.assertGreater(len(read), 60)
                self.assertEqual(read, every_character(self.cursor, charset))

    def test_what_a_set_cannot_hold_is_refused_whole_and_named(self):
        self.cursor.execute(
            "recreate table V (ID integer, S varchar(4) character set WIN1252, B blob sub_type text character set WIN1252)"
        )
        self.connection.commit()
        cursor = self.connect(Charset="WIN1252").cursor()
        for sql, rows, message in (
            ("insert into V (ID, S) values (?, ?)", [(1, "a日b")], "holds the character '日' (U+65E5), which character set WIN1252 cannot hold"),
            ("insert into V (ID, S) values (?, ?)", [(1, "é"), (2, "Ω")], "holds the character 'Ω' (U+03A9)"),
            ("insert into V (ID, B) values (?, ?)", [(1, "é" * 70000 + "日")], "holds the character '日' (U+65E5)"),
            ("insert into V (ID, S) values (1, '日')", [()], "The SQL text holds the character '日' (U+65E5)"),
        ):
            with self.subTest(sql, rows=len(rows)):
                with self.raises(xelvantis.OperationalError, message):
                    cursor.executemany(sql, rows) if len(rows) > 1 else cursor.execute(sql, rows[0])
        cursor.connection.commit()
        self.assertEqual(self.cursor.execute("select count(*) from V").fetchone(), (0,))

        # The engine reads 0x81 as U+0000, which would lose it; it is reported instead.
        self.cursor.execute("insert into V (ID, S) values (1, cast(x'6181' as varchar(2) character set octets))")
        self.connection.commit()
        with self.raises(xelvantis.OperationalError, "Column S holds the bytes 81, which are no character of character set WIN1252"):
            cursor.execute("select S from V")
        self.assertEqual(cursor.execute("select cast(S as varchar(2) character set octets) from V").fetchone(), (b"a\x81",))

    def test_names_messages_and_outputs_come_in_the_connection_set_too(self):
        self.cursor.execute('create table "Tésté" (W varchar(8) character set WIN1252 primary key)')
        self.cursor.execute(
            "create procedure UPPERED (S varchar(8) character set WIN1252)"
            " returns (R varchar(8) character set WIN1252) as begin R = upper(S); suspend; end"
        )
        self.connection.commit()
        cursor = self.connect(Charset="WIN1252").cursor()
        cursor.execute('insert into "Tésté" values (?)', ("ü€",))
        self.assertEqual([column.name for column in cursor.execute('select W as "Wé€" from "Tésté"').description], ["Wé€"])
        with self.raises(xelvantis.OperationalError, 'on table "Tésté"\nProblematic key value is ("W" = \'ü€\')'):
            cursor.execute('insert into "Tésté" values (?)', ("ü€",))
        self.assertEqual(cursor.callproc("UPPERED", ["àé"]), ("àé", "ÀÉ"))

    def test_a_long_text_blob_reaches_a_column_of_another_set_whole(self):
        self.cursor.execute("create table V (B blob sub_type text)")
        self.connection.commit()
        text = "日本ｱ" * 30000
        with contextlib.closing(self.connect(Charset="SJIS_0208", DisablePooling=True)) as connection:
            connection.cursor().execute("insert into V values (?)", (text,))
        self.cursor.addtypecast("B", str)
        self.assertEqual(self.cursor.execute("select B from V").fetchall(), [(text,)])

    def test_without_a_set_each_column_and_parameter_goes_in_its_own(self):
        self.cursor.execute(
            "recreate table V (ID integer, W varchar(4) character set WIN1252, K varchar(4) character set KOI8R,"
            " U varchar(4), O varchar(4) character set OCTETS, B blob sub_type text character set WIN1250)"
        )
        self.connection.commit()
        for keywords in ({"Charset": "NONE"}, {"Charset": ""}):
            with self.subTest(**keywords):
                self.cursor.execute("delete from V")
                self.connection.commit()
                cursor = self.connect(DisablePooling=True, **keywords).cursor()
                row = ("é€", "Жук", "é😀", b"\xe9\x00", "Łódź")
                cursor.execute("insert into V values (1, ?, ?, ?, ?, ?)", row)
                cursor.executemany("insert into V values (?, ?, ?, ?, ?, ?)", [(2,) + row, (3,) + row])
                cursor.connection.commit()
                self.assertEqual(self.octets("W"), [(b"\xe9\x80",)] * 3)
                self.assertEqual(self.octets("K"), [(b"\xf6\xd5\xcb",)] * 3)
                self.assertEqual(self.octets("U"), [("é😀".encode(),)] * 3)
                self.assertEqual(self.octets("B"), [(b"\xa3\xf3d\x9f",)] * 3)
                for reader in (cursor, self.cursor):
                    self.assertEqual(reader.execute("select W, K, U, O, cast(B as varchar(4) character set WIN1250) from V").fetchall(), [row] * 3)
                with self.raises(xelvantis.OperationalError, "character set KOI8R cannot hold"):
                    cursor.execute("insert into V (ID, K) values (4, ?)", ("é",))

    def test_without_a_set_a_column_refuses_what_its_own_set_cannot_hold(self):
        self.cursor.execute(
            "recreate table V (ID integer, S varchar(4) character set UNICODE_FSS, B blob sub_type text character set UNICODE_FSS)"
        )
        self.connection.commit()
        cursor = self.connect(Charset="NONE", DisablePooling=True).cursor()
        for sql, rows in (
            ("insert into V (ID, S) values (?, ?)", [(1, "a\U0001F600")]),
            ("insert into V (ID, S) values (?, ?)", [(1, "é"), (2, "\U0001F600")]),
            ("insert into V (ID, B) values (?, ?)", [(1, "é" * 70000 + "\U0001F600")]),
            ("insert into V (ID, B) values (?, ?)", [(1, "\U0001F600")]),
        ):
            with self.subTest(sql, rows=len(rows)):
                with self.raises(xelvantis.OperationalError, "Characters beyond U+FFFF cannot be sent as UNICODE_FSS"):
                    cursor.executemany(sql, rows) if len(rows) > 1 else cursor.execute(sql, rows[0])
        cursor.execute("insert into V values (3, ?, ?)", ("€", "€"))
        cursor.connection.commit()
        # What lies stored, as the engine's own tool reads it, which needs the database to itself.
        cursor.connection.close()
        self.connection.close()
        listed = support.isql(
            self.keywords["Database"],
            "select ID, cast(S as varchar(12) character set octets) S, cast(B as varchar(12) character set octets) B from V;",
        ).split()
        self.assertEqual(listed[-3:], ["3", "E282AC", "E282AC"])
        self.assertEqual(listed.count("3"), 1, listed)

    def test_every_name_that_the_engine_gives_a_set_works_as_that_set(self):
        # Each set, with text that it holds.
        texts = {"ISO8859_1": "Ñé", "WIN1252": "é€", "UTF8": "é日" + ASTRAL}
        names = self.cursor.execute(
            "select trim(T.RDB$TYPE_NAME), trim(C.RDB$CHARACTER_SET_NAME) from RDB$TYPES T join RDB$CHARACTER_SETS C"
            " on C.RDB$CHARACTER_SET_ID = T.RDB$TYPE where T.RDB$FIELD_NAME = 'RDB$CHARACTER_SET_NAME'"
            " and C.RDB$CHARACTER_SET_NAME in ('ISO8859_1', 'WIN1252', 'UTF8')"
        ).fetchall()
        self.assertGreater(len(names), len(texts))
        self.cursor.execute("create table V (ID integer, S varchar(8) character set UTF8)")
        self.connection.commit()
        id = 0
        for alias, charset in names:
            for name in (alias, alias.lower()):
                with self.subTest(name=name, charset=charset):
                    text = texts[charset]
                    with contextlib.closing(self.connect(Charset=name, DisablePooling=True)) as connection:
                        cursor = connection.cursor()
                        cursor.execute("insert into V values (%d, '%s')" % (id + 1, text))
                        cursor.execute("insert into V values (?, ?)", (id + 2, text))
                        if charset != "UTF8":
                            with self.raises(xelvantis.OperationalError, "The SQL text holds the character '日' (U+65E5)"):
                                cursor.execute("insert into V values (0, '日')")
                        connection.commit()
                    rows = self.cursor.execute("select S from V where ID > ? order by ID", (id,)).fetchall()
                    self.assertEqual(rows, [(text,), (text,)])
                    id += 2

    def test_a_character_beyond_u_ffff_reads_as_itself_through_every_set(self):
        # UNICODE_FSS sends the character as its two surrogates, and a UNICODE_FSS column or BLOB
        # keeps it so. UseUnicode asks for UNICODE_FSS unless the set is UTF8.
        columns = ("U", "F", "B", "G")
        self.cursor.execute(
            "create table V (U varchar(4) character set UTF8, F varchar(4) character set UNICODE_FSS,"
            " B blob sub_type text character set UTF8, G blob sub_type text character set UNICODE_FSS)"
        )
        self.connection.commit()
        text = "a" + ASTRAL
        self.cursor.execute("insert into V values (?, ?, ?, ?)", (text,) * len(columns))
        self.connection.commit()
        for keywords in (
            {"Charset": "UNICODE_FSS"},
            {"Charset": "NONE"},
            {"UseUnicode": True, "Charset": "NONE"},
            {"UseUnicode": True},
            {"Charset": "UTF8"},
        ):
            with contextlib.closing(self.connect(DisablePooling=True, **keywords)) as connection:
                cursor = connection.cursor()
                cursor.addtypecast({"B": str, "G": str})
                for column in columns:
                    with self.subTest(column=column, **keywords):
                        self.assertEqual(cursor.execute("select %s from V" % column).fetchone(), (text,))

    def test_a_character_beyond_u_ffff_is_kept_or_refused_whole_on_every_database(self):
        # The columns, and a procedure that writes each.
        columns = {
            "U": "varchar(4) character set UTF8",
            "F": "varchar(4) character set UNICODE_FSS",
            "B": "blob sub_type text character set UNICODE_FSS",
        }
        # A batch of two rows goes packed; the second row's id is the first one's + 10000.
        writes = {
            "execute": lambda cursor, column, id, value: cursor.execute("insert into V (ID, %s) values (?, ?)" % column, (id, value)),
            "executemany": lambda cursor, column, id, value: cursor.executemany("insert into V (ID, %s) values (?, ?)" % column, [(id, value), (id + 10000, value)]),
            "named": lambda cursor, column, id, value: cursor.execute("insert into V (ID, %s) values (:id, :c)" % column, {"id": id, "c": value}),
            "callproc": lambda cursor, column, id, value: cursor.callproc("P" + column, id, value),
        }
        # Bytes above 32,765 go as a BLOB.
        text, long_text = "a" + ASTRAL, "a" + ASTRAL * 8192
        kinds = {
            "str": text,
            "bytes": text.encode(),
            "Binary": xelvantis.Binary(text.encode()),
            "long bytes": long_text.encode(),
        }
        refusal = "Characters beyond U+FFFF cannot be sent as UNICODE_FSS; set the character set to UTF8"

        def expected(kind, charset, column):
            # Text sent as UNICODE_FSS cannot hold the character, nor can a UNICODE_FSS column that a
            # connection without a set writes as it comes; bytes the server reads in the text's set
            # alike. UTF-8 the engine converts itself: Firebird 3 keeps the character in a UNICODE_FSS
            # column as a pair of surrogates, which read back as the character, and refuses it for
            # such a parameter of a procedure. Long bytes do not fit a short column.
            if charset == "UNICODE_FSS" or (charset == "NONE" and column != "U"):
                return "refused"
            if kind == "long bytes" and column != "B":
                return "either"
            return "kept" if column == "U" else "either"

        for default in ("UTF8", "NONE", "UNICODE_FSS"):
            database = support.new_database(default)
            keywords = dict(Database=database, DisablePooling=True)
            with contextlib.closing(self.connect(**keywords)) as connection:
                cursor = connection.cursor()
                cursor.execute("create table V (ID integer, %s)" % ", ".join("%s %s" % item for item in columns.items()))
                for column, type in columns.items():
                    cursor.execute("create procedure P%s (ID integer, C %s) as begin insert into V (ID, %s) values (:ID, :C); end" % (column, type, column))
                connection.commit()
            cases, kept = {}, {}
            for charset in ("NONE", "UNICODE_FSS", "UTF8"):
                with contextlib.closing(self.connect(Charset=charset, **keywords)) as connection:
                    cursor = connection.cursor()
                    for kind, value in kinds.items():
                        for column in columns:
                            for write, call in writes.items():
                                id = len(cases) + 1
                                cases[id] = cases[id + 10000] = (kind, charset, column, write)
                                with self.subTest(default=default, kind=kind, charset=charset, column=column, write=write):
                                    try:
                                        call(cursor, column, id, value)
                                        outcome = "kept"
                                        length = len(long_text.encode() if kind == "long bytes" else text.encode())
                                        kept[id] = (length, "a")
                                        if write == "executemany":
                                            kept[id + 10000] = kept[id]
                                    except xelvantis.Error as error:
                                        outcome = str(error)
                                    rule = expected(kind, charset, column)
                                    if rule == "kept":
                                        self.assertEqual(outcome, "kept")
                                    elif rule == "refused":
                                        self.assertIn(refusal, outcome)
                    connection.commit()
            # What lies stored, as the engine's own tool reads it as UTF-8: the character as often as it
            # was given, or no row.
            listed = support.isql(
                database,
                "set heading off; select ID, octet_length(X), cast(replace(X, '%s', '') as varchar(8)) from (select ID,"
                " coalesce(cast(U as blob sub_type text character set UTF8), cast(F as blob sub_type text character set UTF8),"
                " cast(B as blob sub_type text character set UTF8)) X from V);" % ASTRAL,
            ).split()
            stored = {int(id): (int(length), rest) for id, length, rest in zip(listed[::3], listed[1::3], listed[2::3])}
            with self.subTest(default=default):
                wrong = {cases[id]: stored.get(id) for id in set(stored) | set(kept) if stored.get(id) != kept.get(id)}
                self.assertEqual(wrong, {})

if __name__ == "__main__":
    unittest.main()
