"""The command palette and saved views end to end: KX_TEST_PALETTE opens the
palette, typing "racunalniki" finds the page "Naprave" through its extra word
and Enter opens it; a saved view named by "workspace" in settings.json is the
start page after a restart."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CREDS = harness.TEST_USER


class PaletteAndViewsTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})

    def env(self, **extra):
        return dict(CREDS, KX_TEST_SERVER=self.server.url, **extra)

    def pages(self, c):
        return [e[3] for e in c.log_entries() if e[1] == "ui" and e[3].startswith("stran ")]

    def test_racunalniki_opens_the_devices_page(self):
        c = harness.Console()
        c.start(env=self.env(KX_TEST_PALETTE="1"))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.wait_main_frame(), c.log_text())
        self.assertTrue(c.chars(harness.MAIN_TITLE, "racunalniki"))
        self.assertTrue(c.keys(harness.MAIN_TITLE, harness.VK_RETURN))
        self.assertTrue(c.wait_log(lambda e: e[1] == "ui" and e[3] == "stran Naprave", 30), c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_saved_view_is_the_start_page_after_a_restart(self):
        c = harness.Console()
        (c.data / "settings.json").write_text(json.dumps({
            "workspace": "custom:pisarna",
            "savedWorkspaces": [{"name": "Pisarna", "start": "Stena", "folded": ["STANJE"], "tab": ""}],
        }), "utf-8")
        c.start(env=self.env())
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.wait_log(lambda e: e[1] == "ui" and e[3].startswith("stran "), 60), c.log_text())
        self.assertEqual(self.pages(c)[0], "stran Stena")
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        saved = json.loads((c.data / "settings.json").read_text("utf-8"))
        self.assertEqual(saved["savedWorkspaces"][0]["name"], "Pisarna")
        self.assertEqual(saved["workspace"], "custom:pisarna")


if __name__ == "__main__":
    unittest.main()
