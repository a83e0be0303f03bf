"""Console updates: the update offer and the package download, with a test-signed package.

A test arms the offer with POST /__test/update {"key": PEM path, "program": exe path,
"version": "1.4.80", "mode": "ok" | "tampered" | "bad-manifest" | "bad-signature" |
"long" | "short" | "none"}. "long" and "short" serve one byte more or less than the
record announces.
"""
from aiohttp import web

import update_packages


def setup(app, state):
    state.extra["update"] = None

    async def arm(request):
        wanted = await request.json()
        mode = wanted.get("mode", "ok")
        if mode == "none":
            state.extra["update"] = None
            return web.json_response({"ok": True})
        key = update_packages.load_key(wanted["key"])
        with open(wanted["program"], "rb") as f:
            program = f.read()
        data, record = update_packages.build_package(key, program, wanted.get("version", "1.4.80"), mode)
        state.extra["update"] = {"data": data, "record": record}
        return web.json_response({"ok": True, "package": record})

    async def latest(request):
        offer = state.extra["update"]
        if offer is None or request.query.get("product") != "Admin":
            return web.json_response({"updateAvailable": False})
        return web.json_response({"updateAvailable": True, "package": offer["record"]})

    async def download(request):
        offer = state.extra["update"]
        if offer is None or request.match_info["id"] != offer["record"]["id"]:
            return web.json_response({"title": "Paket ne obstaja."}, status=404)
        return web.Response(body=offer["data"], content_type="application/zip")

    app.router.add_post("/__test/update", arm)
    app.router.add_get("/api/updates/latest", latest)
    app.router.add_get("/prenos/paket/{id}.zip", download)
