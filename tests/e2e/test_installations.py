"""The installations page end to end: the pending PXE request chosen by
itself, its approval opening the live screen, which follows a picture, 304,
a restart and Windows; refused pictures; the disk choice and the signed plan
behind danger confirmations, the claim code on the clipboard; the list read
once per hub event and every 15 s with the hub down; screenshots at 96 and
144 DPI."""
import json
import os
import shutil
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

SHOTS = harness.BUILD / "e2e-shots"
BASE = "/api/windows-installations"
PERMISSIONS = ["devices.view", "network.view", "network.manage"]


def w(path):
    return harness.windows_path(path)


def disk(number, fingerprint, **more):
    return dict({"number": number, "model": "Disk %d" % number, "sizeBytes": 256060514304, "bus": "sata",
                 "style": "gpt", "partitionCount": 1, "serial": "SN-%d" % number, "deviceFingerprint": fingerprint,
                 "partitions": [{"number": 1, "sizeBytes": "256060514304"}]}, **more)


class InstallationsTest(harness.ServerTestCase):
    def setUp(self):
        for path, body in (("/__test/reset", {}), ("/__test/hub/reset", {}), ("/__test/installations", {"reset": True}),
                           ("/__test/signin/permissions", {"permissions": PERMISSIONS})):
            self.server.post(path, body)

    def tearDown(self):
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})
        super().tearDown()

    def state(self):
        return self.server.get("/__test/installations")

    def start(self, steps, **env):
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url,
                         KX_TEST_SCRIPT=";".join(["w", "w", "page:Namestitve"] + steps), **env))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        return c

    @staticmethod
    def lines(dump):
        try:
            return dump.read_text("utf-8", "replace").split("\n")
        except OSError:
            return []

    @staticmethod
    def filtered(lines):
        return "Kovina d.o.o. · Celje" not in lines and "Ana Kos · Dom" in lines

    def shown(self, dump, text, seconds=30):
        return harness.wait_until(lambda: text in self.lines(dump), seconds)

    def finish(self, c):
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_approval_opens_the_live_screen_that_follows_the_computer(self):
        picture = {"status": 200, "png": [640, 400], "frame": 1, "source": "winpe"}
        screens = ([picture] + [{"status": 304, "delay": 0.4}] * 6 + [{"status": 204, "source": "rebooting", "delay": 0.3}] * 8
                   + [{"status": 200, "png": [800, 500], "rgb": [200, 40, 40], "frame": 2, "source": "windows", "delay": 0.4}])
        self.server.post("/__test/installations", {"screens": screens})
        c = harness.Console()
        listed, live = c.dir / "list.txt", c.dir / "live.txt"
        c = self.start(["w"] * 8 + ["dump:" + w(listed), "w", "click:win-install.review"] + ["dump:" + w(live), "w"] * 120)
        self.assertTrue(self.shown(listed, "Odobri napravo"), c.log_text())
        text = self.lines(listed)
        self.assertIn("Koda naprave PX-5520", "\n".join(text))  # the pending PXE request, not the first row
        self.assertIn("Zavrni zahtevo", text)

        self.assertTrue(self.shown(live, "WinPE · V živo"), self.lines(live))
        self.assertTrue(self.shown(live, "Računalnik se znova zaganja. Čakam na sliko Windows …"), self.lines(live))
        self.assertTrue(self.shown(live, "Windows · V živo"), self.lines(live))
        posts = [r for r in self.server.requests() if r["method"] == "POST" and r["path"].startswith(BASE)]
        self.assertEqual([r["path"] for r in posts], [BASE + "/r2/review"])
        self.assertEqual(posts[0]["body"], "")
        queries = [g["query"] for g in self.state()["screen_gets"]]
        # The first picture, then only newer frames while 304 answers, again from the start after the restart.
        self.assertEqual(queries[0], "")
        self.assertEqual(queries[1:8], ["after=1"] * 7)
        self.assertEqual(queries[8:16], [""] * 8)
        self.assertEqual(queries[16], "after=2")
        self.assertTrue(all(g["id"] == "r2" for g in self.state()["screen_gets"]))

        # A picture of the wrong type, then one over 4 MiB: refused, retried from the start.
        for refused, why in (({"status": 200, "content_type": "image/png; charset=binary", "delay": 0.2},
                              "Strežnik ni vrnil slike."),
                             ({"status": 200, "size": 4 * 1024 * 1024 + 1, "delay": 0.2}, "Slika je prevelika.")):
            self.server.post("/__test/installations", {"screens": [refused]})
            self.assertTrue(self.shown(live, "Slika ni na voljo. Poskušam znova …"), (refused, self.lines(live)))
            self.assertTrue(c.wait_log(lambda e: e[1] == "namestitev" and e[3] == "Zaslon v živo: " + why, 20), c.log_text())
            before = len(self.state()["screen_gets"])
            self.assertTrue(harness.wait_until(lambda: len(self.state()["screen_gets"]) >= before + 3, 20))
            self.assertEqual({g["query"] for g in self.state()["screen_gets"][before:]}, {""})
            self.server.post("/__test/installations", {"screens": [dict(screens[-1], frame=3)]})
            self.assertTrue(self.shown(live, "Windows · V živo"), self.lines(live))
        self.assertNotIn("Bearer", c.log_text())
        self.finish(c)

    def test_disk_choice_plan_and_claim_code(self):
        items = [disk(0, "fp-a"), disk(1, "fp-b"), disk(2, "fp-dup"), disk(3, "fp-dup")]
        requests = [
            {"id": "r1/a", "status": "reviewed", "pxe": True, "company": "Kovina", "site": "Celje",
             "deviceCode": "PX-1", "hardware": {"model": "OptiPlex", "disks": {"status": "complete", "items": items}}},
            {"id": "r4", "status": "reviewed", "pxe": True, "company": "Novak", "site": "Kranj", "deviceCode": "PX-4",
             "hardware": {"model": "ThinkPad", "disks": {"status": "partial", "items": items[:2]}}},
        ]
        self.server.post("/__test/installations", {"requests": requests})
        c = harness.Console()
        d = [c.dir / ("d%d.txt" % k) for k in range(6)]
        pause = ["w"] * 6
        steps = (pause + ["click:win-install.details.0"] + pause + ["dump:" + w(d[0]), "w",
                 "click:win-install.target.0", "w", "w", "w", "click:dlg.ok"] + pause * 2 + ["dump:" + w(d[1]), "w",
                 "click:win-install.target.1", "w", "w", "w", "click:dlg.ok"] + pause * 2 +
                 ["click:win-install.plan.open", "w", "w", "click:win-install.plan.win11-x64", "w", "w", "w",
                  "click:dlg.ok"] + pause * 2 + ["dump:" + w(d[2]), "w", "click:win-install.copy"] + pause +
                 ["dump:" + w(d[3]), "w", "click:win-install.details.1"] + pause + ["dump:" + w(d[4])] + ["w"] * 40)
        c = self.start(steps)
        self.assertTrue(self.shown(d[0], "Disk 0 · Disk 0", 60), c.log_text())
        first = self.lines(d[0])
        # Unique fingerprints of a complete inventory only: disks 0 and 1, never the shared one.
        self.assertEqual(first.count("Izberi za načrt"), 2, first)
        self.assertIn("Diski v računalniku", first)
        self.assertNotIn("Podpiši načrt", first)  # no target yet
        self.assertTrue(self.shown(d[1], "Izbran za načrt", 60), c.log_text())
        self.assertTrue(self.shown(d[2], "Načrt je podpisan.", 90), c.log_text())
        self.assertIn("Koda za prevzem načrta velja 10 minut.", self.lines(d[2]))
        self.assertNotIn("CLM-7731", self.lines(d[2]))  # the caption, not the code
        self.assertTrue(self.shown(d[3], "Koda je kopirana. Vnesite jo v zagonskem okolju VelostranDeploy."),
                        self.lines(d[3]))
        clip = c.dir / "clip.txt"
        self.assertEqual(c.winctl("clipget", w(clip)), 0)
        self.assertEqual(clip.read_text("utf-8"), "CLM-7731")
        self.assertTrue(self.shown(d[4], "Diski v računalniku · nepopoln popis"), self.lines(d[4]))
        self.assertNotIn("Izberi za načrt", self.lines(d[4]))

        posts = [r for r in self.server.requests() if r["method"] == "POST" and r["path"].startswith(BASE)]
        self.assertEqual([r["raw_path"] for r in posts],
                         [BASE + "/r1%2Fa/target", BASE + "/r1%2Fa/target", BASE + "/r1%2Fa/plan"])
        self.assertEqual(json.loads(posts[0]["body"]),
                         {"number": 0, "deviceFingerprint": "fp-a", "previousFingerprint": None})
        self.assertEqual(json.loads(posts[1]["body"]),
                         {"number": 1, "deviceFingerprint": "fp-b", "previousFingerprint": "fp-a"})
        self.assertEqual(json.loads(posts[2]["body"]), {"mediaId": "win11-x64", "deviceFingerprint": "fp-b"})
        self.finish(c)

    def test_new_request_for_a_site_gives_a_pairing_code(self):
        c = harness.Console()
        dump = c.dir / "form.txt"
        c = self.start(["w"] * 6 + ["click:win-install.new"] + ["dump:" + w(dump), "w"] * 150, KX_TEST_SIZE="1380x860")
        self.assertTrue(self.shown(dump, "Izberite lokacijo in vnesite številko naloga ali soglasja.", 60), c.log_text())
        self.assertIn("Kovina d.o.o. · Celje", self.lines(dump))
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to(BASE + "/sites"), 10))
        # Client pixels at 96 DPI: the page starts right of the 248-DIP sidebar and 24 DIPs in, its title at 110;
        # the search field at 188, the sites table at 231 with its first row 38 below.
        x = 400
        self.assertTrue(c.mouse(harness.MAIN_TITLE, x, 206))
        self.assertTrue(c.chars(harness.MAIN_TITLE, "ANA"))
        # Both looked for in one read: the dump may be caught empty while it is written anew.
        self.assertTrue(harness.wait_until(lambda: self.filtered(self.lines(dump)), 20), self.lines(dump))
        self.assertTrue(c.mouse(harness.MAIN_TITLE, x, 291))  # the one site left
        self.assertTrue(c.mouse(harness.MAIN_TITLE, x, 500))  # the reference field
        self.assertTrue(c.chars(harness.MAIN_TITLE, "  SN-77 "))
        time.sleep(1)
        self.assertTrue(c.mouse(harness.MAIN_TITLE, 372, 543))  # "Ustvari kodo za povezavo"
        self.assertTrue(self.shown(dump, "Zahteva je pripravljena."), self.lines(dump))
        self.assertIn("Koda za povezavo velja 30 minut.", self.lines(dump))
        self.assertNotIn("Izberite lokacijo in vnesite številko naloga ali soglasja.", self.lines(dump))  # the form closed
        posts = [r for r in self.server.requests_to(BASE) if r["method"] == "POST"]
        self.assertEqual([json.loads(r["body"]) for r in posts], [{"siteId": "s2", "authorizationReference": "SN-77"}])
        self.finish(c)

    def test_list_reads_follow_hub_events_or_poll_with_the_hub_down(self):
        c = self.start(["w"] * 200)
        self.assertTrue(harness.wait_until(lambda: self.server.get("/__test/hub/state")["open"] >= 1, 60))
        self.assertTrue(harness.wait_until(lambda: self.state()["list_gets"] >= 1, 60), c.log_text())
        time.sleep(4)  # the first read and the one of the hub coming up have settled
        settled = self.state()["list_gets"]
        time.sleep(3)
        self.assertEqual(self.state()["list_gets"], settled)
        event = {"type": 1, "target": "event", "arguments": [{"type": "WindowsInstallationChanged", "id": "r1/a"}]}
        self.server.post("/__test/hub/push", {"records": [event]})
        self.assertTrue(harness.wait_until(lambda: self.state()["list_gets"] > settled, 20))
        time.sleep(4)
        self.assertEqual(self.state()["list_gets"], settled + 1)
        self.finish(c)

        # The hub never comes up: the list is read every 15 s.
        self.server.post("/__test/script", {"method": "POST", "path": "/hubs/events/negotiate", "status": 503,
                                            "body": {"title": "Ni na voljo."}, "times": 100})
        c = self.start(["w"] * 200)
        self.assertTrue(harness.wait_until(lambda: self.state()["list_gets"] >= settled + 4, 75), c.log_text())
        times = [r["time"] for r in self.server.requests_to(BASE) if r["method"] == "GET"][-3:]
        gaps = [b - a for a, b in zip(times, times[1:])]
        self.assertTrue(all(14.5 <= g <= 20 for g in gaps), gaps)
        self.finish(c)

    def test_screenshots_at_96_and_144_dpi(self):
        SHOTS.mkdir(parents=True, exist_ok=True)
        self.server.post("/__test/installations", {"screens": [
            {"status": 200, "png": [1280, 800], "frame": 4, "source": "windows", "delay": 0.3}]})
        sizes = {}
        for dpi in (96, 144):
            c = harness.Console()
            names = ["installations-page", "installations-request", "installations-live"]
            paths = [c.dir / ("%s-%d.png" % (n, dpi)) for n in names]
            c = self.start(["w"] * 8 + ["shot:" + w(paths[0]), "w", "click:win-install.details.0"] + ["w"] * 4 +
                           ["shot:" + w(paths[1]), "w", "click:win-install.screen.open"] + ["w"] * 10 +
                           ["shot:" + w(paths[2])] + ["w"] * 10,
                           KX_TEST_DPI=str(dpi), KX_TEST_SIZE="1380x860")
            self.assertTrue(harness.wait_until(lambda: paths[2].exists(), 90), c.log_text())
            time.sleep(1)
            for p in paths:
                self.assertTrue(p.exists() and p.stat().st_size > 10000, (p, c.log_text()))
                with open(p, "rb") as f:
                    sizes[(p.name, dpi)] = struct.unpack(">II", f.read(24)[16:24])
                shutil.copyfile(p, SHOTS / p.name)
                print("screenshot:", SHOTS / p.name)
            self.finish(c)
        self.assertGreater(sizes[("installations-live-144.png", 144)][0], sizes[("installations-live-96.png", 96)][0])


if __name__ == "__main__":
    unittest.main()
