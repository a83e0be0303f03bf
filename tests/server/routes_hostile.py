"""Hostile replies: POST /__test/hostile {"mode": NAME} turns every JSON reply of a
GET under /api/ (sign-in and tokens excepted) into a hostile form of itself, so a
test can walk the console's pages while the server misbehaves; {"mode": ""} ends it.

Modes: "nest" (100,000 nested arrays instead of the reply), "bigstr" (every text
5 MB long while the reply stays under about 60 MB, then 70,000 characters),
"longstr" (every text 100,000 characters while the reply stays under the
console's 10 MB, then 20),
"numbers" (every number in turn 1e308, -1e308, 2^64-1, -2^63 and 1.5), "types"
(every value of another type), "top" (the reply itself too), "null" (the reply null), "empty" (every list
empty), "huge" (the first list 100,000 rows of its first row), "dup" (every list
twice, ids alike). "spare": [paths] keeps those replies as they are.
"""
import json

from aiohttp import web

BIG_NUMBERS = [1e308, -1e308, 18446744073709551615, -9223372036854775808, 1.5]
HUGE_ROWS = 100_000


def _numbers(value, counter):
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float)):
        counter[0] += 1
        return BIG_NUMBERS[counter[0] % len(BIG_NUMBERS)]
    if isinstance(value, dict):
        return {k: _numbers(v, counter) for k, v in value.items()}
    if isinstance(value, list):
        return [_numbers(v, counter) for v in value]
    return value


def _bigstr(value, budget, big, small):
    if isinstance(value, str):
        size = big if budget[0] > 0 else small
        budget[0] -= size
        return (("Ž" + value + " ") * (size // (len(value) + 2) + 1))[:size]
    if isinstance(value, dict):
        return {k: _bigstr(v, budget, big, small) for k, v in value.items()}
    if isinstance(value, list):
        return [_bigstr(v, budget, big, small) for v in value]
    return value


def _types(value, depth=0):
    # Each kind becomes another: object -> list, list -> object, text -> null,
    # number -> text, bool -> object, null -> number; the top level keeps its kind
    # so the page reads as far as its fields.
    if isinstance(value, dict):
        if depth == 0:
            return {k: _types(v, 1) for k, v in value.items()}
        return [_types(v, depth + 1) for v in value.values()]
    if isinstance(value, list):
        if depth == 0:
            return [_types(v, 1) for v in value]
        return {str(i): _types(v, depth + 1) for i, v in enumerate(value)}
    if isinstance(value, bool):
        return {}
    if isinstance(value, (int, float)):
        return "ni število"
    if isinstance(value, str):
        return None
    return 7


def _lists(value, change):
    if isinstance(value, dict):
        return {k: _lists(v, change) for k, v in value.items()}
    if isinstance(value, list):
        return change([_lists(v, change) for v in value])
    return value


def _huge(value):
    # Only the first list met, breadth first: its rows are what the page shows.
    if isinstance(value, list):
        return [value[0]] * HUGE_ROWS if value else [{"id": "x"}] * HUGE_ROWS
    if isinstance(value, dict):
        for k, v in value.items():
            if isinstance(v, list):
                return dict(value, **{k: _huge(v)})
        for k, v in value.items():
            if isinstance(v, dict):
                return dict(value, **{k: _huge(v)})
    return value


def hostile_text(mode, value):
    """The reply's text in the given mode."""
    if mode == "nest":
        return "[" * 100_000 + "]" * 100_000
    if mode == "null":
        return "null"
    if mode == "numbers":
        value = _numbers(value, [0])
    elif mode == "bigstr":
        value = _bigstr(value, [60 << 20], 5 << 20, 70_000)
    elif mode == "longstr":
        value = _bigstr(value, [8 << 20], 100_000, 20)
    elif mode == "types":
        value = _types(value)
    elif mode == "top":
        value = _types(value, 1)
    elif mode == "empty":
        value = _lists(value, lambda rows: [])
    elif mode == "dup":
        value = _lists(value, lambda rows: rows + rows)
    elif mode == "huge":
        value = _huge(value)
    return json.dumps(value, ensure_ascii=False)


def setup(app, state):
    hostile = state.extra.setdefault("hostile", {"mode": "", "count": 0, "spare": []})

    @web.middleware
    async def hostile_replies(request, handler):
        response = await handler(request)
        if (not hostile["mode"] or request.method != "GET" or not request.path.startswith("/api/")
                or request.path.startswith("/api/auth/") or request.path in hostile["spare"] or not isinstance(response, web.Response)
                or response.content_type != "application/json" or response.body is None):
            return response
        try:
            value = json.loads(bytes(response.body).decode("utf-8"))
        except ValueError:
            return response
        hostile["count"] += 1
        return web.Response(status=response.status, text=hostile_text(hostile["mode"], value),
                            content_type="application/json")

    async def control(request):
        wanted = await request.json()
        hostile["mode"] = wanted.get("mode", "")
        hostile["spare"] = list(wanted.get("spare", []))
        hostile["count"] = 0
        return web.json_response({"ok": True})

    async def control_state(request):
        return web.json_response(hostile)

    app.middlewares.append(hostile_replies)
    app.router.add_post("/__test/hostile", control)
    app.router.add_get("/__test/hostile", control_state)
