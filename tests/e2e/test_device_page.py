"""The device page end to end: opening a device fetches its record and draws
the header, the wrapped tab strip and the overview; a table tab loads its
agent list once and runs its row action after the confirmation; the command
tab runs a script and shows the agent's exit line; the files tab lists places,
folders first, goes up and back, and downloads a file under a safe name that
never overwrites; live metrics are asked for once; the diagnostics show the
agent's checks. The remembered tab lands in device_tab.txt, except "Ukaz"."""
import json
import os
import pathlib
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
PERMISSIONS = ["devices.view", "devices.connect", "devices.script", "files.download", "devices.edit"]


def host_path(windows):
    """A C: path of the console's Wine prefix as a path here."""
    drive_c = pathlib.Path(harness.wine_env()["WINEPREFIX"]) / "drive_c"
    return drive_c.joinpath(*windows[3:].split("\\"))


class DevicePageTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS
    resets = ("/__test/shell", "/__test/agent", "/__test/transfers")

    def test_overview_tables_command_and_remembered_tab(self):
        c = harness.Console()
        w = harness.windows_path
        steps = (["shot:" + w(c.dir / "pregled.png"), "dump:" + w(c.dir / "pregled.txt"), "w", "w",
                  "click:dev.tab1"] + ["w"] * 4 + ["click:dev.tab2"] + ["w"] * 10 +
                 ["click:dev.tab3", "w", "w", "click:dev.tab2", "w", "w", "row:0", "w",
                  "click:act.Procesi.Končaj proces"] + ["w"] * 4 + ["click:dlg.ok"] + ["w"] * 8 +
                 ["click:dev.tab4", "w", "click:dev.script", "w", "type:Get-Date", "w", "click:dev.run"] + ["w"] * 12 +
                 ["dump:" + w(c.dir / "ukaz.txt"), "w", "w"])
        c = self._run(c, steps)
        # The record of the device (fetched again after the row action changed the device), the header and the overview.
        fetched = self.server.requests_to("/api/devices/" + DEVICE)
        self.assertTrue(fetched and all(r["method"] == "GET" for r in fetched), fetched)
        overview = self.dumped(c, "pregled.txt")
        for text in ("← Naprave", "Poveži", "Datoteke", "Prebudi", "Uredi", "Napredno", "Pregled", "Diagnostika",
                     "Zaslon", "Stanje", "Strojna oprema in sistem", "Napajanje in seja", "Agent",
                     "Prebujanje (Wake-on-LAN)", "Nedosegljivo"):
            self.assertIn(text, overview)
        self.assertEqual(len(self.server.requests_to("/api/devices/%s/wake" % DEVICE)), 1)
        self.assertEqual(len(self.server.requests_to("/api/devices/%s/agent-update" % DEVICE)), 1)
        # "Procesi": one load for three visits before the row action (which reloads the lists once it is done).
        order = [r["path"].rsplit("/", 1)[1] for r in self.server.requests()
                 if r["path"].startswith("/api/devices/%s/commands/" % DEVICE)]
        self.assertIn("process.kill", order)
        before = order[:order.index("process.kill")]
        self.assertEqual(before.count("process.list"), 1, order)
        self.assertEqual(self.bodies("process.list")[0], {"args": None, "timeoutSeconds": 60})
        kills = self.bodies("process.kill")
        self.assertEqual(len(kills), 1, kills)
        self.assertEqual(kills[0]["args"], {"pid": 4242})
        # "Ukaz": inner 60, outer 75, and the agent's exit line.
        self.assertEqual(self.bodies("script.run"),
                         [{"args": {"script": "Get-Date", "timeoutSeconds": 60}, "timeoutSeconds": 75}])
        self.assertIn("[izhodna koda 0, 812 ms]", self.dumped(c, "ukaz.txt"))
        # Live metrics: asked once, not again within 101 seconds.
        self.assertEqual(self.bodies("metrics.live"),
                         [{"args": {"durationSeconds": 120, "enabled": True, "intervalSeconds": 5},
                           "timeoutSeconds": 20}])
        # The tab chosen last is remembered, but not "Ukaz".
        self.assertEqual((c.data / "device_tab.txt").read_text("utf-8"), "Procesi")
        self.finish(c)

    def _run(self, c, steps, **env):
        script = ["w"] * 10 + ["device:Šolski računalnik"] + ["w"] * 8 + steps + ["w", "expect:konec"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script), **env))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 240), c.event_lines())
        return c

    def test_command_tab_is_not_remembered(self):
        c = harness.Console()
        (c.data / "device_tab.txt").write_text("Datoteke", "utf-8")
        c = self._run(c, ["click:dev.tab4", "w", "w"])
        # Opened on the stored tab; the files tab asked for the places.
        self.assertEqual(len(self.bodies("fs.places")), 1)
        self.assertEqual((c.data / "device_tab.txt").read_text("utf-8"), "Datoteke")
        self.finish(c)

    def test_files_tab_lists_goes_up_and_downloads_under_a_safe_name(self):
        self.server.post("/__test/transfers", {"files": {
            "C:\\Users\\Ana\\Desktop\\porocilo.txt": "cG9yb8SNaWxv"}})  # "poročilo"
        # Files an earlier run left in the prefix's temporary folders.
        drive_c = pathlib.Path(harness.wine_env()["WINEPREFIX"]) / "drive_c"
        for old in drive_c.glob("users/*/Temp/VelostranVuvi/Prenosi/poro_*"):
            old.unlink()
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:dev.files"] + ["w"] * 8 + ["dump:" + w(c.dir / "namizje.txt"), "w", "w", "click:fs.up"] +
                 ["w"] * 6 + ["dump:" + w(c.dir / "gor.txt"), "w", "w", "click:fs.r0"] + ["w"] * 6 +
                 ["row:2", "w", "click:fs.dl"] + ["w"] * 12 + ["dump:" + w(c.dir / "prvi.txt"), "w", "w",
                  "click:fs.dl"] + ["w"] * 12 + ["dump:" + w(c.dir / "drugi.txt"), "w", "w"])
        c = self._run(c, steps)
        self.assertEqual(self.bodies("fs.places"), [{"args": None, "timeoutSeconds": 20}])
        self.assertEqual(self.bodies("fs.drives"), [{"args": None, "timeoutSeconds": 20}])
        self.assertEqual([b["args"]["path"] for b in self.bodies("fs.list")],
                         ["C:\\Users\\Ana\\Desktop", "C:\\Users\\Ana", "C:\\Users\\Ana\\Desktop"])
        self.assertTrue(all(b["timeoutSeconds"] == 30 for b in self.bodies("fs.list")))
        # Folders first, letter case ignored, the agent's order kept between equal names.
        shown = self.dumped(c, "namizje.txt")
        order = [n for n in shown if n in ("A", "a", "b.txt", "C.txt", "..\\poro:čilo?.txt")]
        self.assertEqual(order, ["A", "a", "..\\poro:čilo?.txt", "b.txt", "C.txt"])
        self.assertIn("Namizje", shown)
        self.assertIn("C:\\", shown)
        self.assertIn("ntuser.dat", self.dumped(c, "gor.txt"))
        # The "Datoteke" button opens the tab without remembering it.
        self.assertFalse((c.data / "device_tab.txt").exists())
        # Two downloads of one file: a safe name, and the second never over the first.
        saved = []
        for name in ("prvi.txt", "drugi.txt"):
            lines = [t for t in self.dumped(c, name) if t.startswith("Preneseno: ")]
            self.assertEqual(len(lines), 1, self.dumped(c, name))
            saved.append(lines[0][len("Preneseno: "):])
        self.assertTrue(saved[0].endswith("\\VelostranVuvi\\Prenosi\\poro_čilo_.txt"), saved)
        self.assertTrue(saved[1].endswith("\\VelostranVuvi\\Prenosi\\poro_čilo_ (2).txt"), saved)
        for path in saved:
            self.assertEqual(host_path(path).read_bytes(), "poročilo".encode("utf-8"))
            host_path(path).unlink()
        self.finish(c)

    def test_diagnostics_with_and_without_the_data_wrapper(self):
        for wrapped in (True, False):
            self.server.post("/__test/agent", {"reset": True, "diagnostics_wrapped": wrapped})
            c = harness.Console()
            dump = harness.windows_path(c.dir / "diag.txt")
            c = self._run(c, ["click:dev.tab13", "w", "click:dev.diag"] + ["w"] * 8 + ["dump:" + dump, "w", "w"])
            self.assertEqual(self.bodies("diagnostics.run")[-1], {"args": None, "timeoutSeconds": 120})
            shown = self.dumped(c, "diag.txt")
            self.assertIn("Čaka ponovni zagon.   ·   Storitev posodobitev: Running", shown)
            self.assertIn("Disk", shown)
            self.assertIn("Ura zaostaja 3 minute.", shown)
            self.finish(c)

    def test_screen_preview_asks_once_and_captions_the_picture(self):
        c = harness.Console()
        w = harness.windows_path
        c = self._run(c, ["dump:" + w(c.dir / "pred.txt"), "w", "w", "click:dev.preview"] + ["w"] * 8 +
                      ["dump:" + w(c.dir / "posneto.txt"), "w", "w"])
        self.assertEqual(self.bodies("screen.preview"), [{"args": None, "timeoutSeconds": 20}])
        self.assertIn("Predogled zaslona se zabeleži v dnevniku.", self.dumped(c, "pred.txt"))
        # The fake agent's reply has no "takenAt": the time is left empty.
        self.assertIn("Posneto  · zabeleženo v dnevniku", self.dumped(c, "posneto.txt"))
        self.finish(c)

    def test_tab_strip_wraps_in_a_narrow_window_and_at_144_dpi(self):
        for env, name in (({"KX_TEST_SIZE": "1000x760"}, "ozko.png"),
                          ({"KX_TEST_SIZE": "1000x760", "KX_TEST_DPI": "144"}, "dpi144.png")):
            c = harness.Console()
            shot = c.dir / name
            c = self._run(c, ["shot:" + harness.windows_path(shot), "w"], **env)
            width, _, _, _ = read_png(shot)
            # The picture is of the whole window at its DPI: the strip is checked by eye in it.
            self.assertEqual(width, 1500 if "KX_TEST_DPI" in env else 1000, width)
            self.finish(c)


if __name__ == "__main__":
    unittest.main()
