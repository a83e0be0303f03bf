"""A session window against the test agent for the clipboard and file tests:
the sign-in answer with the technician's permissions, the connect, the window
title and the messages the console sent to the agent."""
import binascii
import struct
import zlib

import harness

NAMES = {"dev-a1": "Pisarna 1", "dev-a2": "Pisarna 1 (nova namestitev)"}


def prepare(server, permissions):
    server.post("/__test/reset", {})
    server.post("/__test/relay/reset", {})
    server.post("/__test/transfers", {"reset": True})
    server.post("/__test/relay/config", {"quadrants": True, "width": 640, "height": 360})
    tokens = server.post("/__test/auth/issue", {})
    server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "body": {
        "tokens": tokens, "user": {"username": "tehnik", "permissions": permissions}}})


def open_session(test, c, env):
    """Starts the console into a session; (device id, the window's own title)."""
    c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=test.server.url, KX_TEST_CONNECT="*", KX_TEST_PAGE="Naprave",
                     KX_HIDDEN=None, **env))

    def connects():
        return [r for r in test.server.requests() if r["path"].endswith("/connect")]
    test.assertTrue(harness.wait_until(connects, 90), c.log_text())
    device = connects()[0]["path"].split("/")[3]
    title = NAMES[device] + " \u2014 Velostran Vuvi"
    test.assertTrue(c.wait_window(title, 60), c.log_text())
    test.assertTrue(harness.wait_until(lambda: test.server.get("/__test/relay/state")["acks"], 60), c.log_text())
    return device, title


def sent(server, kind):
    """The payloads of every message of that kind the console sent to the agent."""
    out = []
    for r in server.get("/__test/relay/state")["received"]:
        data = bytes.fromhex(r["hex"]) if r["hex"] else b""
        if data and data[0] == kind:
            out.append(data[1:])
    return out


def send(server, kind, payload):
    server.post("/__test/relay/send", {"hex": [binascii.hexlify(bytes([kind]) + payload).decode()]})


def png(width, height, rgb=(0x20, 0x80, 0xC0), declared=None):
    """An RGB PNG; declared=(w, h) writes another size into the header than the pixels have."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    w, h = declared or (width, height)
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def close_session(test, c, title):
    """Closes the session window (the session ends on the server), then the console."""
    test.assertTrue(c.close_window(title))
    test.assertTrue(harness.wait_until(lambda: [r for r in test.server.requests() if r["path"].endswith("/end")], 60),
                    c.log_text())
    test.assertTrue(c.close_window(harness.MAIN_TITLE))
    test.assertEqual(c.wait(90), 0)
