"""Shared helpers of the end-to-end tests: the test server, the console under Wine, its log.

Wine's helper processes outlive the console, so its output goes to files, never to pipes.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VV_BINARY_DIR", ROOT / "build"))
CONSOLE = BUILD / "console" / "src" / "main" / "reriziv.exe"
WINCTL = BUILD / "tests" / "e2e" / "e2e_winctl.exe"
SIGNIN_TITLE = "Velostran Vuvi \u2014 prijava"
MAIN_TITLE = "Velostran Vuvi Reriziv"
VK_TAB, VK_RETURN = 9, 13
# The sidebar's sign-out button in a 1380 x 860 main window at 96 DPI.
SIGN_OUT_POINT = (210, 824)
PYTHON = "/usr/bin/python3"
# The test server's technician, for a test sign-in.
TEST_USER = {"KX_TEST_USER": "tehnik", "KX_TEST_PASS": "Geslo.123"}

LOG_LINE = re.compile(
    r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \| \+( {0,4}\d+)\.(\d{3}) \| (DEBUG|INFO |WARN |ERROR) \| "
    r"(.{8,}?) \| (.{8}) \| (.*)$")


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", str(BUILD / "wineprefix"))
    env["WINEDEBUG"] = "-all"
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


# Where the prefix keeps temporary folders, relative to it: C:\windows\temp and
# each user's Temp (directly in the profile, or under AppData\Local).
def _temp_parent(parts):
    p = [x.lower() for x in parts]
    return p == ["drive_c", "windows"] or (len(p) == 3 and p[:2] == ["drive_c", "users"]) or (
        len(p) == 5 and p[:2] == ["drive_c", "users"] and p[3:] == ["appdata", "local"])


def copy_wine_prefix(dest):
    """A private copy of the shared Wine prefix at dest. Other tests run in the
    prefix meanwhile: its temporary folders are copied empty, and a file or
    folder that goes away while it is copied is left out instead of failing."""
    src = pathlib.Path(wine_env()["WINEPREFIX"])
    skipped = []

    def ignore(folder, names):
        if not _temp_parent(pathlib.Path(folder).relative_to(src).parts):
            return []
        temp = [n for n in names if n.lower() == "temp"]
        skipped.extend(pathlib.Path(folder, n).relative_to(src) for n in temp)
        return temp

    try:
        shutil.copytree(src, dest, symlinks=True, ignore=ignore)
    except shutil.Error as e:
        # Each entry is (source, destination, reason); one whose source is gone vanished meanwhile.
        left = [entry for entry in e.args[0] if os.path.lexists(entry[0])]
        if left:
            raise shutil.Error(left) from None
    for rel in skipped:
        pathlib.Path(dest, rel).mkdir(parents=True, exist_ok=True)


def windows_path(path):
    """The Wine form of a Unix path (drive Z: maps the root)."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


class TestServer:
    def __init__(self, max_seconds=600):
        self.dir = tempfile.mkdtemp(prefix="vv-srv-")
        port_file = os.path.join(self.dir, "port")
        self.out = open(os.path.join(self.dir, "server.log"), "w")
        self.proc = subprocess.Popen(
            [PYTHON, str(ROOT / "tests" / "server" / "server.py"), "--port-file", port_file,
             "--max-seconds", str(max_seconds)],
            stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.STDOUT)
        # On the monotonic clock: a fresh machine's time sync may step the wall clock on by
        # more than the whole wait. The port file is read once more after the wait is over
        # or the server has ended, so a file written meanwhile is never reported missing.
        deadline = time.monotonic() + 20
        while True:
            over = time.monotonic() > deadline
            ended = self.proc.poll()
            self.port = self._written_port(port_file)
            if self.port is not None and ended is None:
                break
            if ended is not None or over:
                self.stop()
                raise RuntimeError("the test server did not start: %s\n%s" % (
                    "it ended with code %s" % ended if ended is not None else "no port within 20 s",
                    self.log_tail()))
            time.sleep(0.05)
        self.url = "http://127.0.0.1:%d" % self.port

    @staticmethod
    def _written_port(port_file):
        """The port the server wrote, or None while there is none."""
        try:
            with open(port_file) as f:
                return int(f.read())
        except (OSError, ValueError):
            return None

    def log_tail(self):
        try:
            with open(os.path.join(self.dir, "server.log"), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=10) as r:
            return json.loads(r.read().decode("utf-8"))

    def post(self, path, body):
        req = urllib.request.Request(self.url + path, data=json.dumps(body).encode("utf-8"),
                                     headers={"Content-Type": "application/json"}, method="POST")
        with urllib.request.urlopen(req, timeout=10) as r:
            return json.loads(r.read().decode("utf-8"))

    def requests(self):
        return self.get("/__test/requests")

    def requests_to(self, path):
        """The recorded requests of one path (without its query)."""
        return [r for r in self.requests() if r["path"] == path]

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.out.close()


def refuse_next_sign_in(server):
    """The next sign-in is refused: the sign-in window that follows a sign-out
    stays until the test closes it instead of signing in with TEST_USER again."""
    server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "status": 401,
                                   "body": {"title": "Napačno uporabniško ime ali geslo."}})


def wait_until(check, seconds=30):
    """The first true value of check(), polled until the time is up; None then."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    return None


# Consoles started by the running test; one a failed test left behind is ended,
# so it cannot talk to the server during the next test.
_consoles = []


class ServerTestCase(unittest.TestCase):
    """Tests of one class share one test server."""
    server_seconds = 580

    def tearDown(self):
        while _consoles:
            c = _consoles.pop()
            proc = getattr(c, "proc", None)
            if proc is not None and proc.poll() is None:
                proc.kill()
                proc.wait()

    @classmethod
    def setUpClass(cls):
        cls.server = TestServer(max_seconds=cls.server_seconds)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()


class DevicePageTestCase(ServerTestCase):
    """Tests on the test server's device "dev-b2" ("Šolski računalnik"): each test starts
    from reset server state and signs in with the class's permissions."""
    device = "dev-b2"
    permissions = ["devices.view"]
    resets = ("/__test/shell", "/__test/agent")

    def setUp(self):
        self.server.post("/__test/reset", {})
        for path in self.resets:
            self.server.post(path, {"reset": True})
        self.server.post("/__test/signin/permissions", {"permissions": self.permissions})

    def tearDown(self):
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})
        super().tearDown()

    def finish(self, c):
        self.assertTrue(c.close_window(MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        self.assertNotIn("panic", c.log_text())

    def dumped_text(self, c, name):
        return (c.dir / name).read_text("utf-8")

    def dumped(self, c, name):
        return self.dumped_text(c, name).split("\n")

    def command_path(self, name):
        return "/api/devices/%s/commands/%s" % (self.device, name)

    def bodies(self, command):
        """The agent command's request bodies, in the order sent."""
        return [json.loads(r["body"]) for r in self.server.requests_to(self.command_path(command))]

    def run_checks_tab(self, c, steps, size="1380x860", **env):
        """Runs the console on the device's checks tab through the steps, up to the script's end."""
        script = (["w"] * 10 + ["device:Šolski računalnik"] + ["w"] * 8 + ["click:dev.tab6", "w", "w"] + steps +
                  ["w", "expect:konec"])
        c.start(env=dict(TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script),
                         KX_TEST_SIZE=size, **env))
        self.assertTrue(c.wait_window(MAIN_TITLE), c.log_text())
        self.assertTrue(wait_until(lambda: "FAIL expect konec" in c.event_lines(), 300), c.event_lines())
        return c


class Console:
    """One run of the console exe with a fresh data folder."""

    def __init__(self):
        _consoles.append(self)
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="vv-e2e-"))
        self.data = self.dir / "data"
        self.data.mkdir()
        self.events = self.dir / "events.txt"

    def run(self, args=(), env=None, timeout=90, data_env=True, exe=None):
        """A whole run: a start that ends in the sign-in window is ended by closing it."""
        self.start(args, env, data_env, exe)
        end = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < end:
            self.close_signin_windows()
            time.sleep(0.3)
        # A copy handed over to (installation, second instance) may still be coming up.
        settle = time.monotonic() + 3
        while time.monotonic() < settle:
            self.close_signin_windows()
            time.sleep(0.3)
        return self.wait(max(1, end - time.monotonic()))

    def pids(self):
        """Windows process ids of every start logged in this data folder."""
        return [int(m) for m in re.findall(r"izdajna gradnja, pid (\d+),", self.log_text())]

    def close_signin_windows(self):
        for pid in self.pids():
            subprocess.run(["wine", str(WINCTL), "close", "%d:%s" % (pid, SIGNIN_TITLE)], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env, timeout=60)

    def start(self, args=(), env=None, data_env=True, exe=None, command=None):
        """Starts the console without waiting; wait() collects it.

        command replaces the start through Wine (a script that starts the console itself)."""
        full = wine_env()
        for k in list(full):
            if k.startswith("KX_") or k == "RUVEDIRADORUZ_ADMIN_DATA":
                del full[k]
        if data_env:
            full["RUVEDIRADORUZ_ADMIN_DATA"] = windows_path(self.data)
        full["KX_HIDDEN"] = "1"
        full["KX_TEST_LOG"] = windows_path(self.events)
        full["KX_TEST_EXIT"] = windows_path(self.dir / "exit.txt")
        for k, v in (env or {}).items():  # None removes a variable
            if v is None:
                full.pop(k, None)
            else:
                full[k] = v
        self.env = full
        self.starts_before = len(self.pids())
        self.exits_before = len(self.exit_notes())
        with open(self.dir / "stdout", "wb") as out, open(self.dir / "stderr", "wb") as err:
            self.proc = subprocess.Popen(command or ["wine", str(exe or CONSOLE), *args], stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, env=full, start_new_session=command is not None)

    def wait(self, timeout=90):
        try:
            self.rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise
        if self.rc == -9:
            # Wine kills a process whose shutdown is slow (a loaded machine) after its
            # exit code is set; the console wrote that code itself.
            self.rc = self.exit_code_written(self.rc)
        self.stdout = (self.dir / "stdout").read_bytes().decode("utf-8", "replace")
        self.stderr = (self.dir / "stderr").read_bytes().decode("utf-8", "replace")
        return self.rc

    def exit_notes(self):
        path = self.dir / "exit.txt"
        text = path.read_text("utf-8") if path.exists() else ""
        return [line.split() for line in text.splitlines() if len(line.split()) == 2]

    def exit_code_written(self, status):
        """The code this run's process wrote at its normal end; else the process status."""
        notes = self.exit_notes()[self.exits_before:]
        pids = self.pids()
        if len(pids) > self.starts_before:  # a logged start: its own note
            notes = [n for n in notes if n[0] == str(pids[self.starts_before])]
        return int(notes[0][1]) if len(notes) == 1 else status

    def winctl(self, *args, timeout=60):
        """Runs the window helper in the console's prefix; its exit code."""
        return subprocess.run(["wine", str(WINCTL), *[str(a) for a in args]], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env,
                              timeout=timeout).returncode

    def own(self, title):
        """The title limited to this run's process (the newest start in the log)."""
        end = time.monotonic() + 30
        while len(self.pids()) <= self.starts_before and time.monotonic() < end:
            time.sleep(0.1)
        pids = self.pids()
        return "%d:%s" % (pids[-1], title) if pids else title

    def wait_window(self, title, seconds=60):
        return self.winctl("wait", self.own(title), seconds, timeout=seconds + 30) == 0

    def close_window(self, title):
        return self.winctl("close", self.own(title)) == 0

    def keys(self, title, *codes):
        return self.winctl("keys", self.own(title), *codes) == 0

    def mouse(self, title, *points):
        """A left click at client pixels (x, y), or with more points a drag through them."""
        return self.winctl("mouse", self.own(title), *points) == 0

    def double_click(self, title, x, y):
        """A left double click at client pixels (x, y)."""
        return self.winctl("dblclick", self.own(title), x, y) == 0

    def chars(self, title, text):
        return self.winctl("chars", self.own(title), text) == 0

    def session_plaintext(self):
        """session.bin unprotected as this Windows user, or None."""
        out = self.dir / "session.plain"
        if out.exists():
            out.unlink()
        if self.winctl("unprotect", windows_path(self.data / "session.bin"), windows_path(out)) != 0:
            return None
        return out.read_bytes()

    def wait_log(self, predicate, seconds=60):
        """The first log message (level, module, thread, message) that satisfies predicate, or None."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for entry in self.log_entries():
                if predicate(entry):
                    return entry
            time.sleep(0.2)
        return None

    def event_lines(self):
        """Every event line of this run's test copy, also those the log held back by its rate limit."""
        return self.events.read_text("utf-8").splitlines() if self.events.exists() else []

    def wait_main_frame(self, seconds=60):
        """True once this start's main window has drawn its first frame (its first page line).

        Keys sent before it would land in one frame, where Tab wins over Enter."""
        def drawn():
            entries = self.log_entries()
            starts = [i for i, e in enumerate(entries) if "nov zagon" in e[3]]
            since = entries[starts[-1]:] if starts else entries
            return any(e[1] == "ui" and e[3].startswith("stran ") for e in since)
        return wait_until(drawn, seconds) is not None

    def log_text(self):
        path = self.data / "logs" / "reriziv.log"
        return path.read_text("utf-8") if path.exists() else ""

    def log_entries(self):
        """(level, module, thread, message) of every head line."""
        out = []
        for line in self.log_text().split("\n"):
            m = LOG_LINE.match(line)
            if m:
                out.append((m.group(4).strip(), m.group(5).strip(), m.group(6).strip(), m.group(7)))
        return out
