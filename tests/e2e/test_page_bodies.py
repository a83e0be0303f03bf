"""Page bodies end to end: the server settings card edits a section (an
untouched form saves the object it got, the stored secret included; a bad
number and a refused save keep the form with their errors); monitoring shows
the server's health and the devices that need attention, critical first, and a
double click opens the device; alerts show their counters and both tables and
a rule's "Izbriši" asks first; customers search and show the chosen customer's
contacts and devices; tickets switch their status and show the statistics.
Screenshots of the five pages at 96 and 144 DPI go to build/e2e-shots."""
import json
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

SHOTS = harness.BUILD / "e2e-shots"
PERMISSIONS = ["devices.view", "customers.view", "customers.edit", "tickets.view", "tickets.edit", "monitoring.view",
               "settings.view", "settings.manage", "audit.view"]
LDAP = {"Enabled": True, "Host": "dc1.podjetje.local", "Port": 389, "UseSsl": False,
        "BindDn": "CN=svc,DC=podjetje,DC=local", "BindPassword": "shranjeno-geslo",
        "SearchBase": "DC=podjetje,DC=local", "UserFilter": "(sAMAccountName={0})",
        "GroupAttribute": "memberOf", "GroupRoleMap": ["Tehniki=Technician", "Skrbniki=Admin"],
        "DefaultRole": "Technician"}
PAGES = [("Nastavitve", "nastavitve"), ("Nadzor", "nadzor"), ("Opozorila", "opozorila"), ("Stranke", "stranke"),
         ("Zahtevki", "zahtevki")]


class PageBodiesTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})
        self.server.post("/__test/periphery", {"reset": True})
        self.server.post("/__test/settings", {"reset": True})
        self.server.post("/__test/signin/permissions", {"permissions": PERMISSIONS})

    def run_script(self, c, script, env=None):
        last = script[-1]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script),
                         **(env or {})))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "step " + last in c.event_lines(), 180), c.event_lines())

    def finish(self, c):
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def keep(self, c, name):
        SHOTS.mkdir(parents=True, exist_ok=True)
        path = c.dir / (name + ".png")
        self.assertTrue(path.exists() and path.stat().st_size > 10000, name)
        shutil.copyfile(path, SHOTS / (name + ".png"))

    def test_server_settings_section_saves_what_it_got_and_keeps_the_form_on_errors(self):
        self.server.post("/__test/script", {"method": "PUT", "path": "/api/settings/ldap", "status": 400,
                                            "body": {"title": "Strežnik LDAP ni dosegljiv."}})
        c = harness.Console()
        w = harness.windows_path
        card, form, bad, refused, after = (c.dir / n for n in ("kartica.txt", "obrazec.txt", "stevilo.txt",
                                                                "zavrnjeno.txt", "potem.txt"))
        script = ["w", "w", "page:Nastavitve", "w", "w", "click:pg.tab1", "w", "w", "dump:" + w(card), "w",
                  "shot:" + w(c.dir / "nastavitve-96.png"), "click:set.ldap", "w", "w", "w", "dump:" + w(form), "w",
                  "click:dlgf7", "type:x", "w", "click:dlg.ok", "w", "w", "dump:" + w(bad), "w",
                  "click:dlgf7", "key:8", "w", "click:dlg.ok", "w", "w", "w", "w", "dump:" + w(refused), "w",
                  "click:dlg.ok", "w", "w", "w", "w", "dump:" + w(after), "w", "expect:konec"]
        self.run_script(c, script)
        shown = card.read_text("utf-8").split("\n")
        for text in ("Nastavitve strežnika", "LDAP / Active Directory", "NAPREDNO – običajno ni treba spreminjati",
                     "Prebujanje (Wake-on-LAN)", "Uredi …"):
            self.assertIn(text, shown)
        fields = form.read_text("utf-8")
        self.assertIn("Vezavno geslo", fields)
        self.assertIn("Preslikava skupin v vloge", fields)
        self.assertNotIn("shranjeno-geslo", fields)
        self.assertIn("»Vrata« mora biti celo število.", bad.read_text("utf-8"))
        self.assertIn("389x", bad.read_text("utf-8"))
        self.assertIn("Strežnik LDAP ni dosegljiv.", refused.read_text("utf-8"))
        self.assertIn("Vezavno geslo", refused.read_text("utf-8"))  # the form is still open
        calls = self.server.requests_to("/api/settings/ldap")
        self.assertEqual([r["method"] for r in calls], ["GET", "PUT", "PUT"], c.event_lines())
        for put in calls[1:]:
            self.assertEqual(json.loads(put["body"]), LDAP)
        self.assertNotIn("Vezavno geslo", after.read_text("utf-8"))  # saved: the form closed
        self.assertIn("saved", c.event_lines())
        self.assertNotIn("shranjeno-geslo", c.log_text())
        self.finish(c)
        self.keep(c, "nastavitve-96")

    def test_monitoring_and_alerts(self):
        c = harness.Console()
        w = harness.windows_path
        mon, alerts, asked = c.dir / "nadzor.txt", c.dir / "opozorila.txt", c.dir / "vprasanje.txt"
        script = ["w", "w", "page:Nadzor", "w", "w", "w", "w", "dump:" + w(mon), "w",
                  "shot:" + w(c.dir / "nadzor-96.png"), "page:Opozorila", "w", "w", "w", "dump:" + w(alerts), "w",
                  "shot:" + w(c.dir / "opozorila-96.png"), "click:al.del.1", "w", "w", "dump:" + w(asked), "w",
                  "click:dlg.ok", "w", "w", "w", "click:al.re.0", "w", "w", "w", "click:dlg.ok", "w",
                  "page:Nadzor", "w", "w", "w", "w", "expect:konec"]
        self.run_script(c, script)
        shown = mon.read_text("utf-8").split("\n")
        self.assertIn("Strežnik 3.8.1", shown)
        self.assertIn("Pomnilnik 1,5 GB · povezanih računalnikov 3 · konzol 1", shown)
        self.assertIn("Obvestila (webhooki)", shown)
        self.assertIn("Naprave, ki potrebujejo pozornost", shown)
        self.assertNotIn("Nobena naprava trenutno ne potrebuje pozornosti.", shown)
        # The critical device before the warning one.
        critical, warning = shown.index("Blagajna"), shown.index("Šolski računalnik")
        self.assertLess(critical, warning)
        shown = alerts.read_text("utf-8").split("\n")
        for text in ("Aktivna", "Kritična", "Pravil", "Aktivna opozorila (1)", "Pravila", "Blagajna", "Disk skoraj poln",
                     "Preveri zdaj", "Odpri", "Uredi", "Izbriši", "name 2", "vsi računalniki", "90 %", "opozorilo"):
            self.assertIn(text, shown)
        self.assertIn("Izbrišem pravilo?", asked.read_text("utf-8"))
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/alert-rules/ar-2"), 20))
        self.assertEqual([r["method"] for r in self.server.requests_to("/api/alert-rules/ar-2")], ["DELETE"])
        self.assertEqual([r["method"] for r in self.server.requests_to("/api/alerts/recheck/dev-c3")], ["POST"])
        # A double click on the first row of the grid opens that device (at 96 DPI pixels are DIPs:
        # the page body starts at 258, the health card with three components is 172 high).
        self.assertTrue(c.double_click(harness.MAIN_TITLE, 480, 538))
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/devices/dev-c3"), 30),
                        c.event_lines())
        self.finish(c)
        self.keep(c, "nadzor-96")
        self.keep(c, "opozorila-96")

    def test_customers_and_tickets(self):
        self.server.post("/__test/script", {"method": "GET", "path": "/api/tickets/stats",
                                            "body": {"open": 3, "overdue": 1, "unassigned": 0,
                                                     "averageFirstResponseHours": 2.25, "averageResolveHours": 3,
                                                     "resolvedLast30Days": 7}, "times": 3})
        c = harness.Console()
        w = harness.windows_path
        side, tiles = c.dir / "stranka.txt", c.dir / "zahtevki.txt"
        script = ["w", "w", "page:Stranke", "w", "w", "click:cust.search", "type:a", "w", "type:b", "w", "w",
                  "row:0", "w", "w", "w", "dump:" + w(side), "w", "shot:" + w(c.dir / "stranke-96.png"),
                  "page:Zahtevki", "w", "w", "w", "click:tk.seg1", "w", "w", "w", "dump:" + w(tiles), "w",
                  "shot:" + w(c.dir / "zahtevki-96.png"), "expect:konec"]
        self.run_script(c, script)
        searches = [r["query"] for r in self.server.requests_to("/api/customers")]
        self.assertTrue(any("search=a" in q and "search=ab" not in q for q in searches), searches)
        self.assertTrue(any("search=ab" in q for q in searches), searches)
        self.assertEqual(len(self.server.requests_to("/api/customers/cus-1/contacts")), 1)
        devices = [r["query"] for r in self.server.requests_to("/api/devices") if "customerId" in r["query"]]
        self.assertEqual(devices, ["customerId=cus-1&pageSize=500"])
        shown = side.read_text("utf-8").split("\n")
        for text in ("Kontakti", "Naprave", "Dodaj kontakt", "name 1 · kontakt@example.com"):
            self.assertIn(text, shown)
        tickets = [r["query"] for r in self.server.requests_to("/api/tickets")]
        self.assertTrue(any("status=resolved" in q for q in tickets), tickets)
        self.assertGreaterEqual(len(self.server.requests_to("/api/tickets/stats")), 2)
        shown = tiles.read_text("utf-8").split("\n")
        for text in ("Odprti", "Rešeni", "Zaprti", "Odprtih", "Zamujenih", "Brez tehnika", "Prvi odziv", "Do rešitve",
                     "Rešenih v 30 dneh", "3", "2.3 h", "3 h", "7"):
            self.assertIn(text, shown)
        self.finish(c)
        self.keep(c, "stranke-96")
        self.keep(c, "zahtevki-96")

    def test_screenshots_at_144_dpi(self):
        c = harness.Console()
        w = harness.windows_path
        script = ["w", "w"]
        for label, name in PAGES:
            script += ["page:" + label, "w", "w", "w", "w"]
            if label == "Nastavitve":
                script += ["click:pg.tab1", "w", "w"]
            script += ["shot:" + w(c.dir / (name + "-144.png"))]
        script += ["w", "expect:konec"]
        self.run_script(c, script, {"KX_TEST_DPI": "144"})
        self.finish(c)
        for _, name in PAGES:
            self.keep(c, name + "-144")


if __name__ == "__main__":
    unittest.main()
