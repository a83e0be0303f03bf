"""Windows installations: the request list, sites, new requests, actions, the
target disk, the plan and the live screen. Tests put their own requests,
sites and screen answers through /__test/installations; each screen answer is
used once, then the last one repeats."""
import asyncio
import json
import struct
import zlib

from aiohttp import web

from auth_guard import auth_state, guard

BASE = "/api/windows-installations"


def png(width, height, rgb=(40, 90, 160)):
    """A solid picture as a real PNG."""
    row = b"\x00" + bytes(rgb) * width
    raw = row * height

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


def default_requests():
    disks = {"status": "complete", "items": [
        {"number": 0, "manufacturer": "Samsung", "model": "SSD 980", "sizeBytes": 512110190592, "bus": "nvme",
         "style": "gpt", "partitionCount": 2, "serial": "S5GX-01", "deviceFingerprint": "fp-a",
         "partitions": [{"number": 1, "sizeBytes": "104857600"}, {"number": 2, "sizeBytes": "511000000000"}]},
        {"number": 1, "manufacturer": "WD", "model": "WD", "sizeBytes": 1000204886016, "bus": "sata",
         "style": "raw", "serial": "WD-77", "deviceFingerprint": "fp-b", "partitions": []},
    ]}
    hardware = {"manufacturer": "Dell", "model": "OptiPlex 7090", "processor": "Intel Core i5-10500",
                "cpuArch": "x64", "firmware": "uefi", "ramBytes": 17179869184, "tpm": "2.0", "secureBoot": True,
                "disks": disks}
    return [
        {"id": "r1/a", "status": "reviewed", "pxe": True, "pxeLive": True, "company": "Kovina d.o.o.",
         "site": "Celje", "deviceCode": "PX-4411", "hardware": hardware},
        {"id": "r2", "status": "pending", "pxe": True, "company": "Mizarstvo Novak", "site": "Kranj",
         "deviceCode": "PX-5520", "hardware": dict(hardware, disks={"status": "partial", "items": disks["items"]})},
        {"id": "r3", "status": "prepared", "customer": "Ana Kos", "site": "Dom",
         "authorizationReference": "SN-2291", "hardware": None,
         "progress": {"phase": "apply", "percent": 42.6}},
    ]


def setup(app, state):
    auth = auth_state(state)
    guarded = guard(auth)
    wi = state.extra.setdefault("installations", {})

    def reset():
        wi.clear()
        wi.update({"requests": default_requests(), "sites": [
            {"id": "s1", "company": "Kovina d.o.o.", "name": "Celje"},
            {"id": "s2", "customer": "Ana Kos", "name": "Dom"}],
            "screens": [], "screen_gets": [], "list_gets": 0, "codes": 0})

    reset()

    def find(rid):
        return next((r for r in wi["requests"] if r.get("id") == rid), None)

    @guarded
    async def list_requests(request):
        wi["list_gets"] += 1
        return web.json_response(wi["requests"])

    @guarded
    async def list_sites(request):
        return web.json_response(wi["sites"])

    @guarded
    async def create(request):
        body = await request.json()
        wi["codes"] += 1
        rid = "m%d" % wi["codes"]
        wi["requests"].append({"id": rid, "status": "prepared", "siteId": body.get("siteId"),
                               "authorizationReference": body.get("authorizationReference")})
        return web.json_response({"id": rid, "pairingCode": "PAR-%04d" % (4810 + wi["codes"])})

    @guarded
    async def action(request):
        rid, word = request.match_info["rid"], request.match_info["word"]
        r = find(rid)
        if r is None:
            return web.json_response({"title": "Zahteve ni."}, status=404)
        if word == "review":
            r["status"] = "reviewed"
            return web.json_response({"approvedId": rid} if r.get("pxe") else {"ok": True})
        if word == "reject":
            r["status"] = "rejected"
            return web.json_response({"ok": True})
        if word == "target":
            body = await request.json()
            r["targetDisk"] = {"number": body.get("number"), "deviceFingerprint": body.get("deviceFingerprint")}
            return web.json_response({"targetDisk": r["targetDisk"]})
        if word == "plan":
            return web.json_response({"claimCode": "CLM-7731"})
        return web.json_response({"title": "Neznano dejanje."}, status=400)

    @guarded
    async def screen(request):
        wi["screen_gets"].append({"id": request.match_info["rid"], "query": request.query_string})
        answer = wi["screens"].pop(0) if len(wi["screens"]) > 1 else (wi["screens"][0] if wi["screens"] else {})
        if answer.get("delay"):
            await asyncio.sleep(answer["delay"])
        status = answer.get("status", 204)
        headers = {}
        if answer.get("source"):
            headers["X-KX-Screen-Source"] = answer["source"]
        if answer.get("frame") is not None:
            headers["X-KX-Frame"] = str(answer["frame"])
        if status != 200:
            return web.Response(status=status, headers=headers)
        if "size" in answer:
            body = b"\x89PNG" + b"\x00" * (answer["size"] - 4)
        else:
            body = png(*answer.get("png", (320, 200)), rgb=tuple(answer.get("rgb", (40, 90, 160))))
        headers["Content-Type"] = answer.get("content_type", "image/png")
        return web.Response(status=200, body=body, headers=headers)

    async def control(request):
        """POST {"reset": true, "requests": [...], "sites": [...], "screens": [...]}; GET: the counters."""
        if request.method == "GET":
            return web.json_response({k: wi[k] for k in ("list_gets", "screen_gets", "requests")})
        wanted = await request.json()
        if wanted.get("reset"):
            reset()
        for key in ("requests", "sites", "screens"):
            if key in wanted:
                wi[key] = wanted[key]
        return web.json_response({"ok": True})

    app.router.add_get(BASE, list_requests)
    app.router.add_post(BASE, create)
    app.router.add_get(BASE + "/sites", list_sites)
    app.router.add_get(BASE + "/{rid}/screen", screen)
    app.router.add_post(BASE + "/{rid}/{word}", action)
    app.router.add_post("/__test/installations", control)
    app.router.add_get("/__test/installations", control)
