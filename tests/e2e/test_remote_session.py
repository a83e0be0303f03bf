"""A remote session end to end: the console signs in, connects to the test
computer through KX_TEST_CONNECT, shows the test agent's screen in its session
window, runs the scripted input test in dry run, and when KX_TEST_SECONDS
closes the window ends the session on the server and reports its quality."""
import json
import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

# The test server's computers that the first row of the device list may be.
NAMES = {"dev-a1": "Pisarna 1", "dev-a2": "Pisarna 1 (nova namestitev)"}


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA or RGB PNG."""
    data = path.read_bytes()
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        pos += 12 + n
    w, h, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    rows, prev, stride = [], bytearray(w * bpp), w * bpp
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


class RemoteSessionTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/relay/reset", {})
        self.server.post("/__test/relay/config", {"quadrants": True, "width": 1280, "height": 720})
        # A technician who may connect: the sign-in answer carries the permission.
        tokens = self.server.post("/__test/auth/issue", {})
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "body": {
            "tokens": tokens, "user": {"username": "tehnik", "permissions": ["devices.view", "devices.connect"]}}})

    def test_connect_show_dry_run_input_close_and_report(self):
        c = harness.Console()
        shot = c.dir / "remote.png"
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*", KX_TEST_PAGE="Naprave",
                         KX_TEST_INPUT="1", KX_TEST_REMOTE_SCRIPT="r.pic;menu.1", KX_TEST_SECONDS="14",
                         KX_SHOT_REMOTE=harness.windows_path(shot), KX_HIDDEN=None))
        def connects():
            return [r for r in self.server.requests() if r["path"].endswith("/connect")]
        self.assertTrue(harness.wait_until(connects, 90), c.log_text())
        self.assertEqual(len(connects()), 1)
        self.assertEqual(connects()[0]["query"], "autoSignIn=true")
        device = connects()[0]["path"].split("/")[3]
        self.assertIn(device, NAMES)
        self.assertTrue(c.wait_window(NAMES[device] + " \u2014 Velostran Vuvi", 60), c.log_text())

        # The agent streams: new pictures after the first seconds, when the screenshot is due.
        for _ in range(8):
            harness.time.sleep(1)
            self.server.post("/__test/relay/picture", {})

        def ended():
            return [r for r in self.server.requests() if r["path"].endswith("/end")]
        self.assertTrue(harness.wait_until(ended, 90), c.log_text())
        end = ended()[0]
        self.assertEqual(json.loads(end["body"]), {"reason": "ClosedByTechnician"})
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/devices/" + device + "/quality"), 30),
                        c.log_text())
        report = json.loads(self.server.requests_to("/api/devices/" + device + "/quality")[0]["body"])
        self.assertEqual(report["path"], "relay")
        self.assertEqual(report["codec"], "Ploščice")
        self.assertEqual(report["sessionId"], end["path"].split("/")[3])

        messages = [e[3] for e in c.log_entries() if e[1] == "input"]
        self.assertTrue(any(m.startswith("test: image ") for m in messages), c.log_text())
        self.assertIn("held after key down: 1", [e[3] for e in c.log_entries()], c.log_text())
        self.assertIn("held after focus lost: 0", [e[3] for e in c.log_entries()], c.log_text())
        self.assertTrue(any(m.startswith("frame [130, ") for m in messages), messages)  # the click, held back
        self.assertTrue(any(m.startswith("frame [132, ") for m in messages), messages)  # the key, held back
        self.assertTrue(any(e[3] == "script click menu.1" for e in c.log_entries()), c.log_text())
        # Dry run: no click, wheel or key reached the agent.
        kinds = {bytes.fromhex(r["hex"])[0] for r in self.server.get("/__test/relay/state")["received"] if r["hex"]}
        self.assertFalse(kinds & {0x82, 0x83, 0x84}, kinds)

        # The screenshot shows the agent's four quarters, scaled into the picture area.
        self.assertTrue(shot.exists(), c.log_text())
        w, h, bpp, rows = read_png(shot)

        def colour(x, y):
            return tuple(rows[y][x * bpp:x * bpp + 3])
        top = 84  # windowed, toolbar shown
        quarter = [(w // 4, top + (h - top) // 4), (3 * w // 4, top + (h - top) // 4),
                   (w // 4, top + 3 * (h - top) // 4), (3 * w // 4, top + 3 * (h - top) // 4)]
        want = [(0xE0, 0x20, 0x20), (0x20, 0xC0, 0x40), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x20)]
        for (x, y), expected in zip(quarter, want):
            got = colour(x, y)
            self.assertTrue(all(abs(a - b) <= 8 for a, b in zip(got, expected)), (x, y, got, expected))
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)


if __name__ == "__main__":
    unittest.main()
