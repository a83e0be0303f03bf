"""The reports the server keeps per device for the checks tab's tools: session
quality (GET /api/devices/{id}/quality) and the printer inventory (GET and
POST /api/devices/{id}/printers; a POST becomes the stored snapshot).
"""
from aiohttp import web

QUALITY = {
    "advice": [{"Raven": "Opozorilo", "Ugotovitev": "Slika gre prek strežnika",
                "Zakaj": "Neposredna pot ni uspela v zadnjih sejah."},
               {"Raven": "V redu", "Ugotovitev": "Zakasnitev je nizka", "Zakaj": "Povprečno 38 ms."}],
    "items": [{"at": "2026-12-15T10:00:00Z", "by": "ana", "path": "relay", "rttAvg": 38, "fpsAvg": 24.5,
               "mbpsAvg": 2.25, "reconnects": 1, "ice": {"state": "failed"}}],
}


def setup(app, state):
    checks = state.extra.setdefault("checks", {"printers": {}, "stored": []})

    async def quality(request):
        return web.json_response(QUALITY)

    async def printers_get(request):
        snap = checks["printers"].get(request.match_info["id"])
        return web.json_response(snap or {"takenAt": None, "printers": []})

    async def printers_post(request):
        body = await request.json()
        checks["stored"].append(body)
        checks["printers"][request.match_info["id"]] = dict(body, takenAt="2026-12-16T08:30:00Z")
        return web.json_response({"ok": True})

    async def control(request):
        if request.method == "POST" and (await request.json()).get("reset"):
            checks["printers"].clear()
            checks["stored"].clear()
        return web.json_response(checks)

    app.router.add_get("/api/devices/{id}/quality", quality)
    app.router.add_get("/api/devices/{id}/printers", printers_get)
    app.router.add_post("/api/devices/{id}/printers", printers_post)
    app.router.add_route("*", "/__test/checks", control)
