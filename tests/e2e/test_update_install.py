"""A staged update is swapped in at the next start and the new program started with "--after-update";
after a test sign-in the background check stages the newer package that the server offers."""
import datetime
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, str(__import__("pathlib").Path(__file__).resolve().parents[1] / "server"))
import harness  # noqa: E402
import update_packages  # noqa: E402

TESTKEY_CONSOLE = harness.BUILD / "console" / "tests" / "update" / "reriziv_testkey.exe"
PROBE = harness.BUILD / "console" / "tests" / "update" / "update_probe.exe"


class PackageCase(unittest.TestCase):
    """The test-key console copied as the installed program, with its data and update folders."""

    def setUp(self):
        self.key = update_packages.load_key(harness.BUILD / "testkey" / "private.pem")
        self.c = harness.Console()
        self.app = self.c.dir / "app"
        self.app.mkdir()
        self.program = self.app / "VelostranVuvi.Admin.exe"
        shutil.copyfile(TESTKEY_CONSOLE, self.program)
        self.update = self.c.data / "update"
        self.update.mkdir()
        self.probe_out = self.c.dir / "probe.txt"

    def stage(self, mode="ok"):
        data, record = update_packages.build_package(self.key, PROBE.read_bytes(), "1.4.80", mode)
        (self.update / "package.zip").write_bytes(data)
        (self.update / "verified.json").write_text(update_packages.compact(record), "utf-8")

    def run_console(self):
        return self.c.run(env={"VV_PROBE_OUT": harness.windows_path(self.probe_out)}, exe=self.program)

    def events(self):
        return self.c.events.read_text("utf-8").splitlines() if self.c.events.exists() else []

    def assert_installed(self):
        """The run that just ended installed the staged 1.4.80 and started it."""
        self.assertIn("updated 1.4.72 -> 1.4.80", self.events())
        # The last line but the system line, which its own thread writes whenever "ver" answers.
        messages = [e[3] for e in self.c.log_entries() if not e[3].startswith("sistem ")]
        self.assertEqual(messages[-1], "nameščena je pripravljena posodobitev, ta proces se konča")
        self.assertEqual(self.program.read_bytes(), PROBE.read_bytes())
        self.assertEqual((self.app / "VelostranVuvi.Admin.old").read_bytes(), TESTKEY_CONSOLE.read_bytes())
        self.assertFalse((self.app / "VelostranVuvi.Admin.update").exists())
        self.assertFalse(self.update.exists())
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.probe_out.exists():
            time.sleep(0.1)
        self.assertEqual(self.probe_out.read_bytes().decode("utf-16-le"), "--after-update\n")


class InstallAtStartTest(PackageCase):
    def test_staged_update_is_installed_and_started(self):
        self.stage()
        self.assertEqual(self.run_console(), 0)
        self.assert_installed()

    def test_changed_package_is_refused_and_the_console_starts(self):
        for mode, text in (("tampered", "Kontrolna vsota paketa se ne ujema."),
                           ("short", "Velikost paketa se ne ujema."),
                           ("bad-signature", "Podpis ali velikost paketa ni veljavna."),
                           ("bad-manifest", "Manifest paketa ni veljaven.")):
            self.stage(mode)
            self.assertEqual(self.run_console(), 0)
            self.assertEqual(self.events()[-1], "update refused: " + text)
            self.assertEqual(self.program.read_bytes(), TESTKEY_CONSOLE.read_bytes())
            self.assertTrue((self.update / "verified.json").exists())
            self.assertFalse((self.app / "VelostranVuvi.Admin.update").exists())
        self.assertFalse(any("nameščena je pripravljena" in e[3] for e in self.c.log_entries()))


class BackgroundCheckTest(PackageCase, harness.ServerTestCase):
    def offer(self, mode):
        """Arms the server's offer of 1.4.80 (the probe program); its package record."""
        return self.server.post("/__test/update", {"key": str(harness.BUILD / "testkey" / "private.pem"),
                                                   "program": str(PROBE), "version": "1.4.80",
                                                   "mode": mode}).get("package")

    def sign_in_until(self, event_line):
        """A test sign-in; waits for the background check's event line, then closes the main window."""
        self.c.start(env={"KX_TEST_SERVER": self.server.url, **harness.TEST_USER}, exe=self.program)
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline and event_line not in self.events():
            time.sleep(0.2)
        self.assertIn(event_line, self.events(), self.c.log_text())
        self.assertTrue(self.c.wait_window(harness.MAIN_TITLE), self.c.log_text())
        self.assertTrue(self.c.close_window(harness.MAIN_TITLE))
        self.assertEqual(self.c.wait(), 0)

    def test_background_check_stages_and_the_next_start_installs(self):
        self.server.post("/__test/reset", {})
        record = self.offer("ok")
        self.sign_in_until("update 1.4.80 staged")
        self.assertEqual((self.update / "verified.json").read_text("utf-8"), update_packages.compact(record))
        self.assertEqual((self.update / "package.zip").stat().st_size, record["sizeBytes"])
        asked = [r for r in self.server.requests() if r["path"] == "/api/updates/latest"]
        self.assertEqual(asked[0]["query"], "product=Admin&channel=Stable&currentVersion=1.4.72")
        downloads = [r for r in self.server.requests() if r["path"] == "/prenos/paket/%s.zip" % record["id"]]
        self.assertEqual(len(downloads), 1)
        self.assertEqual(self.program.read_bytes(), TESTKEY_CONSOLE.read_bytes())  # not while it runs

        self.assertEqual(self.run_console(), 0)
        self.assert_installed()

    def test_main_window_installs_after_the_notice_when_no_session_is_open(self):
        self.server.post("/__test/reset", {})
        self.offer("ok")
        self.c.start(env={"KX_TEST_SERVER": self.server.url, "VV_PROBE_OUT": harness.windows_path(self.probe_out),
                          **harness.TEST_USER}, exe=self.program)
        notice = "toast Nova različica konzole 1.4.80: čez 10 sekund se reriziv sama posodobi in znova zažene."
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline and notice not in self.events():
            time.sleep(0.2)
        self.assertIn(notice, self.events(), self.c.log_text())
        self.assertEqual(self.c.wait(90), 0)  # the process ends by itself once the notice is over
        # Measured on the console's own clock: a busy test machine sees the toast late.
        def logged(test):
            for line in self.c.log_text().split("\n"):
                m = harness.LOG_LINE.match(line)
                if m and test(m.group(7)):
                    return datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f")
            self.fail(self.c.log_text())
        shown = logged(lambda m: m == notice.removeprefix("toast "))
        installed = logged(lambda m: "1.4.72 -> 1.4.80" in m)
        self.assertGreaterEqual((installed - shown).total_seconds(), 9.5)
        self.assertIn("updated 1.4.72 -> 1.4.80", self.events())
        self.assertEqual(self.program.read_bytes(), PROBE.read_bytes())
        self.assertTrue((self.c.data / "settings.json").exists())  # written before the installation
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.probe_out.exists():
            time.sleep(0.1)
        self.assertEqual(self.probe_out.read_bytes().decode("utf-16-le"), "--after-update\n")

    def test_tampered_package_leaves_nothing_staged(self):
        self.server.post("/__test/reset", {})
        self.offer("tampered")
        self.sign_in_until("update check: Kontrolna vsota paketa se ne ujema.")
        self.assertFalse((self.update / "verified.json").exists())
        self.assertFalse([e for e in self.events() if e.startswith("update ") and e.endswith(" staged")])
        self.assertEqual(self.program.read_bytes(), TESTKEY_CONSOLE.read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
