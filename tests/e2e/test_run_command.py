"""The README's run command: it builds the console and nothing it does not
run, and its second half (scripts/run-console.sh) starts the test server with
the run fixture, against which the console signs in with the sign-in the
README names and greets the technician by name over the fixture's fleet."""
import os
import re
import signal
import subprocess
import sys
import unittest
import urllib.request
import json

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

README = (harness.ROOT / "README.md").read_text("utf-8")
RUN_SCRIPT = harness.ROOT / "scripts" / "run.sh"


def readme_signin(role):
    """(user, password) the README names for a role word ("technician", "every administration page")."""
    for user, password, rest in re.findall(r"`(\w+)` / `([^`]+)`([^`\n]*)", README):
        if role in rest:
            return user, password
    return None


class RunCommandTest(unittest.TestCase):
    def test_the_build_of_the_run_command_is_the_console_alone(self):
        found = re.search(r'^run_targets="([^"]+)"$', RUN_SCRIPT.read_text("utf-8"), re.M)
        self.assertIsNotNone(found, "run.sh names the targets it builds")
        targets = found.group(1).split()
        out = subprocess.run(["ninja", "-C", str(harness.BUILD), "-t", "commands", *targets], capture_output=True,
                             text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        built = re.findall(r" -o (\S+)", out.stdout)
        programs = sorted(b for b in built if b.endswith(".exe"))
        self.assertEqual(programs, ["console/src/main/reriziv.exe", "tools/add_test_root.exe"])
        # No test, benchmark or test framework object is compiled for it.
        extra = [b for b in built if re.search(r"(^|/)(googletest|bench|e2e)/", b)
                 or b.startswith("console/tests/") and "add_test_root" not in b]
        self.assertEqual(extra, [])

    def test_the_console_signs_in_to_the_run_fixture_with_the_readme_sign_in(self):
        signin = readme_signin("technician")
        self.assertIsNotNone(signin, "the README names the technician's sign-in")
        admin = readme_signin("every administration page")
        self.assertIsNotNone(admin, "the README names the sign-in that sees the administration pages")
        c = harness.Console()
        shown = c.dir / "shown.txt"
        script = ["w"] * 8 + ["dump:" + harness.windows_path(shown), "w", "w", "expect:Dober dan, Tina Tehnik",
                              "expect:17 od 24 naprav povezanih"]
        c.start(env={"KX_TEST_USER": signin[0], "KX_TEST_PASS": signin[1], "KX_TEST_SCRIPT": ";".join(script)},
                command=["bash", str(harness.ROOT / "scripts" / "run-console.sh"), str(harness.BUILD)])
        try:
            self.assertTrue(c.wait_window(harness.MAIN_TITLE), (c.dir / "stderr").read_text("utf-8", "replace"))
            events = lambda: c.events.read_text("utf-8").split("\n") if c.events.exists() else []  # noqa: E731
            self.assertTrue(harness.wait_until(lambda: "step expect:17 od 24 naprav povezanih" in events(), 90),
                            events())
            self.assertIn("PASS expect Dober dan, Tina Tehnik", events(), shown.read_text("utf-8"))
            self.assertIn("PASS expect 17 od 24 naprav povezanih", events())
            # The server the script started: its address is the script's first line.
            port = re.search(r"test server on (http://127\.0\.0\.1:\d+)", (c.dir / "stdout").read_text("utf-8"))
            self.assertIsNotNone(port)
            with urllib.request.urlopen(port.group(1) + "/__test/requests", timeout=10) as r:
                requests = json.loads(r.read().decode("utf-8"))
            logins = [json.loads(r["body"]) for r in requests if r["path"] == "/api/auth/login"]
            self.assertEqual([(b["username"], b["password"]) for b in logins], [signin])
            # The administrator of the README signs in at the same server.
            req = urllib.request.Request(port.group(1) + "/api/auth/login", method="POST",
                                         data=json.dumps({"username": admin[0], "password": admin[1]}).encode(),
                                         headers={"Content-Type": "application/json"})
            with urllib.request.urlopen(req, timeout=10) as r:
                user = json.loads(r.read().decode("utf-8"))["user"]
            self.assertIn("audit.view", user["permissions"])
            self.assertTrue(user["displayName"])
            # Closing the console ends the script, and the script ends its server.
            self.assertTrue(c.close_window(harness.MAIN_TITLE))
            self.assertEqual(c.wait(), 0)
            gone = harness.wait_until(lambda: not _answers(port.group(1)), 20)
            self.assertTrue(gone, "the test server outlived the console")
        finally:
            if c.proc.poll() is None:
                os.killpg(c.proc.pid, signal.SIGKILL)
                c.proc.wait()


def _answers(url):
    try:
        with urllib.request.urlopen(url + "/health", timeout=2):
            return True
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
