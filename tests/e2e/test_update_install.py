"""A staged update is swapped in at the next start and the new program started with "--after-update"."""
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


class InstallAtStartTest(unittest.TestCase):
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

    def test_staged_update_is_installed_and_started(self):
        self.stage()
        self.assertEqual(self.run_console(), 0)
        self.assertIn("updated 1.4.72 -> 1.4.80", self.events())
        # The last line but the system line, which its own thread writes whenever "ver" answers.
        messages = [e[3] for e in self.c.log_entries() if not e[3].startswith("sistem ")]
        self.assertEqual(messages[-1], "nameščena je pripravljena posodobitev, ta proces se konča")
        self.assertEqual(self.program.read_bytes(), PROBE.read_bytes())
        self.assertEqual((self.app / "VelostranVuvi.Admin.old").read_bytes(), TESTKEY_CONSOLE.read_bytes())
        self.assertFalse((self.app / "VelostranVuvi.Admin.update").exists())
        self.assertFalse(self.update.exists())
        deadline = time.time() + 30
        while time.time() < deadline and not self.probe_out.exists():
            time.sleep(0.1)
        self.assertEqual(self.probe_out.read_bytes().decode("utf-16-le"), "--after-update\n")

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
