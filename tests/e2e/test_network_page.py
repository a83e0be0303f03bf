"""The page "Omrežje" end to end: the chosen site's counters, key devices and
sketch drawn at 96 and 144 DPI; "check" and "scan" on a disabled site go
through the enabling step in order and the scan's count is shown; the device
panel saves exactly the five keys; a WinBox tunnel starts the remembered
WinBox with the tunnel address from its own folder."""
import json
import os
import re
import shutil
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

SHOTS = harness.BUILD / "e2e-shots"
SITE = "site-1"

DEVICES = [
    {"id": "dev-r", "hostname": "MikroTik hEX", "kind": "router", "ip": "192.168.88.1", "isKey": True, "online": True,
     "openPorts": [80, 8291, 22], "vendor": "MikroTik", "mac": "48:8F:5A:00:11:22"},
    {"id": "dev-sw", "kind": "switch", "ip": "192.168.88.2", "online": True, "uplinkId": "dev-r", "openPorts": [80],
     "hostname": "Stikalo"},
    {"id": "dev-nas", "kind": "nas", "ip": "192.168.88.10", "isKey": True, "online": True, "name": "Shramba",
     "openPorts": [5001, 445], "uplinkId": "dev-sw", "kindByHand": True},
    {"id": "dev-pr", "kind": "printer", "ip": "192.168.88.40", "online": False, "openPorts": [9100, 80],
     "uplinkId": "dev-sw", "notes": "2. nadstropje", "hostname": "Tiskalnik"},
    {"id": "dev-cam", "kind": "camera", "ip": "192.168.88.50", "online": True, "openPorts": [554, 80],
     "hostname": "Kamera vhod"},
    {"id": "dev-pc", "kind": "pc", "ip": "192.168.88.101", "online": True, "openPorts": [3389],
     "hostname": "RECEPCIJA"},
]


def w(path):
    return harness.windows_path(path)


class NetworkPageTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/lan/reset", {})
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view", "network.view", "network.manage"]})
        sites = [{"id": SITE, "name": "Pisarna Kranj", "customerName": "Kovač d.o.o.", "deviceCount": 6,
                  "probeOnline": True, "probeName": "RECEPCIJA", "enabled": False,
                  "lastScanAt": "2026-03-05T09:07:00Z"},
                 {"id": "site-2", "name": "Trgovina", "customerName": "Kovač d.o.o.", "probeOnline": False}]
        detail = {"id": SITE, "consentMethod": "written", "enabled": False, "devices": DEVICES}
        self.script("GET", "/api/network-sites", sites, 100)
        self.script("GET", "/api/network-sites/" + SITE, detail, 100)
        self.script("POST", "/api/network-sites/%s/enable" % SITE, {"ok": True}, 10)
        self.script("POST", "/api/network-sites/%s/check" % SITE, {"ok": True}, 10)
        self.script("POST", "/api/network-sites/%s/scan" % SITE, {"found": 12}, 10)

    def script(self, method, path, body, times=1):
        self.server.post("/__test/script", {"method": method, "path": path, "body": body, "times": times})

    def site_requests(self):
        return [(r["method"], r["path"]) for r in self.server.requests() if r["path"].startswith("/api/network-sites")]

    def test_page_at_96_and_144_dpi_with_actions_panel_and_winbox(self):
        SHOTS.mkdir(parents=True, exist_ok=True)
        sizes = {}
        for dpi in (96, 144):
            self.server.post("/__test/reset", {})
            self.setUp()
            c = harness.Console()
            winbox = c.dir / "winbox"
            winbox.mkdir()
            (winbox / "WinBox.exe").write_bytes(b"MZ")
            (c.data / "settings.json").write_text(json.dumps({"winboxPath": w(winbox / "WinBox.exe")}), "utf-8")
            names = ["network-page", "network-scanned", "network-panel"]
            paths = {n: c.dir / ("%s-%d.png" % (n, dpi)) for n in names}
            steps = (["w", "w", "page:Omrežje"] + ["w"] * 8 + ["shot:" + w(paths["network-page"]), "click:net.check"] +
                     ["w"] * 8 + ["click:net.scan"] + ["w"] * 8 + ["shot:" + w(paths["network-scanned"]),
                     "click:net.id0"] + ["w"] * 3 + ["shot:" + w(paths["network-panel"]), "click:net.name",
                     "type: v kleti", "w", "click:net.save"] + ["w"] * 8 + ["click:net.id0", "w", "w",
                     "click:net.port8291"] + ["w"] * 40)
            c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(steps),
                             KX_TEST_LAUNCHES="1", KX_TEST_DPI=str(dpi), KX_TEST_SIZE="1380x860"))
            self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
            launched = lambda: [l for l in c.event_lines() if "test: launch " in l and "WinBox.exe" in l]
            self.assertTrue(harness.wait_until(launched, 120), "\n".join(c.event_lines()) + c.log_text())

            # The check and the scan of a disabled site: details twice, enabling, then the action.
            seq = [r for r in self.site_requests() if r[0] == "POST" or r[1] == "/api/network-sites/" + SITE]
            base = "/api/network-sites/" + SITE
            want = [("GET", base), ("GET", base), ("POST", base + "/enable"), ("POST", base + "/check")]
            self.assertIn(("POST", base + "/check"), seq, (seq, c.event_lines()[-60:]))
            check_at = seq.index(("POST", base + "/check"))
            self.assertEqual(seq[check_at - 3:check_at + 1], want, seq)
            scan_at = seq.index(("POST", base + "/scan"))
            self.assertEqual(seq[scan_at - 3:scan_at + 1], want[:3] + [("POST", base + "/scan")], seq)
            enable = self.server.requests_to(base + "/enable")
            self.assertEqual(json.loads(enable[0]["body"]), {"enabled": True})
            self.assertIn("toast Pregled končan: najdenih naprav 12.", c.event_lines())

            # The panel's save: exactly the five keys, the name typed on, the kind only when set by hand.
            put = [r for r in self.server.requests_to(base + "/devices/dev-r") if r["method"] == "PUT"]
            self.assertEqual(len(put), 1, self.site_requests())
            self.assertEqual(json.loads(put[0]["body"]), {"isKey": True, "kind": None, "name": "v kleti",
                                                          "notes": None, "uplinkId": None})

            # WinBox: the remembered program, one argument (the tunnel address), its own folder.
            line = launched()[0]
            m = re.search(r"test: launch (\S+) (127\.\d+\.\d+\.\d+:\d+) in (\S+)$", line)
            self.assertTrue(m, line)
            self.assertEqual(m.group(1), w(winbox / "WinBox.exe"))
            self.assertEqual(m.group(3), w(winbox))
            self.assertTrue(self.server.requests_to(base + "/devices/dev-r/open"))

            for n in names:
                p = paths[n]
                self.assertTrue(p.exists() and p.stat().st_size > 10000, (p, c.log_text()))
                with open(p, "rb") as f:
                    sizes[(n, dpi)] = struct.unpack(">II", f.read(24)[16:24])
                shutil.copyfile(p, SHOTS / p.name)
                print("screenshot:", SHOTS / p.name)
            self.assertTrue(c.close_window(harness.MAIN_TITLE))
            self.assertEqual(c.wait(), 0)
        self.assertGreater(sizes[("network-page", 144)][0], sizes[("network-page", 96)][0])


if __name__ == "__main__":
    unittest.main()
