"""Hostile server replies: the console walks its pages while the test server nests
its lists 100,000 deep or gives every value the wrong type; it keeps answering,
says in Slovenian what was wrong and ends cleanly."""
import unittest

import harness

NESTED_TEXT = "Odgovor strežnika ni berljiv: JSON je gnezden pregloboko (več kot 64 ravni)."


class HostileRepliesTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view", "customers.view"]})

    def tearDown(self):
        self.server.post("/__test/hostile", {"mode": ""})
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})
        super().tearDown()

    def finish(self, c):
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        self.assertNotIn("panic", c.log_text())

    def test_deeply_nested_lists_are_named_unreadable(self):
        self.server.post("/__test/hostile", {"mode": "nest"})
        c = harness.Console()
        dump = c.dir / "stranke.txt"
        script = ["w"] * 4 + ["page:Stranke", "w", "w", "w", "dump:" + harness.windows_path(dump), "w", "expect:konec"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 90), c.event_lines())
        shown = dump.read_text("utf-8").split("\n") + c.event_lines()
        self.assertTrue(any(NESTED_TEXT in line for line in shown), shown)
        self.assertGreater(self.server.get("/__test/hostile")["count"], 0)
        self.finish(c)

    def test_every_value_of_the_wrong_type_on_every_table_page(self):
        self.server.post("/__test/hostile", {"mode": "types"})
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_WALK=""))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        last = "Izdaje in posodobitve"
        self.assertTrue(harness.wait_until(
            lambda: any(e[1] == "ui" and e[3] == "stran " + last for e in c.log_entries()), 120), c.log_text())
        self.assertGreater(self.server.get("/__test/hostile")["count"], 10)
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
