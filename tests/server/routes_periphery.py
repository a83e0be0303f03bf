"""The main window's periphery and the fleet views: uploads of the file actions
(the multipart form parsed and its bytes kept for comparison), local scripts,
imports, the notes search, the camera portal's sign-in link, two-step
enrolment, the wall, tickets and device edits.

state.extra["periphery"] holds what the tests read back through GET /__test/periphery
(uploads, imports, scripts, ticket and device changes); POST /__test/periphery
{"reset": true} empties it. Replies of any route can still be scripted through
/__test/script.
"""
import base64
import copy
import hashlib
import json
import os
import subprocess
import tempfile

from aiohttp import web

PORTAL = "https://kamere.velostran.invalid"

WALL = [
    {"deviceId": "dev-a1", "deviceName": "Pisarna 1", "customerName": "Kovačič d.o.o.", "companyName": "Kovačič",
     "osName": "Windows 11 Pro", "online": True, "sessionActive": False, "helpRequested": False, "user": "ana",
     "locked": False, "localIp": "10.0.0.11", "cpu": 12.4, "ram": 55, "health": "Healthy",
     "lastSeenAt": "2026-03-06T10:00:00Z"},
    {"deviceId": "dev-b2", "deviceName": "Šolski računalnik", "customerName": "OŠ Trnovo", "companyName": "OŠ Trnovo",
     "osName": "Windows 10", "online": False, "health": "Warning", "lastSeenAt": "2026-03-01T08:00:00Z"},
    {"deviceId": "dev-c3", "deviceName": "Blagajna", "customerName": "Kovačič d.o.o.", "companyName": "Kovačič",
     "osName": "Windows 11", "online": True, "sessionActive": True, "helpRequested": True, "user": "blagajnik",
     "locked": True, "localIp": "10.0.0.12", "cpu": 80, "ram": 91, "health": "Critical",
     "lastSeenAt": "2026-03-06T10:00:00Z"},
]

TICKETS = [
    {"id": "tk-1", "code": "Z-101", "title": "Tiskalnik ne tiska", "status": "new", "priority": "high",
     "dueAt": "2026-03-07T10:00:00Z", "customerName": "Kovačič d.o.o.", "requesterName": "Ana",
     "assignedToName": "", "description": "Tiskalnik v pisarni ne tiska od jutra.", "deviceId": "dev-a1",
     "deviceName": "Pisarna 1"},
    {"id": "tk-2", "code": "Z-102", "title": "Geslo", "status": "in-progress", "priority": "normal",
     "customerName": "OŠ Trnovo", "requesterName": "Marko", "assignedToName": "tehnik",
     "description": "Pozabljeno geslo."},
]


def make_jpeg():
    """A real JPEG made now with ffmpeg; None when ffmpeg is missing."""
    out = os.path.join(tempfile.mkdtemp(prefix="vv-jpeg-"), "zaslon.jpg")
    try:
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=1",
                        "-frames:v", "1", "-y", out], check=True, stdin=subprocess.DEVNULL, timeout=60)
        with open(out, "rb") as f:
            return f.read()
    except (OSError, subprocess.SubprocessError):
        return None


def parse_multipart(content_type, body):
    """(field name, file name, bytes) of every part of a multipart/form-data body."""
    boundary = None
    for piece in content_type.split(";"):
        piece = piece.strip()
        if piece.startswith("boundary="):
            boundary = piece[len("boundary="):].strip('"')
    if not boundary:
        return None
    delimiter = b"--" + boundary.encode("ascii")
    parts = []
    chunks = body.split(b"\r\n" + delimiter)
    first = chunks[0]
    if not first.startswith(delimiter):
        return None
    chunks[0] = first[len(delimiter):]
    for chunk in chunks:
        if chunk.startswith(b"--"):
            break
        if not chunk.startswith(b"\r\n"):
            return None
        head, sep, data = chunk[2:].partition(b"\r\n\r\n")
        if not sep:
            return None
        name = filename = None
        for line in head.decode("utf-8", "replace").split("\r\n"):
            if line.lower().startswith("content-disposition:"):
                for item in line.split(";")[1:]:
                    key, _, value = item.strip().partition("=")
                    value = value.strip('"')
                    if key == "name":
                        name = value
                    elif key == "filename":
                        filename = value
        parts.append((name, filename, data))
    return parts


def setup(app, state):
    auth = state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})
    fleet = state.extra.setdefault("periphery", {})

    def reset():
        fleet.clear()
        fleet.update({"uploads": [], "imports": [], "scripts": [], "approved": [], "ticket_changes": [],
                      "comments": [], "device_edits": [], "notes_searches": [],
                      "tickets": copy.deepcopy(TICKETS), "comments_by_ticket": {"tk-1": [
                          {"author": "Ana", "internal": False, "at": "2026-03-06T09:00:00Z",
                           "text": "Pozdravljeni, tiskalnik ne dela.", "fromCustomer": True}]}})
    reset()

    def signed_in(request):
        value = request.headers.get("Authorization", "")
        return value.startswith("Bearer ") and value[7:] in auth["access"]

    def guarded(handler, counted=None):
        """Signed-in only; `counted` ("METHOD /pattern") keeps the page routes' counter of that route."""
        async def wrapped(request):
            if not signed_in(request):
                return web.json_response({"title": "Prijava je potekla."}, status=401)
            if counted:
                state.count("page " + counted)
            return await handler(request)
        return wrapped

    async def backup_import(request):
        body = await request.read()
        parts = parse_multipart(request.headers.get("Content-Type", ""), body)
        if not parts:
            return web.json_response({"title": "Obrazec ni veljaven."}, status=400)
        name, filename, data = parts[0]
        boundary = request.headers.get("Content-Type", "").partition("boundary=")[2].strip('"')
        fleet["uploads"].append({"field": name, "fileName": filename, "size": len(data),
                                 "sha256": hashlib.sha256(data).hexdigest(), "parts": len(parts),
                                 "boundary": boundary})
        return web.json_response({"ok": True, "fileName": filename, "size": len(data)})

    async def scripts_add(request):
        body = await request.json()
        fleet["scripts"].append(body)
        return web.json_response({"id": "scr-%d" % len(fleet["scripts"]), "name": body.get("name")})

    async def script_approve(request):
        fleet["approved"].append(request.match_info["id"])
        return web.json_response({"approved": True})

    async def customers_import(request):
        body = await request.read()
        fleet["imports"].append({"contentType": request.headers.get("Content-Type", ""),
                                 "sha256": hashlib.sha256(body).hexdigest(), "size": len(body)})
        return web.json_response({"imported": 2})

    async def search_notes(request):
        body = await request.json()
        fleet["notes_searches"].append(body)
        text = str(body.get("text", "")).lower()
        hits = [{"deviceId": "dev-a1", "deviceName": "Pisarna 1", "excerpt": "Tiskalnik  je\n  v  pisarni."}]
        return web.json_response([h for h in hits if text in h["excerpt"].lower() or text in "tiskalnik"])

    async def tessol_login(request):
        body = await request.json()
        customer = body.get("customerId") if isinstance(body, dict) else None
        return web.json_response({"url": "%s/vuvi-prijava?t=enkratni-%s" % (PORTAL, customer)})

    async def mfa_setup(request):
        return web.json_response({"secret": "JBSWY3DPEHPK3PXP", "otpauthUrl": "otpauth://totp/x"})

    async def mfa_enable(request):
        body = await request.json()
        if body.get("code") != "123456":
            return web.json_response({"title": "Koda ni pravilna."}, status=400)
        fleet["mfa_enabled"] = True
        return web.json_response({"recoveryCodes": ["aaaa-1111", "bbbb-2222"]})

    async def me(request):
        """The signed-in user's record, read again after enrolment."""
        return web.json_response({"id": "u-tehnik", "username": "tehnik", "displayName": "Tehnik Test",
                                  "roles": ["Tehnik"], "permissions": ["devices.view"], "authSource": "Local",
                                  "mfaEnabled": bool(fleet.get("mfa_enabled"))})

    async def wall(request):
        return web.json_response(WALL)

    async def ticket_stats(request):
        return web.json_response({"open": 2, "new": 1, "inProgress": 1, "waitingCustomer": 0, "overdue": 0,
                                  "resolvedToday": 0})

    async def tickets(request):
        return web.json_response([t for t in fleet["tickets"] if t["status"] not in ("resolved", "closed")])

    async def ticket_one(request):
        tid = request.match_info["id"]
        for t in fleet["tickets"]:
            if t["id"] == tid:
                return web.json_response({"ticket": t, "comments": fleet["comments_by_ticket"].get(tid, [])})
        return web.json_response({"title": "Zahtevek ne obstaja."}, status=404)

    async def ticket_put(request):
        tid = request.match_info["id"]
        body = await request.json()
        fleet["ticket_changes"].append({"id": tid, "body": body})
        for t in fleet["tickets"]:
            if t["id"] == tid:
                if "status" in body:
                    t["status"] = body["status"]
                if "priority" in body:
                    t["priority"] = body["priority"]
                if body.get("assignToMe"):
                    t["assignedToName"] = "tehnik"
                return web.json_response(t)
        return web.json_response({"title": "Zahtevek ne obstaja."}, status=404)

    async def ticket_comment(request):
        tid = request.match_info["id"]
        body = await request.json()
        fleet["comments"].append({"id": tid, "body": body})
        fleet["comments_by_ticket"].setdefault(tid, []).append(
            {"author": "tehnik", "internal": bool(body.get("internal")), "at": "2026-03-06T11:00:00Z",
             "text": body.get("text", ""), "fromCustomer": False})
        return web.json_response({"ok": True})

    async def device_put(request):
        body = await request.json()
        fleet["device_edits"].append({"id": request.match_info["id"], "body": body})
        # The listed device takes the edit, so the list and the device record show it afterwards.
        for d in state.extra.get("shell", {}).get("devices", []):
            if d.get("id") == request.match_info["id"] and isinstance(body, dict):
                for key in ("displayName", "customerId", "groupId", "tags", "updateChannel"):
                    if key in body:
                        d[key] = body[key]
        return web.json_response({"ok": True})

    async def control(request):
        if request.method == "POST":
            wanted = await request.json()
            if wanted.get("reset"):
                reset()
        return web.json_response({k: v for k, v in fleet.items() if k not in ("tickets",)})

    app.router.add_post("/api/backups/import", guarded(backup_import, "POST /api/backups/import"))
    app.router.add_post("/api/scripts", guarded(scripts_add, "POST /api/scripts"))
    app.router.add_post("/api/scripts/{id}/approve", guarded(script_approve, "POST /api/scripts/{id}/approve"))
    app.router.add_post("/api/import/customers", guarded(customers_import))
    app.router.add_post("/api/devices/search-notes", guarded(search_notes))
    app.router.add_post("/api/tessol/login-token", guarded(tessol_login))
    app.router.add_post("/api/auth/mfa/setup", guarded(mfa_setup))
    app.router.add_post("/api/auth/mfa/enable", guarded(mfa_enable))
    app.router.add_get("/api/auth/me", guarded(me))
    app.router.add_get("/api/wall", guarded(wall))
    app.router.add_get("/api/tickets/stats", guarded(ticket_stats))
    app.router.add_get("/api/tickets", guarded(tickets))
    app.router.add_get("/api/tickets/{id}", guarded(ticket_one))
    app.router.add_put("/api/tickets/{id}", guarded(ticket_put, "PUT /api/tickets/{id}"))
    app.router.add_post("/api/tickets/{id}/comments", guarded(ticket_comment, "POST /api/tickets/{id}/comments"))
    app.router.add_put("/api/devices/{id}", guarded(device_put, "PUT /api/devices/{id}"))
    app.router.add_route("*", "/__test/periphery", control)
