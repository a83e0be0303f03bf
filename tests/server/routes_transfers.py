"""File transfers between the console and the customer's computer, and the
customer's print jobs. The fake agent keeps the customer's files in memory:
an upload ("ToDevice") lands in them once its content is complete and its
SHA-256 matches; a download ("FromDevice") of a known file completes at the
first status request. A new upload of the same path and checksum continues
the unfinished record, so an interrupted upload resumes."""
import base64
import hashlib
import re

from aiohttp import web

from auth_guard import auth_state, guard

RANGE = re.compile(r"^bytes (\d+)-(\d+)/(\d+)$")
SEND_PIECE = 1 << 20


def public(record):
    return {k: v for k, v in record.items() if k != "content"}


def setup(app, state):
    auth = auth_state(state)
    signed = guard(auth)
    data = state.extra.setdefault("transfers", {"records": {}, "files": {}, "next": 1, "jobs": [], "job_content": {}})

    def reset_data():
        data.update({"records": {}, "files": {}, "next": 1, "jobs": [], "job_content": {}, "wrong_sha": {},
                     "fail_after": None})
        state.extra.pop("places", None)

    def with_record(handler):
        """A signed-in request about one known transfer record."""
        @signed
        async def wrapped(request):
            record = data["records"].get(request.match_info["id"])
            if record is None:
                return web.json_response({"title": "Ni prenosa."}, status=404)
            return await handler(request, record)
        return wrapped

    @signed
    async def create(request):
        body = await request.json()
        records = data["records"]
        if body.get("direction") == "ToDevice":
            for r in records.values():
                if (r["direction"] == "ToDevice" and r["status"] == "Pending" and r["remotePath"] == body.get("remotePath")
                        and r["sha256"] == body.get("sha256")):
                    return web.json_response(public(r))
            if body.get("remotePath") in data["files"] and not body.get("printOnDevice"):
                return web.json_response({"title": "Datoteka že obstaja."}, status=409)
        tid = "%08d-0000-4000-8000-000000000000" % data["next"]
        data["next"] += 1
        record = {"id": tid, "direction": body.get("direction"), "remotePath": body.get("remotePath"),
                  "fileName": body.get("fileName"), "status": "Pending", "bytesTransferred": 0,
                  "printOnDevice": body.get("printOnDevice", False), "content": bytearray()}
        if body.get("direction") == "ToDevice":
            record["sha256"] = body.get("sha256")
            record["sizeBytes"] = body.get("sizeBytes")
            if record["sizeBytes"] == 0:
                record["status"] = "Completed"
        records[tid] = record
        return web.json_response(public(record))

    @with_record
    async def put_content(request, record):
        m = RANGE.match(request.headers.get("Content-Range", ""))
        if data.get("fail_after") is not None:
            # A connection that breaks off after so many pieces.
            if data["fail_after"] == 0:
                await request.read()
                data["fail_after"] = None
                return web.json_response({"title": "Povezava je prekinjena."}, status=503)
            data["fail_after"] -= 1
        if record["status"] != "Pending":
            # A finished record's content is the customer's file now and never changes.
            await request.read()
            return web.json_response({"title": "Prenos je že končan."}, status=409)
        content = record["content"]
        start = len(content)
        if not m or int(m.group(1)) != start:
            await request.read()
            return web.json_response({"title": "Napačen obseg."}, status=416)
        # Appended as it arrives: a body read whole first is copied twice more, which would time
        # the server instead of the client. A piece that breaks off or has the wrong length leaves nothing.
        try:
            if request.get("body_unread"):
                async for chunk in request.content.iter_any():
                    content += chunk
            else:
                content += await request.read()
        except BaseException:
            del content[start:]
            raise
        if int(m.group(2)) - start + 1 != len(content) - start:
            del content[start:]
            return web.json_response({"title": "Napačen obseg."}, status=416)
        record["bytesTransferred"] = len(record["content"])
        if len(record["content"]) == int(m.group(3)):
            if hashlib.sha256(record["content"]).hexdigest() == record["sha256"]:
                record["status"] = "Completed" if not record["printOnDevice"] else "Queued"
                # Kept as received and served from where it lies: a 1 GiB copy costs seconds here,
                # in the timing of every upload.
                data["files"][record["remotePath"]] = record["content"]
            else:
                record["status"] = "Failed"
                record["error"] = "Kontrolna vsota se ne ujema."
        return web.json_response(public(record))

    @with_record
    async def status(request, record):
        if record["direction"] == "FromDevice" and record["status"] == "Pending":
            wanted = data["files"].get(record["remotePath"])
            if wanted is None:
                record["status"] = "Failed"
                record["error"] = "Datoteka pri stranki ne obstaja."
            else:
                record["content"] = wanted
                record["status"] = "Completed"
                record["sha256"] = data.get("wrong_sha", {}).get(record["remotePath"]) or \
                    hashlib.sha256(wanted).hexdigest()
        elif record["status"] == "Queued":
            record["status"] = "Completed"
        return web.json_response(public(record))

    @with_record
    async def get_content(request, record):
        if record["status"] != "Completed":
            return web.json_response({"title": "Ni vsebine."}, status=404)
        # Streamed in views of the stored bytes: one body handed over whole is copied twice
        # more by the transport, which would time the server instead of the client.
        content = memoryview(record["content"])
        response = web.StreamResponse(headers={"Content-Type": "application/octet-stream"})
        response.content_length = len(content)
        await response.prepare(request)
        for at in range(0, len(content), SEND_PIECE):
            await response.write(content[at:at + SEND_PIECE])
        await response.write_eof()
        return response

    def ticket_ok(request):
        return request.headers.get("X-Velostran-Viewer-Ticket", "") != ""

    async def print_jobs(request):
        if not ticket_ok(request):
            return web.json_response({"title": "Ni vstopnice."}, status=401)
        return web.json_response(data["jobs"])

    async def print_job_content(request):
        if not ticket_ok(request):
            return web.json_response({"title": "Ni vstopnice."}, status=401)
        content = data["job_content"].get(request.match_info["job"])
        if content is None:
            return web.json_response({"title": "Ni izpisa."}, status=404)
        return web.Response(body=content, content_type="application/pdf")

    async def control_files(request):
        """POST {"files": {path: base64}, "wrong_sha": {path: hex}, "places": [...], "reset": bool}."""
        wanted = await request.json()
        if wanted.get("reset"):
            reset_data()
        for path, b64 in wanted.get("files", {}).items():
            data["files"][path] = base64.b64decode(b64)
        data.setdefault("wrong_sha", {}).update(wanted.get("wrong_sha", {}))
        if "places" in wanted:
            state.extra["places"] = wanted["places"]
        if "fail_after" in wanted:
            data["fail_after"] = wanted["fail_after"]
        if "jobs" in wanted:
            data["jobs"] = wanted["jobs"]
        for job, b64 in wanted.get("job_content", {}).items():
            data["job_content"][job] = base64.b64decode(b64)
        return web.json_response({"ok": True})

    async def control_state(request):
        return web.json_response({
            "records": [public(r) for r in data["records"].values()],
            "files": {p: hashlib.sha256(c).hexdigest() for p, c in data["files"].items()},
            "sizes": {p: len(c) for p, c in data["files"].items()},
        })

    app.router.add_post("/api/transfers", create)
    app.router.add_put("/api/transfers/{id}/content", put_content)
    app.router.add_get("/api/transfers/{id}/content", get_content)
    app.router.add_get("/api/transfers/{id}", status)
    app.router.add_get("/api/remote/{sid}/print-jobs", print_jobs)
    app.router.add_get("/api/remote/{sid}/print-jobs/{job}/content", print_job_content)
    app.router.add_post("/__test/transfers", control_files)
    app.router.add_get("/__test/transfers", control_state)
    setup_receiver(app, state)


def setup_receiver(app, state):
    """The mirroring receiver's package: GET /api/ravik/receiver, set by the tests."""
    auth = auth_state(state)
    package = state.extra.setdefault("ravik_package", {"bytes": None})

    @guard(auth)
    async def receiver(request):
        state.count("ravik-package")
        if package["bytes"] is None:
            return web.json_response({"title": "Ni paketa."}, status=404)
        return web.Response(body=package["bytes"], content_type="application/zip")

    async def control(request):
        package["bytes"] = base64.b64decode((await request.json())["zip"])
        return web.json_response({"ok": True})

    app.router.add_get("/api/ravik/receiver", receiver)
    app.router.add_post("/__test/ravik/package", control)
