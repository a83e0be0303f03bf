"""The wall's screen thumbnails and the device list's edit form end to end.

"Sličica" on a wall tile POSTs screen.preview with exactly
{"args":null,"timeoutSeconds":30}; the test server answers with a real JPEG
(ffmpeg's colourful test picture) and the tile shows it: the screenshot after
the reply holds the picture's many colours, the one before it does not.
KX_TEST_WALKPIC takes the online tiles' pictures one after another without a
click, never for an offline tile. "Uredi" on the device list opens the form
"Uredi …" with the listed device's answers: unchanged it sends nothing. A
rename saved on the device page shows in its header and in the list."""
import colorsys
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

PREVIEW_BODY = '{"args":null,"timeoutSeconds":30}'
STATUS = "Sličica zaslona je posneta in zabeležena v dnevniku."


def preview_path(device_id):
    return "/api/devices/%s/commands/screen.preview" % device_id


def colourful_hues(path):
    """How many of twelve hue sectors hold at least 300 strongly coloured pixels of the screenshot."""
    w, h, bpp, rows = read_png(path)
    sectors = [0] * 12
    for y in range(0, h, 2):
        row = rows[y]
        for x in range(0, w, 2):
            r, g, b = row[x * bpp], row[x * bpp + 1], row[x * bpp + 2]
            if max(r, g, b) - min(r, g, b) < 90 or max(r, g, b) < 110:
                continue
            hue = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)[0]
            sectors[int(hue * 12) % 12] += 1
    # Every second pixel of every second row: 75 counted stand for 300.
    return sum(1 for n in sectors if n >= 75)


class WallAndDeviceEditTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})
        self.server.post("/__test/periphery", {"reset": True})
        # The thumbnail needs "devices.connect", the edit forms "devices.edit".
        self.server.post("/__test/signin/permissions",
                         {"permissions": ["devices.view", "devices.connect", "devices.edit"]})

    def tearDown(self):
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})
        super().tearDown()

    def start(self, script, **extra):
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script),
                         **extra))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        return c

    def events(self, c):
        return c.events.read_text("utf-8").split("\n") if c.events.exists() else []

    def wait_event(self, c, line, seconds=120):
        return harness.wait_until(lambda: line in self.events(c), seconds)

    def finish(self, c):
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        self.assertNotIn("panic", c.log_text())

    def test_thumbnail_on_click_shows_the_returned_jpeg(self):
        c = harness.Console()
        before, after, dump = c.dir / "pred.png", c.dir / "po.png", c.dir / "stena.txt"
        w = harness.windows_path
        script = (["w"] * 16 + ["shot:" + w(before), "w", "click:wall.pic.dev-c3"] + ["w"] * 30 +
                  ["dump:" + w(dump), "w", "w", "shot:" + w(after), "w", "expect:konec"])
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_PAGE="Stena",
                         KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "FAIL expect konec"), self.events(c))
        # Nothing was taken before the click; the click sent exactly one request with the exact body.
        sent = self.server.requests_to(preview_path("dev-c3"))
        self.assertEqual([r["method"] for r in sent], ["POST"])
        self.assertEqual(sent[0]["body"], PREVIEW_BODY)
        self.assertEqual(self.server.requests_to(preview_path("dev-a1")), [])
        texts = dump.read_text("utf-8").split("\n")
        self.assertIn(STATUS, texts)
        self.assertIn("2 / 3", texts)
        # The placeholder has no colours of its own; the test picture has many.
        self.assertLessEqual(colourful_hues(before), 2)
        self.assertGreaterEqual(colourful_hues(after), 5)
        self.finish(c)

    def test_walkpic_takes_every_online_tile_and_no_offline_one(self):
        c = harness.Console()
        shot = c.dir / "stena.png"
        script = ["w"] * 40 + ["shot:" + harness.windows_path(shot), "w", "expect:konec"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_PAGE="Stena",
                         KX_TEST_WALKPIC="", KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "FAIL expect konec"), self.events(c))
        for device_id in ("dev-a1", "dev-c3"):
            sent = self.server.requests_to(preview_path(device_id))
            # One each: a device with a thumbnail is not asked again.
            self.assertEqual([r["body"] for r in sent], [PREVIEW_BODY], device_id)
        self.assertEqual(self.server.requests_to(preview_path("dev-b2")), [])
        self.assertGreaterEqual(colourful_hues(shot), 5)
        self.finish(c)

    def edit_from_the_list(self, form_steps):
        """Ticks "Šolski računalnik" on the device list, opens "Uredi" and runs the
        form's steps (given the dump path); the console and the dumped texts."""
        c = harness.Console()
        dump = harness.windows_path(c.dir / "obrazec.txt")
        script = (["w"] * 12 + ["click:dev.sel.dev-b2", "w", "click:dev.edit"] + ["w"] * 8 +
                  form_steps(dump) + ["w"] * 6 + ["expect:konec"])
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_PAGE="Naprave",
                         KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "FAIL expect konec"), self.events(c))
        return c, (c.dir / "obrazec.txt").read_text("utf-8").split("\n")

    def test_device_list_edit_opens_the_form_and_an_unchanged_form_sends_nothing(self):
        c, texts = self.edit_from_the_list(lambda dump: ["dump:" + dump, "w", "w", "key:13"])
        # The form of the ticked device, with its name as the first answer.
        self.assertIn("Uredi Šolski računalnik", texts)
        self.assertIn("Prikazno ime", texts)
        self.assertIn("Šolski računalnik", texts)
        self.assertIn("Stranka", texts)
        self.assertIn("Skupina", texts)
        # Confirmed unchanged: no request.
        self.assertTrue(any(e[1] == "toast" and e[3] == "Nič ni spremenjeno." for e in c.log_entries()), c.log_text())
        self.assertEqual(self.server.get("/__test/periphery")["device_edits"], [])
        self.finish(c)

    def test_device_list_edit_sends_the_changed_name_after_the_change_list(self):
        c, texts = self.edit_from_the_list(
            lambda dump: ["type:X", "w", "key:13", "w", "w", "dump:" + dump, "w", "w", "click:dlg.ok"])
        self.assertIn("Ste prepričani?", texts)
        self.assertTrue(any("• Prikazno ime: Šolski računalnik → Šolski računalnikX" in t for t in texts), texts)
        edits = self.server.get("/__test/periphery")["device_edits"]
        self.assertEqual(len(edits), 1, edits)
        self.assertEqual(edits[0]["id"], "dev-b2")
        body = edits[0]["body"]
        self.assertEqual(body["displayName"], "Šolski računalnikX")
        self.assertEqual(body["customerId"], "c2")
        self.assertNotIn("clearCustomer", body)
        self.assertNotIn("clearGroup", body)
        self.finish(c)

    def test_device_page_rename_shows_in_the_header_and_the_list(self):
        c = harness.Console()
        header, listed = c.dir / "glava.txt", c.dir / "seznam.txt"
        w = harness.windows_path
        script = (["w"] * 12 + ["device:Blagajna"] + ["w"] * 8 + ["click:dev.edit.0"] + ["w"] * 8 +
                  ["type:X", "w", "key:13", "w", "w", "click:dlg.ok"] + ["w"] * 12 +
                  ["dump:" + w(header), "w", "w", "page:Naprave"] + ["w"] * 12 +
                  ["dump:" + w(listed), "w", "w", "expect:konec"])
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "FAIL expect konec"), self.events(c))
        edits = self.server.get("/__test/periphery")["device_edits"]
        self.assertEqual([(e["id"], e["body"]["displayName"]) for e in edits], [("dev-c3", "BlagajnaX")])
        self.assertTrue(any(e[1] == "toast" and e[3] == "Narejeno." for e in c.log_entries()), c.log_text())
        self.assertIn("BlagajnaX", header.read_text("utf-8").split("\n"))
        self.assertIn("BlagajnaX", listed.read_text("utf-8").split("\n"))
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
