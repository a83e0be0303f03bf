"""Remote sessions: the connect request, Windows sign-in, ending a session,
collaborators, and the relay with a scripted test agent behind it.

The relay is a WebSocket at the viewer path the connect reply gives. Its first
binary message must equal the session's ticket, else the socket is closed with
1008. It answers 8-byte pings (optionally late), and the test agent answers the
view settings (0x8A) with a screen description and pictures (tiles holding a
small PNG, or with "h264" configured the first access unit of that clip as an
H.264 picture), records every message the console sends, counts acknowledgements
(0x88), and on test commands sends any session message, drops the socket or
closes it with a reason. In echo mode every message from the console comes
back as a chat message (kind 10) carrying the original bytes. On request it
streams sound (an AAC configuration, then AAC frames in real time or all at
once) and the customer's voice (mu-law blocks of 40 ms). With a peer
socket configured, an outside agent (the direct-path test's aiortc peer)
connects to that Unix socket: every frame it writes (4-byte big-endian length,
one session message) goes to the console over the relay, and the console's
view settings, signalling, relay-mode reports and key-frame requests are
written to it.
"""
import asyncio
import binascii
import secrets
import struct
import time
import zlib

from aiohttp import web, WSMsgType

import agent_audio


def png_rgba(width, height, rgba):
    """A solid-colour PNG, made without any imaging library."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgba) * width
    raw = row * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def screen_message(width, height, monitors):
    return b"\x01" + struct.pack("<II", width, height) + bytes(9) + bytes([monitors])


def tiles_message(frame, tiles):
    out = b"\x02" + struct.pack("<IH", frame, len(tiles))
    for x, y, w, h, image in tiles:
        out += struct.pack("<HHHHI", x, y, w, h, len(image)) + image
    return out


TILE = png_rgba(16, 16, (0x20, 0x80, 0xE0, 0xFF))


def h264_message(frame, unit):
    """An H.264 picture: frame number, key-frame flag, codec 1, one Annex B access unit."""
    return b"\x09" + struct.pack("<IBB", frame, 1, 1) + unit


def first_access_unit(path):
    """The first unit of a length-prefixed clip (tests/clips): a key frame."""
    with open(path, "rb") as f:
        n = struct.unpack("<I", f.read(4))[0]
        return f.read(n)


def recording_record(time_ms, message):
    return struct.pack("<qI", time_ms, len(message)) + message


# A served session recording: a 64 x 48 screen, red on the left half and blue
# on the right, both tiles at time 0.
RECORDING = (b"KXSREC1\n" + recording_record(0, screen_message(64, 48, 1))
             + recording_record(0, tiles_message(1, [(0, 0, 32, 48, png_rgba(32, 48, (0xFF, 0, 0, 0xFF))),
                                                     (32, 0, 32, 48, png_rgba(32, 48, (0, 0, 0xFF, 0xFF)))])))


def setup(app, state):
    relay = state.extra.setdefault("relay", {
        "sessions": {},        # session id -> ticket
        "devices": {},         # device id -> {"autoSignInHandled": bool | None, "password", "userName"}
        "sockets": [],         # open agent sockets: {"ws", "request", "session"}
        "connections": 0,      # sockets whose ticket matched
        "bad_tickets": 0,
        "received": [],        # every message after the ticket: {"session", "time", "hex"}
        "first_messages": [],  # the first binary message of every connection, hex
        "acks": [],            # frame numbers acknowledged
        "pings": 0,
        "closes": [],          # every socket's end: {"session", "code"} (0: a Close frame without a code)
        "frame": 0,
        "config": {"pictures": 1, "pong_delay": 0.0, "echo": False, "width": 1280, "height": 720},
        "sound_sent": 0,       # sound streams finished
        "forward_log": [],     # the forward frames the agent got: {"kind", "conn", "size"}
    })

    relay["peer"] = {"writer": None, "server": None, "path": None}

    async def peer_connected(reader, writer):
        relay["peer"]["writer"] = writer
        try:
            while True:
                head = await reader.readexactly(4)
                message = await reader.readexactly(struct.unpack(">I", head)[0])
                for entry in list(relay["sockets"]):
                    await entry["ws"].send_bytes(message)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            relay["peer"]["writer"] = None

    async def to_peer(data):
        writer = relay["peer"]["writer"]
        if writer is None or not data:
            return
        if data[0] in (0xF2, 0xF4, 0x8A) or (data[0] == 0x87 and len(data) >= 2 and data[1] == 3):
            writer.write(struct.pack(">I", len(data)) + data)
            await writer.drain()

    def record_send(ws_entry, data):
        return ws_entry["ws"].send_bytes(data)

    async def send_picture(entry):
        relay["frame"] += 1
        cfg = relay["config"]
        if cfg.get("h264"):
            # The same key frame again and again: every one decodes alone.
            await record_send(entry, h264_message(relay["frame"], first_access_unit(cfg["h264"])))
            return
        if cfg.get("quadrants"):
            # The whole screen in four colours: red, green, blue and yellow quarters.
            w, h = cfg["width"] // 2, cfg["height"] // 2
            tiles = [(x * w, y * h, w, h, png_rgba(w, h, colour)) for (x, y), colour in zip(
                [(0, 0), (1, 0), (0, 1), (1, 1)],
                [(0xE0, 0x20, 0x20, 0xFF), (0x20, 0xC0, 0x40, 0xFF), (0x20, 0x40, 0xE0, 0xFF), (0xF0, 0xD0, 0x20, 0xFF)])]
            await record_send(entry, tiles_message(relay["frame"], tiles))
            return
        await record_send(entry, tiles_message(relay["frame"], [(0, 0, 16, 16, TILE)]))

    async def agent_answer(entry, data):
        cfg = relay["config"]
        if cfg["echo"]:
            await entry["ws"].send_bytes(b"\x0a" + data)
            return
        kind = data[0] if data else None
        if kind == 0x88 and len(data) >= 5:
            relay["acks"].append(struct.unpack_from("<I", data, 1)[0])
        elif kind == 0x8A:
            await record_send(entry, screen_message(cfg["width"], cfg["height"], int(cfg.get("monitors", 1))))
            for _ in range(int(cfg["pictures"])):
                await send_picture(entry)
        elif kind == 0x87 and len(data) >= 3 and data[1] == 3:
            await send_picture(entry)
        elif kind == 0x92:
            await entry["ws"].send_bytes(b"\x10PS C:\\> ")
        elif kind == 0x93:
            await entry["ws"].send_bytes(b"\x10izhod: " + data[1:] + b"\n")
        elif kind in (0x8E, 0x8F, 0x90) and len(data) >= 5:
            await forward_frame(entry, data)

    async def forward_pump(entry, conn, reader):
        """The customer's side of a forwarded connection: its bytes back as kind 13, its end as 14."""
        try:
            while True:
                chunk = await reader.read(65536)
                if not chunk:
                    break
                await entry["ws"].send_bytes(b"\x0d" + struct.pack("<I", conn) + chunk)
        except (ConnectionError, RuntimeError):
            pass
        if entry["forwards"].pop(conn, None) is not None and not entry["ws"].closed:
            await entry["ws"].send_bytes(b"\x0e" + struct.pack("<I", conn))

    async def forward_frame(entry, data):
        conn = struct.unpack_from("<I", data, 1)[0]
        forwards = entry.setdefault("forwards", {})
        relay["forward_log"].append({"kind": data[0], "conn": conn, "size": len(data) - 5})
        if data[0] == 0x8E and len(data) >= 7:
            port = struct.unpack_from("<H", data, 5)[0]
            host = data[7:].decode("utf-8", "replace")
            # The test agent reaches only this machine's loopback.
            if host not in ("127.0.0.1", "localhost"):
                await entry["ws"].send_bytes(b"\x0e" + struct.pack("<I", conn) + "Cilj ni dovoljen.".encode())
                return
            port = int(relay["config"].get("forward_ports", {}).get(str(port), port))
            try:
                reader, writer = await asyncio.open_connection("127.0.0.1", port)
            except OSError as e:
                await entry["ws"].send_bytes(b"\x0e" + struct.pack("<I", conn) + str(e).encode())
                return
            forwards[conn] = writer
            asyncio.ensure_future(forward_pump(entry, conn, reader))
        elif data[0] == 0x8F:
            writer = forwards.get(conn)
            if writer is not None:
                writer.write(data[5:])
                await writer.drain()
        elif data[0] == 0x90:
            writer = forwards.pop(conn, None)
            if writer is not None:
                writer.close()

    async def late_pong(ws, payload, delay):
        await asyncio.sleep(delay)
        if not ws.closed:
            await ws.pong(payload)

    async def viewer(request):
        sid = request.match_info["sid"]
        ws = web.WebSocketResponse(autoping=False, max_msg_size=64 << 20)
        await ws.prepare(request)
        entry = None
        try:
            async for msg in ws:
                if msg.type == WSMsgType.PING:
                    relay["pings"] += 1
                    delay = relay["config"]["pong_delay"]
                    if delay:
                        asyncio.ensure_future(late_pong(ws, msg.data, delay))
                    else:
                        await ws.pong(msg.data)
                    continue
                if msg.type == WSMsgType.CLOSE:
                    break
                if msg.type != WSMsgType.BINARY:
                    continue
                # A relay that stops reading for a while: the console's socket fills up behind it.
                while relay["config"].get("stall_reading"):
                    await asyncio.sleep(0.02)
                data = bytes(msg.data)
                if entry is None:
                    relay["first_messages"].append(binascii.hexlify(data).decode())
                    ticket = relay["sessions"].get(sid)
                    if ticket is None or data != ticket.encode():
                        relay["bad_tickets"] += 1
                        await ws.close(code=1008, message=b"ticket")
                        break
                    entry = {"ws": ws, "request": request, "session": sid}
                    relay["sockets"].append(entry)
                    relay["connections"] += 1
                    continue
                if relay["config"].get("record_received", True):
                    relay["received"].append({"session": sid, "time": time.time(),
                                              "hex": binascii.hexlify(data).decode()})
                await to_peer(data)
                await agent_answer(entry, data)
            # The console's Close frame ends the loop: its code, 0 when the frame had none.
            relay["closes"].append({"session": sid, "code": ws.close_code})
            # A close asked for by a test: made here, by the reading task, or
            # aiohttp would end the socket with a bare 1000 and no reason.
            if entry is not None and entry.get("close_with"):
                code, reason = entry["close_with"]
                await ws.close(code=code, message=reason)
        finally:
            relay["sockets"] = [e for e in relay["sockets"] if e["ws"] is not ws]
        return ws

    def new_session(device):
        sid = "s-" + secrets.token_hex(4)
        # Characters a log masker or a URL would mangle, so a leak is easy to spot.
        ticket = "vt+" + secrets.token_hex(8) + "/="
        relay["sessions"][sid] = ticket
        return sid, ticket

    async def connect(request):
        device = request.match_info["id"]
        fleet = state.extra.get("fleet", {})
        if device in fleet.get("busy", []) and device not in fleet.get("joined", []):
            return web.json_response({"code": "device_busy", "title": "Na napravi je že povezan drug tehnik."},
                                     status=409)
        sid, ticket = new_session(device)
        reply = {"sessionId": sid, "viewer": {"path": "/relay/viewer/" + sid, "ticket": ticket}}
        handled = relay["devices"].get(device, {}).get("autoSignInHandled", "absent")
        if handled != "absent":
            reply["autoSignInHandled"] = handled
        return web.json_response(reply)

    async def windows_password(request):
        dev = relay["devices"].get(request.match_info["id"], {})
        reply = {"password": dev.get("password", "Geslo-Zelo-Tajno-42")}
        if dev.get("userName", "stranka") is not None:
            reply["userName"] = dev.get("userName", "stranka")
        return web.json_response(reply)

    async def session_end(request):
        return web.json_response({"ok": True})

    async def collaborators(request):
        if relay["config"].get("collaborators_fail"):
            return web.json_response({"title": "Seznam sodelavcev ni na voljo."}, status=503)
        return web.json_response({
            "items": [{"userName": "ana", "role": "viewer"}],
            "collaborators": [{"userId": "u-ana", "userName": "ana", "canControl": True},
                              {"userId": "u-bor", "userName": "bor", "canControl": False}],
            "controllerUserId": "u-ana"})

    async def handoff(request):
        return web.json_response({"ok": True})

    async def quality(request):
        return web.json_response({"ok": True})

    async def recording(request):
        """"rec-none" has no recording, "rec-odd" is no recording file."""
        sid = request.match_info["sid"]
        if sid == "rec-none":
            return web.json_response({"title": "Posnetka ni."}, status=404)
        body = b"PK\x03\x04 not a recording" if sid == "rec-odd" else RECORDING
        return web.Response(body=body, content_type="application/octet-stream")

    # ---- control ----
    async def control_state(request):
        return web.json_response({k: relay[k] for k in ("connections", "bad_tickets", "received", "first_messages",
                                                         "acks", "pings", "config", "sessions", "closes", "sound_sent",
                                                         "forward_log")}
                                 | {"open": len(relay["sockets"])})

    async def control_config(request):
        relay["config"].update(await request.json())
        path = relay["config"].get("peer_socket")
        if path and path != relay["peer"]["path"]:
            # A test of its own, a peer socket of its own.
            if relay["peer"]["server"] is not None:
                relay["peer"]["server"].close()
            relay["peer"]["server"] = await asyncio.start_unix_server(peer_connected, path=path)
            relay["peer"]["path"] = path
        return web.json_response(relay["config"])

    async def control_device(request):
        wanted = await request.json()
        relay["devices"][wanted.pop("id")] = wanted
        return web.json_response({"ok": True})

    async def control_send(request):
        """POST {"hex": [...]}: each message to every open agent socket."""
        wanted = await request.json()
        n = 0
        for entry in list(relay["sockets"]):
            for h in wanted["hex"]:
                await entry["ws"].send_bytes(binascii.unhexlify(h))
            n += 1
        return web.json_response({"sent": n})

    async def stream_sound(wanted):
        data = await asyncio.get_running_loop().run_in_executor(None, agent_audio.make_aac, float(wanted.get("seconds", 4)),
                                                                int(wanted.get("rate", 48000)),
                                                                int(wanted.get("channels", 2)),
                                                                wanted.get("frequency", 1000))
        config, frames = agent_audio.split_adts(data)
        if "config_hex" in wanted:
            config = binascii.unhexlify(wanted["config_hex"])
        step = 1024 / int(wanted.get("rate", 48000))
        await send_all(agent_audio.audio_config_message(config))
        # Time for the console to make its decoder, as an agent's encoder takes to start.
        await asyncio.sleep(float(wanted.get("lead_in", 0)))
        start = time.monotonic()
        for i, frame in enumerate(frames):
            if not wanted.get("burst"):
                await asyncio.sleep(max(0.0, start + i * step - time.monotonic()))
            await send_all(agent_audio.audio_frame_message(frame))
        relay["sound_sent"] += 1

    async def stream_voice(wanted):
        frequency, blocks = float(wanted.get("frequency", 600)), int(float(wanted.get("seconds", 3)) * 25)
        start = time.monotonic()
        for i in range(blocks):
            await asyncio.sleep(max(0.0, start + i * 0.04 - time.monotonic()))
            samples = agent_audio.sine_block(frequency, i * 640, 640)
            await send_all(b"\x0f" + bytes(agent_audio.mulaw_encode(v) for v in samples))

    async def send_all(message):
        for entry in list(relay["sockets"]):
            if not entry["ws"].closed:
                await entry["ws"].send_bytes(message)

    async def control_sound(request):
        """POST {"seconds", "rate", "channels", "frequency", "burst", "lead_in", "config_hex"}: AAC of a sine, made by
        ffmpeg, after its configuration and a pause of lead_in seconds."""
        asyncio.ensure_future(stream_sound(await request.json()))
        return web.json_response({"ok": True})

    async def control_voice(request):
        """POST {"seconds", "frequency"}: the customer's voice, one 640-sample mu-law block every 40 ms."""
        asyncio.ensure_future(stream_voice(await request.json()))
        return web.json_response({"ok": True})

    async def control_picture(request):
        for entry in list(relay["sockets"]):
            await send_picture(entry)
        return web.json_response({"frame": relay["frame"]})

    async def control_drop(request):
        n = len(relay["sockets"])
        for entry in list(relay["sockets"]):
            entry["request"].transport.close()
        relay["sockets"] = []
        return web.json_response({"dropped": n})

    async def control_close(request):
        wanted = await request.json()
        n = len(relay["sockets"])
        for entry in list(relay["sockets"]):
            entry["close_with"] = (int(wanted.get("code", 1000)), wanted.get("reason", "").encode())
            await entry["ws"].close(code=entry["close_with"][0], message=entry["close_with"][1])
        relay["sockets"] = []
        return web.json_response({"closed": n})

    async def control_session(request):
        """POST {"id"?}: a session with a fresh ticket, as a connect reply would give."""
        sid, ticket = new_session(None)
        return web.json_response({"sessionId": sid, "viewer": {"path": "/relay/viewer/" + sid, "ticket": ticket}})

    async def control_reset(request):
        relay["sockets"] = []
        relay["devices"].clear()
        for key in ("received", "first_messages", "acks", "closes", "forward_log"):
            relay[key].clear()
        relay["connections"] = relay["bad_tickets"] = relay["pings"] = relay["frame"] = relay["sound_sent"] = 0
        relay["config"] = {"pictures": 1, "pong_delay": 0.0, "echo": False, "width": 1280, "height": 720}
        return web.json_response({"ok": True})

    app.router.add_get("/relay/viewer/{sid}", viewer)
    app.router.add_post("/api/devices/{id}/connect", connect)
    app.router.add_get("/api/devices/{id}/windows-password", windows_password)
    app.router.add_post("/api/sessions/{sid}/end", session_end)
    app.router.add_get("/api/sessions/{sid}/collaborators", collaborators)
    app.router.add_post("/api/sessions/{sid}/handoff", handoff)
    app.router.add_get("/api/sessions/{sid}/recording", recording)
    app.router.add_post("/api/devices/{id}/quality", quality)
    app.router.add_get("/__test/relay/state", control_state)
    app.router.add_post("/__test/relay/config", control_config)
    app.router.add_post("/__test/relay/device", control_device)
    app.router.add_post("/__test/relay/send", control_send)
    app.router.add_post("/__test/relay/picture", control_picture)
    app.router.add_post("/__test/relay/sound", control_sound)
    app.router.add_post("/__test/relay/voice", control_voice)
    app.router.add_post("/__test/relay/drop", control_drop)
    app.router.add_post("/__test/relay/close", control_close)
    app.router.add_post("/__test/relay/session", control_session)
    app.router.add_post("/__test/relay/reset", control_reset)
