"""Files of a session end to end: the files the customer copied are fetched
into the local copy folder under safe names (a wrong checksum leaves
nothing), and the customer's print jobs land as {id}.pdf and are opened once,
while content that is no PDF is not opened. The files menu sends a chosen file
to the customer's desktop and asks the agent about the customer's printer."""
import base64
import hashlib
import json
import os
import pathlib
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import session_rig  # noqa: E402

JOB_PDF = "0123abcd-0000-4000-8000-00000000000f"
JOB_HTML = "0123abcd-0000-4000-8000-0000000000aa"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def host_path(windows):
    """A C: path of the console's Wine prefix as a path here."""
    drive_c = pathlib.Path(harness.wine_env()["WINEPREFIX"]) / "drive_c"
    return drive_c.joinpath(*windows[3:].split("\\"))


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


class SessionFilesTest(harness.ServerTestCase):
    def setUp(self):
        session_rig.prepare(self.server, ["devices.view", "devices.connect", "files.download"])

    def test_copied_files_and_print_jobs(self):
        report = os.urandom(300000)
        files = {
            "C:\\Users\\Ana\\porocilo.pdf": report,
            "C:\\Users\\Ana\\..\\x": b"iz nadrejene",
            "C:\\k\\a:b": b"tok",
            "C:\\k\\CON": b"naprava",
            "C:\\k\\tocke...": b"pike",
            "C:\\k\\slaba.txt": b"pokvarjena",
        }
        self.server.post("/__test/transfers", {
            "files": {p: b64(d) for p, d in files.items()},
            "wrong_sha": {"C:\\k\\slaba.txt": "0" * 64},
            "jobs": [{"id": JOB_PDF, "fileName": "Račun"}, {"id": JOB_HTML}, {"id": "../" + "a" * 33}],
            "job_content": {JOB_PDF: b64(b"%PDF-1.4\n%test\n"), JOB_HTML: b64(b"<html>ni pdf</html>")},
        })
        c = harness.Console()
        device, title = session_rig.open_session(self, c, {"KX_TEST_SECONDS": "90", "KX_TEST_LAUNCHES": "1"})

        # The print jobs: each stored under its id as it came and opened once, in
        # the list's order; the id that is none is skipped.
        def launches():
            return [m for m in c.log_text().splitlines() if re.search(r"launch \S*explorer\.exe ", m)]
        self.assertTrue(harness.wait_until(lambda: len(launches()) >= 2, 40), c.log_text())
        # The Windows folder's own explorer, by its full path.
        opened = [re.search(r"launch C:\\windows\\explorer\.exe (C:\\\S+)$", m, re.I).group(1) for m in launches()]
        self.assertTrue(opened[0].endswith("\\VelostranVuvi-tisk\\" + JOB_PDF + ".pdf"), opened)
        self.assertTrue(opened[1].endswith("\\VelostranVuvi-tisk\\" + JOB_HTML + ".pdf"), opened)
        stored = host_path(opened[0])
        tmp = stored.parent.parent
        self.assertEqual(stored.read_bytes(), b"%PDF-1.4\n%test\n")
        self.assertEqual(host_path(opened[1]).read_bytes(), b"<html>ni pdf</html>")
        events = [e[3] for e in c.log_entries()]
        self.assertIn("job %s 15 bytes" % JOB_PDF, events)  # the tag word "print" is the line's module
        self.assertIn("job %s 19 bytes" % JOB_HTML, events)
        # Two more list cycles: the same jobs are not opened again.
        harness.time.sleep(9)
        self.assertEqual(len(launches()), 2, launches())
        tickets = [r for r in self.server.requests() if r["path"].endswith("/print-jobs")]
        self.assertTrue(tickets)
        self.assertTrue(all(r["headers"].get("X-Velostran-Viewer-Ticket") for r in tickets))
        ticket = tickets[0]["headers"]["X-Velostran-Viewer-Ticket"]
        self.assertNotIn(ticket, c.log_text())

        # The customer copies files.
        listing = "\n".join("%s\t%d" % (p, len(d)) for p, d in files.items())
        session_rig.send(self.server, 21, listing.encode("utf-8"))
        # The folder is named by the list and this console's process id.
        pid = c.pids()[-1]
        name = "%08x" % ((fnv1a64(listing.encode("utf-8")) & 0xFFFFFFFF) ^ pid)
        folder = tmp / "VelostranVuvi" / "Odlozisce" / name

        # The downloads run one after another and each writes its .part before it asks for
        # the content: once the last content was asked for and no .part is left, all are done.
        def content_asked():
            asked = [r for r in self.server.requests()
                     if r["method"] == "GET" and re.fullmatch(r"/api/transfers/[^/]+/content", r["path"])]
            return len(asked) >= len(files)
        self.assertTrue(harness.wait_until(content_asked, 60), c.log_text())

        def settled():
            return folder.exists() and not list(folder.glob("*.part"))
        self.assertTrue(harness.wait_until(settled, 30),
                        sorted(p.name for p in folder.iterdir()) if folder.exists() else c.log_text())
        got = {p.name: p.read_bytes() for p in folder.iterdir()}
        self.assertEqual(got.get("porocilo.pdf"), report)
        self.assertEqual(got.get("x"), b"iz nadrejene")
        self.assertEqual(got.get("b"), b"tok")
        self.assertEqual(got.get("datoteka"), b"naprava")
        self.assertEqual(got.get("tocke"), b"pike")
        # The file whose checksum did not match left nothing behind.
        self.assertEqual(sorted(got), ["b", "datoteka", "porocilo.pdf", "tocke", "x"])
        self.assertFalse(list(folder.glob("*.part")))
        self.assertEqual(hashlib.sha256(got["porocilo.pdf"]).hexdigest(), hashlib.sha256(report).hexdigest())

        # The fetched files land on the local clipboard as a file list, ready for Ctrl+V here.
        def clip_files():
            out = c.dir / "clipfiles.txt"
            if out.exists():
                out.unlink()
            if c.winctl("clipfilesget", harness.windows_path(out)) != 0 or not out.exists():
                return None
            return out.read_text(encoding="utf-8").splitlines() or None
        listed = harness.wait_until(clip_files, 30)
        self.assertTrue(listed, c.log_text())
        self.assertEqual(sorted(p.rsplit("\\", 1)[-1] for p in listed), sorted(got), listed)
        self.assertTrue(all(p.endswith("\\VelostranVuvi\\Odlozisce\\%s\\%s" % (name, p.rsplit("\\", 1)[-1]))
                            for p in listed), listed)

        session_rig.close_session(self, c, title)

    def test_files_menu_sends_a_file_and_checks_the_printer(self):
        c = harness.Console()
        upload = c.dir / "navodila.bin"
        content = os.urandom(150000)
        upload.write_bytes(content)
        device, title = session_rig.open_session(self, c, {
            "KX_TEST_SECONDS": "60", "KX_TEST_INPUT": "1", "KX_TEST_FILES": harness.windows_path(upload),
            "KX_TEST_REMOTE_SCRIPT": "r.files;menu.50;wait;wait;r.files;menu.53"})

        def arrived():
            files = self.server.get("/__test/transfers")["files"]
            return {p: h for p, h in files.items() if p.endswith("navodila.bin")} or None
        got = harness.wait_until(arrived, 60)
        self.assertTrue(got, c.log_text())
        self.assertEqual(list(got), ["C:\\Users\\Ana\\Desktop\\navodila.bin"])
        self.assertEqual(list(got.values()), [hashlib.sha256(content).hexdigest()])

        def checks():
            return [r for r in self.server.requests()
                    if r["path"] == "/api/devices/%s/commands/printer.status" % device] or None
        asked = harness.wait_until(checks, 60)
        self.assertTrue(asked, c.log_text())
        self.assertEqual(len(asked), 1)
        self.assertEqual(json.loads(asked[0]["body"])["args"], {})

        session_rig.close_session(self, c, title)


if __name__ == "__main__":
    unittest.main()
