"""The main window's start and fleet data: the device list (with computers that
registered twice), the dashboard, notifications, alerts, management jobs, the
mirroring receiver's status, one device's record, favourites and the logout.

state.extra["shell"] holds what a test may change: the device records, the
receiver status mode and the logged-out refresh tokens. Any route's next reply
can be scripted through /__test/script; /__test/requests is the request log.
"""
import hashlib
import json

from aiohttp import web

from auth_guard import auth_state, guard

# Two registrations of one computer (same customer, host in another case, one
# MAC written two ways): the later registration stays. Plus a disabled twin
# that never merges and a record with an unusable MAC.
DEVICES = [
    {"id": "dev-a1", "displayName": "Pisarna 1", "hostname": "PISARNA-1", "customerId": "c1",
     "customerName": "Kovačič d.o.o.", "primaryMac": "AA:BB:CC:DD:EE:FF", "state": "Online",
     "health": "Healthy", "registeredAt": "2026-03-05T09:07:00Z", "lastSeenAt": "2026-03-06T10:00:00Z",
     "isFavorite": False},
    {"id": "dev-b2", "displayName": "Šolski računalnik", "hostname": "solski-pc", "customerId": "c2",
     "customerName": "OŠ Trnovo", "primaryMac": "00-11-22-33-44-55", "state": "Offline",
     "health": "Warning", "registeredAt": "2026-01-01T00:00:00Z", "lastSeenAt": "2026-03-01T08:00:00Z",
     "isFavorite": True},
    {"id": "dev-a2", "displayName": "Pisarna 1 (nova namestitev)", "hostname": "pisarna-1 ", "customerId": "c1",
     "customerName": "Kovačič d.o.o.", "primaryMac": "aabbccddeeff", "state": "Online",
     "health": "Healthy", "registeredAt": "2026-03-05T09:07:00.000001+00:00",
     "lastSeenAt": "2026-03-06T09:00:00Z", "isFavorite": False},
    {"id": "dev-c3", "displayName": "Blagajna", "hostname": "blagajna", "customerId": "c1",
     "customerName": "Kovačič d.o.o.", "primaryMac": "00:00:00:00:00:00", "state": "Busy",
     "health": "Critical", "registeredAt": "2026-02-01T00:00:00Z", "lastSeenAt": "2026-03-06T10:00:00Z"},
    {"id": "dev-c4", "displayName": "Blagajna", "hostname": "blagajna", "customerId": "c1",
     "customerName": "Kovačič d.o.o.", "primaryMac": "00:00:00:00:00:00", "state": "Online",
     "health": "Healthy", "registeredAt": "2026-02-02T00:00:00Z", "lastSeenAt": "2026-03-06T10:00:00Z"},
]

NOTIFICATIONS = [
    {"id": "n1", "title": "Nova naprava", "message": "Pisarna 1 se je registrirala.", "read": False,
     "createdAt": "2026-03-06T09:00:00Z"},
    {"id": "n2", "title": "Posodobitev", "message": "Agent 2.4 je na voljo.", "read": True,
     "createdAt": "2026-03-05T09:00:00Z"},
]


def setup(app, state):
    auth = auth_state(state)
    guarded = guard(auth)
    shell = state.extra.setdefault("shell", {"devices": json.loads(json.dumps(DEVICES)), "receiver": "empty",
                                             "logouts": []})

    async def devices(request):
        page = int(request.query.get("page", "1"))
        size = int(request.query.get("pageSize", "50"))
        listed = shell["devices"]
        if "health" in request.query:  # the monitoring page's two lists
            listed = [d for d in listed if d.get("health") == request.query["health"]]
        items = listed[(page - 1) * size:page * size]
        return web.json_response({"items": items, "total": len(listed), "page": page, "pageSize": size})

    async def dashboard(request):
        if shell.get("dashboard") is not None:
            return web.json_response(shell["dashboard"])
        items = shell["devices"]
        online = sum(1 for d in items if d.get("state") in ("Online", "Busy"))
        return web.json_response({
            "totalDevices": len(items), "onlineDevices": online, "offlineDevices": len(items) - online,
            "staleDevices": 1, "activeSessions": 1, "busyDevices": sum(1 for d in items if d.get("state") == "Busy"),
            "criticalDevices": sum(1 for d in items if d.get("health") == "Critical"),
            "warningDevices": sum(1 for d in items if d.get("health") == "Warning"),
            "outdatedAgents": 2, "unreadAlerts": 1,
            "health": {"serverVersion": "3.8.1", "startedAt": "2026-03-06T07:30:00Z", "components": [
                {"name": "Database", "status": "Healthy", "detail": "PostgreSQL 16, 42 ms"},
                {"name": "Storage", "status": "Warning", "detail": "Prostega je še 12 %."},
                {"name": "Backups", "status": "Healthy", "detail": "Zadnja kopija je uspela."}]},
            "lastBackup": {"status": "Succeeded", "startedAt": "2026-03-06T02:00:00Z"},
            "recentDevices": [{k: d.get(k) for k in ("id", "displayName", "customerName", "state", "health",
                                                     "lastSeenAt")} | {"healthScore": 60 if d.get("health") != "Healthy" else 97}
                              for d in items[:6]],
            "recentSessions": [{"deviceName": "Pisarna 1", "userName": "tehnik", "durationSeconds": 3725},
                               {"deviceName": "Blagajna", "userName": "ana", "durationSeconds": 59},
                               {"deviceName": "Šolski računalnik", "userName": "", "durationSeconds": None}]})

    async def notifications(request):
        return web.json_response(NOTIFICATIONS)

    async def notifications_read_all(request):
        return web.json_response({})

    async def notifications_delete(request):
        return web.Response(status=204)

    async def alerts(request):
        return web.json_response({"items": [{"id": "al1", "deviceId": "dev-c3", "deviceName": "Blagajna",
                                             "severity": "Critical", "kind": "disk", "ruleName": "Disk skoraj poln",
                                             "detail": "Disk je skoraj poln.", "critical": True,
                                             "message": "Disk je skoraj poln."}]})

    async def management_jobs(request):
        return web.json_response({"items": [{"id": "job1", "name": "Varnostna kopija", "status": "Running"}]})

    async def ravik_status(request):
        mode = shell["receiver"]
        if mode == "unauthorized":
            return web.json_response({"title": "Ni dovoljeno."}, status=401)
        if mode == "receiver":
            return web.json_response({"server": "ravik.test", "receiver": {"sha256": "AB" * 32, "size": 1234}})
        if mode in ("package", "package-longer"):
            # The package a test serves at /api/ravik/receiver, as the server describes it.
            data = state.extra.get("ravik_package", {}).get("bytes") or b""
            size = len(data) + (1 if mode == "package-longer" else 0)
            return web.json_response({"server": "ravik.test",
                                      "receiver": {"sha256": hashlib.sha256(data).hexdigest().upper(), "size": size}})
        return web.json_response({})

    async def favourite(request):
        device_id = request.match_info["id"]
        for d in shell["devices"]:
            if d["id"] == device_id:
                d["isFavorite"] = request.method == "PUT"
                return web.json_response({})
        return web.json_response({"title": "Naprava ne obstaja."}, status=404)

    async def device_record(request):
        """The device page's record: the list row as "summary", with the record's own members."""
        device_id = request.match_info["id"]
        for d in shell["devices"]:
            if d["id"] == device_id:
                return web.json_response({"id": device_id, "summary": d, "updateChannel": "Stable",
                                          "primaryMac": d.get("primaryMac")})
        return web.json_response({"title": "Naprava ne obstaja."}, status=404)

    async def logout(request):
        # Recorded whatever the token says: a sign-out must reach the server even when stale.
        try:
            body = await request.json()
        except ValueError:
            body = None
        shell["logouts"].append(body)
        token = body.get("refreshToken") if isinstance(body, dict) else None
        auth["refresh"].discard(token)
        return web.json_response({})

    async def control(request):
        """POST {"receiver": "empty"|"receiver"|"package"|"package-longer"|"unauthorized", "devices": [...]}; GET the logouts."""
        if request.method == "POST":
            wanted = await request.json()
            if "receiver" in wanted:
                shell["receiver"] = wanted["receiver"]
            if "devices" in wanted:
                shell["devices"] = wanted["devices"]
            if "dashboard" in wanted:
                shell["dashboard"] = wanted["dashboard"]
            if wanted.get("reset"):
                shell.update({"devices": json.loads(json.dumps(DEVICES)), "receiver": "empty", "logouts": [],
                              "dashboard": None})
        return web.json_response({"logouts": shell["logouts"], "receiver": shell["receiver"]})

    app.router.add_get("/api/devices", guarded(devices))
    app.router.add_get("/api/dashboard", guarded(dashboard))
    app.router.add_get("/api/notifications", guarded(notifications))
    app.router.add_post("/api/notifications/read-all", guarded(notifications_read_all))
    app.router.add_delete("/api/notifications", guarded(notifications_delete))
    app.router.add_get("/api/alerts", guarded(alerts))
    app.router.add_get("/api/management/jobs", guarded(management_jobs))
    app.router.add_get("/api/ravik/status", guarded(ravik_status))
    app.router.add_get("/api/devices/{id}", guarded(device_record))
    app.router.add_put("/api/devices/{id}/favorite", guarded(favourite))
    app.router.add_delete("/api/devices/{id}/favorite", guarded(favourite))
    app.router.add_post("/api/auth/logout", logout)
    app.router.add_route("*", "/__test/shell", control)
