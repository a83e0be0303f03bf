"""The camera page end to end without the embedded browser: no WebView2
loader means "no environment", so "Moje kamere" and a customer's sign-in link
open in a stand-in Microsoft Edge (app mode, 1400 x 880) placed in the test
Wine prefix, and the message bar says why; a 503 and sign-in links that are
not https on the portal's host with the path "/vuvi-prijava" open nothing and
show their texts."""
import json
import os
import pathlib
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

EDGE_DIR = harness.BUILD / "wineprefix" / "drive_c" / "Program Files (x86)" / "Microsoft" / "Edge" / "Application"
FAKE_EDGE = harness.BUILD / "tests" / "e2e" / "e2e_fake_msedge.exe"
PORTAL = "https://kamere.velostran.invalid"
# Client pixels at 96 DPI: the list starts right of the 248-DIP sidebar; its
# top depends on the page header above it, so the own entry is looked for
# downwards and the first customer is the next entry, 52 DIPs lower.
ENTRY_X = 300
ENTRY_STEP = 52


class CameraPageTest(harness.ServerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        EDGE_DIR.mkdir(parents=True, exist_ok=True)
        shutil.copy(FAKE_EDGE, EDGE_DIR / "msedge.exe")

    @classmethod
    def tearDownClass(cls):
        (EDGE_DIR / "msedge.exe").unlink(missing_ok=True)
        super().tearDownClass()

    def setUp(self):
        self.server.post("/__test/reset", {})

    def edge_runs(self, log):
        if not log.exists():
            return []
        runs, current = [], []
        for line in log.read_text("utf-8", "replace").splitlines():
            line = line.lstrip("\ufeff")
            if line == "--":
                runs.append(current)
                current = []
            else:
                current.append(line)
        return runs

    def drawn(self, dump, text, seconds=20):
        """Whether a text dump of the window (taken every step) shows `text` within `seconds`."""
        def shown():
            try:
                return text in dump.read_text("utf-8", "replace").split("\n")
            except OSError:
                return False
        return harness.wait_until(shown, seconds)

    def test_fallback_to_edge_and_refused_links(self):
        c = harness.Console()
        (c.data / "settings.json").write_text(json.dumps({
            "workspace": "custom:kam", "sidebarWidth": 248,
            "savedWorkspaces": [{"name": "Kam", "start": "Kamere", "folded": [], "tab": ""}],
        }), "utf-8")
        edge_log = c.dir / "edge.txt"
        dump = c.dir / "dump.txt"
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url,
                         VV_FAKE_EDGE_LOG=harness.windows_path(edge_log),
                         KX_TEST_SCRIPT=";".join(["dump:" + harness.windows_path(dump), "w"] * 300)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.wait_log(lambda e: e[3] == "stran Kamere", 60), c.log_text())
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/customers")), self.server.requests())
        time.sleep(1)
        title = c.own(harness.MAIN_TITLE)
        self.assertTrue(self.drawn(dump, "Izberite »Moje kamere« ali stranko na levi. Kamere se prikažejo tukaj, "
                                         "brez brskalnika."), c.log_text())

        runs, own_y = None, 140
        while not runs and own_y < 400:
            own_y += 12
            c.winctl("mouse", title, ENTRY_X, own_y)
            runs = harness.wait_until(lambda: self.edge_runs(edge_log), 2)
        self.assertTrue(runs, c.log_text())
        customer_y = own_y + ENTRY_STEP
        # A slow machine may still start Edge for an earlier probe click on the own entry.
        time.sleep(3)
        runs = self.edge_runs(edge_log)
        own_runs = len(runs)
        self.assertEqual(runs, [["--app=%s/" % PORTAL, "--window-size=1400,880"]] * own_runs)
        self.assertEqual(self.server.requests_to("/api/tessol/login-token"), [])  # no request for the own cameras
        # No WebView2 loader: no environment, said once in the message bar.
        self.assertTrue(self.drawn(dump, "WebView2 ni nameščen. Kamere se odprejo v ločenem oknu."), c.log_text())

        c.winctl("mouse", title, ENTRY_X, customer_y)
        login = harness.wait_until(lambda: self.server.requests_to("/api/tessol/login-token"), 30)
        self.assertTrue(login, c.log_text())
        customer = json.loads(login[0]["body"])["customerId"]
        runs = harness.wait_until(lambda: len(self.edge_runs(edge_log)) > own_runs and self.edge_runs(edge_log), 30)
        self.assertTrue(runs, c.log_text())
        self.assertEqual(runs[own_runs], ["--app=%s/vuvi-prijava?t=enkratni-%s" % (PORTAL, customer), "--window-size=1400,880"])

        invalid = "Strežnik ni vrnil veljavne povezave."
        refused = [({"status": 503, "body": {"title": "Ni na voljo."}},
                    "Kamere (Tessol) še niso vklopljene na strežniku."),
                   ({"body": {"url": "http://kamere.velostran.invalid/vuvi-prijava?t=1"}}, invalid),
                   ({"body": {"url": "https://u:p@kamere.velostran.invalid/vuvi-prijava"}}, invalid),
                   ({"body": {"url": "https://drugi.example/vuvi-prijava"}}, invalid),
                   ({"body": {"url": "https://kamere.velostran.invalid/vuvi-prijava/"}}, invalid),
                   ({"body": {"url": "https://kamere.velostran.invalid/vuvi-prijava-x"}}, invalid),
                   ({"status": 500, "body": {"title": "Portal ne odgovarja."}}, "Portal ne odgovarja.")]
        for n, (reply, text) in enumerate(refused, start=2):
            self.server.post("/__test/script", dict(reply, method="POST", path="/api/tessol/login-token"))
            c.winctl("mouse", title, ENTRY_X, customer_y)
            self.assertTrue(harness.wait_until(lambda: len(self.server.requests_to("/api/tessol/login-token")) >= n, 30))
            self.assertTrue(self.drawn(dump, text), (reply, c.log_text()))
            time.sleep(1)
            self.assertEqual(len(self.edge_runs(edge_log)), own_runs + 1, reply)
        self.assertNotIn("t=enkratni-", c.log_text())  # the one-time link stays out of the log
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)


if __name__ == "__main__":
    unittest.main()
