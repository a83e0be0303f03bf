"""Server access: sign-in and refresh with token rotation, protected endpoints,
error replies, slow and oversized replies, redirects, downloads, ranged
uploads, multipart echo, ticket downloads, WebSocket echo, and a raw listener
that sends broken HTTP on purpose."""
import asyncio
import base64
import email.parser
import email.policy
import hashlib
import secrets
import struct

from aiohttp import web, WSMsgType


def setup(app, state):
    auth = state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})
    uploads = state.extra.setdefault("uploads", {})

    def issue():
        access, refresh = "at-" + secrets.token_hex(8), "rt-" + secrets.token_hex(8)
        auth["access"].add(access)
        auth["refresh"].add(refresh)
        return {"accessToken": access, "refreshToken": refresh}

    def bearer_ok(request):
        value = request.headers.get("Authorization", "")
        return value.startswith("Bearer ") and value[7:] in auth["access"]

    # Refresh token -> the account it was issued to (accounts of a fixture only).
    owners = auth.setdefault("owners", {})

    def accounts():
        return state.extra.get("signin", {}).get("accounts")

    async def login(request):
        body = await request.json()
        fixture = accounts()
        if fixture is not None:
            account = fixture.get(body.get("username"))
            if account is None or body.get("password") != account["password"]:
                return web.json_response({"title": "Napačno uporabniško ime ali geslo."}, status=401)
            tokens = issue()
            owners[tokens["refreshToken"]] = body["username"]
            return web.json_response({"tokens": tokens, "user": account["user"]})
        if body.get("username") != "tehnik" or body.get("password") != "Geslo.123":
            return web.json_response({"title": "Napačno uporabniško ime ali geslo."}, status=401)
        # Tests may widen the permissions through /__test/signin/permissions.
        permissions = state.extra.get("signin", {}).get("permissions", ["devices.view"])
        return web.json_response({"tokens": issue(), "user": {"id": "u-tehnik", "username": "tehnik",
                                                                "displayName": "Tehnik Test", "roles": ["Technician"],
                                                                "permissions": list(permissions)}})

    async def refresh(request):
        state.count("refresh")
        body = await request.json()
        token = body.get("refreshToken")
        if auth["refresh_delay"]:
            await asyncio.sleep(auth["refresh_delay"])
        if token not in auth["refresh"]:
            return web.json_response({"title": "Seja je potekla."}, status=401)
        auth["refresh"].discard(token)  # rotation: a refresh token works once
        owner = owners.pop(token, None)
        fixture = accounts()
        if fixture is not None and owner in fixture:
            tokens = issue()
            owners[tokens["refreshToken"]] = owner
            return web.json_response(dict(tokens, user=fixture[owner]["user"]))
        return web.json_response(dict(issue(), user={"username": "tehnik", "permissions": []}))

    async def control_issue(request):
        return web.json_response(issue())

    async def control_expire(request):
        auth["access"].clear()
        return web.json_response({"ok": True})

    async def control_revoke(request):
        auth["refresh"].clear()
        return web.json_response({"ok": True})

    async def control_refresh_delay(request):
        auth["refresh_delay"] = float((await request.json())["seconds"])
        return web.json_response({"ok": True})

    async def protected(request):
        state.count("protected")
        if not bearer_ok(request):
            return web.Response(status=401)
        return web.json_response({"ok": True},
                                 headers={"X-Request-ID": "0f8fad5b-d9cb-469f-a165-70867728950e"})

    async def status(request):
        code = int(request.match_info["code"])
        kind = request.query.get("kind", "json")
        if kind == "html":
            return web.Response(status=code, text="<html><body>Proxy</body></html>", content_type="text/html")
        if kind == "empty":
            return web.Response(status=code)
        body = {k: request.query[k] for k in ("title", "detail", "code") if k in request.query}
        return web.json_response(body, status=code)

    async def slow(request):
        await asyncio.sleep(float(request.query.get("seconds", "1")))
        return web.json_response({"slow": True})

    async def big(request):
        size = int(request.query["size"])
        return web.Response(body=b"a" * size, content_type="text/plain")

    async def redirect(request):
        code = int(request.query.get("status", "302"))
        return web.Response(status=code, headers={"Location": request.query.get("to", str(request.rel_url))})

    async def echo(request):
        body = await request.read()
        return web.json_response({"method": request.method, "length": len(body),
                                  "contentLength": request.headers.get("Content-Length"),
                                  "authorization": "Authorization" in request.headers,
                                  "ticket": "X-Velostran-Viewer-Ticket" in request.headers})

    def pattern(n):
        return bytes(i % 251 for i in range(n))

    async def download(request):
        if not bearer_ok(request):
            return web.Response(status=401)
        size = int(request.query["size"])
        resp = web.StreamResponse()
        if request.query.get("chunked"):
            resp.enable_chunked_encoding()
        else:
            resp.content_length = size
        await resp.prepare(request)
        data = pattern(size)
        for i in range(0, size, 100_000):
            await resp.write(data[i:i + 100_000])
        await resp.write_eof()
        return resp

    async def upload_put(request):
        if not bearer_ok(request):
            return web.Response(status=401)
        uid = request.match_info["id"]
        rng = request.headers.get("Content-Range", "")
        body = await request.read()
        try:
            unit, wanted = rng.split(" ", 1)
            span, total = wanted.split("/")
            first, last = (int(x) for x in span.split("-"))
        except ValueError:
            return web.json_response({"title": "Napačen Content-Range."}, status=400)
        entry = uploads.setdefault(uid, {"data": bytearray(), "ranges": []})
        entry["ranges"].append(rng)
        if first != len(entry["data"]) or last - first + 1 != len(body):
            return web.json_response({"received": len(entry["data"])}, status=416)
        entry["data"] += body
        return web.json_response({"received": len(entry["data"]), "total": int(total)})

    async def upload_get(request):
        entry = uploads.get(request.match_info["id"], {"data": b"", "ranges": []})
        return web.json_response({"received": len(entry["data"]), "ranges": entry["ranges"],
                                  "intact": bytes(entry["data"]) == pattern(len(entry["data"]))})

    async def multipart(request):
        if not bearer_ok(request):
            return web.Response(status=401)
        # The recording middleware has read the body already, so parse it from memory.
        body = await request.read()
        head = b"Content-Type: " + request.headers["Content-Type"].encode() + b"\r\n\r\n"
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        parts = [{"name": p.get_param("name", header="content-disposition"), "filename": p.get_filename(),
                  "size": len(p.get_payload(decode=True))} for p in message.iter_parts()]
        return web.json_response({"parts": parts}, status=201)

    async def created_empty(request):
        return web.Response(status=201)

    async def ticket(request):
        if request.headers.get("X-Velostran-Viewer-Ticket") != "listek-ok" or "Authorization" in request.headers:
            state.count("ticket_refused")
            return web.Response(status=401)
        return web.Response(body=b"p" * int(request.query["size"]), content_type="application/pdf")

    async def websocket(request):
        want = request.query.get("auth")
        if want is not None and request.headers.get("Authorization") != "Bearer " + want:
            return web.Response(status=401)
        ws = web.WebSocketResponse(autoping=False)
        await ws.prepare(request)
        async for msg in ws:
            if msg.type == WSMsgType.TEXT:
                if msg.data == "fragments":
                    # "Zdr" + ping + "avo" as raw frames: fragmented text with a control frame inside.
                    transport = request.transport
                    transport.write(b"\x01\x03Zdr" + b"\x89\x04ping" + b"\x80\x03avo")
                elif msg.data == "invalid":
                    request.transport.write(b"\x83\x00")  # reserved opcode
                elif msg.data == "close":
                    await ws.close(code=4000, message=b"konec")
                else:
                    await ws.send_str(msg.data)
            elif msg.type == WSMsgType.BINARY:
                await ws.send_bytes(msg.data)
            elif msg.type == WSMsgType.PONG:
                state.extra.setdefault("pongs", []).append(msg.data.decode())
                await ws.send_str("pong:" + msg.data.decode())
            elif msg.type == WSMsgType.PING:
                await ws.pong(msg.data)
        return ws

    async def ping_flood(head, reader, writer):
        # A peer that pings hard without reading, then counts the pongs that
        # reached it before the client's next text frame and sends the count.
        key = next(line.split(b":", 1)[1].strip() for line in head.split(b"\r\n")
                   if line.lower().startswith(b"sec-websocket-key:"))
        accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
        writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        try:
            batch = (b"\x89\x7d" + b"p" * 125) * 1000
            for _ in range(400):
                writer.write(batch)
                await writer.drain()
            writer.write(b"\x81\x05konec")
            await writer.drain()
            pongs = 0
            while True:
                h = await reader.readexactly(2)
                size = h[1] & 0x7F
                if size == 126:
                    size = int.from_bytes(await reader.readexactly(2), "big")
                elif size == 127:
                    size = int.from_bytes(await reader.readexactly(8), "big")
                await reader.readexactly(size + (4 if h[1] & 0x80 else 0))
                if h[0] & 0x0F == 0xA:
                    pongs += 1
                elif h[0] & 0x0F == 0x1:
                    break
            body = b"pongs:%d" % pongs
            writer.write(bytes([0x81, len(body)]) + body)
            await writer.drain()
            await asyncio.sleep(1)
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    async def raw_client(reader, writer):
        try:
            head = await reader.readuntil(b"\r\n\r\n")
        except Exception:
            writer.close()
            return
        path = head.split(b" ")[1].decode()
        if path == "/ws-ping-flood":
            await ping_flood(head, reader, writer)
            return
        # A peer that falls silent: after part of a body, or without reading the request's body.
        silent = {"/stalled-body": b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + b"s" * 1000,
                  "/no-read": b""}
        if path in silent:
            writer.write(silent[path])
            try:
                await writer.drain()
                await asyncio.sleep(10)
            finally:
                writer.close()
            return
        replies = {
            "/malformed": b"HTLP/1.1 200 OK\r\n\r\n",
            "/huge-header": b"HTTP/1.1 200 OK\r\nX-Big: " + b"b" * 100_000 + b"\r\n\r\n",
            "/negative-length": b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc",
            "/absurd-length": b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
            "/truncated-chunk": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
            "/no-reply": b"",
            "/bad-chunk": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
            "/ws-bad-accept": b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              b"Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
        }
        writer.write(replies.get(path, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"))
        try:
            await writer.drain()
        finally:
            writer.close()

    async def start_raw(app):
        server = await asyncio.start_server(raw_client, "127.0.0.1", 0)
        app["raw_server"] = server
        state.extra.setdefault("info", {})["raw_port"] = server.sockets[0].getsockname()[1]

    app.on_startup.append(start_raw)
    app.router.add_post("/api/auth/login", login)
    app.router.add_post("/api/auth/refresh", refresh)
    app.router.add_post("/__test/auth/issue", control_issue)
    app.router.add_post("/__test/auth/expire", control_expire)
    app.router.add_post("/__test/auth/revoke", control_revoke)
    app.router.add_post("/__test/auth/refresh-delay", control_refresh_delay)
    app.router.add_route("*", "/api/net/protected", protected)
    app.router.add_get("/api/net/status/{code}", status)
    app.router.add_get("/api/net/slow", slow)
    app.router.add_get("/api/auth/slow", slow)
    app.router.add_get("/api/net/big", big)
    app.router.add_route("*", "/api/net/redirect", redirect)
    app.router.add_route("*", "/api/net/echo", echo)
    app.router.add_get("/api/net/download", download)
    app.router.add_put("/api/net/upload/{id}", upload_put)
    app.router.add_get("/api/net/upload/{id}", upload_get)
    app.router.add_post("/api/net/multipart", multipart)
    app.router.add_post("/api/net/created", created_empty)
    app.router.add_get("/api/net/ticket", ticket)
    app.router.add_get("/ws/echo", websocket)
