"""The realtime event hub: negotiate with a connection token, a WebSocket that
checks the connection token and the bearer token, answers the JSON handshake,
records every record the console sends, and on test commands pushes event
invocations, sends a close record or drops the socket."""
import json
import secrets
import time

from aiohttp import web, WSMsgType

SEP = "\x1e"


def setup(app, state):
    auth = state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})
    hub = state.extra.setdefault("hub", {"tokens": set(), "sockets": [], "records": [], "connections": 0,
                                         "refused": 0})

    def bearer(request):
        value = request.headers.get("Authorization", "")
        return value[7:] if value.startswith("Bearer ") else None

    async def negotiate(request):
        if bearer(request) not in auth["access"]:
            return web.Response(status=401)
        # Characters that must be form-encoded in the query.
        token = "ct+" + secrets.token_hex(6) + "/="
        hub["tokens"].add(token)
        return web.json_response({"connectionId": "c1", "connectionToken": token, "negotiateVersion": 1})

    async def events(request):
        token = request.query.get("id")
        if token not in hub["tokens"] or bearer(request) not in auth["access"]:
            hub["refused"] += 1
            return web.Response(status=401)
        hub["tokens"].discard(token)
        ws = web.WebSocketResponse(autoping=True)
        await ws.prepare(request)
        hub["connections"] += 1
        hub["sockets"].append((ws, request))
        try:
            async for msg in ws:
                if msg.type != WSMsgType.TEXT:
                    continue
                for piece in msg.data.split(SEP):
                    if not piece:
                        continue
                    hub["records"].append({"time": time.time(), "text": piece})
                    if piece == '{"protocol":"json","version":1}':
                        await ws.send_str("{}" + SEP)
        finally:
            hub["sockets"] = [s for s in hub["sockets"] if s[0] is not ws]
        return ws

    async def control_push(request):
        """POST {"records": [...]}: one text message holding every record."""
        wanted = await request.json()
        text = SEP.join(r if isinstance(r, str) else json.dumps(r) for r in wanted["records"]) + SEP
        for ws, _ in list(hub["sockets"]):
            await ws.send_str(text)
        return web.json_response({"sent": len(hub["sockets"])})

    async def control_close_record(request):
        for ws, _ in list(hub["sockets"]):
            await ws.send_str('{"type":7}' + SEP)
        return web.json_response({"ok": True})

    async def control_drop(request):
        n = 0
        for ws, req in list(hub["sockets"]):
            req.transport.close()
            n += 1
        hub["sockets"] = []
        return web.json_response({"dropped": n})

    async def control_reset(request):
        hub["records"].clear()
        hub["connections"] = 0
        hub["refused"] = 0
        return web.json_response({"ok": True})

    async def control_state(request):
        return web.json_response({"connections": hub["connections"], "open": len(hub["sockets"]),
                                  "records": hub["records"], "refused": hub["refused"]})

    app.router.add_post("/hubs/events/negotiate", negotiate)
    app.router.add_get("/hubs/events", events)
    app.router.add_post("/__test/hub/push", control_push)
    app.router.add_post("/__test/hub/close-record", control_close_record)
    app.router.add_post("/__test/hub/drop", control_drop)
    app.router.add_get("/__test/hub/state", control_state)
    app.router.add_post("/__test/hub/reset", control_reset)
