"""connection_pool and pooled connections."""

import time

import support
import xelvantis

pools = xelvantis.connection_pool


class SettingsTest(support.TestCase):
    def test_each_pool_has_its_own(self):
        pools[-7].max_size = 3
        pools[-7].validate = True
        self.assertEqual((pools[-7].id, pools[-7].min_size, pools[-7].validate), (-7, 0, True))
        self.assertRegex(repr(pools[-7]), "; id = -7, min_size = 0, max_size = 3, lifetime = 0, validate = True>$")
        self.assertRegex(
            repr(pools), "; enabled = False, id = 0, min_size = 0, max_size = 100, lifetime = 0, validate = False>$"
        )

    def test_refusals(self):
        for name, value, error, message in (
            ("min_size", -1, xelvantis.OperationalError, "Invalid pool size"),
            ("max_size", -1, xelvantis.OperationalError, "Invalid value"),
            ("lifetime", -5, xelvantis.OperationalError, "Invalid connection lifetime"),
            ("lifetime", 2**40, OverflowError, ""),
            ("min_size", "5", xelvantis.ProgrammingError, "invalid param type"),
            ("validate", 1, xelvantis.ProgrammingError, "invalid param type"),
            ("enabled", 1, xelvantis.ProgrammingError, "invalid param type"),
        ):
            with self.raises(error, message):
                setattr(pools, name, value)
        with self.raises(xelvantis.ProgrammingError, "a pool is reached through connection_pool[id]"):
            type(pools[1])().max_size


class PoolingTest(support.DatabaseTestCase):
    remote = True

    def setUp(self):
        super().setUp()
        pools.enabled = True
        self.addCleanup(setattr, pools, "enabled", False)

    def test_a_session_comes_back_clean(self):
        first = self.connect(Autocommit=False)
        first.addtypecast(xelvantis.NUMBER, str)
        self.insert(1, cursor=first.cursor())
        session, pooled = first.id, first.pooled
        first.close()

        for other in ({"PoolId": 1}, {"DisablePooling": True}, {"Role": "R"}):
            self.assertFalse(self.connect(Autocommit=False, **other).pooled)
        self.assertRaises(xelvantis.OperationalError, self.connect, Autocommit=False, Password="wrong")

        second = self.connect(Autocommit=False)
        self.assertEqual((pooled, second.pooled, second.id), (False, True, session))
        self.assertEqual(second.cursor().execute("select count(*) from T").fetchall(), [(0,)])

    def test_limits(self):
        pools[2].max_size = 1
        for connection in [self.connect(PoolId=2) for _ in range(3)]:
            connection.close()
        self.assertEqual([self.connect(PoolId=2).pooled for _ in range(2)], [True, False])

        pools[3].lifetime = 1
        expired = self.connect(PoolId=3)
        time.sleep(0.01)
        expired.close()
        self.assertFalse(self.connect(PoolId=3).pooled)

    def test_a_session_known_to_be_lost_is_not_kept(self):
        connection = self.connect(PoolId=5)
        self.server.kill()
        self.assertRaises(xelvantis.OperationalError, self.insert, 1, cursor=connection.cursor())
        connection.close()
        self.server.start()
        self.assertFalse(self.connect(PoolId=5).pooled)

    def test_validation_drops_a_dead_session(self):
        pools[4].validate = True
        self.connect(PoolId=4).close()
        self.server.kill()
        self.server.start()
        connection = self.connect(PoolId=4)
        self.assertFalse(connection.pooled)
        self.assertEqual(connection.cursor().execute("select * from T").fetchall(), [])
