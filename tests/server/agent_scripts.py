"""The fake agent's answers to the device scripts of the checks tab: each check
is recognised by its distinctive first line ("# pregled: <id>") and answered
with canned "KX|" output; the printer inventory script by its JSON line.
Tests choose checks that time out and how long each takes through /__test/agent
{"check_timeouts": [...], "check_delay": s, "check_delays": {id: s}}.
The settings snapshot script is told by its first line ("# posnetek nastavitev");
tests set its Run values through /__test/snapshot.
"""
import json
import re

import agent_printing

CHECK_LINE = re.compile(r"^# pregled: ([a-z-]+)\s*$", re.M)
INVENTORY_LINE = "ConvertTo-Json -InputObject ([ordered]@{ printers = $list })"

# One error and two warnings on "pot", a warning on "diski", all else in order.
CANNED = {
    "pot": "KX|INFO|Kartica: Intel Ethernet|192.168.1.20, DHCP, prehod 192.168.1.1, DNS 192.168.1.1\n"
           "KX|OPOZ|Prehod 192.168.1.1|ne odgovarja na ping\n"
           "KX|OPOZ|Ena sama pot ven|ni nadomestne poti\n"
           "KX|NAPAKA|TLS do strežnika|certifikat ni zaupanja vreden\n"
           "KX|OK|DNS: vuvi.example.si|127.0.0.1 v 3 ms\n",
    "diski": "KX|OK|Disk 0 Samsung SSD 512 GB|zdravje Healthy, obraba 3 %\n"
             "KX|OPOZ|Nosilec C:|prosto 9 GB (8 %)\n",
}
PRINTERS = {"printers": [
    {"name": "HP LaserJet", "driver": "HP Universal", "port": "IP_192.168.1.50", "ip": "192.168.1.50",
     "host": "192.168.1.50", "driverVersion": "61.250.1.24832", "shared": False, "isDefault": True,
     "status": "Normal", "kind": "Local", "smuggled": "x" * 100},
]}


SNAPSHOT_LINE = re.compile(r"^# posnetek nastavitev\s*$", re.M)
SNAPSHOT_RUN = ['OneDrive = "C:\\Users\\Ana\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe" /background']
SNAPSHOT = [
    ("Omrežje", "IP Intel(R) Ethernet Connection I219-LM: 192.168.1.20 (DHCP)"),
    ("Omrežje", "prehod 192.168.1.1"),
    ("Omrežje", "DNS Intel(R) Ethernet Connection I219-LM: 192.168.1.1, 1.1.1.1"),
    ("Požarni zid", "Domain: vklopljen, privzeto dohodno Block"),
    ("Požarni zid", "Private: vklopljen, privzeto dohodno Block"),
    ("Požarni zid", "Public: IZKLOPLJEN, privzeto dohodno Block"),
    ("Skrbniki", "PC-ANA\\Administrator"),
    ("Skrbniki", "PC-ANA\\Ana"),
    ("Oddaljeno namizje", "izklopljeno"),
    ("Datoteka hosts", "127.0.0.1 tiskalnik.local"),
    ("Deljene mape", "Skupno = D:\\Skupno"),
    ("Samodejne storitve", "Spooler"),
    ("Samodejne storitve", "VuviAgent"),
    ("Samodejne storitve", "WinDefend"),
    ("Pravila požarnega zidu", "Vuvi oddaljena pomoč"),
    ("Načrtovana opravila", "\\Varnostna kopija (onemogočeno)"),
    ("Programi", "7-Zip 23.01 (x64) 23.01"),
    ("Programi", "Mozilla Firefox (x64 sl) 121.0"),
]


def snapshot_answer(script, agent):
    """The snapshot script's canned output, its Run values as the test set them; None for other scripts."""
    if not SNAPSHOT_LINE.search(script):
        return None
    items = SNAPSHOT + [("Zagonski programi", v) for v in agent.get("snapshot_run", SNAPSHOT_RUN)]
    output = "".join("KX|INFO|%s|%s\r\n" % item for item in items)
    return {"success": True, "data": {"output": output, "exitCode": 0, "durationMs": 2100, "timedOut": False}}


def check_id(script):
    found = CHECK_LINE.search(script or "")
    return found.group(1) if found else None


def delay(body, agent):
    """Seconds the fake agent takes: "check_delays" by check id, else "check_delay"."""
    args = body.get("args") if isinstance(body.get("args"), dict) else {}
    check = check_id(args.get("script") if isinstance(args.get("script"), str) else "")
    return agent.get("check_delays", {}).get(check, agent.get("check_delay", 0.1))


def answer(body, agent):
    """The reply to one script.run body, or None for scripts of others."""
    args = body.get("args") if isinstance(body.get("args"), dict) else {}
    script = args.get("script") if isinstance(args.get("script"), str) else ""
    if INVENTORY_LINE in script:
        output = agent.get("inventory_output", json.dumps(PRINTERS, ensure_ascii=False))
        return {"success": True, "data": {"output": output, "exitCode": 0, "durationMs": 640, "timedOut": False}}
    printing = agent_printing.answer(script, agent)
    if printing is not None:
        return {"success": True, "data": {"output": printing, "exitCode": 0, "durationMs": 300, "timedOut": False}}
    snapshot = snapshot_answer(script, agent)
    if snapshot is not None:
        return snapshot
    check = check_id(script)
    if check is None:
        return None
    if check in agent.get("check_timeouts", []):
        return {"success": False, "error": "Agent ni odgovoril v %d s." % body.get("timeoutSeconds", 0)}
    output = CANNED.get(check, "KX|OK|%s|v redu\n" % check)
    return {"success": True, "data": {"output": output, "exitCode": 0, "durationMs": 300, "timedOut": False}}
