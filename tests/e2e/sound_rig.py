"""What the sound and voice tests share: the test command's PulseAudio (a null
sink recorded through its monitor, a pipe source fed as the microphone), the
recordings' analysis, and a console in a session with the test agent."""
import array
import math
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "server"))
import agent_audio  # noqa: E402,F401
import harness  # noqa: E402

MONITOR = os.environ.get("VV_PULSE_MONITOR", "")
FIFO = os.environ.get("VV_PULSE_FIFO", "")


def pulse_ready():
    return bool(os.environ.get("PULSE_SERVER") and MONITOR and FIFO)


class Recorder:
    """Records the null sink's monitor (48 kHz stereo, 16 bits) into a file while it runs."""

    def __init__(self, path):
        self.path = path
        self.out = open(path, "wb")
        self.proc = subprocess.Popen(["parec", "-d", MONITOR, "--raw", "--format=s16le", "--rate=48000",
                                      "--channels=2", "--latency-msec=20"],
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.out.close()
        with open(self.path, "rb") as f:
            data = f.read()
        samples = array.array("h")
        samples.frombytes(data[:len(data) // 4 * 4])
        return list(samples[0::2])  # the left channel


def tone_seconds(samples, rate=48000, threshold=1000):
    """How long the recording holds sound: its 10 ms windows whose peak reaches the threshold."""
    win = rate // 100
    loud = sum(1 for i in range(0, len(samples) - win + 1, win) if max(abs(v) for v in samples[i:i + win]) >= threshold)
    return loud / 100


def envelope(samples, rate=48000, threshold=1000):
    """One character per 50 ms of the recording: '#' with sound, '.' without (for failure messages)."""
    win = rate // 20
    return "".join("#" if max(abs(v) for v in samples[i:i + win]) >= threshold else "."
                   for i in range(0, len(samples) - win + 1, win))


def loudest_stretch(samples, seconds, rate=48000, threshold=1000):
    """The samples of a stretch of the given length from the middle of the loud part."""
    loud = [i for i, v in enumerate(samples) if abs(v) >= threshold]
    if not loud:
        return []
    middle = (loud[0] + loud[-1]) // 2
    n = int(seconds * rate)
    return samples[max(0, middle - n // 2):middle - n // 2 + n]


class MicrophoneFeed:
    """Feeds the pipe source a sine (16 kHz mono) in real time until stopped.

    Nobody drains the FIFO while nothing records, so writes never block: what
    does not fit is left out."""

    def __init__(self, frequency):
        self.frequency = frequency
        self.running = True
        self.fd = os.open(FIFO, os.O_WRONLY | os.O_NONBLOCK)
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        n, start = 0, time.monotonic()
        while self.running:
            block = agent_audio.sine_block(self.frequency, n, 320)
            try:
                os.write(self.fd, array.array("h", block).tobytes())
            except BlockingIOError:
                pass
            n += 320
            time.sleep(max(0.0, start + n / 16000 - time.monotonic()))

    def stop(self):
        self.running = False
        self.thread.join(5)
        os.close(self.fd)


def sent_messages(server, kind):
    """The console's messages of one kind to the agent: (time, bytes)."""
    out = []
    for r in server.get("/__test/relay/state")["received"]:
        data = bytes.fromhex(r["hex"])
        if data and data[0] == kind:
            out.append((r["time"], data))
    return out


def view_settings(server):
    """(time, flags) of every view-settings message the console sent."""
    return [(t, int.from_bytes(m[1:5], "little")) for t, m in sent_messages(server, 0x8A) if len(m) == 5]


class SessionCase(harness.ServerTestCase):
    def setUp(self):
        if not pulse_ready():
            self.fail("the test command starts PulseAudio: PULSE_SERVER, VV_PULSE_MONITOR and VV_PULSE_FIFO are unset")
        self.server.post("/__test/reset", {})
        self.server.post("/__test/relay/reset", {})
        tokens = self.server.post("/__test/auth/issue", {})
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "body": {
            "tokens": tokens, "user": {"username": "tehnik", "permissions": ["devices.view", "devices.connect"]}}})

    def open_session(self, seconds, **env):
        """A console connected to the first device; returns it once the agent has its view settings."""
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_CONNECT="*",
                         KX_TEST_PAGE="Naprave", KX_TEST_SECONDS=str(seconds), **env))
        self.assertTrue(harness.wait_until(lambda: view_settings(self.server), 120), c.log_text())
        return c

    def wait_ended(self, c):
        """The window closes at KX_TEST_SECONDS: the session ends on the server, the console goes on."""
        ended = lambda: [r for r in self.server.requests() if r["path"].endswith("/end")]  # noqa: E731
        self.assertTrue(harness.wait_until(ended, 120), c.log_text())
        self.assertEqual(c.wait(60) if c.close_window(harness.MAIN_TITLE) else None, 0)

    def log_messages(self, c):
        return [e[3] for e in c.log_entries()]
