"""The server settings sections and the system health of the fake service.

GET /api/settings/{key} answers the stored section, PUT replaces it (the body
kept in state.extra["settings_puts"] for the tests); GET /api/system/health
answers the server's health with its components. Replies can be scripted
through /__test/script as for any route.
"""
import copy

from aiohttp import web

from auth_guard import auth_state, guard

SECTIONS = {
    "ldap": {"Enabled": True, "Host": "dc1.podjetje.local", "Port": 389, "UseSsl": False,
             "BindDn": "CN=svc,DC=podjetje,DC=local", "BindPassword": "shranjeno-geslo",
             "SearchBase": "DC=podjetje,DC=local", "UserFilter": "(sAMAccountName={0})",
             "GroupAttribute": "memberOf", "GroupRoleMap": ["Tehniki=Technician", "Skrbniki=Admin"],
             "DefaultRole": "Technician"},
    "session": {"MaxSessionMinutes": 240, "IdleTimeoutMinutes": 30, "RequireReasonForConnect": False,
                "AllowFileTransfer": True, "NotifyCustomerOnConnect": True},
    "general": {"CompanyName": "Velostran d.o.o.", "SupportEmail": "pomoc@example.com",
                "SupportPhone": "+386 1 000 00 00", "AccentColor": "#2563eb", "LogoUrl": "",
                "PublicServerUrl": "https://vv.example.com"},
}

HEALTH = {"serverVersion": "3.8.1", "workingSetBytes": 1610612736, "connectedAgents": 3, "connectedAdmins": 1,
          "components": [{"name": "Database", "status": "Healthy", "detail": "PostgreSQL 16, 42 ms"},
                         {"name": "Storage", "status": "Warning", "detail": "Prostega je še 12 %."},
                         {"name": "Webhooks", "status": "Healthy", "detail": "Zadnja dostava je uspela."}]}


def setup(app, state):
    guarded = guard(auth_state(state))
    sections = state.extra.setdefault("settings_sections", copy.deepcopy(SECTIONS))
    puts = state.extra.setdefault("settings_puts", [])

    async def setting_get(request):
        key = request.match_info["key"]
        return web.json_response(sections.get(key, {}))

    async def setting_put(request):
        key = request.match_info["key"]
        body = await request.json()
        puts.append({"key": key, "body": body})
        sections[key] = body
        return web.json_response(body)

    async def system_health(request):
        return web.json_response(HEALTH)

    async def control(request):
        if request.method == "POST":
            wanted = await request.json()
            if wanted.get("reset"):
                sections.clear()
                sections.update(copy.deepcopy(SECTIONS))
                puts.clear()
        return web.json_response({"sections": sections, "puts": puts})

    app.router.add_get("/api/settings/{key}", guarded(setting_get))
    app.router.add_put("/api/settings/{key}", guarded(setting_put))
    app.router.add_get("/api/system/health", guarded(system_health))
    app.router.add_route("*", "/__test/settings", control)
