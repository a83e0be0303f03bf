#!/usr/bin/env python3
"""Local test server of the console: loopback only, one process for HTTP and WebSocket.

It prints the port it listens on (and writes it to --port-file). Every request is
recorded; tests read the record and script replies through the control endpoints
under /__test/. Areas of the fake service live in routes_*.py beside this file,
each with setup(app, state).
"""
import argparse
import asyncio
import importlib
import json
import pathlib
import socket
import ssl
import sys
import time

from aiohttp import web

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))


class State:
    """Shared state of the fake service: the request record and scripted replies."""

    def __init__(self):
        self.requests = []
        self.scripted = {}  # (method, path) -> list of {"status", "body", "headers", "delay"}
        self.counters = {}
        self.extra = {}

    def count(self, name):
        self.counters[name] = self.counters.get(name, 0) + 1
        return self.counters[name]


@web.middleware
async def record_and_script(request, handler):
    state = request.app["state"]
    if not request.path.startswith("/__test/"):
        queue = state.scripted.get((request.method, request.path))
        # A large body is only counted, so the handler can take it as it arrives.
        size = request.content_length
        large = size is not None and size > 1 << 20 and not queue
        body = b"" if large else await request.read()
        request["body_unread"] = large
        state.requests.append({
            "method": request.method,
            "path": request.path,
            "raw_path": request.raw_path,
            "query": request.query_string,
            "headers": {k: v for k, v in request.headers.items()},
            "body": "<%d bytes>" % size if large else
                    body.decode("utf-8", "replace") if len(body) <= 1 << 20 else "<%d bytes>" % len(body),
            "time": time.time(),
        })
        if queue:
            reply = queue.pop(0)
            if reply.get("delay"):
                await asyncio.sleep(reply["delay"])
            if reply.get("through"):  # only late: the route answers as it would
                return await handler(request)
            body = reply.get("body", "")
            if not isinstance(body, str):
                body = json.dumps(body)
            return web.Response(status=reply.get("status", 200), text=body,
                                headers=reply.get("headers", {"Content-Type": "application/json"}))
    return await handler(request)


async def health(request):
    return web.json_response({"ok": True})


async def test_requests(request):
    return web.json_response(request.app["state"].requests)


async def test_reset(request):
    state = request.app["state"]
    state.requests.clear()
    state.scripted.clear()
    state.counters.clear()
    return web.json_response({"ok": True})


async def test_script(request):
    """POST {"method","path","status","body","headers","delay","through","times"}: the next replies for that route;
    with "through" the route itself answers, after the delay."""
    wanted = await request.json()
    key = (wanted.get("method", "GET"), wanted["path"])
    reply = {k: wanted[k] for k in ("status", "body", "headers", "delay", "through") if k in wanted}
    request.app["state"].scripted.setdefault(key, []).extend([reply] * int(wanted.get("times", 1)))
    return web.json_response({"ok": True})


async def test_counters(request):
    return web.json_response(request.app["state"].counters)


def make_app(state=None):
    # A body of exactly 1 GiB (the largest upload the console sends in one piece) must fit.
    app = web.Application(middlewares=[record_and_script], client_max_size=(1 << 30) + (1 << 20))
    app["state"] = state or State()
    app.router.add_get("/health", health)
    app.router.add_get("/api/health", health)
    app.router.add_get("/__test/requests", test_requests)
    app.router.add_post("/__test/reset", test_reset)
    app.router.add_post("/__test/script", test_script)
    app.router.add_get("/__test/counters", test_counters)
    # Modules with LATE = True (general fall-backs) come last: the first route
    # registered for a path answers it.
    mods = [importlib.import_module(p.stem) for p in sorted(HERE.glob("routes_*.py"))]
    for mod in sorted(mods, key=lambda m: getattr(m, "LATE", False)):
        mod.setup(app, app["state"])
    return app


async def serve(args):
    app = make_app()
    if args.fixture:
        # A named fixture (fixture_NAME.py beside this file) replaces the tests' data.
        importlib.import_module("fixture_" + args.fixture).apply(app["state"])
    runner = web.AppRunner(app)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", args.port)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    info = {"port": port, "hosts": ["127.0.0.1"], "tls": {}}
    if args.bind2:
        await web.TCPSite(runner, args.bind2, port).start()
        info["hosts"].append(args.bind2)
    for wanted in args.tls:  # NAME=CERT,KEY
        tls_name, files = wanted.split("=", 1)
        cert, key = files.split(",", 1)
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(cert, key)
        tls_site = web.TCPSite(runner, "127.0.0.1", 0, ssl_context=ctx)
        await tls_site.start()
        info["tls"][tls_name] = tls_site._server.sockets[0].getsockname()[1]
    with socket.socket() as probe:  # a port that nothing listens on
        probe.bind(("127.0.0.1", 0))
        info["closed_port"] = probe.getsockname()[1]
    info.update(app["state"].extra.get("info", {}))
    print(port, flush=True)
    if args.info_file:
        tmp = pathlib.Path(args.info_file + ".tmp")
        tmp.write_text(json.dumps(info))
        tmp.replace(args.info_file)
    if args.port_file:
        tmp = pathlib.Path(args.port_file + ".tmp")
        tmp.write_text(str(port))
        tmp.replace(args.port_file)
    if args.max_seconds:
        await asyncio.sleep(args.max_seconds)
    else:
        while True:
            await asyncio.sleep(3600)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--bind2", help="a second loopback address (127.0.0.x) on the same port")
    parser.add_argument("--tls", action="append", default=[], help="NAME=CERT,KEY: an HTTPS listener")
    parser.add_argument("--info-file", help="JSON with every port, written once all listen")
    parser.add_argument("--fixture", choices=["run"], help="the data of scripts/run.sh instead of the tests' own")
    parser.add_argument("--max-seconds", type=float, default=0,
                        help="stop by itself after this many seconds (tests always set it)")
    args = parser.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
