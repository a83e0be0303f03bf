"""The fake agent's answers to the guided printing repair: its printer check
(the catalogue's "tiskalniki" body wrapped with the tools' catch "Ukaz ni
uspel", so the checks tab's own run of that check is not answered here) and
its five repairs, each known by a line that no other script carries. A repair
puts its part right, so the next check no longer finds it. The printer's name
reaches a repair only base64-encoded; the fake agent decodes it as the script
would. State lives in the agent's record under "printing" (reset with it).
"""
import base64
import re

PRINTER = "Pisarna \u2018Ana\u2019"
TOOL_CATCH = "} catch { Kx 'NAPAKA' 'Ukaz ni uspel' $_.Exception.Message }"
CHECK_LINE = "# pregled: tiskalniki"
NAME_B64 = re.compile(r"FromBase64String\('([A-Za-z0-9+/=]*)'\)")
# Each repair by its one distinctive line.
REPAIRS = (
    ("ChangeStartMode('Automatic')", "spooler"),
    ("Win32_PrintJob", "jobs"),
    ("$p.WorkOffline = $false", "offline"),
    ("'Spooler se ni ustavil'", "folder"),
    ("$p.PrintTestPage()", "test_page"),
)


def check_output(fixed):
    lines = ["KX|OK|Tiskalniški spooler|teče"]
    facts = ["privzeti"]
    if "offline" not in fixed:
        facts.append("nastavljen na »Uporabi brez povezave«")
    facts += ["2 opravil v vrsti", "vrata 192.168.1.50:9100 dosegljiva"]
    lines.append("KX|%s|Tiskalnik %s|%s" % ("OK" if "offline" in fixed else "OPOZ", PRINTER, ", ".join(facts)))
    if "folder" not in fixed:
        lines.append("KX|OPOZ|Mapa spoolerja|3 datotek brez opravil v vrsti: morda zataknjena opravila")
    lines.append("KX|INFO|Ponavljajoča napaka tiskanja: dokument se ni natisnil (2× v 30 dneh)|"
                 "zadnja 14. 12. 09:12: Dokument 12 ni bil natisnjen.")
    lines.append("KX|INFO|Dnevnik tiskanja|Vklopljen: beleži imena dokumentov (zasebnost).")
    return "\n".join(lines) + "\n"


def repair_output(kind, script, printing):
    found = NAME_B64.search(script)
    name = base64.b64decode(found.group(1)).decode("utf-8") if found else None
    if name is not None and name != PRINTER:
        return "KX|NAPAKA|Tiskalnik %s|ni ga več na računalniku\n" % name
    printing.setdefault("fixed", []).append(kind)
    return {
        "spooler": "KX|OK|Spooler|teče\n",
        "jobs": "KX|OK|Tiskalnik %s|preklicanih opravil: 2\n" % name,
        "offline": "KX|OK|Tiskalnik %s|ni več označen kot brez povezave\n" % name,
        "folder": "KX|OK|Mapa spoolerja|izbrisanih datotek: 3 od 3; spooler teče\n",
        "test_page": "KX|OK|Tiskalnik %s|testna stran je poslana; preverite pri stranki, ali je natisnjena\n" % name,
    }[kind]


def answer(script, agent):
    """The output of one of the repair tool's scripts, or None for other scripts."""
    if TOOL_CATCH not in script:
        return None
    printing = agent.setdefault("printing", {})
    if CHECK_LINE in script:
        return check_output(printing.get("fixed", []))
    for line, kind in REPAIRS:
        if line in script:
            return repair_output(kind, script, printing)
    return None
