"""Databases and servers for the tests, which run under `scripts/firebird.sh run`."""

import contextlib
import os
import re
import socket
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

import xelvantis

CLIENT = os.environ["XELVANTIS_CLIENT"]
FIREBIRD = str(Path(__file__).resolve().parents[2] / "scripts" / "firebird.sh")

# Firebird's own programs run without the sanitizer's runtime.
TOOL_ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}


def private_folder():
    return tempfile.mkdtemp(dir=os.environ["FIREBIRD"])


class Server:
    """A real server on loopback."""

    PASSWORD = 'a;b "c'

    def __init__(self):
        self.root = private_folder()
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.start()

    def start(self):
        self.process = subprocess.Popen(
            [FIREBIRD, "serve", self.root, str(self.port)],
            env=dict(TOOL_ENVIRONMENT, FIREBIRD_PASSWORD=self.PASSWORD),
        )
        while self.process.poll() is None:
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", self.port)) == 0:
                    return
            time.sleep(0.01)
        raise RuntimeError("the server did not start")

    def kill(self):
        self.process.kill()
        self.process.wait()

    def login(self):
        return {"Server": "127.0.0.1", "Port": self.port, "Password": self.PASSWORD}


class TestCase(unittest.TestCase):
    def raises(self, error_class, message=""):
        return self.assertRaisesRegex(error_class, re.escape(message))

    def run_python(self, script, **environment):
        """Runs a script in a new interpreter, which must end well, and returns its output."""
        done = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(script)],
            env=dict(os.environ, **environment),
            capture_output=True,
            text=True,
            timeout=120,
        )
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()


class DatabaseTestCase(TestCase):
    """Gives each test a database with an empty table T, a connection and a cursor."""

    remote = False

    def setUp(self):
        self.keywords = dict(Database=new_database(), ClientLibrary=CLIENT, User="SYSDBA", Charset="UTF8")
        if self.remote:
            self.server = Server()
            self.addCleanup(self.server.kill)
            self.keywords.update(self.server.login())
        self.connection = self.connect()
        self.cursor = self.connection.cursor()
        self.cursor.execute("create table T (ID integer not null primary key, NAME varchar(40))")

    def connect(self, **keywords):
        connection = xelvantis.connect(**dict(self.keywords, **keywords))
        self.addCleanup(close_quietly, connection)
        return connection

    def insert(self, *ids, cursor=None):
        (cursor or self.cursor).executemany("insert into T (ID) values (?)", ids)

    def committed(self):
        """The ids in T, as a new connection sees them."""
        with contextlib.closing(self.connect(DisablePooling=True)) as other:
            return [id for id, in other.cursor().execute("select ID from T order by ID")]

    def value(self, expression, *parameters):
        sql = "select %s from rdb$database" % expression
        return self.cursor.execute(sql, parameters).fetchone()[0]


def new_database(charset="UTF8"):
    """The path of a new database whose default character set is `charset`."""
    database = os.path.join(private_folder(), "test.gdb")
    subprocess.run([FIREBIRD, "create", database, "default character set " + charset], env=TOOL_ENVIRONMENT, check=True)
    return database


def isql(database, sql):
    """What Firebird's own tool prints for `sql`, reading text as UTF-8. The engine that it embeds
    needs the database to itself."""
    done = subprocess.run(
        ["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", database],
        input=sql, env=TOOL_ENVIRONMENT, capture_output=True, text=True,
    )
    if done.returncode:
        raise RuntimeError("isql-fb failed: " + done.stderr)
    return done.stdout


def close_quietly(connection):
    with contextlib.suppress(xelvantis.Error):
        connection.close()
