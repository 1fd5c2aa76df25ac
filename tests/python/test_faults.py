"""Every client call of the main road, failed in turn beneath the module by the stand-in."""

import contextlib
import ctypes
import gc
import sys

import support
import xelvantis

INJECTED_CODE = 335544382  # its text is its argument
INJECTED_TEXT = b"injected failure"
ONWARDS = 1
LOST = 2


class FaultSwitch:
    """The control interface of the stand-in, which the module has loaded."""

    def __init__(self):
        library = ctypes.CDLL(support.CLIENT)
        self._set = library.standin_fault_set
        self._set.argtypes = [ctypes.c_char_p, ctypes.c_long, ctypes.c_int, ctypes.POINTER(ctypes.c_ssize_t)]
        self._reset = library.standin_fault_reset
        self._calls = library.standin_fault_calls
        self._calls.argtypes = [ctypes.c_char_p]
        self._calls.restype = ctypes.c_long
        self._fired = library.standin_fault_fired
        self._fired.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
        self._fired.restype = ctypes.c_size_t

    def fail(self, function, call, mode=0, text=INJECTED_TEXT):
        message = ctypes.c_char_p(text)
        status = (ctypes.c_ssize_t * 5)(1, INJECTED_CODE, 2, ctypes.cast(message, ctypes.c_void_p).value, 0)
        assert self._set(function.encode(), call, mode, status) == 0

    def reset(self):
        self._reset()

    def calls(self, function="*"):
        return self._calls(function.encode())

    def fired(self):
        name = ctypes.create_string_buffer(self._fired(None, 0) + 1)
        self._fired(name, len(name))
        return name.value.decode()


# A failure that these absorb leaves every result right: a statement's clean-up, the end of a
# BLOB that has been read, and a batch's block, which goes row by row when it cannot be prepared.
ABSORBED = {"isc_dsql_free_statement", "isc_close_blob", "isc_dsql_alloc_statement2", "isc_dsql_prepare",
            "isc_dsql_sql_info"}


class FaultTest(support.DatabaseTestCase):
    def setUp(self):
        super().setUp()
        self.faults = FaultSwitch()
        self.addCleanup(self.faults.reset)
        self.cursor.execute("recreate table T (ID integer not null primary key, B blob)")
        self.connection.commit()

    def session(self, work):
        """Writes five rows, a batch as EXECUTE BLOCK or row by row among them, reads them back
        with their BLOB, and commits."""
        connection = work["connection"] = self.connect(Autocommit=False)
        cursor = connection.cursor()
        # A statement that fails after the server ran it may leave its rows: these.
        work["in flight"] = {1}
        cursor.execute("insert into T (ID, B) values (?, ?)", 1, b"b" * 100000)
        work["pending"] |= {1}
        # So may a batch of one block, which has no savepoint.
        work["in flight"] = set(range(2, 6))
        cursor.executemany("insert into T (ID) values (?)", [(id,) for id in range(2, 6)])
        work["pending"] |= set(range(2, 6))
        rows = cursor.execute("select ID, B from T order by ID").fetchall()
        self.assertEqual(rows, [(1, b"b" * 100000)] + [(id, None) for id in range(2, 6)])
        # A commit that fails rolls back, unless it fails before it reaches the server.
        work["in flight"], work["pending"] = work["pending"], set()
        connection.commit()
        work["committed"], work["in flight"] = work["in flight"], set()
        connection.close()

    def run_case(self, failing_call, mode=0):
        work = {"connection": None, "committed": set(), "pending": set(), "in flight": set()}
        self.faults.reset()
        if failing_call:
            self.faults.fail("*", failing_call, mode)
        try:
            self.session(work)
            if failing_call and self.faults.fired() not in ABSORBED:
                self.fail("the failure of %s went unreported" % self.faults.fired())
        except xelvantis.Error as error:
            self.assertIsInstance(error, xelvantis.XVCOperationalError)
            if mode == LOST:
                self.assertIn("connection lost", str(error))
            else:
                self.assertIn(INJECTED_TEXT.decode(), str(error))
                self.assertEqual(error.error_code, "-901")
        calls, fired = self.faults.calls(), self.faults.fired()
        if mode == LOST and work["connection"] is not None and "connected=True" in repr(work["connection"]):
            # Known to be lost, a connection closes without a word.
            work["connection"].close()
        self.faults.reset()
        connection = work["connection"]
        if connection is not None and "connected=True" in repr(connection):
            # Usable: what it has written so far is there, and it can go on.
            try:
                seen = {id for id, in connection.cursor().execute("select ID from T")}
                written = work["committed"] | work["pending"]
                self.assertIn(seen, (written, written | work["in flight"]), fired)
            finally:
                connection.rollback()
                connection.close()
        elif connection is not None:
            self.assertRaises(xelvantis.InterfaceError, connection.cursor)
        self.assertEqual(set(self.committed()), work["committed"], fired)
        self.cursor.execute("delete from T")
        self.connection.commit()
        return calls

    def test_every_call_of_a_session(self):
        calls = self.run_case(0)
        self.assertGreater(calls, 20)
        for mode in (0, LOST):
            for call in range(1, calls + 1):
                with self.subTest(call=call, mode=mode):
                    self.run_case(call, mode)

    def test_a_failed_commit_rolls_back_and_says_why_first(self):
        connection = self.connect(Autocommit=False)
        connection.cursor().execute("insert into T (ID) values (1)")
        self.faults.fail("isc_commit_transaction", 1, text=b"first")
        self.faults.fail("isc_rollback_transaction", 1, text=b"second")
        with self.raises(xelvantis.XVCOperationalError, "first") as caught:
            connection.commit()
        self.assertNotIn("second", str(caught.exception))
        self.faults.reset()
        self.assertEqual(connection.cursor().execute("select count(*) from T").fetchone(), (0,))
        connection.close()
        self.assertEqual(self.committed(), [])

    def test_under_autocommit_a_failed_statement_says_why_first(self):
        # The statement fails, and so does the rollback that follows it.
        self.faults.fail("isc_dsql_execute", 1, text=b"first")
        self.faults.fail("isc_rollback_transaction", 1, text=b"second")
        with self.raises(xelvantis.XVCOperationalError, "first") as caught:
            self.insert(1)
        self.assertNotIn("second", str(caught.exception))
        self.faults.reset()
        self.insert(2)
        self.assertEqual(self.committed(), [2])

    def test_a_session_that_fails_to_end_a_failed_statement_must_answer_or_is_lost(self):
        for autocommit in (True, False):
            with self.subTest(autocommit=autocommit):
                self.lose_after_a_failed_statement(autocommit)

    def lose_after_a_failed_statement(self, autocommit):
        self.connection = self.connect(Autocommit=autocommit)
        self.cursor = self.connection.cursor()
        self.cursor.execute("delete from T")
        self.insert(1)
        self.connection.commit()
        self.assertEqual(self.cursor.execute("select count(*) from T").fetchone(), (1,))
        # A session out of step with its server: a fetch fails, and from then on no transaction
        # can end or begin.
        self.faults.fail("isc_dsql_fetch", 1, text=b"first")
        for function in ("isc_rollback_transaction", "isc_commit_transaction", "isc_start_multiple"):
            self.faults.fail(function, 1, ONWARDS, text=b"second")
        with self.raises(xelvantis.XVCOperationalError, "first"):
            self.cursor.execute("select * from T")
        if not autocommit:
            # The statement leaves the transaction to its owner.
            with self.raises(xelvantis.XVCOperationalError, "second"):
                self.connection.rollback()
        for use in (
            lambda: self.cursor.execute("select * from T"),
            lambda: self.insert(2),
            self.connection.cursor,
            self.connection.commit,
        ):
            with self.raises(xelvantis.XVCOperationalError, "connection lost: close it and connect again"):
                use()
        self.connection.rollback()
        self.connection.close()
        self.assertIn("connected=False", repr(self.connection))
        self.faults.reset()
        self.assertEqual(self.committed(), [1])

    def test_a_lost_connection_refuses_the_rest_and_closes_quietly(self):
        self.insert(1)
        self.faults.fail("isc_dsql_fetch", 1, LOST)
        with self.raises(xelvantis.XVCOperationalError, "connection lost"):
            self.cursor.execute("select * from T")
        with self.raises(xelvantis.XVCOperationalError, "connection lost"):
            self.insert(2)
        self.connection.close()
        self.faults.reset()
        self.assertEqual(self.committed(), [1])

    def test_failures_leak_nothing(self):
        self.insert(*range(100))
        failures = (
            ("isc_dsql_fetch", 3, lambda cursor: cursor.execute("select ID, cast(ID as blob) from T").fetchall()),
            ("isc_get_segment", 2, lambda cursor: cursor.execute("select cast(ID as blob) from T").fetchall()),
            ("isc_put_segment", 2, lambda cursor: cursor.execute("insert into T (ID, B) values (-5, ?)", b"b" * 70000)),
            ("isc_dsql_sql_info", 3, lambda cursor: cursor.executemany("insert into T (ID) values (?)", [(-1,), (-2,)])),
            ("isc_commit_retaining", 1, lambda cursor: cursor.execute("delete from T where ID < 0")),
        )

        def measure(rounds):
            for _ in range(rounds):
                for function, call, use in failures:
                    self.faults.reset()
                    self.faults.fail(function, call)
                    # The connection holds each cursor until it is closed.
                    with contextlib.closing(self.connection.cursor()) as cursor:
                        with contextlib.suppress(xelvantis.OperationalError):
                            use(cursor)
                    self.assertEqual(self.faults.fired(), function)
                    self.faults.reset()
            gc.collect()
            return sys.getallocatedblocks() + sys.getrefcount(None) + sys.getrefcount(self.connection)

        before = measure(10)
        self.assertLess(abs(measure(30) - before), 100)
        self.assertEqual(len(self.committed()), 100)
