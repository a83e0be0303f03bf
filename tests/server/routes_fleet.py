"""Connecting to a busy device and joining another technician's session, and
the approval of new computers.

A device marked busy (POST /__test/fleet {"busy": [ids]}) refuses a connect
with 409 and the code "device_busy" (the connect route reads fleet["busy"]),
until a join request for it is allowed. A join request answers the status
"initial" and then, one poll after another, the statuses of "polls" (the last
one repeats). Answers to incoming join requests and the devices enabled,
revoked and deleted are recorded for the tests.
"""
import json

from aiohttp import web

from auth_guard import auth_state, guard


def fresh():
    return {"busy": [], "joined": [], "initial": "pending", "polls": ["allowed"], "join_requests": {},
            "responses": [], "enabled": [], "revoked": [], "deleted": []}


def setup(app, state):
    guarded = guard(auth_state(state))
    fleet = state.extra.setdefault("fleet", fresh())

    def status_of(entry):
        if entry["status"] == "allowed" and entry["device"] not in fleet["joined"]:
            fleet["joined"].append(entry["device"])
        return {"id": entry["id"], "status": entry["status"], "deviceId": entry["device"]}

    async def join_request(request):
        device = request.match_info["id"]
        jid = "jr-%d" % (len(fleet["join_requests"]) + 1)
        entry = {"id": jid, "device": device, "status": fleet["initial"], "polls": list(fleet["polls"])}
        fleet["join_requests"][jid] = entry
        return web.json_response(status_of(entry))

    async def join_poll(request):
        entry = fleet["join_requests"].get(request.match_info["id"])
        if entry is None:
            return web.json_response({"title": "Zahteva ne obstaja."}, status=404)
        if entry["polls"]:
            entry["status"] = entry["polls"].pop(0) if len(entry["polls"]) > 1 else entry["polls"][0]
        return web.json_response(status_of(entry))

    async def join_respond(request):
        try:
            body = await request.json()
        except ValueError:
            return web.json_response({"title": "Telo zahteve ni JSON."}, status=400)
        fleet["responses"].append({"id": request.match_info["id"], "body": body})
        return web.json_response({})

    def device_entry(device_id):
        shell = state.extra.get("shell", {})
        for d in shell.get("devices", []):
            if d.get("id") == device_id:
                return shell, d
        return shell, None

    async def enable(request):
        device_id = request.match_info["id"]
        fleet["enabled"].append(device_id)
        _, d = device_entry(device_id)
        if d is not None:
            d["isDisabled"] = False
            d["tags"] = [t for t in d.get("tags", []) if str(t).lower() != "awaiting-approval"]
        return web.json_response({"ok": True})

    async def revoke(request):
        fleet["revoked"].append(request.match_info["id"])
        return web.json_response({"ok": True})

    async def delete(request):
        device_id = request.match_info["id"]
        fleet["deleted"].append(device_id)
        shell, d = device_entry(device_id)
        if d is not None:
            shell["devices"].remove(d)
        return web.Response(status=204)

    async def control(request):
        """POST: any of "busy", "initial", "polls", "reset"; both methods return the record."""
        if request.method == "POST":
            wanted = await request.json()
            if wanted.get("reset"):
                fleet.clear()
                fleet.update(fresh())
            for key in ("busy", "initial", "polls"):
                if key in wanted:
                    fleet[key] = wanted[key]
        return web.json_response(json.loads(json.dumps(fleet)))

    app.router.add_post("/api/devices/{id}/join-request", guarded(join_request))
    app.router.add_get("/api/join-requests/{id}", guarded(join_poll))
    app.router.add_post("/api/join-requests/{id}/respond", guarded(join_respond))
    app.router.add_post("/api/devices/{id}/enable", guarded(enable))
    app.router.add_post("/api/devices/{id}/revoke", guarded(revoke))
    app.router.add_delete("/api/devices/{id}", guarded(delete))
    app.router.add_route("*", "/__test/fleet", control)
