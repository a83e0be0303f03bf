"""A remote session end to end: the console signs in, connects to the test
computer through KX_TEST_CONNECT, shows the test agent's screen in its session
window, runs the scripted input test in dry run, and when KX_TEST_SECONDS
closes the window ends the session on the server and reports its quality.
Without the dry run, real X input (xdotool) on the window reaches the agent."""
import json
import os
import struct
import subprocess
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


# The agent's four quarters: red, green, blue and yellow.
QUARTERS = [(0xE0, 0x20, 0x20), (0x20, 0xC0, 0x40), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x20)]


def near(got, want, slack=8):
    return all(abs(a - b) <= slack for a, b in zip(got, want))


def picture_rect(png):
    """(left, top, width, height) of the agent's picture in a screenshot of the window, found by its colours."""
    w, h, bpp, rows = png

    def colour(x, y):
        return tuple(rows[y][x * bpp:x * bpp + 3])
    # Left of the centre column every picture row is red or blue; below the
    # middle row, blue or yellow.
    x0 = w // 2 - 4
    ys = [y for y in range(h) if near(colour(x0, y), QUARTERS[0]) or near(colour(x0, y), QUARTERS[2])]
    top, bottom = min(ys), max(ys) + 1
    y0 = top + 3 * (bottom - top) // 4
    xs = [x for x in range(w) if near(colour(x, y0), QUARTERS[2]) or near(colour(x, y0), QUARTERS[3])]
    left, right = min(xs), max(xs) + 1
    return left, top, right - left, bottom - top


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, stdin=subprocess.DEVNULL, timeout=30)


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
        for (x, y), expected in zip(quarter, QUARTERS):
            got = colour(x, y)
            self.assertTrue(near(got, expected), (x, y, got, expected))
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)

    def test_signing_out_ends_the_session_and_reports_before_the_logout(self):
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*",
                         KX_TEST_PAGE="Naprave"))
        connect = harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/connect")], 90)
        self.assertTrue(connect, c.log_text())
        device = connect[0]["path"].split("/")[3]
        self.assertTrue(c.wait_window(NAMES[device] + " \u2014 Velostran Vuvi", 60), c.log_text())
        self.assertTrue(harness.wait_until(lambda: self.server.get("/__test/relay/state")["acks"], 60), c.log_text())
        self.assertTrue(c.wait_main_frame(), c.log_text())
        harness.refuse_next_sign_in(self.server)
        self.assertTrue(c.mouse(harness.MAIN_TITLE, *harness.SIGN_OUT_POINT))
        self.assertTrue(c.wait_window(harness.SIGNIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/auth/logout"), 60), c.log_text())
        paths = [r["path"] for r in self.server.requests()]
        ends = [i for i, p in enumerate(paths) if p.startswith("/api/sessions/") and p.endswith("/end")]
        reports = [i for i, p in enumerate(paths) if p == "/api/devices/" + device + "/quality"]
        logout = paths.index("/api/auth/logout")
        # The session is ended and reported while the sign-in is still valid: once each, before the logout.
        self.assertEqual(len(ends), 1, paths)
        self.assertEqual(len(reports), 1, paths)
        self.assertLess(ends[0], logout, paths)
        self.assertLess(reports[0], logout, paths)
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_h264_picture_at_actual_size(self):
        # The 320 x 240 test clip's key frame: black left half, white right half.
        clip = harness.BUILD / "clips" / "pattern-320-240.bin"
        self.server.post("/__test/relay/config", {"quadrants": False, "h264": str(clip), "width": 320, "height": 240})
        c = harness.Console()
        shot, first = c.dir / "tools.png", c.dir / "remote.png"
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*", KX_TEST_PAGE="Naprave",
                         KX_TEST_INPUT="1", KX_TEST_REMOTE_SCRIPT="r.pic;menu.3;shot2;shot", KX_TEST_SECONDS="40",
                         KX_SHOT_TOOLS=harness.windows_path(shot), KX_SHOT_REMOTE=harness.windows_path(first),
                         KX_HIDDEN=None))

        # The agent streams (the decoder gives its first picture only after a few), and
        # the script's "shot" step records the window once actual size is chosen. The
        # chosen mode lays out the frame after the one that ran the command, and on a
        # loaded machine a frame can outlast a step, so "shot2" (no widget) waits one.
        def shown():
            self.server.post("/__test/relay/picture", {})
            return shot.exists() and first.exists()
        self.assertTrue(harness.wait_until(shown, 150), c.log_text())
        harness.time.sleep(0.5)
        # The picture is centred in the area below the toolbar (84 pixels at 96 DPI).
        w, h, bpp, rows = read_png(first)
        cx, cy = w // 2, 84 + (h - 84) // 2

        def colour(x, y):
            return tuple(rows[y][x * bpp:x * bpp + 3])
        # KX_SHOT_REMOTE shows the decoded picture, whichever mode it was taken in.
        self.assertTrue(max(colour(cx - 40, cy)) <= 10 and min(colour(cx + 40, cy)) >= 220,
                        (colour(cx - 40, cy), colour(cx + 40, cy)))
        w, h, bpp, rows = read_png(shot)

        def white(x, y):
            return min(colour(x, y)) >= 220

        def black(x, y):  # the picture's black half, not the window's blue-grey
            return max(colour(x, y)) <= 10

        def run(x, y, dx, dy, test):
            """How far from (x, y) the test holds, stepping by (dx, dy)."""
            n = 0
            while 0 <= x + dx * (n + 1) < w and 0 <= y + dy * (n + 1) < h and test(x + dx * (n + 1), y + dy * (n + 1)):
                n += 1
            return n
        self.assertTrue(white(cx + 40, cy) and black(cx - 40, cy), (colour(cx + 40, cy), colour(cx - 40, cy)))
        # One picture pixel per window pixel: 320 x 240.
        width = run(cx + 40, cy, 1, 0, white) + 1 + 80 + run(cx - 40, cy, -1, 0, black)
        height = run(cx + 40, cy, 0, -1, white) + 1 + run(cx + 40, cy, 0, 1, white)
        self.assertLessEqual(abs(width - 320), 2, width)
        self.assertLessEqual(abs(height - 240), 2, height)
        # No fallback to tiles: the session's report names H.264.
        quality = harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/quality")], 90)
        self.assertTrue(quality, c.log_text())
        self.assertEqual(json.loads(quality[0]["body"])["codec"], "H.264")
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)

    def test_real_clicks_wheel_and_keys_reach_the_agent(self):
        c = harness.Console()
        shot = c.dir / "remote.png"
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*", KX_TEST_PAGE="Naprave",
                         KX_TEST_PLACE="1", KX_TEST_SECONDS="240", KX_SHOT_REMOTE=harness.windows_path(shot),
                         KX_HIDDEN=None))
        connect = harness.wait_until(
            lambda: [r for r in self.server.requests() if r["path"].endswith("/connect")], 90)
        self.assertTrue(connect, c.log_text())
        device = connect[0]["path"].split("/")[3]
        title = NAMES[device] + " \u2014 Velostran Vuvi"
        self.assertTrue(c.wait_window(title, 60), c.log_text())

        def shown():
            self.server.post("/__test/relay/picture", {})
            return shot.exists()
        self.assertTrue(harness.wait_until(shown, 90), c.log_text())
        harness.time.sleep(0.5)  # the file is complete
        png = read_png(shot)
        left, top, width, height = picture_rect(png)
        client = c.dir / "client.txt"
        self.assertEqual(c.winctl("client", c.own(title), harness.windows_path(client)), 0)
        ox, oy, cw, ch = (int(v) for v in client.read_text().split())
        self.assertEqual((cw, ch), png[:2])  # the screenshot is the client area

        def at(fx, fy):
            """The screen point at a fraction of the picture, and the agent's pixel it maps to."""
            cx, cy = int(left + fx * width), int(top + fy * height)
            return (ox + cx, oy + cy), (1280 * (cx - left) / width, 720 * (cy - top) / height)

        # The first click only brings the window to the front.
        (sx, sy), _ = at(0.5, 0.5)
        xdotool("mousemove", sx, sy)
        harness.time.sleep(0.5)
        xdotool("click", 1)
        harness.time.sleep(1)
        first = len(self.server.get("/__test/relay/state")["received"])

        clicks = [(0.25, 0.25, 1, 0), (0.75, 0.6, 3, 1)]  # fraction, X button, the agent's button
        expected = []
        for fx, fy, xbutton, button in clicks:
            (sx, sy), remote = at(fx, fy)
            xdotool("mousemove", sx, sy)
            harness.time.sleep(0.5)
            xdotool("click", xbutton)
            harness.time.sleep(0.5)
            expected.append((button, remote))
        xdotool("click", 4)  # the wheel, one notch away from the user, over the picture
        harness.time.sleep(0.5)
        # Alt+Tab too: a system shortcut goes to the customer, not to the local desktop.
        for key in ("a", "Control_R", "Shift_R", "alt+Tab"):
            xdotool("key", key)
            harness.time.sleep(0.3)
        want_keys = [(0x1E, 0), (0x1E, 1), (0x1D, 2), (0x1D, 3), (0x36, 0), (0x36, 1), (0x0F, 0), (0x0F, 1)]

        def sent():
            got = [bytes.fromhex(r["hex"]) for r in self.server.get("/__test/relay/state")["received"][first:]]
            return [m for m in got if m and m[0] in (0x82, 0x83, 0x84)]

        def keys_of(messages):
            return [struct.unpack("<HB", m[1:4]) for m in messages if m[0] == 0x84 and len(m) == 4]
        self.assertTrue(harness.wait_until(lambda: {(0x38, 1), (0x0F, 1)} <= set(keys_of(sent())), 30),
                        (sent(), c.log_text()))
        messages = sent()

        buttons = [struct.unpack("<HHBB", m[1:7]) for m in messages if m[0] == 0x82 and len(m) == 7]
        self.assertEqual([(b, p) for _, _, b, p in buttons], [(0, 1), (0, 0), (1, 1), (1, 0)], buttons)
        for (x, y, b, _), (button, (rx, ry)) in zip(buttons, [e for e in expected for _ in (0, 1)]):
            # One client pixel is 1280 / width agent pixels: the edges found in the screenshot may be a pixel off.
            slack = 2 * 1280 / width + 1
            self.assertTrue(abs(x - rx) <= slack and abs(y - ry) <= slack, ((x, y), (rx, ry), buttons))
        wheels = [struct.unpack("<hB", m[1:4]) for m in messages if m[0] == 0x83 and len(m) == 4]
        self.assertEqual(wheels, [(120, 0)], messages)
        # xdotool presses the first key of a modifier with every key of it (left Ctrl
        # with right Ctrl, left Shift with right Shift): those arrive as they are.
        companions = [(0x1D, 0), (0x1D, 1), (0x2A, 0), (0x2A, 1)]
        alt = [(0x38, 0), (0x38, 1)]
        keys = keys_of(messages)
        self.assertEqual([k for k in keys if k not in companions + alt], want_keys, messages)
        self.assertEqual(sorted(k for k in keys if k in companions), companions, messages)
        # Left Alt goes down before the Tab and up after it went down (xdotool lets go in pressing order).
        self.assertLess(keys.index((0x38, 0)), keys.index((0x0F, 0)), keys)
        self.assertLess(keys.index((0x0F, 0)), keys.index((0x38, 1)), keys)
        self.assertEqual(keys.count((0x38, 0)), 1, keys)

        self.assertTrue(c.close_window(title))
        self.assertTrue(harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/end")],
                                           90), c.log_text())
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)


if __name__ == "__main__":
    unittest.main()
