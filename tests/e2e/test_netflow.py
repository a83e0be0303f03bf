"""The network tools' self-test end to end: the step "netflow" of
KX_TEST_SCRIPT picks an online computer (never an excluded one), makes a
quick site, records the test device's consent, scans, reads the map, opens a
LAN tunnel to the web device through the test relay and agent, fetches its
page through the tunnel, asks for the web address and deletes the site."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CREDS = harness.TEST_USER
SITE = "site-nf"


class NetflowTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/lan/reset", {})

    def script(self, method, path, body, times=1):
        self.server.post("/__test/script", {"method": method, "path": path, "body": body, "times": times})

    def netflow_lines(self, c):
        return [line for line in c.event_lines() if " netflow " in line]

    def run_console(self, extra_env):
        c = harness.Console()
        steps = ["w"] * 6 + ["netflow"] + ["w"] * 4
        c.start(env=dict(CREDS, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(steps), **extra_env))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        done = harness.wait_until(lambda: any("netflow site deleted" in l or "netflow no online" in l
                                              for l in self.netflow_lines(c)), 120)
        self.assertTrue(done, "\n".join(c.event_lines()) + c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        return c

    def test_a_run_passes_every_step_through_the_tunnel(self):
        # Many times: the main window's own device list reads the same path first.
        self.script("GET", "/api/devices", {"items": [
            {"id": "dev-off", "displayName": "Pisarna staro", "state": "Offline"},
            {"id": "dev-bl", "displayName": "Blagajna PISARNA", "state": "Online"},
            {"id": "dev-p1", "displayName": "Pisarna 1", "state": "Busy"}]}, times=50)
        self.script("POST", "/api/network-sites/quick", {"id": SITE})
        self.script("POST", "/api/network-sites/%s/scan" % SITE, {"found": 12})
        self.script("GET", "/api/network-sites/" + SITE, {"id": SITE, "devices": [
            {"id": "dev-printer", "ip": "192.168.88.40", "openPorts": [9100]},
            {"id": "dev-web", "ip": "192.168.88.10", "openPorts": [9100, 80.0, 8080]}]})
        self.server.post("/__test/lan/config", {"hosts": {"dev-web": "192.168.88.10"}})
        c = self.run_console({"KX_NETFLOW_DEVICE": "PISARNA"})
        lines = [l.split(" netflow ", 1)[0][-4:] + " " + l.split(" netflow ", 1)[1] for l in self.netflow_lines(c)]
        port = self.server.url.rsplit(":", 1)[1]
        self.assertEqual(lines[:4], ["PASS site created", "PASS consent", "PASS scan found 12", "PASS devices on map 2"],
                         lines)
        # 80.0 is no whole number: the tunnel goes to 8080.
        self.assertRegex(lines[4], r'^PASS tunnel "192\.168\.88\.10" port 8080 -> 127\.\d+\.\d+\.\d+:\d+ $')
        self.assertEqual(lines[5:], ["PASS page through tunnel: HTTP/1.0 200 OK",
                                     'PASS open-web "http://127.0.0.1:%s/lan-web/dev-web"' % port,
                                     "PASS site deleted"], lines)
        quick = self.server.requests_to("/api/network-sites/quick")
        self.assertEqual(json.loads(quick[0]["body"]), {"deviceId": "dev-p1"})
        consent = self.server.requests_to("/api/network-sites/%s/consent" % SITE)
        self.assertEqual(json.loads(consent[0]["body"]), {"by": None, "method": "device"})
        web = self.server.requests_to("/api/network-sites/%s/devices/dev-web/open-web" % SITE)
        self.assertEqual(json.loads(web[0]["body"]), {"https": False, "port": 8080})
        self.assertEqual(len(self.server.requests_to("/api/network-sites/" + SITE)), 2)  # GET map, DELETE
        # The relay's ticket never reaches the log.
        tickets = self.server.get("/__test/lan/state")["sessions"].values()
        self.assertTrue(tickets)
        for ticket in tickets:
            self.assertNotIn(ticket, c.log_text())

    def test_no_eligible_computer_ends_the_run_at_once(self):
        # Letters of two bytes: the reply is cut after 300 characters, not bytes.
        reply = {"items": [{"id": "dev-bl", "displayName": "Blagajna " + "č" * 400, "state": "Online"}]}
        self.script("GET", "/api/devices", reply, times=50)
        c = self.run_console({})
        lines = self.netflow_lines(c)
        self.assertEqual(len(lines), 1, lines)
        text = json.dumps(reply, separators=(",", ":"), sort_keys=True, ensure_ascii=False)
        self.assertTrue(text.startswith('{"items":[{"displayName":"Blagajna'))
        self.assertEqual(lines[0].split("FAIL netflow no online device: ", 1)[1], text[:300], lines)
        self.assertEqual(self.server.requests_to("/api/network-sites/quick"), [])


if __name__ == "__main__":
    unittest.main()
