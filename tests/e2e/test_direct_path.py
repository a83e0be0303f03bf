"""The direct path end to end: the console and the agent's aiortc peer in two
network namespaces of this test's making, joined by a veth pair, with the
test's own STUN responder on the agent's side. The console offers a data
channel over the relay, the peer answers and trickles its candidates, the
channel opens, pictures come as chunks over it while the relay copies are
dropped, and when the peer falls back to the relay the pictures go on there.
A peer whose certificate is not the one its answer names never gets a channel,
and the session goes on over the relay.

The test makes its namespaces, runs itself again inside the console's one with
a copy of the Wine prefix (Wine's sockets and adapter list belong to the
namespace its server runs in), then removes them."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CONSOLE_IP, AGENT_IP = "198.18.0.1", "198.18.0.2"  # the benchmarking range: never routed here
AGENT = os.path.join(os.path.dirname(__file__), "tools", "aiortc_agent.py")
NAMES = {"dev-a1": "Pisarna 1", "dev-a2": "Pisarna 1 (nova namestitev)"}


def ip(*args):
    subprocess.run(["ip", *args], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE, timeout=30)


def make_namespaces(ns_c, ns_a):
    ip("netns", "add", ns_c)
    ip("netns", "add", ns_a)
    dev_c, dev_a = "vvc%d" % (os.getpid() % 100000), "vva%d" % (os.getpid() % 100000)
    ip("link", "add", dev_c, "type", "veth", "peer", "name", dev_a)
    ip("link", "set", dev_c, "netns", ns_c)
    ip("link", "set", dev_a, "netns", ns_a)
    ip("-n", ns_c, "addr", "add", CONSOLE_IP + "/30", "dev", dev_c)
    ip("-n", ns_a, "addr", "add", AGENT_IP + "/30", "dev", dev_a)
    for ns, dev in ((ns_c, dev_c), (ns_a, dev_a)):
        ip("-n", ns, "link", "set", dev, "up")
        ip("-n", ns, "link", "set", "lo", "up")


def remove_namespaces(*names):
    for ns in names:
        subprocess.run(["ip", "netns", "del", ns], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)


def outer():
    """Namespaces and a private prefix around a run of this file inside them."""
    ns_c, ns_a = "vvp2p-c-%d" % os.getpid(), "vvp2p-a-%d" % os.getpid()
    work = tempfile.mkdtemp(prefix="vv-p2p-")
    prefix = os.path.join(work, "prefix")
    try:
        make_namespaces(ns_c, ns_a)
        harness.copy_wine_prefix(prefix)
        env = dict(os.environ, VV_DIRECT_INSIDE="1", VV_NS_AGENT=ns_a, WINEPREFIX=prefix)
        rc = subprocess.run(["ip", "netns", "exec", ns_c, harness.PYTHON, os.path.abspath(__file__), *sys.argv[1:]],
                            stdin=subprocess.DEVNULL, env=env, timeout=560).returncode
    finally:
        subprocess.run(["ip", "netns", "exec", ns_c, "wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        remove_namespaces(ns_c, ns_a)
        shutil.rmtree(work, ignore_errors=True)
    return rc


class DirectPathTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/relay/reset", {})
        self.work = tempfile.mkdtemp(prefix="vv-p2p-agent-")
        self.socket = os.path.join(self.work, "peer.sock")
        self.status = os.path.join(self.work, "status.json")
        self.server.post("/__test/relay/config", {"quadrants": True, "width": 1280, "height": 720,
                                                  "peer_socket": self.socket})
        tokens = self.server.post("/__test/auth/issue", {})
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "body": {
            "tokens": tokens, "user": {"username": "tehnik", "permissions": ["devices.view", "devices.connect"]}}})
        self.agent_log = open(os.path.join(self.work, "agent.log"), "w")
        self.agent = None

    def start_agent(self, *extra):
        self.agent = subprocess.Popen(
            ["ip", "netns", "exec", os.environ["VV_NS_AGENT"], harness.PYTHON, AGENT, "--socket", self.socket,
             "--status", self.status, "--stun", AGENT_IP, *extra],
            stdin=subprocess.DEVNULL, stdout=self.agent_log, stderr=subprocess.STDOUT)

    def start_console(self):
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*",
                         KX_TEST_PAGE="Naprave", KX_TEST_SECONDS="60", KX_TEST_STUN=AGENT_IP, KX_HIDDEN=None))
        return c

    def acked(self):
        return set(self.server.get("/__test/relay/state")["acks"])

    def tearDown(self):
        super().tearDown()
        if self.agent is not None and self.agent.poll() is None:
            self.agent.kill()
            self.agent.wait()
        self.agent_log.close()

    def agent_status(self):
        try:
            with open(self.status) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def diagnostics(self, c):
        with open(os.path.join(self.work, "agent.log")) as f:
            return c.log_text()[-6000:] + "\n--- agent ---\n" + f.read()[-4000:] + json.dumps(self.agent_status())

    def test_pictures_come_direct_then_over_the_relay_again(self):
        self.start_agent()
        c = self.start_console()
        def finished():
            s = self.agent_status()
            return s.get("phase") == "done" or s.get("console_gave_up")
        self.assertTrue(harness.wait_until(finished, 200), self.diagnostics(c))
        self.assertEqual(self.agent_status().get("phase"), "done", self.diagnostics(c))
        log = c.log_text()
        for line in ("p2p: offer sent (1 sockets)", "p2p: local a=candidate:", "p2p: srflx candidate sent",
                     "p2p: answer accepted", "p2p: remote trickle " + AGENT_IP, "p2p: channel open",
                     "p2p: relay copy suppressed, pictures come direct", "p2p: back on the relay"):
            self.assertIn(line.split(": ", 1)[1], log, self.diagnostics(c))
        # Logged once a hundred have come; messages taken in one batch may pass the mark together.
        self.assertRegex(log, r"\| (1\d\d) frames came direct", self.diagnostics(c))
        status = self.agent_status()
        self.assertEqual(status["channel"], "kx-media")
        self.assertGreaterEqual(status["remote_candidates"], 1)  # the console's server-reflexive candidate

        acked = self.acked
        # Direct pictures and the relay's after the fall-back are taken and acknowledged (the
        # acknowledgement slot keeps only the newest, so a burst shows as its last one); no
        # relay copy is, though each stood alone long enough for its acknowledgement.
        self.assertTrue(harness.wait_until(lambda: status["relay_after"][-1] in acked(), 30), self.diagnostics(c))
        self.assertGreaterEqual(len(set(status["relay_after"]) & acked()), 5, sorted(acked()))
        self.assertGreaterEqual(len(set(status["direct_sent"]) & acked()), 20, sorted(acked()))
        self.assertFalse(set(status["relay_copies"]) & acked(), sorted(set(status["relay_copies"]) & acked()))
        received = [bytes.fromhex(r["hex"]) for r in self.server.get("/__test/relay/state")["received"]]
        self.assertIn(b"\xf4\x01", received)
        # A key frame is asked for at each switch.
        self.assertGreaterEqual(received.count(b"\x87\x03\x00"), 2, received)

        def reports():
            return [r for r in self.server.requests() if r["path"].endswith("/quality")]
        self.assertTrue(harness.wait_until(reports, 120), self.diagnostics(c))
        report = json.loads(reports()[0]["body"])
        self.assertIn(report["path"], ("p2p", "mixed"), report)
        ice = report["ice"]
        self.assertTrue(ice["channelOpen"], report)
        self.assertTrue(ice["answered"], report)
        self.assertTrue(ice["stunMapped"], report)
        self.assertEqual(ice["localHost"], 1, report)
        self.assertEqual(ice["localSrflx"], 1, report)
        self.assertGreaterEqual(ice["remoteHost"], 1, report)
        self.assertGreaterEqual(ice["offers"], 1, report)
        self.assertIn(ice["state"], ("Connected", "Completed"), report)
        self.assertGreater(ice["packetsReceived"], 100, report)
        self.assertGreater(ice["packetsSent"], 0, report)
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)

    def test_a_peer_not_matching_the_answers_fingerprint_never_opens_the_channel(self):
        self.start_agent("--wrong-fingerprint")
        c = self.start_console()
        self.assertTrue(harness.wait_until(lambda: self.agent_status().get("phase") == "done", 200),
                        self.diagnostics(c))
        status = self.agent_status()
        log = c.log_text()
        self.assertEqual(status["answered"], 1, self.diagnostics(c))
        self.assertIn("answer accepted", log, self.diagnostics(c))
        self.assertIn("stack error: dtls certificate does not match", log, self.diagnostics(c))
        # The console gave the peer up and told the agent; its channel never opened on either side.
        self.assertTrue(status.get("console_gave_up"), self.diagnostics(c))
        self.assertNotIn("channel open", log, self.diagnostics(c))
        self.assertNotIn("pictures come direct", log, self.diagnostics(c))
        self.assertNotEqual(status.get("dtls"), "connected", status)
        self.assertNotIn("channel", status)
        # The session goes on over the relay.
        self.assertTrue(harness.wait_until(lambda: status["relay_after"][-1] in self.acked(), 30), self.diagnostics(c))
        self.assertGreaterEqual(len(set(status["relay_after"]) & self.acked()), 5, sorted(self.acked()))
        received = [bytes.fromhex(r["hex"]) for r in self.server.get("/__test/relay/state")["received"]]
        self.assertNotIn(b"\xf4\x01", received)
        self.assertIn(b"\xf4\x00", received)
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)


if __name__ == "__main__":
    if os.environ.get("VV_DIRECT_INSIDE") != "1":
        sys.exit(outer())
    unittest.main()
