"""The mirroring receiver's card end to end: the console downloads the offered
package (a fake receiver that speaks the five-byte pipe messages), checks its
size and SHA-256, unpacks and starts it, and the card follows the receiver's
messages; a package that does not match what the server described starts
nothing."""
import hashlib
import io
import os
import pathlib
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

FAKE = harness.BUILD / "console" / "tests" / "ravik" / "ravik_fake_receiver.exe"


def package(say):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Ravik.exe", FAKE.read_bytes())
        z.writestr("say.txt", say)
    return out.getvalue()


def version_folder(data):
    local = pathlib.Path(harness.wine_env()["WINEPREFIX"]) / "drive_c" / "users"
    h16 = hashlib.sha256(data).hexdigest()[:16]
    return [p for p in local.glob("*/AppData/Local/VelostranVuvi/Ravik/" + h16)]


class RavikCardTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})

    def show_card(self, data, mode, expected):
        import base64
        self.server.post("/__test/ravik/package", {"zip": base64.b64encode(data).decode("ascii")})
        self.server.post("/__test/shell", {"receiver": mode})
        c = harness.Console()
        # The page opens once the status has offered it; then the card is looked at every few seconds.
        dump = c.dir / "dump.txt"
        steps = (["w"] * 5 + ["page:Ravik", "w", "dump:" + harness.windows_path(dump), "w", "expect:" + expected]) * 8
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(steps)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())

        def passed():
            return c.events.exists() and "PASS expect " + expected in c.events.read_text("utf-8")
        self.assertTrue(harness.wait_until(passed, 90),
                        (dump.read_text("utf-8") if dump.exists() else "") + c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        return c

    def test_ready_busy_and_refused(self):
        ready = package(b"REDY\n")
        self.show_card(ready, "package", "Pripravljen")
        self.assertTrue(version_folder(ready))
        busy = package(b"BUSY\n")
        self.show_card(busy, "package", "Drug Ravik že teče")
        refused = package(b"FAIL\n")
        self.show_card(refused, "package-longer", "Ravik ni zagnan")
        self.assertFalse(version_folder(refused))


if __name__ == "__main__":
    unittest.main()
