"""The checks tab's three analysis tools end to end, at 96 and 144 DPI: the
list is scrolled with the wheel to reach their rows; the timeline makes its
five GETs, leaves out a source whose request failed and keeps its rows when
a reload fails; the disk and load trend reads the metrics, the device's
health now and at most twelve stored snapshots (fifteen requests in all) and
keeps its lines when a reload fails; the comparison reads the device list
once, both records and both program lists, and shows a failed program read
under the table. Screenshots of each tool go to build/e2e-shots."""
import json
import os
import shutil
import sys
import time
import unittest
import urllib.parse
from datetime import datetime, timedelta, timezone

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
OTHER = "dev-c3"  # "Blagajna", the first match of "blag"
PERMISSIONS = ["devices.view", "devices.connect", "devices.script"]
SHOTS = harness.BUILD / "e2e-shots"
DAY = 86400
w = harness.windows_path


def iso(t):
    return datetime.fromtimestamp(t, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


class DeviceToolsTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS
    resets = ("/__test/shell", "/__test/agent")

    def script(self, path, body, method="GET", status=200, times=1):
        self.server.post("/__test/script", {"method": method, "path": path, "status": status, "body": body,
                                            "times": times})

    def gets(self, paths, after=0.0):
        """(path, query) of the GETs to these paths since `after`, in order."""
        return [(r["path"], r["query"]) for r in self.server.requests()
                if r["method"] == "GET" and r["path"] in paths and r["time"] >= after]

    # ---- what the server answers ----

    def script_timeline(self, now):
        events = [
            {"type": "command.script.run", "timestamp": iso(now - DAY), "detail": "pregled pot", "actorName": "ana"},
            {"type": "metrics", "timestamp": iso(now - DAY), "detail": "ne kaže se"},
            {"type": "session.started", "timestamp": iso(now - 2 * DAY), "detail": "seja", "actorName": "tehnik"},
            {"type": "state.online", "timestamp": iso(now - 5 * DAY + 3601)},
            {"type": "state.offline", "timestamp": iso(now - 5 * DAY), "detail": "ni signala"},
            {"type": "state.online", "timestamp": iso(now - 40 * DAY)},
        ]
        self.script("/api/devices/%s/events" % DEVICE, events)
        # The reload's events fail: the rows of the first load stay.
        self.script("/api/devices/%s/events" % DEVICE, {"title": "Dogodki niso dosegljivi."}, status=500)
        self.script("/api/devices/%s/notes" % DEVICE, [
            {"text": "[KX-POSNETEK v1]\nomrezje: 2", "createdAt": iso(now - 3 * DAY), "authorName": "tehnik"},
            {"text": "Zamenjan disk.\r\nDrugo", "createdAt": iso(now - 4 * DAY), "authorName": "ana"}], times=2)
        self.script("/api/devices/%s/messages" % DEVICE, {"title": "Sporočila niso dosegljiva."}, status=500,
                    times=2)
        self.script("/api/alerts", {"items": [
            {"deviceId": DEVICE, "critical": True, "ruleName": "Disk skoraj poln", "detail": "C: 93 %",
             "since": iso(now - 6 * DAY)},
            {"deviceId": OTHER, "critical": False, "ruleName": "Tuja naprava", "detail": "x",
             "since": iso(now - 6 * DAY)}]}, times=2)
        self.script("/api/audit", [{"timestamp": iso(now - 7 * DAY), "actorName": "ana", "action": "device.reboot",
                                    "success": False, "details": "zavrnjeno"}], times=2)

    def script_trend(self, now):
        # The system disk rises one point a day from 60 % over 14 days: 73 % now, 22 days to 95 %.
        metrics = [{"timestamp": iso(now - (13 - d) * DAY), "disk": 60 + d, "cpu": 10 + 2 * d, "ram": 40,
                    "tempC": 50 + d} for d in range(14)]
        self.script("/api/devices/%s/metrics" % DEVICE, metrics)
        self.script("/api/devices/%s/metrics" % DEVICE, {"title": "Meritve niso dosegljive."}, status=500)
        self.script("/api/devices/%s/commands/health.snapshot" % DEVICE, {"success": True, "data": {
            "disks": [{"model": "Samsung SSD 870", "healthStatus": "Healthy", "wearPercent": 12, "temperatureC": 38,
                       "powerOnHours": 8760}],
            "volumes": [{"letter": "C", "sizeBytes": 512 * 2 ** 30, "freeBytes": 138 * 2 ** 30}]}}, method="POST")
        # Fourteen stored snapshots: only the first twelve are read; one of them is gone.
        self.script("/api/devices/%s/health-snapshots" % DEVICE,
                    [{"id": "hs-%d" % i, "takenAt": iso(now - (i + 1) * 5 * DAY)} for i in range(14)])
        for i in range(12):
            if i != 4:
                self.script("/api/health-snapshots/hs-%d" % i,
                            {"data": {"disks": [{"model": "Samsung SSD 870", "wearPercent": 12 - i * 0.5}]}})

    def script_compare(self):
        here = [{"name": "Program %d" % (100 + i), "version": "1"} for i in range(45)]
        here.append({"name": "Skupni", "version": "2.0"})
        self.script("/api/devices/%s/commands/software.list" % DEVICE, {"success": True, "data": here},
                    method="POST", times=2)
        self.script("/api/devices/%s/commands/software.list" % OTHER, {"success": True, "data": [
            {"name": "Skupni", "version": "2.1"}, {"name": "Blagajniški program", "version": "5"}]}, method="POST")
        # The second read: the other device does not answer.
        self.script("/api/devices/%s/commands/software.list" % OTHER,
                    {"success": False, "error": "Naprava ni na zvezi."}, method="POST")

    # ---- one run ----

    def run_tools(self, dpi):
        now = time.time()
        self.script_timeline(now)
        self.script_trend(now)
        self.script_compare()
        c = harness.Console()
        names = ["orodja-casovnica", "orodja-trend", "orodja-primerjava"]
        shots = {n: c.dir / ("%s-%d.png" % (n, dpi)) for n in names}
        steps = (["w"] * 10 + ["device:Šolski računalnik"] + ["w"] * 8 + ["click:dev.tab6", "w", "w"] +
                 # The tool rows lie below the list's visible part until the wheel turns over it
                 # (960 DIPs: rows 21 to 25 then lie wholly inside the list at both sizes).
                 ["click:chk.row.22", "w", "dump:" + w(c.dir / "pred.txt"), "w", "w",
                  "wheel:chk.row.0:-16", "w", "click:chk.row.22"] + ["w"] * 5 +
                 ["dump:" + w(c.dir / "casovnica.txt"), "w", "w", "shot:" + w(shots[names[0]]), "w",
                  "click:tl.reload"] + ["w"] * 4 + ["dump:" + w(c.dir / "casovnica-napaka.txt"), "w", "w",
                  "click:chk.row.25"] + ["w"] * 6 +
                 ["dump:" + w(c.dir / "trend.txt"), "w", "w", "shot:" + w(shots[names[1]]), "w",
                  "click:trend.reload"] + ["w"] * 4 + ["dump:" + w(c.dir / "trend-napaka.txt"), "w", "w",
                  "click:chk.row.21", "w", "w", "click:cmp.q", "w", "type:blag", "w", "w",
                  "dump:" + w(c.dir / "zadetki.txt"), "w", "w", "click:cmp.h0"] + ["w"] * 3 +
                 ["click:cmp.programs"] + ["w"] * 4 + ["dump:" + w(c.dir / "primerjava.txt"), "w", "w",
                  "shot:" + w(shots[names[2]]), "w", "click:cmp.programs"] + ["w"] * 4 +
                 ["dump:" + w(c.dir / "primerjava-napaka.txt"), "w", "w", "expect:konec"])
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(steps),
                         KX_TEST_SIZE="1280x720" if dpi == 144 else "1380x860", KX_TEST_DPI=str(dpi)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 300), c.event_lines())

        # Before the wheel the row is out of sight and takes no click.
        before = self.dumped(c, "pred.txt")
        self.assertNotIn("Ni dogodkov o povezavi, zato zanesljivosti ni mogoče oceniti.", before)
        self.assertFalse(any(t.startswith("Zanesljivost dostopa") for t in before), before)

        self.check_timeline(c, now)
        self.check_trend(c, now)
        self.check_compare(c)

        SHOTS.mkdir(parents=True, exist_ok=True)
        for name, path in shots.items():
            self.assertTrue(path.exists(), (path, c.event_lines()))
            width, _, _, _ = read_png(path)
            self.assertEqual(width, 1920 if dpi == 144 else 1380)
            shutil.copyfile(path, SHOTS / path.name)
            print("screenshot:", SHOTS / path.name)
        self.finish(c)

    def check_timeline(self, c, now):
        paths = ["/api/devices/%s/events" % DEVICE, "/api/devices/%s/notes" % DEVICE,
                 "/api/devices/%s/messages" % DEVICE, "/api/alerts", "/api/audit"]
        firsts = [r["time"] for r in self.server.requests() if r["path"] == paths[0]]
        self.assertTrue(firsts, c.event_lines())
        first = firsts[0]
        # The five GETs in order; the reload's events fail and nothing else is asked.
        self.assertEqual(self.gets(paths, first), [
            (paths[0], "limit=1000"), (paths[1], ""), (paths[2], ""), (paths[3], ""),
            (paths[4], "targetId=%s&limit=300" % DEVICE), (paths[0], "limit=1000")])

        shown = self.dumped(c, "casovnica.txt")
        text = "\n".join(shown)
        self.assertIn("Časovnica in dostopnost", shown)
        # One outage of 3,601 s in 30 days: more than an hour, so "srednja".
        verdict = [t for t in shown if t.startswith("Zanesljivost dostopa: ")]
        self.assertEqual(len(verdict), 1, shown)
        self.assertTrue(verdict[0].startswith("Zanesljivost dostopa: srednja (dosegljiva 99.9 % časa v zadnjih "),
                        verdict[0])
        self.assertIn(", 1 izpadov, najdaljši 1 h 0 min)", verdict[0])
        self.assertTrue(any(t.startswith("Zadnji izpad: ") for t in shown), shown)
        self.assertFalse(any(t.startswith("Podatki šele od") for t in shown), shown)
        for label in ("Ukaz script.run", "Seja začeta", "Posnetek nastavitev", "Opomba", "Brez povezave",
                      "Na zvezi", "Kritično opozorilo (aktivno)", "Revizija"):
            self.assertIn(label, shown)
        for detail in ("pregled pot · ana", "[KX-POSNETEK v1] · tehnik", "Zamenjan disk. · ana",
                       "Disk skoraj poln: C: 93 %", "device.reboot · zavrnjeno · NI USPELO · ana"):
            self.assertIn(detail, shown)
        # The failed messages leave only their rows out; metrics events and other devices' alerts are not shown.
        self.assertNotIn("Sporočilo stranki", shown)
        self.assertNotIn("Sporočila niso dosegljiva.", text)
        self.assertNotIn("ne kaže se", text)
        self.assertNotIn("Tuja naprava", text)
        # Newest first: the command a day ago above the session two days ago.
        self.assertLess(shown.index("Ukaz script.run"), shown.index("Seja začeta"))
        self.assertLess(shown.index("Seja začeta"), shown.index("[KX-POSNETEK v1] · tehnik"))

        # The failed reload: its error above the rows of the last load.
        failed = self.dumped(c, "casovnica-napaka.txt")
        self.assertIn("Dogodki niso dosegljivi.", failed)
        self.assertIn("Posnetek nastavitev", failed)
        self.assertTrue(any(t.startswith("Zanesljivost dostopa: srednja") for t in failed), failed)
        self.assertIn("Osveži", failed)

    def check_trend(self, c, now):
        metrics = "/api/devices/%s/metrics" % DEVICE
        first = next(r for r in self.server.requests() if r["path"] == metrics)
        reading = [r for r in self.server.requests() if r["time"] >= first["time"]]
        reading = reading[:reading.index(next(r for r in reading[1:] if r["path"] == metrics)) + 1]
        seen = [(r["method"], r["path"]) for r in reading
                if r["path"].startswith(("/api/devices/%s/" % DEVICE, "/api/health-snapshots/"))]
        # The metrics, the device's health now, the list and its first twelve snapshots: fifteen, one after
        # the other; the reload asks the metrics first.
        self.assertEqual(seen, [("GET", metrics), ("POST", "/api/devices/%s/commands/health.snapshot" % DEVICE),
                                ("GET", "/api/devices/%s/health-snapshots" % DEVICE)] +
                         [("GET", "/api/health-snapshots/hs-%d" % i) for i in range(12)] + [("GET", metrics)])
        # From 14 days ago, percent-encoded.
        query = urllib.parse.parse_qs(first["query"])
        self.assertEqual(first["raw_path"].count("%3A"), 2, first["raw_path"])
        since = datetime.strptime(query["from"][0], "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc).timestamp()
        self.assertLess(abs(since - (now - 14 * DAY)), 120)
        body = json.loads(reading[1]["body"])
        self.assertEqual(body["args"], None)
        self.assertEqual(body["timeoutSeconds"], 45)

        shown = self.dumped(c, "trend.txt")
        text = "\n".join(shown)
        self.assertIn("Trend diska in obremenitve", shown)
        self.assertIn("Zasedenost sistemskega diska (izmerjeno)", shown)
        self.assertIn("zdaj 73 %, pred 13 d 0 h 60 % (14 meritev)", text)
        self.assertIn("Disk bo poln čez približno 22 dni (ocena)", shown)
        self.assertIn("Procesor (izmerjeno)", shown)
        # Processor 10..36 %: index round(13 × 0.95) = 12 of the sorted values is 34.
        self.assertIn("povprečje 23 %, 95 % časa pod 34 %", text)
        self.assertIn("najvišja 63 °C", text)
        self.assertIn("Temperatura (izmerjeno)", shown)
        self.assertIn("Samsung SSD 870 (izmerjeno zdaj)", shown)
        self.assertIn("Nosilec C: (izmerjeno zdaj)", shown)
        self.assertIn("138 GB prosto od 512 GB (73 % zasedeno)", text)
        # Eleven stored snapshots were read (one is gone): wear 12 % down to 6.5 % over 55 days back.
        self.assertIn("Samsung SSD 870: obraba narašča (ocena iz 11 posnetkov)", shown)
        self.assertNotIn("Diski zdaj", shown)

        failed = self.dumped(c, "trend-napaka.txt")
        self.assertIn("Meritve niso dosegljive.", failed)
        self.assertIn("Disk bo poln čez približno 22 dni (ocena)", failed)

    def check_compare(self, c):
        # The device list (the fleet asks the same list) before both records, the open device's first.
        records = self.gets(["/api/devices/%s" % DEVICE, "/api/devices/%s" % OTHER])
        self.assertEqual(records.count(("/api/devices/%s" % OTHER, "")), 1, records)
        at = records.index(("/api/devices/%s" % OTHER, ""))
        self.assertEqual(records[at - 1], ("/api/devices/%s" % DEVICE, ""))
        other = next(r["time"] for r in self.server.requests() if r["path"] == "/api/devices/%s" % OTHER)
        self.assertTrue([r for r in self.server.requests() if r["method"] == "GET" and r["path"] == "/api/devices"
                         and r["query"] == "page=1&pageSize=1000" and r["time"] < other])
        programs = [(r["path"], json.loads(r["body"])) for r in self.server.requests()
                    if r["path"].endswith("/commands/software.list")]
        self.assertEqual([p for p, _ in programs], ["/api/devices/%s/commands/software.list" % d
                                                    for d in (DEVICE, OTHER, DEVICE, OTHER)])
        self.assertTrue(all(b["args"] is None and b["timeoutSeconds"] == 60 for _, b in programs), programs)

        matches = self.dumped(c, "zadetki.txt")
        self.assertIn("Blagajna · Kovačič d.o.o.", matches)
        self.assertNotIn("Šolski računalnik · OŠ Trnovo", matches)

        shown = self.dumped(c, "primerjava.txt")
        text = "\n".join(shown)
        for label in ("Ime", "Stranka", "Sistem", "Nazadnje viden", "Kanal posodobitev"):
            self.assertIn(label, shown)
        self.assertIn("Šolski računalnik", shown)
        self.assertIn("Blagajna", shown)
        # The open device is named by the checks tab's device label: this server's record has no
        # "name" or "hostname" of its own, so the label is the id.
        self.assertIn("Samo na %s (45)" % DEVICE, shown)
        self.assertIn("Samo na Blagajna (1)", shown)
        self.assertIn("Različne različice (1)", shown)
        self.assertIn("Program 139\n… in še 5", text)
        self.assertIn("Skupni: 2.0 / 2.1", text)

        failed = self.dumped(c, "primerjava-napaka.txt")
        self.assertIn("Programov ni bilo mogoče prebrati: Naprava ni na zvezi. (obe napravi morata biti na zvezi).",
                      failed)
        self.assertIn("Nazadnje viden", failed)  # the table still stands
        self.assertNotIn("Samo na Blagajna (1)", failed)

    def test_tools_at_96_dpi(self):
        self.run_tools(96)

    def test_tools_at_144_dpi(self):
        self.run_tools(144)


if __name__ == "__main__":
    unittest.main()
