"""Customer networks: the tunnel-open request, the LAN tunnel relay with a test
agent behind it, open-web and device edits of a site.

The open request answers a session, a viewer path under /relay/lan/ and the
device's LAN address ("host"; config "hosts" maps device ids, else
192.168.88.1). The relay's first binary message must be the ticket. Behind it
the test agent maps "host:port" of each open frame (config "targets") to a
local endpoint of this machine:
  echo     a TCP echo server
  http     an HTTP/1.0 server answering "TUNEL-TEST-OK"
  silent   the open frame is never answered
  closed   a port nothing listens on: kind 14 with the system's reason
  nosession  kind 14 "Računalnik trenutno ni povezan v sejo." (config
           "nosession_times" makes the next N opens of any target answer so)
  emptyclose kind 14 with an empty reason, before any confirmation
  closeafter confirmed by an empty kind 13, then closed by kind 14 "konec"
Config "omit_session_id" leaves "sessionId" out of the open reply.
Anything unmapped gets kind 14 "Cilj ni dovoljen.". Every frame the agent gets
is logged ({"session", "kind", "conn", "size"}); GET /__test/lan/state reads the
log, POST /__test/lan/config changes the config, POST /__test/lan/reset clears.
"""
import asyncio
import secrets
import socket
import struct

from aiohttp import web, WSMsgType

NOT_IN_SESSION = "Računalnik trenutno ni povezan v sejo."

DEFAULT_TARGETS = {
    "192.168.88.1:8291": "echo",
    "192.168.88.1:22": "echo",
    "192.168.88.10:80": "http",
    "192.168.88.10:8080": "http",
    "192.168.88.20:8291": "silent",
    "192.168.88.30:23": "closed",
}


def setup(app, state):
    lan = state.extra.setdefault("lan", {})

    def reset():
        lan.update({"config": {"targets": dict(DEFAULT_TARGETS), "hosts": {}, "nosession_times": 0},
                    "sessions": {}, "frames": [], "bad_tickets": 0, "connections": 0, "open": 0})
    reset()
    endpoints = {}

    async def echo_client(reader, writer):
        try:
            while True:
                chunk = await reader.read(65536)
                if not chunk:
                    break
                writer.write(chunk)
                await writer.drain()
        except ConnectionError:
            pass
        writer.close()

    async def http_client(reader, writer):
        try:
            await reader.readuntil(b"\r\n\r\n")
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
            pass
        body = b"<html><body>TUNEL-TEST-OK</body></html>\n"
        writer.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        try:
            await writer.drain()
        except ConnectionError:
            pass
        writer.close()

    async def endpoint_port(kind):
        if kind == "closed":
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                return probe.getsockname()[1]
        if kind not in endpoints:
            server = await asyncio.start_server(echo_client if kind == "echo" else http_client, "127.0.0.1", 0)
            endpoints[kind] = server
        return endpoints[kind].sockets[0].getsockname()[1]

    async def send(ws, data):
        if not ws.closed:
            try:
                await ws.send_bytes(data)
            except ConnectionError:
                pass

    async def device_pump(ws, conns, conn, reader):
        try:
            while True:
                chunk = await reader.read(65536)
                if not chunk:
                    break
                await send(ws, b"\x0d" + struct.pack("<I", conn) + chunk)
        except (ConnectionError, RuntimeError):
            pass
        if conns.pop(conn, None) is not None:
            await send(ws, b"\x0e" + struct.pack("<I", conn))

    async def open_frame(ws, conns, conn, data):
        port = struct.unpack_from("<H", data, 5)[0]
        host = data[7:].decode("utf-8", "replace")
        cfg = lan["config"]
        if cfg.get("nosession_times", 0) > 0:
            cfg["nosession_times"] -= 1
            await send(ws, b"\x0e" + struct.pack("<I", conn) + NOT_IN_SESSION.encode())
            return
        kind = cfg["targets"].get("%s:%d" % (host, port))
        if kind == "silent":
            return
        if kind == "nosession":
            await send(ws, b"\x0e" + struct.pack("<I", conn) + NOT_IN_SESSION.encode())
            return
        if kind == "emptyclose":
            await send(ws, b"\x0e" + struct.pack("<I", conn))
            return
        if kind == "closeafter":
            await send(ws, b"\x0d" + struct.pack("<I", conn))
            await asyncio.sleep(0.2)
            await send(ws, b"\x0e" + struct.pack("<I", conn) + b"konec")
            return
        if kind not in ("echo", "http", "closed"):
            await send(ws, b"\x0e" + struct.pack("<I", conn) + "Cilj ni dovoljen.".encode())
            return
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", await endpoint_port(kind))
        except OSError as e:
            await send(ws, b"\x0e" + struct.pack("<I", conn) + (e.strerror or str(e)).encode())
            return
        conns[conn] = writer
        # The first data frame confirms the connection, empty or not.
        await send(ws, b"\x0d" + struct.pack("<I", conn))
        asyncio.ensure_future(device_pump(ws, conns, conn, reader))

    async def relay(request):
        sid = request.match_info["sid"]
        ws = web.WebSocketResponse(max_msg_size=64 << 20)
        await ws.prepare(request)
        conns = {}
        authorised = False
        lan["open"] += 1
        try:
            async for msg in ws:
                if msg.type != WSMsgType.BINARY:
                    continue
                data = bytes(msg.data)
                if not authorised:
                    if lan["sessions"].get(sid) != data.decode("utf-8", "replace"):
                        lan["bad_tickets"] += 1
                        await ws.close(code=1008, message=b"ticket")
                        break
                    authorised = True
                    lan["connections"] += 1
                    continue
                if len(data) < 5:
                    continue
                conn = struct.unpack_from("<I", data, 1)[0]
                lan["frames"].append({"session": sid, "kind": data[0], "conn": conn, "size": len(data) - 5})
                if data[0] == 0x8E and len(data) >= 7:
                    await open_frame(ws, conns, conn, data)
                elif data[0] == 0x8F:
                    writer = conns.get(conn)
                    if writer is not None:
                        writer.write(data[5:])
                        await writer.drain()
                elif data[0] == 0x90:
                    writer = conns.pop(conn, None)
                    if writer is not None:
                        writer.close()
        finally:
            lan["open"] -= 1
            for writer in conns.values():
                writer.close()
        return ws

    def new_session():
        sid = "lan-" + secrets.token_hex(4)
        # Characters a log masker would mangle, so a leak is easy to spot.
        ticket = "lt+" + secrets.token_hex(8) + "/="
        lan["sessions"][sid] = ticket
        return sid, ticket

    async def open_tunnel(request):
        device = request.match_info["device"]
        sid, ticket = new_session()
        host = lan["config"]["hosts"].get(device, "192.168.88.1")
        reply = {"sessionId": sid, "viewer": {"path": "/relay/lan/" + sid, "ticket": ticket}, "host": host}
        if lan["config"].get("omit_session_id"):
            del reply["sessionId"]
        return web.json_response(reply)

    async def open_web(request):
        body = await request.json()
        scheme = "https" if body.get("https") else "http"
        return web.json_response({"url": "%s://127.0.0.1:%d/lan-web/%s" % (
            scheme, request.url.port or 80, request.match_info["device"])})

    async def device_edit(request):
        return web.json_response({"ok": True, "id": request.match_info["device"]})

    async def control_state(request):
        return web.json_response({k: lan[k] for k in ("config", "frames", "sessions", "bad_tickets", "connections", "open")})

    async def control_config(request):
        lan["config"].update(await request.json())
        return web.json_response(lan["config"])

    async def control_reset(request):
        reset()
        return web.json_response({"ok": True})

    async def control_session(request):
        """A bare relay session for benchmarks: the viewer path and ticket."""
        sid, ticket = new_session()
        return web.json_response({"sessionId": sid, "viewer": {"path": "/relay/lan/" + sid, "ticket": ticket}})

    app.router.add_get("/relay/lan/{sid}", relay)
    app.router.add_post("/api/network-sites/{site}/devices/{device}/open", open_tunnel)
    app.router.add_post("/api/network-sites/{site}/devices/{device}/open-web", open_web)
    app.router.add_put("/api/network-sites/{site}/devices/{device}", device_edit)
    app.router.add_delete("/api/network-sites/{site}/devices/{device}", device_edit)
    app.router.add_get("/__test/lan/state", control_state)
    app.router.add_post("/__test/lan/config", control_config)
    app.router.add_post("/__test/lan/reset", control_reset)
    app.router.add_post("/__test/lan/session", control_session)
