"""Connecting, transactions, closing and error handlers."""

import gc
import os
import threading
import weakref

import support
import xelvantis


class ConnectTest(support.DatabaseTestCase):
    def test_arguments(self):
        with self.raises(xelvantis.ProgrammingError, "no arguments specified"):
            xelvantis.connect()
        with self.raises(xelvantis.ProgrammingError, "incorrect number of arguments"):
            xelvantis.connect("a", "b")
        self.assertRaises(TypeError, xelvantis.connect, 1)
        for text, keywords, message in (
            ("Nonsense=1", {}, "unknown: Nonsense"),
            ('Role="a', {"PWD": ';x="'}, "wrongly quoted"),
            ("", {"a=1;Role": 1}, "a keyword cannot contain a semicolon or an equals sign"),
            ("Port=q1", {}, "Invalid connection parameter or value:\n  Port=q1\n"),
        ):
            with self.raises(xelvantis.XVCOperationalError, message) as caught:
                xelvantis.connect(text, **self.keywords, **keywords)
            self.assertFalse(hasattr(caught.exception, "error_code"))

    def test_a_setting_given_under_two_of_its_names_is_refused(self):
        for text, keywords, name in (
            ("User=A;UID=B", {}, "UID"),
            ("", {"User": "A", "UID": "B"}, "UID"),
            ("User Name=A", {"username": "B"}, "username"),
            ("Host=a;Server=b", {}, "Server"),
            ("Charset=UTF8", {"Character Set": "UTF8"}, "Character Set"),
            ('Password="one";PWD=two', {}, "PWD"),
            ("SSL Client Passphrase=a", {"SSLClientPassPhrase": "b"}, "***"),
        ):
            with self.raises(xelvantis.XVCOperationalError, "Connection parameter can't be added twice: " + name):
                xelvantis.connect(text, **keywords)
        # An empty DB-API keyword is dropped, and so gives no setting.
        keywords = dict(self.keywords)
        keywords["UID"] = keywords.pop("User")
        xelvantis.connect(**keywords, user="").close()

    def test_no_message_holds_a_piece_of_a_secret(self):
        # An unquoted secret ends at the first semicolon: all that follows may be the rest of it.
        for secret in ("Password", "PWD", "SSL ClientPassPhrase", "SSL Client Passphrase", "sslclientpassphrase"):
            for rest, message in (
                ("hunter=1", "Connection parameter name is unknown: ***"),
                ("Port=hunter", "Invalid connection parameter or value:\n  Port=***"),
                ("Use SSL=hunter", "Invalid connection parameter or value:\n  Use SSL=***"),
                ("SQLDialect=hunter", "Invalid connection parameter or value:\n  SQLDialect=***"),
                ("PoolId=hunter", "Invalid connection parameter or value:\n  PoolId=***"),
                ("UID=hunter;User=a", "Connection parameter can't be added twice: ***"),
                ("hunter", "Connection parameter at position"),
            ):
                text = f"{secret}=s3;{rest}"
                with self.subTest(text), self.raises(xelvantis.XVCOperationalError, message) as caught:
                    xelvantis.connect(text, **self.keywords)
                self.assertNotIn("hunter", str(caught.exception))
                self.assertNotIn("s3", str(caught.exception))

    def test_a_bare_path_is_told_what_a_connect_string_is(self):
        with self.assertRaises(xelvantis.XVCOperationalError) as caught:
            xelvantis.connect("shop.gdb")
        self.assertEqual(
            str(caught.exception),
            'Connection parameter at position 1 has no value: a connect string is name=value pairs separated by ";", '
            'such as "Database=/data/shop.gdb"',
        )

    def test_string_and_keywords_combine(self):
        connection = xelvantis.connect("Autocommit=False;TimeKind=UTC", dsn="", port="", pool_id=3, **self.keywords)
        self.assertTrue(connection.connectstring.startswith("Autocommit=False;TimeKind=UTC;dsn="))
        self.assertEqual((connection.autocommit, connection.pool_id, connection.pooled), (False, 3, False))
        self.assertIs(connection.DataError, xelvantis.DataError)
        self.assertFalse(xelvantis.connect("", **self.keywords).connectstring.startswith(";"))

    def test_a_switch_that_is_no_boolean_keeps_its_default(self):
        self.assertIs(self.connect(Autocommit="abc", DisablePooling="abc").autocommit, True)

    def test_a_path_is_not_cut_at_a_zero_character(self):
        for name in ("Database", "ClientLibrary"):
            with self.raises(xelvantis.OperationalError, "zero character"):
                self.connect(**{name: self.keywords[name] + "\0.other"})

    def test_secrets_stay_out_of_repr_and_cannot_add_keywords(self):
        connection = self.connect(PWD="x;Client Library=/evil.so", SSLClientPassPhrase="hush")
        self.assertIn("evil", connection.connectstring)
        self.assertRegex(repr(connection), r'PWD=\*\*\*;SSLClientPassPhrase=\*\*\*", connected=True>$')

    def test_failures_to_open(self):
        with self.raises(xelvantis.XVCOperationalError, "missing.gdb") as caught:
            self.connect(Database="/missing.gdb")
        self.assertEqual(caught.exception.error_code, "-902")
        with self.raises(xelvantis.OperationalError, "libmissing.so"):
            self.connect(ClientLibrary="libmissing.so")

    def test_a_refused_client_does_not_become_the_default(self):
        self.connection.close()
        self.run_python(
            """
            import xelvantis
            try:
                xelvantis.connect(Database="x.fdb")
            except xelvantis.OperationalError as error:
                assert str(error).startswith("Client library is not supported . PlatformCode:li . "), error
                assert str(error).endswith("; this module needs a Xelvantis client library of version 4.0 or later"), error
            xelvantis.connect(Database=%r, User="SYSDBA").close()
            """ % self.keywords["Database"],
            LD_LIBRARY_PATH=os.path.dirname(support.CLIENT),
        )

    def test_a_closed_connection(self):
        connection = self.connection
        connection.close()
        for use in (
            connection.close, connection.cursor, connection.commit, connection.rollback, connection.cleartypecast,
            lambda: connection.addtypecast(403, str), lambda: setattr(connection, "autocommit", True),
        ):
            with self.raises(xelvantis.InterfaceError, "connection is closed"):
                use()
        self.assertEqual({connection.id, connection.pooled, connection.pool_id, connection.autocommit}, {None})
        self.assertIn("connected=False", repr(connection))
        blank = type(connection).__new__(type(connection))
        self.assertRegex(repr(blank), r'^<connection object at 0x\w+; connectstring="<unintialized>", connected=False>$')
        with self.raises(xelvantis.InterfaceError, "the cursor already closed"):
            self.cursor.execute("select * from T")


class TransactionTest(support.DatabaseTestCase):
    def test_autocommit_commits_each_statement(self):
        self.insert(1)
        self.connection.rollback()
        self.insert(2, 3)
        self.assertEqual(self.committed(), [1, 2, 3])
        with self.raises(xelvantis.ProgrammingError, "invalid param type"):
            self.connection.autocommit = 0

    def test_under_autocommit_a_failure_leaves_nothing_for_the_next_statement(self):
        one_by_one = "execute block (n integer = ?) as begin insert into T values (:n, 'same'); end"
        self.assertRaises(xelvantis.OperationalError, self.cursor.executemany, one_by_one, [9, 9])
        self.cursor.executemany(one_by_one, [1, 2])
        with self.raises(xelvantis.OperationalError, "duplicate value"):
            self.cursor.execute("create unique index BY_NAME on T (NAME)")  # fails as it commits
        self.insert(3)
        self.assertEqual(self.committed(), [1, 2, 3])

    def test_transaction_statements_as_sql(self):
        self.connection.autocommit = False
        for step in (1, "savepoint S", 2, "rollback to savepoint S", "commit", 3, "rollback", 4, "commit retain", 5):
            self.cursor.execute(step) if isinstance(step, str) else self.insert(step)
        self.connection.rollback()
        self.assertEqual(self.committed(), [1, 4])

    def test_commit_and_rollback(self):
        self.connection.autocommit = False
        self.insert(1)
        self.connection.rollback()
        self.insert(2, 3)
        self.assertEqual(self.committed(), [])
        self.connection.commit()
        self.connection.commit()
        self.insert(4, 5)
        self.assertEqual(self.committed(), [2, 3])
        self.connection.autocommit = True
        self.assertEqual(self.committed(), [2, 3, 4, 5])

    def test_neither_an_error_nor_closing_a_cursor_ends_the_transaction(self):
        self.connection.autocommit = False
        self.insert(1)
        self.assertRaises(xelvantis.OperationalError, self.insert, 1)
        self.cursor.close()
        self.assertEqual(self.committed(), [])
        self.connection.commit()
        self.assertEqual(self.committed(), [1])

    def test_commit_closes_results_and_rollback_does_not(self):
        self.insert(1, 2)
        self.cursor.execute("select ID, cast('b' as blob) from T order by ID")
        self.connection.rollback()
        self.assertEqual(self.cursor.fetchone(), (1, "b"))
        self.insert(3, cursor=self.connection.cursor())
        self.connection.commit()
        self.assertEqual(self.cursor.fetchall(), [])

    def test_every_ending_rolls_back(self):
        self.connection.close()
        for ending in ("c.close()", "del c", "", "c.errorhandler = lambda *_, c=c: 0", "keep(c)"):
            self.run_python(
                """
                import ctypes, xelvantis
                keep = lambda object: ctypes.pythonapi.Py_IncRef(ctypes.py_object(object))
                c = xelvantis.connect(Autocommit=False, **%r)
                c.cursor().execute("insert into T (ID) values (1)")
                %s
                """ % (self.keywords, ending)
            )
            self.assertEqual(self.committed(), [], ending)


class SessionEndTest(support.DatabaseTestCase):
    def test_sessions_that_the_client_library_ends_between_calls_are_lost(self):
        # The client library ends every session of the process, as it does on an interrupt, while
        # the module is in none of its calls. Afterwards it attaches no more in that process.
        self.connection.close()
        self.run_python(
            """
            import ctypes, xelvantis
            keywords = dict(%r, Autocommit=False)
            first_calls = {
                "execute": lambda connection, cursor: cursor.execute("select * from T"),
                "executemany": lambda connection, cursor: cursor.executemany("insert into T (ID) values (?)", [8, 9]),
                "commit": lambda connection, cursor: connection.commit(),
                "rollback": lambda connection, cursor: connection.rollback(),
                "close": lambda connection, cursor: connection.close(),
            }
            sessions = {}
            for id, name in enumerate(first_calls):
                connection = xelvantis.connect(**keywords)
                cursor = connection.cursor()
                cursor.execute("insert into T (ID) values (?)", id)
                cursor.execute("select ID, cast('b' as blob) from T where ID = ?", id)
                sessions[name] = id, connection, cursor
            # One without a transaction, which has only its session to end.
            idle = xelvantis.connect(**keywords)
            ctypes.CDLL(%r).fb_shutdown(0, 1)
            idle.close()
            for name, first_call in first_calls.items():
                id, connection, cursor = sessions[name]
                assert cursor.fetchall() == [(id, b"b")], name
                try:
                    first_call(connection, cursor)
                    assert name in ("rollback", "close"), name
                except xelvantis.OperationalError as error:
                    assert str(error).startswith("connection lost: the client library ended the session ("), error
                if name != "close":
                    for later in (lambda: cursor.execute("select * from T"), connection.commit):
                        try:
                            later()
                            raise AssertionError(name)
                        except xelvantis.OperationalError as error:
                            assert str(error) == "connection lost: close it and connect again", error
                    connection.rollback()
                    connection.close()
            """ % (self.keywords, support.CLIENT)
        )
        self.assertEqual(self.committed(), [])


class ForkTest(support.DatabaseTestCase):
    def test_a_forked_child_is_refused_the_parents_session_and_leaves_it_intact(self):
        self.connection.close()
        self.run_python(
            """
            import ctypes, gc, os, sys, xelvantis
            switch = ctypes.CDLL(%r)
            switch.standin_fault_calls.argtypes = [ctypes.c_char_p]
            connection = xelvantis.connect(**%r, Autocommit=False)
            cursor = connection.cursor()
            cursor.executemany("insert into T (ID) values (?)", [1, 2, 3, 4])
            for run in range(2):  # the second run, the same text again, keeps its rows apart
                cursor.execute("select ID from T order by ID")
            assert cursor.fetchone() == (1,)
            uses = (
                cursor.fetchone, cursor.fetchall, lambda: cursor.scroll(0), lambda: cursor.execute("select 1 from T"),
                lambda: cursor.executemany("insert into T (ID) values (?)", [5]), lambda: cursor.addtypecast(403, str),
                lambda: setattr(cursor, "rowtype", dict), connection.cursor, connection.commit, connection.rollback,
                lambda: setattr(connection, "autocommit", True), connection.cleartypecast,
            )
            for ending in ("close", "drop"):
                child = os.fork()
                if child == 0:
                    # Counts the calls into the client library from here on.
                    switch.standin_fault_reset()
                    for use in uses:
                        try:
                            use()
                            os._exit(10)
                        except xelvantis.InterfaceError as error:
                            if str(error) != "connection opened before a fork: only the parent process may use it":
                                os._exit(11)
                    if ending == "close":
                        cursor.close()
                        connection.close()
                    else:
                        del uses, cursor, connection
                        gc.collect()
                    sys.exit(switch.standin_fault_calls(b"*"))
                assert os.waitpid(child, 0)[1] == 0, ending
            assert cursor.fetchall() == [(2,), (3,), (4,)]
            cursor.execute("insert into T (ID) values (5)")
            connection.commit()
            assert cursor.execute("select count(*) from T").fetchone() == (5,)
            """ % (support.CLIENT, self.keywords)
        )
        self.assertEqual(self.committed(), [1, 2, 3, 4, 5])

    def test_a_grandchild_given_the_id_of_the_process_that_opened_a_connection_has_its_own(self):
        self.connection.close()
        # The opener forks a child and exits; the child forks a grandchild under the opener's id, in
        # a namespace of process ids where no other process takes it. The grandchild is refused the
        # opener's connection and pool.
        output = self.run_python(
            """
            import ctypes, os, time, xelvantis
            CANNOT_CHOOSE_IDS, NEW_PID_NAMESPACE = 77, 0x20000000
            keywords = %r

            def exit_code(status):  # os.waitstatus_to_exitcode, which Python 3.7 lacks
                return os.WEXITSTATUS(status) if os.WIFEXITED(status) else -os.WTERMSIG(status)

            def status(pid):
                return exit_code(os.waitpid(pid, 0)[1])

            def run_grandchild_under_the_openers_id():
                opener = os.fork()
                if opener == 0:
                    xelvantis.connection_pool.enabled = True
                    connection = xelvantis.connect(**keywords)
                    xelvantis.connect(**keywords).close()
                    former = os.getpid()
                    if os.fork() != 0:
                        os._exit(0)
                    # The id is free once the namespace's first process has taken the opener's status.
                    while True:
                        try:
                            os.kill(former, 0)
                            time.sleep(0.001)
                        except ProcessLookupError:
                            break
                    try:
                        with open("/proc/sys/kernel/ns_last_pid", "w") as last:
                            last.write(str(former - 1))
                    except OSError:
                        os._exit(CANNOT_CHOOSE_IDS)
                    grandchild = os.fork()
                    if grandchild == 0:
                        if os.getpid() != former:
                            os._exit(CANNOT_CHOOSE_IDS)
                        try:
                            connection.cursor()
                            os._exit(1)
                        except xelvantis.InterfaceError:
                            pass
                        # A session of its own, not the opener's idle one.
                        os._exit(4 if xelvantis.connect(**keywords).pooled else 0)
                    os._exit(status(grandchild))
                if status(opener) != 0:
                    return 2
                last = 3
                try:
                    while True:
                        last = exit_code(os.wait()[1])
                except ChildProcessError:
                    return last

            outer = os.fork()
            if outer == 0:
                if ctypes.CDLL(None, use_errno=True).unshare(NEW_PID_NAMESPACE) != 0:
                    os._exit(CANNOT_CHOOSE_IDS)
                first = os.fork()
                if first == 0:
                    os._exit(run_grandchild_under_the_openers_id())
                os._exit(status(first))
            print(status(outer))
            """ % self.keywords
        )
        if output == "77":
            self.skipTest("choosing a process's id needs root, a pid namespace and ns_last_pid")
        self.assertEqual(output, "0")


class ErrorHandlerTest(support.DatabaseTestCase):
    def test_sees_the_error_which_is_then_raised(self):
        calls = []
        self.connection.errorhandler = lambda *arguments: calls.append(arguments)
        cursor = self.connection.cursor()
        with self.raises(xelvantis.XVCOperationalError, "MISSING") as caught:
            cursor.execute("select * from MISSING")
        self.assertRaises(xelvantis.ProgrammingError, setattr, self.connection, "autocommit", 1)
        self.assertEqual(calls, [
            (self.connection, cursor, xelvantis.XVCOperationalError, caught.exception),
            (self.connection, None, xelvantis.ProgrammingError, "invalid param type"),
        ])

    def test_a_server_error_has_each_line_on_its_own(self):
        seen = []
        self.cursor.errorhandler = lambda connection, cursor, error_class, value: seen.append(str(value))
        with self.assertRaises(xelvantis.XVCOperationalError) as caught:
            self.cursor.execute("selct 1 from rdb$database")
        lines = ["Dynamic SQL Error", "SQL error code = -104", "Token unknown - line 1, column 1", "selct"]
        self.assertEqual(str(caught.exception).split("\n"), lines)
        self.assertEqual(seen, [str(caught.exception)])
        self.assertEqual(caught.exception.error_code, "-104")

    def test_may_raise_its_own_and_close_the_connection(self):
        def handler(connection, cursor, error_class, value):
            cursor.errorhandler = None
            connection.close()
            raise KeyError(error_class)

        self.cursor.errorhandler = handler
        self.assertRaises(KeyError, self.cursor.execute, "nonsense")
        self.assertRaises(xelvantis.InterfaceError, self.cursor.fetchone)

    def test_a_cycle_through_it_is_collected(self):
        class Handler:
            def __call__(self, *arguments):
                pass

        handler = Handler()
        handler.connection = xelvantis.connect(**self.keywords)
        handler.connection.errorhandler = handler
        handler.cursor = handler.connection.cursor()
        watch = weakref.ref(handler)
        del handler
        gc.collect()
        self.assertIsNone(watch())


class ServerTest(support.DatabaseTestCase):
    remote = True

    def test_a_wrong_password_is_refused(self):
        with self.raises(xelvantis.OperationalError, "user name and password") as caught:
            self.connect(Password="wrong")
        self.assertEqual(caught.exception.error_code, "-902")

    def test_a_forked_child_leaves_the_session_alone(self):
        self.connection.close()
        self.run_python(
            """
            import os, sys, xelvantis
            xelvantis.connection_pool.enabled = True
            keywords = dict(%r, Autocommit=False)
            busy, idle = xelvantis.connect(**keywords), xelvantis.connect(**keywords)
            idle.close()
            cursor = busy.cursor().execute("insert into T (ID) values (1)")
            if os.fork() == 0:
                try:
                    busy.commit()
                    sys.exit("used")
                except xelvantis.InterfaceError:
                    pass
                cursor.close()
                # Its own session, not its parent's idle one.
                own = xelvantis.connect(**keywords)
                assert not own.pooled and own.cursor().execute("select * from T").fetchall() == []
                own.close()
                sys.exit()
            assert os.wait()[1] == 0
            cursor.execute("insert into T (ID) values (2)")
            busy.commit()
            idle = xelvantis.connect(**keywords)
            assert idle.pooled and idle.cursor().execute("select * from T").rowcount == 2
            """ % self.keywords
        )

    WRITE_BLOB = "insert into B (ID, B) values (?, ?)"

    def test_a_server_killed_between_calls_is_a_lost_connection_from_the_first_call(self):
        first_calls = {
            "execute": lambda connection, cursor: cursor.execute("select * from T"),
            "executemany": lambda connection, cursor: cursor.executemany("insert into T (ID) values (?)", [8, 9]),
            "a new cursor": lambda connection, cursor: connection.cursor().execute("select * from T"),
            "commit": lambda connection, cursor: connection.commit(),
            # A statement that stays prepared, with a BLOB parameter to send.
            "a BLOB": lambda connection, cursor: cursor.execute(self.WRITE_BLOB, 2, b"b" * 100),
        }
        self.cursor.execute("create table B (ID integer, B blob)")
        self.connection.commit()
        sessions = {}
        for autocommit in (False, True):
            for name in first_calls:
                connection = self.connect(Autocommit=autocommit)
                cursor = connection.cursor()
                if name == "a BLOB":
                    cursor.execute(self.WRITE_BLOB, 1, b"a")
                else:
                    cursor.execute("select ID, cast('b' as blob) from T")
                sessions[name, autocommit] = connection, cursor
        self.server.kill()
        for (name, autocommit), (connection, cursor) in sessions.items():
            with self.subTest(call=name, autocommit=autocommit):
                with self.raises(xelvantis.XVCOperationalError, "connection lost: close it and connect again") as caught:
                    first_calls[name](connection, cursor)
                # The library's own words follow.
                self.assertGreater(len(str(caught.exception)), len("connection lost: close it and connect again\n"))
                with self.raises(xelvantis.XVCOperationalError, "connection lost: close it and connect again"):
                    cursor.execute("select * from T")
                connection.rollback()
                connection.close()
        self.server.start()
        self.assertEqual(self.committed(), [])

    def test_every_commit_that_returned_survives_a_crash_of_the_server(self):
        committed, failures = [], []
        enough = threading.Event()

        def write(connection, first):
            cursor = connection.cursor()
            try:
                for id in range(first, first + 100000):
                    self.insert(id, cursor=cursor)
                    connection.commit()
                    committed.append(id)
                    if len(committed) >= 200:
                        enough.set()
            except xelvantis.OperationalError as error:
                failures.append(error)
            enough.set()

        writers = [
            threading.Thread(target=write, args=(self.connect(Autocommit=False), index * 100000))
            for index in range(8)
        ]
        for writer in writers:
            writer.start()
        enough.wait()
        self.server.kill()
        for writer in writers:
            writer.join()
        self.server.start()

        self.assertEqual(len(failures), 8)
        self.assertGreaterEqual(len(committed), 200)
        self.assertLessEqual(set(committed), set(self.committed()))
