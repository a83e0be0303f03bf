"""The fleet pages end to end: the device list's KX_TEST_CONNECT hook and the
home page's quick search with Enter open a session with the quality and fps
settings under the current sign-in, a computer registered twice is one row, five
DeviceOffline events in one hub message reload the device list once, a new
computer awaiting approval is approved from its question, a declined join
request answers {"allow": false}, and screenshots of the dashboard and of the
device list with 1,000 devices."""
import json
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

SHOTS = harness.BUILD / "e2e-shots"
VK_ESCAPE = 27


def invocation(event):
    return {"type": 1, "target": "event", "arguments": [event]}


def thousand_devices():
    out = []
    for i in range(1000):
        out.append({"id": "dev-%04d" % i, "displayName": "Računalnik %04d" % i, "hostname": "pc-%04d" % i,
                    "customerName": "Stranka %d" % (i % 23), "companyName": "Podjetje %d" % (i % 7),
                    "primaryMac": "02:00:00:00:%02x:%02x" % (i >> 8, i & 0xFF),
                    "state": ["Online", "Offline", "Busy"][i % 3], "health": ["Healthy", "Warning", "Critical"][i % 5 % 3],
                    "healthScore": 50 + i % 50, "localIp": "10.0.%d.%d" % (i >> 8, i & 0xFF),
                    "publicIp": "193.2.1.%d" % (i % 250), "isFavorite": i % 11 == 0,
                    "lastSeenAt": "2026-03-06T10:00:00Z", "registeredAt": "2026-01-01T00:00:00Z"})
    return out


class FleetTest(harness.ServerTestCase):
    def setUp(self):
        for path, body in (("/__test/reset", {}), ("/__test/shell", {"reset": True}), ("/__test/hub/reset", {}),
                           ("/__test/fleet", {"reset": True}), ("/__test/relay/reset", {})):
            self.server.post(path, body)

    def start(self, settings=None, env=None):
        c = harness.Console()
        if settings:
            (c.data / "settings.json").write_text(json.dumps(settings), "utf-8")
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, **(env or {})))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.wait_main_frame(), c.log_text())
        return c

    def requests(self, path, method=None):
        return [r for r in self.server.requests_to(path) if method is None or r["method"] == method]

    def wait_hub(self, c):
        self.assertTrue(c.wait_log(lambda e: e[3] == "stanje povezave 1", 30), c.log_text())

    def push(self, *events):
        self.server.post("/__test/hub/push", {"records": [invocation(e) for e in events]})

    def test_connect_hook_opens_the_session_with_the_settings_under_this_sign_in(self):
        c = self.start({"workspace": "all", "fps": 24}, {"KX_TEST_CONNECT": "*"})
        # The first row is the later registration of the computer registered twice; the hook is spent after it.
        self.assert_session_opened(c, "dev-a2", "Pisarna 1 (nova namestitev)")
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def assert_session_opened(self, c, device_id, caption):
        """One connect for the device; the session window opened with the settings, under this sign-in."""
        sent = harness.wait_until(lambda: self.requests("/api/devices/%s/connect" % device_id), 40)
        self.assertTrue(sent, self.server.requests())
        self.assertEqual(sent[0]["query"], "autoSignIn=true")
        opened = c.wait_log(lambda e: e[1] == "seja" and "odprta" in e[3], 30)
        self.assertTrue(opened, c.log_text())
        self.assertIn("naprava %s (%s), kakovost 100 %%, 24 sl./s" % (caption, device_id), opened[3])
        # A description under an older sign-in would be ended at once; this one reaches the relay.
        self.assertTrue(harness.wait_until(lambda: self.server.get("/__test/relay/state")["connections"] >= 1, 30),
                        c.log_text())
        connects = [r for r in self.server.requests() if r["path"].endswith("/connect")]
        self.assertEqual([r["path"] for r in connects], ["/api/devices/%s/connect" % device_id])

    BUSY = "Pisarna 1 (nova namestitev)"  # the first row, which KX_TEST_CONNECT connects

    def toasts(self, c):
        return [l[6:] for l in c.event_lines() if l.startswith("toast ")]

    def connect_busy_device(self, polls, answer_steps):
        """KX_TEST_CONNECT asks for a device another technician holds; the script answers the question."""
        self.server.post("/__test/fleet", {"busy": ["dev-a2"], "initial": "pending", "polls": polls})
        script = ["w"] * 12 + answer_steps + ["w"] * 4
        c = self.start({"workspace": "all", "fps": 24}, {"KX_TEST_CONNECT": "*", "KX_TEST_SCRIPT": ";".join(script)})
        self.assertTrue(c.wait_window(self.BUSY + " je zaseden", 40), c.log_text())
        return c

    def test_a_busy_device_asks_its_technician_and_connects_once_allowed(self):
        c = self.connect_busy_device(["pending", "allowed"], ["click:dlg.ok"])
        asked = harness.wait_until(lambda: self.requests("/api/devices/dev-a2/join-request", "POST"), 40)
        self.assertTrue(asked, c.log_text())
        opened = c.wait_log(lambda e: e[1] == "seja" and "odprta" in e[3], 40)
        self.assertTrue(opened, c.log_text())
        self.assertIn("naprava %s (dev-a2)" % self.BUSY, opened[3])
        connects = [r for r in self.server.requests() if r["path"].endswith("/connect")]
        self.assertEqual([(r["path"], r["query"]) for r in connects],
                         [("/api/devices/dev-a2/connect", "autoSignIn=true")] * 2)
        self.assertEqual(len(asked), 1)
        # The question is no error, and the connect after the answer shows no second progress toast.
        progress = "Vzpostavljam povezavo z napravo %s …" % self.BUSY
        self.assertEqual([t for t in self.toasts(c) if "Vzpostavljam" in t or "ni mogoča" in t], [progress])
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_a_refused_join_ends_in_its_message_and_connects_no_more(self):
        c = self.connect_busy_device(["denied"], ["click:dlg.ok"])
        self.assertTrue(c.wait_window("Dostop ni odobren", 40), c.log_text())
        self.assertEqual(len(self.requests("/api/devices/dev-a2/join-request", "POST")), 1)
        time.sleep(2)
        self.assertEqual(len(self.requests("/api/devices/dev-a2/connect")), 1)
        self.assertFalse([t for t in self.toasts(c) if "ni mogoča" in t], c.event_lines())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_a_cancelled_question_sends_nothing(self):
        c = self.connect_busy_device(["allowed"], ["click:dlg.cancel"])
        self.assertTrue(harness.wait_until(lambda: "step click:dlg.cancel" in c.event_lines(), 30), c.log_text())
        time.sleep(3)
        self.assertEqual(self.requests("/api/devices/dev-a2/join-request"), [])
        self.assertEqual(len(self.requests("/api/devices/dev-a2/connect")), 1)
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_a_failed_connect_names_the_device_and_the_servers_text(self):
        self.server.post("/__test/script", {"method": "POST", "path": "/api/devices/dev-a2/connect", "status": 503,
                                            "body": {"title": "Agent naprave se ne odziva."}})
        c = self.start({"workspace": "all"}, {"KX_TEST_CONNECT": "*"})
        failed = "Povezava na %s ni mogoča: Agent naprave se ne odziva." % self.BUSY
        self.assertTrue(harness.wait_until(lambda: failed in self.toasts(c), 40), c.event_lines())
        self.assertEqual(self.toasts(c).count(failed), 1)
        self.assertEqual(len(self.requests("/api/devices/dev-a2/connect")), 1)
        self.assertFalse(c.wait_log(lambda e: e[1] == "seja" and "odprta" in e[3], 2))
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_the_palette_opens_an_offline_device_and_connects_an_online_one_without_a_progress_toast(self):
        def device(i, name, state):
            return {"id": "dev-%d" % i, "displayName": name, "customerName": "Mizarstvo Kralj",
                    "primaryMac": "02:00:00:00:00:%02x" % i, "state": state, "health": "Healthy",
                    "registeredAt": "2026-01-01T00:00:00Z"}
        self.server.post("/__test/shell", {"devices": [device(1, "Recepcija", "Online"), device(2, "Kuhinja", "Offline")]})
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view", "devices.connect"]})
        try:
            script = ["w"] * 6 + ["type:kuhinja", "w", "key:13", "w", "w", "click:palette", "w", "type:recep", "w",
                                  "key:13"] + ["w"] * 4
            c = self.start({"fps": 24}, {"KX_TEST_PALETTE": "1", "KX_TEST_SCRIPT": ";".join(script)})
            self.assertTrue(c.wait_log(lambda e: e[1] == "ui" and "(naprava dev-2," in e[3], 40), c.log_text())
            self.assert_session_opened(c, "dev-1", "Recepcija")
            self.assertEqual(self.requests("/api/devices/dev-2/connect"), [])
            self.assertFalse([l for l in c.event_lines() if l.startswith("toast Vzpostavljam")], c.event_lines())
            self.assertTrue(c.close_window(harness.MAIN_TITLE))
            c.wait()
        finally:
            self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})

    def test_the_home_search_connects_its_single_hit_on_enter(self):
        def device(i, name, host):
            return {"id": "dev-%d" % i, "displayName": name, "hostname": host, "customerId": "c9",
                    "customerName": "Mizarstvo Kralj", "primaryMac": "02:00:00:00:00:%02x" % i, "state": "Online",
                    "health": "Healthy", "registeredAt": "2026-01-01T00:00:00Z"}
        # "pc-1" is in one name only as a part of "PC-12"; the other hosts do not hold it.
        self.server.post("/__test/shell", {"devices": [device(1, "Recepcija", "PC-1"), device(12, "Pisarna 12", "PC-12"),
                                                       device(21, "Skladišče", "PC-21")]})
        # Typed and entered at once: an Enter before the list has arrived connects once it is here.
        c = self.start({"fps": 24}, {"KX_TEST_SCRIPT": "type:PC-12;key:13"})
        self.assert_session_opened(c, "dev-12", "Pisarna 12")
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_a_computer_registered_twice_is_one_row(self):
        c = harness.Console()
        dumps = [c.dir / ("list%02d.txt" % k) for k in range(12)]
        script = "page:Naprave;" + ";".join("w;dump:%s;w" % harness.windows_path(d) for d in dumps)
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=script))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())

        def loaded():
            for d in dumps:
                lines = d.read_text("utf-8").split("\n") if d.exists() else []
                if "Šolski računalnik" in lines:
                    return lines
            return None
        lines = harness.wait_until(loaded, 60)
        self.assertTrue(lines, c.log_text())
        # The later registration stands in for both; twins without a usable MAC both stay.
        self.assertEqual(lines.count("Pisarna 1 (nova namestitev)"), 1, lines)
        self.assertNotIn("Pisarna 1", lines)
        self.assertEqual(lines.count("Blagajna"), 2, lines)
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def start_listening(self):
        """A console whose hub is connected and whose first device list has been asked for."""
        c = self.start()
        self.wait_hub(c)
        self.assertTrue(harness.wait_until(lambda: self.requests("/api/devices")))
        return c

    def test_five_offline_events_in_one_message_reload_the_list_once(self):
        c = self.start_listening()
        time.sleep(3.5)  # past the gap after the start's own fetch
        self.push(*[{"type": "DeviceOffline", "deviceId": "dev-a1"} for _ in range(5)])
        self.assertTrue(harness.wait_until(
            lambda: len([e for e in c.log_entries() if e[1] == "event" and e[3] == "DeviceOffline"]) == 5, 20),
            c.log_text())
        time.sleep(5)
        self.assertEqual(len(self.requests("/api/devices")), 2, [r["time"] for r in self.requests("/api/devices")])
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_a_new_computer_awaiting_approval_reloads_at_once_and_asks(self):
        c = self.start_listening()
        self.push({"type": "DeviceRegistered", "payload": {"id": "dev-new", "isDisabled": True,
                                                           "tags": ["Awaiting-APPROVAL"], "displayName": "Kuhinja",
                                                           "customerName": "Kmetija"}})
        self.assertTrue(c.wait_log(lambda e: "Nov računalnik čaka odobritev: Kuhinja (stranka Kmetija)" in e[3], 20),
                        c.log_text())
        # The reload comes at once, without the 3 s gap after the start's own fetch.
        self.assertTrue(harness.wait_until(lambda: len(self.requests("/api/devices")) == 2, 10), c.log_text())
        # The approval question holds the dialog slot; Escape cancels it and nothing is sent
        # (confirming it is covered with the real dialog step in the shell's tests).
        self.assertTrue(c.wait_window("Odobri računalnik", 20))
        self.assertTrue(c.keys("Odobri računalnik", VK_ESCAPE))
        time.sleep(2)
        self.assertEqual(self.requests("/api/devices/dev-new/enable"), [])
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def test_a_declined_join_request_answers_allow_false(self):
        c = self.start()
        self.wait_hub(c)
        self.push({"type": "JoinRequested", "payload": {"holderId": "someone-else", "requesterName": "Ana",
                                                        "deviceName": "PC", "id": "jr-other"}},
                  {"type": "JoinRequested", "payload": {"holderId": "u-tehnik", "requesterName": "Ana",
                                                        "deviceName": "Pisarna 1", "id": "jr-7"}})
        self.assertTrue(harness.wait_until(
            lambda: len([e for e in c.log_entries() if e[1] == "event" and e[3] == "JoinRequested"]) == 2, 20))
        self.assertTrue(c.wait_window("Zahteva za dostop", 20))
        self.assertTrue(c.keys("Zahteva za dostop", VK_ESCAPE))
        answered = harness.wait_until(lambda: self.requests("/api/join-requests/jr-7/respond"), 20)
        self.assertTrue(answered, c.log_text())
        self.assertEqual(json.loads(answered[0]["body"]), {"allow": False})
        self.assertEqual(self.requests("/api/join-requests/jr-other/respond"), [])
        self.assertTrue(c.wait_log(lambda e: e[3].endswith("join answer false"), 10), c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()

    def shot(self, name, settings, prepare=None):
        SHOTS.mkdir(parents=True, exist_ok=True)
        if prepare:
            prepare()
        c = harness.Console()
        path = c.dir / (name + ".png")
        (c.data / "settings.json").write_text(json.dumps(settings), "utf-8")
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_SHOT=harness.windows_path(path)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: self.requests("/api/devices"), 30))
        time.sleep(4)  # the reply applied and drawn
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        c.wait()
        self.assertTrue(path.exists() and path.stat().st_size > 10000, c.log_text())
        kept = SHOTS / (name + ".png")
        shutil.copyfile(path, kept)
        print("screenshot:", kept)
        return kept

    def test_screenshots_of_the_dashboard_and_of_a_thousand_devices(self):
        self.shot("dashboard", {"workspace": "monitor"})
        self.shot("device-list-1000", {"workspace": "all"},
                  lambda: self.server.post("/__test/shell", {"devices": thousand_devices()}))


if __name__ == "__main__":
    unittest.main()
