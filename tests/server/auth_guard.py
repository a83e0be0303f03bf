"""The bearer check of the fake service's guarded routes, shared by the route
modules: a route answers 401 "Prijava je potekla." unless the request carries
an access token that the sign-in routes issued."""
from aiohttp import web


def auth_state(state):
    """The issued tokens, created by whichever route module asks first."""
    return state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})


def signed_in(auth, request):
    value = request.headers.get("Authorization", "")
    return value.startswith("Bearer ") and value[7:] in auth["access"]


def unauthorised():
    return web.json_response({"title": "Prijava je potekla."}, status=401)


def guard(auth):
    """A decorator that lets a handler run only for a signed-in request."""
    def guarded(handler):
        async def wrapped(request):
            if not signed_in(auth, request):
                return unauthorised()
            return await handler(request)
        return wrapped
    return guarded
