"""The fixture of `scripts/run.sh`: what a technician trying the console meets.

Two accounts instead of the tests' single one: "tehnik" / "Geslo.123" holds a
technician's usual rights; "skrbnik" / "Geslo.123" holds every right and sees
every administration page. A fleet of 24 computers of six customers, with
their states, health, signed-in users and times relative to the start of the
server, replaces the tests' five devices. The tests never load this file.
"""
import datetime
import json

PASSWORD = "Geslo.123"

TECHNICIAN_RIGHTS = [
    "devices.view", "devices.edit", "devices.connect", "devices.disconnect", "devices.reboot", "devices.shutdown",
    "devices.power", "devices.wake", "devices.diagnostics", "devices.processes", "devices.services",
    "devices.update", "devices.enroll", "devices.message", "devices.script", "files.browse", "files.upload",
    "files.download", "files.modify", "sessions.view", "sessions.control", "sessions.tunnel", "customers.view",
    "customers.edit", "groups.edit", "settings.view", "backups.view", "monitoring.view", "service.view",
    "service.edit", "network.view", "scripts.run", "tickets.view", "tickets.edit", "pcbackups.view",
]

EVERY_RIGHT = TECHNICIAN_RIGHTS + [
    "devices.delete", "users.manage", "roles.manage", "apikeys.manage", "settings.manage", "backups.manage",
    "backups.restore", "updates.manage", "audit.view", "webhooks.manage", "schedules.manage", "data.export",
    "data.import", "service.secrets", "network.manage", "vault.reveal", "vault.edit", "scripts.manage",
    "patches.manage", "software.deploy", "security.manage", "automation.manage", "pcbackups.manage",
]

ACCOUNTS = {
    "tehnik": {"id": "u-tehnik", "username": "tehnik", "displayName": "Tina Tehnik", "email": "tina@example.com",
               "roles": ["Technician"], "permissions": TECHNICIAN_RIGHTS},
    "skrbnik": {"id": "u-skrbnik", "username": "skrbnik", "displayName": "Simon Skrbnik",
                "email": "simon@example.com", "roles": ["Administrator"], "permissions": EVERY_RIGHT},
}

CUSTOMERS = [
    ("c-kovacic", "Kovačič d.o.o.", "Kovačič"),
    ("c-trnovo", "OŠ Trnovo", "Mestna občina Ljubljana"),
    ("c-zobna", "Zobna ambulanta Novak", "Novak s.p."),
    ("c-lekarna", "Lekarna pri Mostu", "Lekarne Center"),
    ("c-mizar", "Mizarstvo Hribar", "Hribar"),
    ("c-racun", "Računovodstvo Zupan", "Zupan d.o.o."),
]

# name, host, customer index, state, health, user, idle seconds (None: nobody signed in), minutes since seen
COMPUTERS = [
    ("Sprejem", "KOV-SPREJEM", 0, "Online", "Healthy", "maja", 40, 0),
    ("Direktor", "KOV-DIREKTOR", 0, "Online", "Warning", "andrej", 1900, 0),
    ("Računovodja", "KOV-RACUN", 0, "Busy", "Healthy", "petra", 10, 0),
    ("Skladišče", "KOV-SKLADISCE", 0, "Offline", "Healthy", None, None, 190),
    ("Zbornica 1", "OST-ZBOR1", 1, "Online", "Healthy", "ucitelj", 120, 0),
    ("Zbornica 2", "OST-ZBOR2", 1, "Online", "Critical", None, None, 0),
    ("Računalnica 12", "OST-RAC12", 1, "Offline", "Warning", None, None, 4 * 1440),
    ("Tajništvo", "OST-TAJNISTVO", 1, "Online", "Healthy", "tajnica", 0, 0),
    ("Ravnatelj", "OST-RAVNATELJ", 1, "Online", "Healthy", "ravnatelj", 3600, 0),
    ("Ordinacija", "ZOB-ORD1", 2, "Online", "Healthy", "dr.novak", 15, 0),
    ("Rentgen", "ZOB-RTG", 2, "Online", "Warning", "asistentka", 600, 0),
    ("Recepcija", "ZOB-RECEPCIJA", 2, "Offline", "Healthy", None, None, 35),
    ("Blagajna 1", "LEK-BLAG1", 3, "Online", "Healthy", "farmacevt", 5, 0),
    ("Blagajna 2", "LEK-BLAG2", 3, "Online", "Healthy", "farmacevt2", 240, 0),
    ("Pisarna vodje", "LEK-VODJA", 3, "Offline", "Critical", None, None, 26 * 60),
    ("Delavnica", "HRIB-DELAVNICA", 4, "Online", "Healthy", "hribar", 7200, 0),
    ("CNC krmilnik", "HRIB-CNC", 4, "Online", "Warning", None, None, 0),
    ("Prenosnik", "HRIB-NB", 4, "Offline", "Healthy", None, None, 12 * 1440),
    ("Zupan 1", "ZUP-01", 5, "Online", "Healthy", "mojca", 20, 0),
    ("Zupan 2", "ZUP-02", 5, "Online", "Healthy", "tomaz", 50, 0),
    ("Zupan 3", "ZUP-03", 5, "Busy", "Healthy", "irena", 0, 0),
    ("Strežnik", "ZUP-SRV", 5, "Online", "Warning", None, None, 0),
    ("Zupan prenosnik", "ZUP-NB1", 5, "Offline", "Healthy", None, None, 3 * 60),
    ("Arhiv", "ZUP-ARHIV", 5, "Offline", "Healthy", None, None, 40 * 1440),
]

FAVOURITES = {"Sprejem", "Ordinacija", "Strežnik"}


def iso(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def fleet(now):
    devices = []
    for n, (name, host, customer, state, health, user, idle, minutes) in enumerate(COMPUTERS):
        cid, cname, company = CUSTOMERS[customer]
        device = {
            "id": "dev-%02d" % (n + 1), "displayName": name, "hostname": host, "customerId": cid,
            "customerName": cname, "companyName": company, "primaryMac": "02:5A:00:00:%02X:%02X" % (customer, n),
            "state": state, "health": health,
            "healthScore": {"Healthy": 96 - n % 5, "Warning": 71 - n % 7, "Critical": 38}[health],
            "osName": "Windows 11 Pro" if n % 4 else "Windows 10 Pro", "agentVersion": "2.4.%d" % (n % 3),
            "localIp": "192.168.%d.%d" % (10 + customer, 20 + n), "publicIp": "193.77.%d.%d" % (customer, 10 + n),
            "registeredAt": iso(now - datetime.timedelta(days=200 - 7 * n)),
            "lastSeenAt": iso(now - datetime.timedelta(minutes=minutes)),
            "isFavorite": name in FAVOURITES, "cpuPercent": (n * 17) % 80 + 3, "ramPercent": (n * 23) % 70 + 20,
        }
        if state != "Offline":
            device["presence"] = {"userName": user, "locked": idle is not None and idle > 3000,
                                  "idleSeconds": idle} if user else {}
        else:
            device["offlineReason"] = "DeviceShutdown" if minutes > 60 else "Unreachable"
        devices.append(device)
    return devices


def apply(state):
    """Called once by server.py --fixture run, after every route module is set up."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    state.extra["signin"]["accounts"] = {name: {"password": PASSWORD, "user": user} for name, user in ACCOUNTS.items()}
    state.extra["shell"]["devices"] = json.loads(json.dumps(fleet(now)))
