"""The session's clipboard end to end: the customer's text reaches the local
clipboard and is not sent back, local text reaches the agent once, a
customer picture beyond the size limits is refused and a small one is
written locally without an echo. Local files on the clipboard are pasted
with a real Ctrl+V: uploaded to the customer's downloads, announced (0x95)
and pasted there with Ctrl+V at the agent."""
import hashlib
import os
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import session_rig  # noqa: E402


class SessionClipboardTest(harness.ServerTestCase):
    def setUp(self):
        session_rig.prepare(self.server, ["devices.view", "devices.connect"])

    def clip_text(self, c):
        out = c.dir / "clip.txt"
        if out.exists():
            out.unlink()
        if c.winctl("clipget", harness.windows_path(out)) != 0 or not out.exists():
            return None
        return out.read_bytes().decode("utf-8")

    def test_text_and_pictures_both_ways_without_echo(self):
        c = harness.Console()
        device, title = session_rig.open_session(self, c, {"KX_TEST_SECONDS": "90"})
        own = c.own(title)

        session_rig.send(self.server, 4, "Pozdrav od stranke – č".encode())
        self.assertTrue(harness.wait_until(lambda: self.clip_text(c) == "Pozdrav od stranke – č", 30), c.log_text())

        self.assertEqual(c.winctl("clipset", "Besedilo tehnika"), 0)
        c.winctl("front", own)

        def ours():
            return [p for p in session_rig.sent(self.server, 0x86) if p == "Besedilo tehnika".encode()]
        self.assertTrue(harness.wait_until(ours, 30), c.log_text())
        # Activating again with the same clipboard sends nothing more.
        c.winctl("front", c.own(harness.MAIN_TITLE))
        c.winctl("front", own)
        time.sleep(2)
        self.assertEqual(len(ours()), 1, session_rig.sent(self.server, 0x86))
        self.assertNotIn("Pozdrav od stranke – č".encode(), session_rig.sent(self.server, 0x86))

        # A picture that claims to be larger than any allowed is refused: the clipboard keeps its text.
        session_rig.send(self.server, 11, session_rig.png(2, 2, declared=(40000, 40000)))
        time.sleep(3)
        self.assertEqual(self.clip_text(c), "Besedilo tehnika")
        # A small one replaces it and is not sent back.
        session_rig.send(self.server, 11, session_rig.png(8, 6))
        self.assertTrue(harness.wait_until(lambda: self.clip_text(c) is None, 30), c.log_text())
        c.winctl("front", own)
        time.sleep(2)
        self.assertEqual(session_rig.sent(self.server, 0x8D), [])

        # A picture the technician copies (past the 2 s after the written one) reaches the agent as PNG.
        time.sleep(1)
        self.assertEqual(c.winctl("clipdib", 5, 3), 0)
        c.winctl("front", c.own(harness.MAIN_TITLE))
        c.winctl("front", own)
        self.assertTrue(harness.wait_until(lambda: session_rig.sent(self.server, 0x8D), 30), c.log_text())
        pictures = session_rig.sent(self.server, 0x8D)
        self.assertEqual(len(pictures), 1)
        width, height, rows = png_rgb(pictures[0])
        self.assertEqual((width, height), (5, 3))
        self.assertEqual(rows, [[(0x90, 40 * y, 40 * x) for x in range(5)] for y in range(3)])
        session_rig.close_session(self, c, title)

    def test_local_files_pasted_with_ctrl_v(self):
        places = [{"name": "Namizje", "path": "C:\\Users\\Ana\\Desktop"},
                  {"name": "Prenosi", "path": "C:\\Users\\Ana\\Downloads"}]
        self.server.post("/__test/transfers", {"places": places})
        c = harness.Console()
        device, title = session_rig.open_session(self, c, {"KX_TEST_SECONDS": "120"})
        own = c.own(title)
        local = c.dir / "zapisnik.bin"
        content = os.urandom(300000)
        local.write_bytes(content)

        # Another program puts the file on the clipboard while the session window is in front.
        self.assertEqual(c.winctl("front", own), 0)
        self.assertEqual(c.winctl("clipfiles", harness.windows_path(local)), 0)
        # The test copy of the event lines: the log itself writes one clipboard line per 10 s, and the
        # line after the connection often falls into the same window.
        armed = "clipboard sync: up true, kind files 1"
        self.assertTrue(harness.wait_until(lambda: armed in c.event_lines(), 30), c.log_text())

        # Real X keys go to the focused window: a click on the picture focuses it first.
        area = c.dir / "client.txt"
        self.assertEqual(c.winctl("client", own, harness.windows_path(area)), 0)
        x, y, w, h = (int(v) for v in area.read_text().split())
        xdotool("mousemove", x + w // 2, y + h // 2)
        time.sleep(0.5)
        xdotool("click", 1)
        time.sleep(1)
        before = len(self.server.get("/__test/relay/state")["received"])
        xdotool("key", "ctrl+v")

        remote = "C:\\Users\\Ana\\Downloads\\zapisnik.bin"
        self.assertTrue(harness.wait_until(lambda: session_rig.sent(self.server, 0x95), 60), c.log_text())
        self.assertEqual(session_rig.sent(self.server, 0x95), [remote.encode()])
        stored = self.server.get("/__test/transfers")
        self.assertEqual(stored["files"].get(remote), hashlib.sha256(content).hexdigest(), stored)

        # The technician's own V never reaches the customer; the paste follows the announcement.
        def after():
            return [bytes.fromhex(r["hex"]) for r in self.server.get("/__test/relay/state")["received"][before:]
                    if r["hex"]]
        ctrl, v = 0x1D, 0x2F
        self.assertTrue(harness.wait_until(lambda: (ctrl, 1) in keys_after_announcement(after()), 30), after())
        messages = after()
        self.assertNotIn((v, 0), keys(messages[:[m[0] for m in messages].index(0x95)]))
        self.assertEqual(keys_after_announcement(messages), [(ctrl, 0), (v, 0), (v, 1), (ctrl, 1)])
        session_rig.close_session(self, c, title)


def png_rgb(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = prior[i], prior[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        prior = line
    return width, height, rows


def keys(messages):
    """(scan code, flags) of the key messages."""
    return [struct.unpack("<HB", m[1:4]) for m in messages if m[0] == 0x84 and len(m) == 4]


def keys_after_announcement(messages):
    kinds = [m[0] for m in messages]
    return keys(messages[kinds.index(0x95) + 1:]) if 0x95 in kinds else []


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, stdin=subprocess.DEVNULL, timeout=30)


if __name__ == "__main__":
    unittest.main()
