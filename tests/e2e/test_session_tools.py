"""The session window's toolbar end to end: the script picks all screens and a
quality preset (both reach the agent through the dry run), asks for the
power confirmations (only the confirmed one is sent), hands control to the
preselected collaborator, and opens remote desktop through a port forward
whose bytes the test agent carries to a loopback echo server. Without the dry
run, a chat line and a terminal command typed into the side pane reach the
agent."""
import json
import os
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

NAMES = {"dev-a1": "Pisarna 1", "dev-a2": "Pisarna 1 (nova namestitev)"}


def echo_server():
    """A loopback echo server standing for a device in the customer's network; its port."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def serve(conn):
        with conn:
            while True:
                data = conn.recv(65536)
                if not data:
                    return
                conn.sendall(data)

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()
    return listener


class SessionToolsTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/relay/reset", {})
        self.server.post("/__test/relay/config", {"quadrants": True, "width": 1280, "height": 720, "monitors": 3})
        tokens = self.server.post("/__test/auth/issue", {})
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "body": {
            "tokens": tokens, "user": {"username": "tehnik", "permissions": ["devices.view", "devices.connect"]}}})

    def open_session(self, c, env):
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*",
                         KX_TEST_PAGE="Naprave", **env))
        connect = harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/connect")], 90)
        self.assertTrue(connect, c.log_text())
        device = connect[0]["path"].split("/")[3]
        title = NAMES[device] + " \u2014 Velostran Vuvi"
        self.assertTrue(c.wait_window(title, 60), c.log_text())
        return title

    def received(self):
        return [bytes.fromhex(r["hex"]) for r in self.server.get("/__test/relay/state")["received"] if r["hex"]]

    def test_menus_confirmations_handoff_and_remote_desktop_through_a_forward(self):
        echo = echo_server()
        self.addCleanup(echo.close)
        # The customer computer's remote desktop is the echo server here.
        self.server.post("/__test/relay/config", {"forward_ports": {"3389": echo.getsockname()[1]}})
        c = harness.Console()
        shot = c.dir / "tools.png"
        script = ("r.screens;menu.1255;r.pic;menu.501;r.pc;menu.23;dlg.cancel;r.pc;menu.25;dlg.ok;"
                  "r.handoff;wait;wait;wait;wait;wait;wait;dlg.ok;r.more;menu.71;r.pic;shot")
        self.open_session(c, dict(KX_TEST_INPUT="1", KX_TEST_REMOTE_SCRIPT=script, KX_TEST_SECONDS="45",
                                  KX_SHOT_TOOLS=harness.windows_path(shot)))
        launch = c.wait_log(lambda e: e[3].startswith("remote desktop: mstsc.exe /v:127.0.0.1:"), 90)
        self.assertTrue(launch, c.log_text())
        port = int(launch[3].rsplit(":", 1)[1])

        # 1 MB through the forward comes back byte for byte.
        data = bytes((i * 131 ^ (i >> 9)) & 0xFF for i in range(1 << 20))
        client = socket.create_connection(("127.0.0.1", port), timeout=30)
        writer = threading.Thread(target=client.sendall, args=(data,), daemon=True)
        writer.start()
        back = bytearray()
        while len(back) < len(data):
            chunk = client.recv(65536)
            if not chunk:
                break
            back += chunk
        writer.join(30)
        self.assertEqual(len(back), len(data))
        self.assertTrue(back == data)
        log = self.server.get("/__test/relay/state")["forward_log"]
        self.assertEqual([e for e in log if e["kind"] == 0x8E][0]["conn"], 1)

        self.assertTrue(harness.wait_until(shot.exists, 60), c.log_text())
        ended = harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/end")], 120)
        self.assertTrue(ended, c.log_text())
        # Closing the session closed the forward's connection.
        client.settimeout(30)
        try:
            rest = client.recv(1)
        except OSError:
            rest = b""
        self.assertEqual(rest, b"")
        client.close()

        actions = [m[1:3] for m in self.received() if m[0] == 0x87 and len(m) >= 3]
        self.assertIn(bytes([4, 255]), actions)
        self.assertIn(bytes([5, 80]), actions)
        self.assertIn(bytes([7, 120]), actions)
        self.assertLess(actions.index(bytes([5, 80])), actions.index(bytes([7, 120])))
        held = [e[3] for e in c.log_entries() if e[1] == "input"]
        # The dry run holds the power actions back: the confirmed shut-down only.
        self.assertTrue(any(m.startswith("frame [135, 13, 0]") for m in held), held)
        self.assertFalse(any(m.startswith("frame [135, 11,") for m in held), held)
        # The event line "collaborators 2": its first word is the module.
        self.assertTrue(any(e[1].startswith("collab") and e[3] == "2" for e in c.log_entries()), c.log_text())
        handoff = [r for r in self.server.requests() if r["path"].endswith("/handoff")]
        self.assertEqual(len(handoff), 1, c.log_text())
        self.assertEqual(json.loads(handoff[0]["body"]), {"targetUserId": "u-ana"})
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)

    def test_spanning_all_screens_tells_where_the_tools_went(self):
        c = harness.Console()
        self.open_session(c, dict(KX_TEST_INPUT="1", KX_TEST_REMOTE_SCRIPT="r.pic;menu.42", KX_TEST_SECONDS="20"))
        toast = "Celozaslonski prikaz: orodja so na zgornjem robu zaslona (izhod: F11)."
        told = c.wait_log(lambda e: e[1] == "toast" and e[3] == toast, 60)
        self.assertTrue(told, c.log_text())
        self.assertEqual(told[0], "INFO")
        ended = harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/end")], 120)
        self.assertTrue(ended, c.log_text())
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)

    def test_chat_and_terminal_lines_reach_the_agent(self):
        c = harness.Console()
        title = self.open_session(c, dict(KX_TEST_SECONDS="40"))
        self.assertTrue(harness.wait_until(lambda: self.server.get("/__test/relay/state")["acks"], 60), c.log_text())
        # The chat toggle on the toolbar row (96 DPI: pixels are DIPs).
        self.assertTrue(c.mouse(title, 555, 62))
        harness.time.sleep(1)
        self.assertTrue(c.chars(title, "  Dober dan "))
        self.assertTrue(c.keys(title, 13))
        chats = harness.wait_until(lambda: [m for m in self.received() if m[0] == 0x8B], 30)
        self.assertTrue(chats, c.log_text())
        self.assertEqual(chats[0][1:].decode("utf-8"), "  Dober dan ")
        self.server.post("/__test/relay/send", {"hex": [(b"\x0a" + "Živjo".encode()).hex()]})
        # "Več ▾", then its first item "Ukazni poziv": the terminal opens once and takes a command.
        # A loaded machine may take over a second to show the menu and then the pane.
        self.assertTrue(c.mouse(title, 461, 62))
        harness.time.sleep(2.5)
        self.assertTrue(c.mouse(title, 531, 104))
        self.assertTrue(harness.wait_until(lambda: [m for m in self.received() if m[0] == 0x92], 30), c.log_text())
        harness.time.sleep(1)
        self.assertTrue(c.chars(title, "Get-Date"))
        self.assertTrue(c.keys(title, 13))
        lines = harness.wait_until(lambda: [m for m in self.received() if m[0] == 0x93], 30)
        self.assertTrue(lines, c.log_text())
        self.assertEqual(lines[0][1:], b"Get-Date")
        self.assertEqual(len([m for m in self.received() if m[0] == 0x92]), 1)
        ended = harness.wait_until(lambda: [r for r in self.server.requests() if r["path"].endswith("/end")], 120)
        self.assertTrue(ended, c.log_text())
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)


if __name__ == "__main__":
    unittest.main()
