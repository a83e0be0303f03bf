"""Agent commands: POST /api/devices/{id}/commands/{command}. The server relays
a command to the agent and answers {"success": true, "data": ...}; this fake
agent knows the device page's lists, one customer's folders (fs.list), its
diagnostics, script runs and live metrics, and answers every other command with
no data. Tests script other replies (failures, odd shapes) through /__test/script.
"""
import asyncio
import base64
import datetime
import re

from aiohttp import web

import agent_reboot
import agent_scripts
import routes_periphery

PROCESSES = [
    {"name": "notepad.exe", "pid": 4242, "cpuPercent": 0.1, "workingSetBytes": 8388608, "sessionId": 1,
     "path": "C:\\Windows\\notepad.exe"},
    {"name": "explorer.exe", "pid": 4120, "cpuPercent": 1.5, "workingSetBytes": 94371840, "sessionId": 1,
     "path": "C:\\Windows\\explorer.exe"},
    {"name": "svchost.exe", "pid": 912, "cpuPercent": 0.2, "workingSetBytes": 20971520, "sessionId": 0,
     "path": "C:\\Windows\\System32\\svchost.exe"},
]
SERVICES = [
    {"displayName": "Tiskalniška vrsta", "name": "Spooler", "status": "Running", "startType": "Automatic"},
    {"displayName": "Windows Update", "name": "wuauserv", "status": "Stopped", "startType": "Manual"},
]
SOFTWARE = [
    {"name": "7-Zip 23.01", "version": "23.01", "publisher": "Igor Pavlov", "installDate": "2024-03-02",
     "sizeBytes": 5767168},
]
EVENTS = [
    {"time": "2026-12-14T08:15:02Z", "level": "Warning", "source": "Disk", "eventId": 51,
     "message": "Med postopkom ostranjevanja je bila zaznana napaka."},
]
# The customer's folders: entries in the agent's own order (the console sorts them).
FOLDERS = {
    "C:\\Users\\Ana\\Desktop": {"parent": "C:\\Users\\Ana", "entries": [
        {"name": "b.txt", "fullPath": "C:\\Users\\Ana\\Desktop\\b.txt", "isDirectory": False, "sizeBytes": 2048,
         "modified": "2026-03-05T09:07:31Z"},
        {"name": "A", "fullPath": "C:\\Users\\Ana\\Desktop\\A", "isDirectory": True,
         "modified": "2026-03-01T10:00:00Z"},
        {"name": "a", "fullPath": "C:\\Users\\Ana\\Desktop\\a", "isDirectory": True},
        {"name": "C.txt", "fullPath": "C:\\Users\\Ana\\Desktop\\C.txt", "isDirectory": False, "sizeBytes": 5},
        {"name": "..\\poro:čilo?.txt", "fullPath": "C:\\Users\\Ana\\Desktop\\porocilo.txt", "isDirectory": False,
         "sizeBytes": 12},
    ]},
    "C:\\Users\\Ana": {"parent": "C:\\Users", "entries": [
        {"name": "Desktop", "fullPath": "C:\\Users\\Ana\\Desktop", "isDirectory": True},
        {"name": "ntuser.dat", "fullPath": "C:\\Users\\Ana\\ntuser.dat", "isDirectory": False, "sizeBytes": 1048576},
    ]},
    "C:\\": {"entries": [{"name": "Users", "fullPath": "C:\\Users", "isDirectory": True}]},
}
DIAGNOSTICS = {"pendingReboot": True, "windowsUpdateService": "Running",
               "checks": [{"name": "Disk", "passed": True, "detail": "OK"},
                          {"name": "Čas", "passed": False, "detail": "Ura zaostaja 3 minute."}]}
LISTS = {
    "process.list": PROCESSES,
    "service.list": SERVICES,
    "software.list": SOFTWARE,
    "eventlog.query": EVENTS,
    "fs.places": [{"name": "Namizje", "path": "C:\\Users\\Ana\\Desktop"}],
    "fs.drives": [{"name": "C:\\"}],
}


def guard_reply(agent, script):
    """The safe change's four guard scripts, told apart by what each alone
    does; the guards open on this fake device are kept by label. None for
    any other script."""
    guards = agent.setdefault("guards", {})
    label = re.search(r"^\$id = '([0-9a-fA-F]{8})'$", script, re.M)
    if "# ---- sprememba ----" in script and "Register-ScheduledTask" in script and label:
        if agent.get("arm_fails"):
            return {"output": "Register-ScheduledTask : Dostop je zavrnjen.\r\n", "exitCode": 1}
        minutes = int(re.search(r"AddMinutes\((\d+)\)", script).group(1))
        at = (datetime.datetime.now() + datetime.timedelta(minutes=minutes)).strftime("%H:%M:%S")
        guards[label.group(1)] = at
        return {"output": "VAROVALKA PRIPRAVLJENA %s: sama se povrne ob %s\r\nsprememba izvedena\r\n"
                % (label.group(1), at), "exitCode": 0}
    if label and "Start-ScheduledTask" in script:
        if guards.pop(label.group(1), None) is None:
            return {"output": "VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\r\n", "exitCode": 0}
        return {"output": "Povrnitev se je začela: 16.12.2026 3:00:00\r\nPovrnitev je končana: 16.12.2026 "
                          "3:00:02\r\n", "exitCode": 0}
    if label and "Unregister-ScheduledTask -TaskName $name -Confirm:$false" in script:
        if guards.pop(label.group(1), None) is None:
            return {"output": "VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\r\n", "exitCode": 0}
        return {"output": "POTRJENO: sprememba ostane, varovalka je odstranjena.\r\n", "exitCode": 0}
    if "-TaskName 'KXSafe-*'" in script:
        if not guards:
            return {"output": "Ni odprtih varovalk.\r\n", "exitCode": 0}
        return {"output": "".join("KXSafe-%s | povrnitev ob %s | stanje Ready\r\n" % g for g in guards.items()),
                "exitCode": 0}
    if agent.get("path_ok") and "$Server = '" in script:
        # The path to the server after a change, as the check prints it when all is well
        # (without "path_ok" the checks' canned "pot" answers).
        return {"output": "KX|OK|DNS|strežnik najden\r\nKX|OK|TCP|vrata odprta\r\nKX|OK|TLS|potrdilo v redu\r\n",
                "exitCode": 0}
    return None


def setup(app, state):
    auth = state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})

    async def command(request):
        value = request.headers.get("Authorization", "")
        if not (value.startswith("Bearer ") and value[7:] in auth["access"]):
            return web.json_response({"title": "Prijava je potekla."}, status=401)
        name = request.match_info["command"]
        if name == "console.install":
            # The console installation is posted without a body.
            if await request.read():
                return web.json_response({"title": "Telo ni pričakovano."}, status=400)
            state.count("agent-command")
            return web.json_response({"success": True, "data": None})
        if name == "fs.places":
            # Asked directly with an empty object; tests set the customer's folders.
            state.count("agent-command")
            return web.json_response({"success": True, "data": state.extra.get("places", LISTS["fs.places"])})
        try:
            body = await request.json()
        except ValueError:
            return web.json_response({"title": "Telo zahteve ni JSON."}, status=400)
        if not isinstance(body, dict) or "args" not in body:
            return web.json_response({"title": "Manjka \"args\"."}, status=400)
        state.count("agent-command")
        agent = state.extra.setdefault("agent", {"bodies": []})
        agent["bodies"].append({"id": request.match_info["id"], "command": name, "body": body})
        rebooting = agent_reboot.reply(name, body, agent)
        if rebooting is not None:
            return web.json_response(rebooting)
        if name == "fs.list":
            path = (body.get("args") or {}).get("path") if isinstance(body.get("args"), dict) else None
            if path is None:
                return web.json_response({"success": True, "data": None})
            folder = FOLDERS.get(path)
            if folder is None:
                return web.json_response({"success": False, "error": "Mapa ne obstaja."})
            return web.json_response({"success": True, "data": dict(folder, path=path)})
        if name == "diagnostics.run":
            # The agent wraps the result in "data" once more, or not, as the test asks.
            if agent.get("diagnostics_wrapped", True):
                return web.json_response({"success": True, "data": {"data": DIAGNOSTICS}})
            return web.json_response({"success": True, "data": DIAGNOSTICS})
        if name == "script.run":
            script = (body.get("args") or {}).get("script") if isinstance(body.get("args"), dict) else None
            guard = guard_reply(agent, script) if isinstance(script, str) else None
            if guard is not None:
                return web.json_response({"success": True, "data": dict(guard, durationMs=640, timedOut=False)})
            canned = agent_scripts.answer(body, agent)
            if canned is not None:
                # Runs overlap only if the console sends one before the last answered.
                agent["in_flight"] = agent.get("in_flight", 0) + 1
                agent["max_in_flight"] = max(agent.get("max_in_flight", 0), agent["in_flight"])
                try:
                    await asyncio.sleep(agent_scripts.delay(body, agent))
                finally:
                    agent["in_flight"] -= 1
                return web.json_response(canned)
            return web.json_response({"success": True, "data": {
                "output": "OK", "exitCode": 0, "durationMs": 812, "timedOut": False}})
        if name == "metrics.live":
            return web.json_response({"success": True, "data": {"enabled": True}})
        if name == "screen.preview":
            # A real JPEG, made once per server with ffmpeg.
            if "preview_jpeg" not in state.extra:
                state.extra["preview_jpeg"] = routes_periphery.make_jpeg() or b""
            state.extra.setdefault("previews", []).append({"id": request.match_info["id"], "body": body})
            return web.json_response({"success": True, "data": {
                "jpegBase64": base64.b64encode(state.extra["preview_jpeg"]).decode("ascii")}})
        return web.json_response({"success": True, "data": LISTS.get(name)})

    async def previews(request):
        return web.json_response(state.extra.get("previews", []))

    async def agent_control(request):
        """POST {"reset", "diagnostics_wrapped", "arm_fails", "path_ok", "check_timeouts", "inventory_output",
        "check_delay", "check_delays",
        "reboot_down_probes", "reboot_boot_changes"}; GET the commands' bodies as received (and the guards open on the fake device)."""
        agent = state.extra.setdefault("agent", {"bodies": []})
        if request.method == "POST":
            wanted = await request.json()
            if wanted.get("reset"):
                agent.clear()
                agent["bodies"] = []
            if "diagnostics_wrapped" in wanted:
                agent["diagnostics_wrapped"] = wanted["diagnostics_wrapped"]
            if "arm_fails" in wanted:
                agent["arm_fails"] = wanted["arm_fails"]
            for key in ("path_ok", "check_timeouts", "inventory_output", "check_delay", "check_delays",
                        "reboot_down_probes", "reboot_boot_changes"):
                if key in wanted:
                    agent[key] = wanted[key]
        return web.json_response(agent)

    app.router.add_post("/api/devices/{id}/commands/{command}", command)
    app.router.add_get("/__test/previews", previews)
    app.router.add_route("*", "/__test/agent", agent_control)
