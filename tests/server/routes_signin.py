"""Sign-in: two-step confirmation by code or e-mail, forgotten password, and
(when no other area serves them) password sign-in and token refresh.

Tokens live in state.extra["auth"], shared with every area that issues or
checks them. A two-step answer to the sign-in is scripted through /__test/script.
"""
import secrets

from aiohttp import web

GOOD_CODE = "123456"


def has_route(app, method, path):
    return any(r.method == method and r.resource is not None and r.resource.canonical == path
               for r in app.router.routes())


def setup(app, state):
    auth = state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})
    signin = state.extra.setdefault("signin", {"mfa_tokens": set(), "user": "tehnik"})

    def issue():
        access, refresh = "at-" + secrets.token_hex(8), "rt-" + secrets.token_hex(8)
        auth["access"].add(access)
        auth["refresh"].add(refresh)
        return access, refresh

    def user():
        return {"id": "u-" + signin["user"], "username": signin["user"], "displayName": "Tehnik Test", "roles": ["Tehnik"],
                "permissions": list(signin.get("permissions", ["devices.view"]))}

    async def login(request):
        body = await request.json()
        if body.get("username") != "tehnik" or body.get("password") != "Geslo.123":
            return web.json_response({"title": "Napačno uporabniško ime ali geslo."}, status=401)
        access, refresh = issue()
        return web.json_response({"tokens": {"accessToken": access, "refreshToken": refresh, "user": user()}})

    async def refresh(request):
        body = await request.json()
        token = body.get("refreshToken")
        if token not in auth["refresh"]:
            return web.json_response({"title": "Seja je potekla."}, status=401)
        auth["refresh"].discard(token)
        access, new_refresh = issue()
        return web.json_response({"tokens": {"accessToken": access, "refreshToken": new_refresh, "user": user()}})

    async def mfa(request):
        body = await request.json()
        if body.get("mfaToken") not in signin["mfa_tokens"]:
            return web.json_response({"title": "Zahteva za dvostopenjsko prijavo je potekla."}, status=401)
        if body.get("code") != GOOD_CODE:
            return web.json_response({"title": "Napačna koda.", "code": "mfa_invalid"}, status=400)
        signin["mfa_tokens"].discard(body["mfaToken"])
        access, refresh = issue()
        # The flat form: tokens and user at the top level.
        return web.json_response({"accessToken": access, "refreshToken": refresh, "user": user()})

    async def mfa_email(request):
        body = await request.json()
        if body.get("mfaToken") not in signin["mfa_tokens"]:
            return web.json_response({"title": "Zahteva za dvostopenjsko prijavo je potekla."}, status=401)
        state.count("mfa_email")
        return web.Response(status=200)  # empty body

    async def forgot(request):
        body = await request.json()
        state.count("forgot")
        signin["forgot_login"] = body.get("login")
        return web.json_response({})

    async def control_mfa(request):
        """POST {"method": "totp"|"email"}: the next sign-in asks for a second step."""
        wanted = await request.json()
        token = "mfa-" + secrets.token_hex(6)
        signin["mfa_tokens"].add(token)
        reply = {"mfaRequired": True, "mfaToken": token}
        if wanted.get("method"):
            reply["mfaMethod"] = wanted["method"]
        state.scripted.setdefault(("POST", "/api/auth/login"), []).append({"status": 200, "body": reply})
        return web.json_response({"mfaToken": token})

    if not has_route(app, "POST", "/api/auth/login"):
        app.router.add_post("/api/auth/login", login)
    if not has_route(app, "POST", "/api/auth/refresh"):
        app.router.add_post("/api/auth/refresh", refresh)
    app.router.add_post("/api/auth/mfa", mfa)
    app.router.add_post("/api/auth/mfa/email", mfa_email)
    app.router.add_post("/api/auth/forgot", forgot)
    async def control_permissions(request):
        """POST {"permissions": [...]}: the signed-in user's permissions from the next sign-in on."""
        signin["permissions"] = list((await request.json()).get("permissions", ["devices.view"]))
        return web.json_response({"permissions": signin["permissions"]})

    app.router.add_post("/__test/signin/mfa", control_mfa)
    app.router.add_post("/__test/signin/permissions", control_permissions)
