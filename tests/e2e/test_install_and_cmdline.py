"""Sub-commands that print and end, the HTML log export, and the self-installation of a downloaded copy."""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

PRODUCT = "Velostran Vuvi Reriziv"
# Stands in for an installed console: answers "--package-info" with VV_PROBE_VERSION
# and otherwise writes its arguments to VV_PROBE_OUT.
PROBE = harness.BUILD / "console" / "tests" / "update" / "update_probe.exe"
LOG_TIME = "2026-03-05 09:07:01.123"


def unix_path(windows_path):
    out = subprocess.run(["winepath", "-u", windows_path], env=harness.wine_env(), capture_output=True, text=True,
                         timeout=60)
    return out.stdout.strip()


class CommandLineTest(unittest.TestCase):
    def test_package_info_prints_one_line_and_creates_nothing(self):
        c = harness.Console()
        fresh = c.dir / "fresh"
        self.assertEqual(c.run(["--package-info"], env={"RUVEDIRADORUZ_ADMIN_DATA": harness.windows_path(fresh)}), 0)
        self.assertEqual(c.stdout, '{"architecture":"x64","format":"ruvediradoruz-console-vomb-v1",'
                                   '"testOnly":false,"version":"1.4.72"}\n')
        self.assertFalse(fresh.exists())

    def test_export_log_writes_the_page_and_prints_its_path(self):
        c = harness.Console()
        logs = c.data / "logs"
        logs.mkdir()
        (logs / "reriziv.1.log").write_text(
            LOG_TIME + " | +    0.001 | INFO  | test     | main     | stara </script><img src=x> vrstica\n"
            "                                                                          ↳ nadaljevanje\n", "utf-8")
        self.assertEqual(c.run(), 0)  # a normal start adds reriziv.log
        self.assertEqual(c.run(["--export-log"]), 0)
        self.assertTrue(c.stdout.endswith("ruvediradoruz-dnevnik-konzole.html\n"), c.stdout)
        self.assertEqual(c.stderr.strip(), "")
        with open(unix_path(c.stdout.strip()), encoding="utf-8") as f:
            page = f.read()
        self.assertIn('"stara \\u003c/script>\\u003cimg src=x> vrstica\\nnadaljevanje"', page)
        self.assertNotIn("</script><img", page)
        self.assertRegex(page, r'const INFO="reriziv 1\.4\.72 · \d+ vrstic · ')
        self.assertIn('"zagon","main","─', page)  # rows of the normal start follow the older file

    def test_export_keeps_the_newest_lines_and_rows(self):
        def entry(text, extra=0):
            return (LOG_TIME + " | +    0.001 | INFO  | test     | main     | " + text + "\n" +
                    "".join(" " * 74 + "↳ dalje\n" for _ in range(extra)))

        def export(files):
            c = harness.Console()
            (c.data / "logs").mkdir()
            for name, text in files.items():
                (c.data / "logs" / name).write_text(text, "utf-8")
            self.assertEqual(c.run(["--export-log"]), 0)
            with open(unix_path(c.stdout.strip()), encoding="utf-8") as f:
                page = f.read()
            info = json.loads(re.search(r"^const INFO=(.*);$", page, re.M).group(1))
            rows = json.loads(re.search(r"^const DATA=(.*);$", page, re.M).group(1))
            return int(re.search(r" · (\d+) vrstic · ", info).group(1)), rows

        # 75,001 lines: the newest 60,000 begin inside entry 5000, whose cut-off
        # continuation lines have no row to join.
        count, rows = export({"reriziv.2.log": "".join(entry("stara %d" % i, 2) for i in range(25000)),
                              "reriziv.log": entry("zadnja")})
        self.assertEqual(count, 20000)
        self.assertEqual(len(rows), 20000)
        self.assertEqual(rows[0][5], "stara 5001\ndalje\ndalje")
        self.assertEqual(rows[-1][5], "zadnja")
        # 45,000 entries of one line: the newest 40,000 rows.
        count, rows = export({"reriziv.4.log": "".join(entry("prva %d" % i) for i in range(5000)),
                              "reriziv.1.log": "".join(entry("druga %d" % i) for i in range(40000))})
        self.assertEqual((count, len(rows)), (40000, 40000))
        self.assertEqual((rows[0][5], rows[-1][5]), ("druga 0", "druga 39999"))

    def test_fps_source_reports_monitor_and_rate(self):
        c = harness.Console()
        self.assertEqual(c.run(["--fps-source", "0"]), 0)
        self.assertRegex("\n".join(c.event_lines()), r"^source monitor \d+ Hz$")
        c2 = harness.Console()
        self.assertEqual(c2.run(["--fps-source", "+2"]), 0)
        lines = c2.event_lines()
        self.assertRegex(lines[0], r"^source monitor \d+ Hz$")
        self.assertTrue(lines[1:] and all(re.match(r"^source \d+\.\d fps$", l) for l in lines[1:]), lines)
        self.assertFalse(any(e[1] == "namestitev" for e in c2.log_entries()))

    def test_bench_decode_file_checks(self):
        c = harness.Console()
        self.assertEqual(c.run(["--bench-decode"]), 0)
        self.assertEqual(c.event_lines(), [])
        bad = c.dir / "bad.h264"
        bad.write_bytes(b"\x01\x00\x00\x00A\x01")  # the second length field is cut off
        self.assertEqual(c.run(["--bench-decode", harness.windows_path(bad)]), 0)
        self.assertEqual(c.event_lines(), ["Neveljavna datoteka H.264."])

    def test_bench_decode_measures_both_phases(self):
        # Picture n of the clip is luma 16 + (8n mod 200) left of x = 160 and
        # 235 - (8n mod 200) right of it, chroma neutral: the checksum of the
        # last picture that came out is known before decoding. A decoder may
        # hold the last few pictures back.
        clip = os.path.join(os.environ["VV_BINARY_DIR"], "clips", "pattern-320-240.bin")
        c = harness.Console()
        self.assertEqual(c.run(["--bench-decode", harness.windows_path(clip)], timeout=180), 0)
        lines = c.event_lines()
        self.assertEqual(len(lines), 2, lines)
        m = re.match(r"^decode only: (\d+)/30 pictures, \d+\.\d fps, 320x240, checksum ([0-9a-f]{16})$", lines[0])
        self.assertTrue(m, lines[0])
        pictures = int(m.group(1))
        self.assertGreaterEqual(pictures, 14)
        held = re.search(r"\| video +\| main +\| dekodirnik je zadržal največ (\d+) slik \(\d+\.\d ms pri 60 slikah na sekundo\)$",
                         c.log_text(), re.M)
        self.assertTrue(held, c.log_text())
        self.assertGreaterEqual(int(held.group(1)), 30 - pictures, "the pictures held back include those not out at the end")
        step = ((pictures - 1) * 8) % 200
        luma = (bytes([16 + step]) * 160 + bytes([235 - step]) * 160) * 240
        checksum = 0xcbf29ce484222325
        for b in luma + bytes([128]) * (320 * 120):
            checksum = ((checksum ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
        self.assertEqual(m.group(2), "%016x" % checksum)
        self.assertRegex(lines[1], r"^decode \+ upload \+ draw \+ present: %d pictures, \d+\.\d fps, "
                                   r"tearing (true|false)$" % pictures)


class SelfInstallTest(unittest.TestCase):
    def setUp(self):
        self.c = harness.Console()
        self.downloads = self.c.dir / "Prenosi"
        self.downloads.mkdir()
        self.copy = self.downloads / "VelostranVuviReriziv-1.4.72.exe"
        shutil.copyfile(harness.CONSOLE, self.copy)
        self.root = self.c.dir / "namestitev"
        self.folder = self.root / "Programs" / PRODUCT
        self.installed = self.folder / (PRODUCT + ".exe")

    def test_downloaded_copy_installs_and_hands_over(self):
        rc = self.c.run(["prvi", "--drugi"], env={"KX_TEST_INSTALL": harness.windows_path(self.root)}, exe=self.copy)
        self.assertEqual(rc, 0)
        self.assertEqual(self.installed.read_bytes(), self.copy.read_bytes())
        for folder in ("Start", "Desktop"):
            link = self.root / folder / (PRODUCT + ".lnk")
            self.assertTrue(link.is_file(), link)
            self.assertEqual([p.name for p in link.parent.iterdir() if p.suffix == ".tmp"], [])
        self.assertEqual([p.name for p in self.folder.iterdir() if ".new-" in p.name], [])
        entries = self.c.log_entries()
        done = [e for e in entries if e[1] == "namestitev"]
        self.assertEqual(len(done), 1, entries)
        self.assertEqual(done[0][0], "INFO")
        self.assertEqual(done[0][3], "reriziv 1.4.72 je nameščena v " + harness.windows_path(self.folder) +
                         " z bližnjico na namizju in v Start; zagnana je od tam")
        # The installed copy starts with the same arguments and writes its own start-up lines.
        deadline = time.monotonic() + 60
        started = []
        while time.monotonic() < deadline and not started:
            started = [e for e in self.c.log_entries() if e[3].startswith("program ") and e[3].endswith(PRODUCT + ".exe")]
            time.sleep(0.2)
        self.assertEqual(len(started), 1, self.c.log_text())
        self.assertTrue(any(e[3].endswith("število argumentov 2") for e in self.c.log_entries()))

    def test_installed_copy_is_kept_only_when_it_is_newer(self):
        probe_out = self.c.dir / "probe.txt"
        done = "reriziv 1.4.72 je nameščena v " + harness.windows_path(self.folder) + \
            " z bližnjico na namizju in v Start; zagnana je od tam"
        self.folder.mkdir(parents=True)
        for runs, (version, kept) in enumerate((("1.4.73", True), ("1.4.72", False)), 1):
            shutil.copyfile(PROBE, self.installed)
            rc = self.c.run(["--drugi"], env={"KX_TEST_INSTALL": harness.windows_path(self.root),
                                              "VV_PROBE_VERSION": version,
                                              "VV_PROBE_OUT": harness.windows_path(probe_out)}, exe=self.copy)
            self.assertEqual(rc, 0)
            self.assertEqual(self.installed.read_bytes(), (PROBE if kept else self.copy).read_bytes(), version)
            for folder in ("Start", "Desktop"):
                self.assertTrue((self.root / folder / (PRODUCT + ".lnk")).is_file(), version)
            self.assertEqual([e[3] for e in self.c.log_entries() if e[1] == "namestitev"], [done] * runs)
        # The newer copy was started with that start's arguments; the older one was
        # overwritten and the new copy started as the console.
        self.assertTrue(harness.wait_until(probe_out.exists, 30))
        self.assertEqual(probe_out.read_bytes().decode("utf-16-le"), "--drugi\n")
        self.assertTrue(harness.wait_until(lambda: len(self.c.pids()) == 3, 60), self.c.log_text())
        console = str(self.c.pids()[2])
        self.assertTrue(harness.wait_until(
            lambda: self.c.close_signin_windows() or any(n[0] == console for n in self.c.exit_notes()), 60))
        self.assertIn("pid %s, število argumentov 1" % console, self.c.log_text())

    def test_portable_copy_runs_where_it_is(self):
        rc = self.c.run(["x", "--portable"], env={"KX_TEST_INSTALL": harness.windows_path(self.root)}, exe=self.copy)
        self.assertEqual(rc, 0)
        self.assertFalse(self.root.exists())
        self.assertFalse(any(e[1] == "namestitev" for e in self.c.log_entries()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
