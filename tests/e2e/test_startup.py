"""The console starts with a fresh data folder, writes its start-up facts and ends with code 0."""
import re
import shutil
import sys
import unittest

sys.path.insert(0, __import__("os").path.dirname(__file__))
import harness  # noqa: E402

# Writes its arguments to VV_PROBE_OUT and ends; here it is a cmd.exe planted beside the program.
PROBE = harness.BUILD / "console" / "tests" / "update" / "update_probe.exe"


class StartupTest(harness.ServerTestCase):
    server_seconds = 300

    def test_log_layout_and_startup_facts(self):
        c = harness.Console()
        c.start(args=["eno", "dve"], env={"KX_TEST_SERVER": self.server.url})
        # The start-up ends in the sign-in window; closing it ends the program.
        self.assertTrue(c.wait_window(harness.SIGNIN_TITLE))
        self.assertTrue(c.wait_log(lambda e: e[3].startswith("sistem ")), c.log_text())
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)
        text = c.log_text()
        lines = [l for l in text.split("\n") if l]
        self.assertGreaterEqual(len(lines), 7, text)
        for line in lines:
            if line.startswith(" " * 74 + "↳ "):
                continue
            self.assertRegex(line, harness.LOG_LINE, line)
            head = line.encode("utf-8")
            # Columns of the six-column head, byte for byte.
            self.assertEqual(head[23:27], b" | +")
            self.assertEqual(head[36:39], b" | ")
        entries = c.log_entries()
        first = entries[0]
        self.assertEqual(first[:3], ("INFO", "zagon", "main"))
        self.assertEqual(first[3], "─" * 32 + " nov zagon " + "─" * 32)
        self.assertEqual(len(first[3].encode("utf-8")), 203)
        messages = [e[3] for e in entries if e[1] == "zagon"]
        self.assertRegex(messages[1], r"^reriziv 1\.4\.72 \(x64\) izdajna gradnja, pid \d+, število argumentov 2$")
        self.assertTrue(messages[2].startswith("program ") and messages[2].endswith("reriziv.exe"), messages[2])
        self.assertIn("mapa podatkov " + harness.windows_path(c.data), messages[3])
        names = [m for m in messages if m.startswith("preizkusne spremenljivke: ")]
        self.assertEqual(len(names), 1)
        listed = names[0].split(": ", 1)[1].split(", ")
        self.assertEqual(sorted(listed), sorted(["RUVEDIRADORUZ_ADMIN_DATA", "KX_HIDDEN", "KX_TEST_LOG",
                                                "KX_TEST_EXIT", "KX_TEST_SERVER"]))
        # Names only, never values (the sign-in window names its server on its own line).
        self.assertFalse([m for m in messages if self.server.url in m])
        self.assertTrue(any(re.match(r"^pomnilnik \d+ MB, prosto \d+ MB$", m) for m in messages))
        self.assertTrue(any(re.match(r"^zasloni \d+$", m) for m in messages))
        sys_lines = [e for e in entries if e[3].startswith("sistem ")]
        self.assertEqual(len(sys_lines), 1, text)
        self.assertEqual(sys_lines[0][2], "log-sys")
        self.assertIn("Windows", sys_lines[0][3])

    def test_second_start_appends_to_the_same_log(self):
        c = harness.Console()
        for args in ([], ["--EXPORT-LOG"]):
            c.start(args=args, env={"KX_TEST_SERVER": self.server.url})
            self.assertTrue(c.wait_window(harness.SIGNIN_TITLE))
            self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
            self.assertEqual(c.wait(), 0)
        banners = [e for e in c.log_entries() if e[3].endswith(" nov zagon " + "─" * 32)]
        self.assertEqual(len(banners), 2)
        self.assertTrue(any(e[3].endswith("število argumentov 1") for e in c.log_entries()))

    def test_update_leftovers_beside_the_program_are_removed(self):
        c = harness.Console()
        app = c.dir / "app"
        app.mkdir()
        program = app / "reriziv.exe"
        shutil.copyfile(harness.CONSOLE, program)
        leftovers = [app / "reriziv.old", app / "reriziv.update"]
        for path in leftovers:
            path.write_bytes(b"stara")
        c.start(exe=program, env={"KX_TEST_SERVER": self.server.url})
        self.assertTrue(c.wait_window(harness.SIGNIN_TITLE))
        self.assertTrue(harness.wait_until(lambda: not any(p.exists() for p in leftovers), 20))
        self.assertTrue(program.exists())
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_system_line_comes_from_the_system_command_processor(self):
        # A downloaded copy starts from the Downloads folder: a cmd.exe saved there must not run.
        c = harness.Console()
        app = c.dir / "Prenosi"
        app.mkdir()
        program = app / "reriziv.exe"
        shutil.copyfile(harness.CONSOLE, program)
        shutil.copyfile(PROBE, app / "cmd.exe")
        planted = c.dir / "planted.txt"
        self.assertEqual(c.run(["--bench-decode"], exe=program, env={"VV_PROBE_OUT": harness.windows_path(planted)}), 0)
        sys_lines = [e for e in c.log_entries() if e[3].startswith("sistem")]
        self.assertEqual(len(sys_lines), 1, c.log_text())
        self.assertIn("Windows", sys_lines[0][3])
        self.assertFalse(planted.exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
