"""The administration pages' endpoints of the fake service: every list a page
shows and every request its actions send, written from the service's
description of its interface (not from the console's own page table, so a
typo on either side shows up as a 404). Lists answer a few sample rows; actions
answer a small object and count themselves (/__test/counters, key
"page METHOD /path pattern"). Registered last (LATE), so a routes file with a
route of its own for one of these paths answers it instead.
"""
import json

from aiohttp import web

LATE = True

T0 = "2026-12-14T08:00:00Z"
T1 = "2026-12-13T16:30:00Z"


def sample(id_prefix, **fields):
    """Two rows with the given fields; a field value "*" becomes "<key> 1" / "<key> 2"."""
    out = []
    for n in (1, 2):
        row = {"id": "%s-%d" % (id_prefix, n)}
        for key, value in fields.items():
            row[key] = ("%s %d" % (key, n)) if value == "*" else value
        out.append(row)
    return out


DEVICE_ROW = dict(deviceId="dev-1", deviceName="*", customerName="*")

LISTS = {
    "/api/patches": sample("patch-dev", **DEVICE_ROW, compliance="Compliant", pending=3, securityPending=1,
                           rebootRequired=False, scannedAt=T0, policyName="*"),
    "/api/patches/updates": sample("upd", updateId="*", title="*", kb="KB5030211", category="Security",
                                   severity="Critical", devices=4, decision="approved"),
    "/api/patch-policies": sample("pol", name="*", customerName="*", groupName="*", enabled=True, autoSecurity=True,
                                  autoCritical=True, deferDays=0, windowStartHour=18, devices=7),
    "/api/software-catalog": sample("cat", name="*", wingetId="Google.Chrome", category="Brskalniki", installed=12,
                                    outdated=2, assignments=1),
    "/api/software-assignments": sample("asg", packageName="*", customerName="*", groupName="*", mode="required",
                                        compliant=5, missing=1),
    "/api/software-bundles": sample("bun", name="*", wingetIds=["Google.Chrome", "7zip.7zip"]),
    "/api/software-compliance": sample("cmp", **DEVICE_ROW, kind="missing", packageName="*"),
    "/api/management/jobs": sample("job", deviceName="*", kind="software", action="install", targets="*",
                                   state="Queued", requestedBy="tehnik", createdAt=T0, error=None),
    "/api/security": sample("sec", **DEVICE_ROW, score=82, failed=1, warnings=2, osCaption="Windows 11 Pro",
                            checkedAt=T0),
    "/api/security/changes": sample("chg", deviceId="dev-1", deviceName="*", at=T0, title="*", **{"from": "ok"},
                                    to="fail", detail="*"),
    "/api/security/exceptions": sample("exc", title="*", customerName="*", deviceName="*", reason="*",
                                       createdBy="tehnik"),
    "/api/automation/rules": sample("rule", name="*", enabled=True, triggerText="disk-full", actionText="cleanup-temp",
                                    mode="approve", customerName="*", cooldownHours=24, runsLast30Days=3),
    "/api/automation/runs": sample("run", ruleName="*", deviceId="dev-1", deviceName="*", at=T0, triggerDetail="*",
                                   state="Pending", output="", decidedBy=None),
    "/api/customer-printers": sample("prn", name="*", customerName="*", address="192.168.1.20", driver="*",
                                     forNewComputers=True),
    "/api/licenses": sample("lic", **DEVICE_ROW, windows="Windows 11 Pro", windowsText="Aktivirano",
                            windowsChannel="OEM", partialKey="3V66T", office="Office 2021", firmwareKey=True,
                            readAt=T0),
    "/api/scripts": sample("scr", name="*", description="*", approved=True, approvedBy="tehnik",
                           timeoutSeconds=300, updatedAt=T0),
    "/api/script-profiles": sample("prof", name="*", description="*", scriptNames=["a", "b"], runnable=True),
    "/api/software": sample("sw", name="*", version="1.0", availableVersion="1.1", publisher="*", deviceId="dev-1",
                            deviceName="*", customerName="*", scope="machine"),
    "/api/software/changes": sample("swc", at=T0, deviceId="dev-1", deviceName="*", kind="updated", name="*",
                                    oldVersion="1.0", newVersion="1.1"),
    "/api/network-sites": sample("site", name="*", customerName="*", probeName="*", enabled=True,
                                 consentMethod="installer", deviceCount=9, keyDown=0, lastScanAt=T0),
    "/api/routers": sample("rtr", name="*", customerName="*", kind="mikrotik", baseUrl="https://192.168.88.1",
                           userName="admin", subnet="192.168.88.0/24", enabled=True, lastTestResult="ok"),
    "/api/users": sample("usr", username="*", displayName="*", email="ana@example.com", authSource="local",
                         roles=["Technician"], mfaEnabled=False, isDisabled=False, isServiceAccount=False,
                         restrictToCustomers=False, lastLoginAt=T1, accessUntil="2027-01-31", monthlyFeeCents=1500),
    "/api/enrollment-tokens": sample("tok", label="*", codePrefix="AB12", customerName="*", expiresAt=T0,
                                     useCount=1, maxUses=3, revoked=False),
    "/api/sessions": sample("ses", startedAt=T1, deviceName="*", userName="tehnik", confirmedByDevice=True,
                            durationSeconds=754, endReason="Normal", rating=5, clientIp="10.0.0.5"),
    "/api/transfers": sample("trn", createdAt=T0, deviceName="*", fileName="porocilo.pdf", direction="download",
                             sizeBytes=524288, status="Completed", userName="tehnik"),
    "/api/wall": sample("wall", deviceId="dev-1", displayName="*", customerName="*", state="Online", detail="*"),
    "/api/customers": sample("cus", name="*", company="*", supportStatus="Active", deviceCount=4, onlineCount=2,
                             version=3),
    "/api/groups": sample("grp", name="*", customerId="cus-1", customerName="*", description="*", deviceCount=3),
    "/api/service-orders": sample("so", code="*", receivedAt=T1, customerName="*", deviceKind="Prenosnik",
                                  deviceLabel="*", serialNumber="SN123", status="Received", items=[]),
    "/api/tickets": sample("tk", code="*", title="*", priority="normal", status="open", dueAt=T0,
                           assignedToName="tehnik", customerName="*"),
    "/api/alerts": sample("al", **DEVICE_ROW, ruleName="*", detail="*", since=T1),
    "/api/alert-rules": sample("ar", name="*", kind="DiskFull", threshold=90, critical=False, activeCount=1),
    "/api/backups": sample("bk", status="Verified", startedAt=T1, kind="Full", sizeBytes=104857600, encrypted=True,
                           copies=[], verificationDetail="*", error=None, sha256="ab" * 32, fileName="*"),
    "/api/roles": sample("role", name="*", isSystem=False, userCount=2, permissions=["devices.view"],
                         description="*"),
    "/api/apikeys": sample("key", name="*", ownerName="tehnik", prefix="vvk_12", expiresAt=T0, lastUsedAt=T1,
                           revoked=False),
    "/api/schedules": sample("sch", name="*", type="Diagnostics", dailyAtUtc="03:00", nextRunAt=T0,
                             lastStatus="ok"),
    "/api/webhooks": sample("wh", name="*", url="https://hooks.example.com/x", events=["*"], isEnabled=True,
                            lastStatusCode=200, consecutiveFailures=0),
    "/api/audit": sample("aud", timestamp=T0, actorName="tehnik", action="device.connect", targetType="Device",
                         success=True, ip="10.0.0.5", details="*"),
    "/api/updates": sample("pkg", product="Agent", version="2.4.0", channel="Stable", isActive=True,
                           devicesOnVersion=12, sizeBytes=31457280, createdAt=T1, releaseNotes="*"),
    "/api/fleet/confidence": sample("fc", deviceId="dev-1", device="*", customer="*", score=64,
                                    missing=["wake"]),
    "/api/devices/{id}/messages": sample("msg", authorName="tehnik", createdAt=T0, text="*", response=None),
    "/api/devices/{id}/notes": sample("note", text="*", authorName="tehnik", createdAt=T0),
    "/api/devices/{id}/events": sample("ev", timestamp=T0, type="Connected", detail="*", actorName="tehnik"),
    "/api/customers/{id}/contacts": sample("con", name="*", email="kontakt@example.com", phone="*", role="*",
                                           isPrimary=True),
    "/api/devices": {"items": sample("dev", displayName="*", customerName="*", state="Online", osName="Windows 11",
                                     health="Healthy", cpuPercent=12, ramPercent=48, lastSeenAt=T0),
                     "total": 2},
}

# (method, path): actions of the pages. "result" answers an object for a result window.
ACTIONS = [
    ("POST", "/api/devices/{deviceId}/patches/scan"),
    ("POST", "/api/devices/{deviceId}/patches/install"),
    ("PUT", "/api/patches/updates/{updateId}/decision"),
    ("POST", "/api/patch-policies"),
    ("PUT", "/api/patch-policies/{id}"),
    ("DELETE", "/api/patch-policies/{id}"),
    ("POST", "/api/software-deploy"),
    ("POST", "/api/software-deploy/upgrade-all"),
    ("POST", "/api/software-assignments"),
    ("DELETE", "/api/software-assignments/{id}"),
    ("POST", "/api/software-catalog"),
    ("DELETE", "/api/software-catalog/{id}"),
    ("POST", "/api/software-bundles"),
    ("DELETE", "/api/software-bundles/{id}"),
    ("GET", "/api/devices/{deviceId}/security"),
    ("POST", "/api/devices/{deviceId}/security/check"),
    ("DELETE", "/api/security/exceptions/{id}"),
    ("POST", "/api/automation/rules"),
    ("POST", "/api/automation/rules/suggested"),
    ("PUT", "/api/automation/rules/{id}"),
    ("DELETE", "/api/automation/rules/{id}"),
    ("POST", "/api/automation/runs/{id}/approve"),
    ("POST", "/api/automation/runs/{id}/dismiss"),
    ("GET", "/api/devices/{id}/diagnosis"),
    ("GET", "/api/devices/{id}/system/startup"),
    ("GET", "/api/devices/{id}/system/tasks"),
    ("GET", "/api/devices/{id}/system/users"),
    ("GET", "/api/devices/{id}/system/printers"),
    ("POST", "/api/devices/{id}/licenses/read"),
    ("POST", "/api/customer-printers"),
    ("POST", "/api/customer-printers/{id}/deploy"),
    ("DELETE", "/api/customer-printers/{id}"),
    ("POST", "/api/scripts"),
    ("POST", "/api/scripts/program"),
    ("PUT", "/api/scripts/{id}"),
    ("POST", "/api/scripts/{id}/approve"),
    ("DELETE", "/api/scripts/{id}"),
    ("POST", "/api/script-profiles"),
    ("PUT", "/api/script-profiles/{id}"),
    ("DELETE", "/api/script-profiles/{id}"),
    ("POST", "/api/network-sites/quick"),
    ("GET", "/api/network-sites/{id}"),
    ("PUT", "/api/network-sites/{id}"),
    ("DELETE", "/api/network-sites/{id}"),
    ("POST", "/api/network-sites/{id}/scan"),
    ("POST", "/api/network-sites/{id}/check"),
    ("POST", "/api/network-sites/{id}/enable"),
    ("POST", "/api/network-sites/{id}/consent"),
    ("POST", "/api/routers"),
    ("GET", "/api/routers/{id}/overview"),
    ("PUT", "/api/routers/{id}"),
    ("POST", "/api/routers/{id}/test"),
    ("DELETE", "/api/routers/{id}"),
    ("PUT", "/api/users/{id}/access"),
    ("POST", "/api/enrollment-tokens"),
    ("DELETE", "/api/enrollment-tokens/{id}"),
    ("GET", "/api/sessions/{id}/report"),
    ("POST", "/api/sessions/{id}/end"),
    ("DELETE", "/api/sessions/{id}"),
    ("DELETE", "/api/sessions"),
    ("POST", "/api/customers"),
    ("PUT", "/api/customers/{id}"),
    ("DELETE", "/api/customers/{id}"),
    ("POST", "/api/customers/{id}/contacts"),
    ("POST", "/api/companies/assign"),
    ("POST", "/api/import/customers"),
    ("POST", "/api/groups"),
    ("PUT", "/api/groups/{id}"),
    ("DELETE", "/api/groups/{id}"),
    ("POST", "/api/service-orders"),
    ("GET", "/api/service-orders/{id}"),
    ("POST", "/api/service-orders/{id}/status"),
    ("POST", "/api/tickets"),
    ("POST", "/api/alerts/recheck/{deviceId}"),
    ("POST", "/api/alert-rules"),
    ("POST", "/api/alert-rules/check"),
    ("PUT", "/api/alert-rules/{id}"),
    ("DELETE", "/api/alert-rules/{id}"),
    ("POST", "/api/backups"),
    ("POST", "/api/backups/import"),
    ("POST", "/api/backups/{id}/verify"),
    ("POST", "/api/backups/{id}/test-restore"),
    ("POST", "/api/backups/{id}/restore"),
    ("DELETE", "/api/backups/{id}"),
    ("POST", "/api/users"),
    ("PUT", "/api/users/{id}"),
    ("DELETE", "/api/users/{id}"),
    ("POST", "/api/users/{id}/disable"),
    ("POST", "/api/users/{id}/enable"),
    ("POST", "/api/users/{id}/unlock"),
    ("POST", "/api/users/{id}/reset-mfa"),
    ("POST", "/api/users/{id}/reset-password"),
    ("POST", "/api/users/{id}/offboard"),
    ("GET", "/api/permission-review"),
    ("POST", "/api/roles"),
    ("PUT", "/api/roles/{id}"),
    ("DELETE", "/api/apikeys/{id}"),
    ("POST", "/api/schedules"),
    ("POST", "/api/schedules/{id}/run"),
    ("DELETE", "/api/schedules/{id}"),
    ("POST", "/api/webhooks"),
    ("PUT", "/api/webhooks/{id}"),
    ("DELETE", "/api/webhooks/{id}"),
    ("POST", "/api/webhooks/{id}/test"),
    ("GET", "/api/audit/verify"),
    ("POST", "/api/updates/rollout"),
    ("PUT", "/api/updates/{id}"),
    ("POST", "/api/updates"),
    ("GET", "/api/updates/latest"),
    ("PUT", "/api/auth/profile"),
    ("POST", "/api/auth/password"),
    ("POST", "/api/auth/mfa/disable"),
    ("POST", "/api/devices/{id}/messages"),
    ("POST", "/api/devices/{id}/notes"),
    ("DELETE", "/api/devices/{id}/notes/{noteId}"),
    ("DELETE", "/api/devices/{id}/events"),
    ("GET", "/api/devices/{id}"),
    ("PUT", "/api/devices/{id}"),
    ("GET", "/api/devices/{id}/windows-password"),
    ("POST", "/api/devices/{id}/windows-password"),
    ("GET", "/api/devices/{id}/wake"),
    ("POST", "/api/devices/{id}/wake"),
    ("GET", "/api/devices/{id}/agent-update"),
    ("POST", "/api/devices/{id}/agent-update"),
    ("POST", "/api/devices/{id}/disable"),
    ("POST", "/api/devices/{id}/enable"),
    ("POST", "/api/devices/{id}/revoke"),
    ("POST", "/api/devices/{id}/uninstall"),
]

# Downloads: the exports, the service sheets and a backup.
FILES = {
    "/api/export/sessions": ("text/csv", "startedAt,deviceName\r\n2026-12-13T16:30:00Z,Računalnik 1\r\n"),
    "/api/export/audit": ("text/csv", "timestamp,actorName\r\n2026-12-14T08:00:00Z,tehnik\r\n"),
    "/api/service-orders/{id}/intake.html": ("text/html", "<!doctype html><title>Prevzemni list</title>"),
    "/api/service-orders/{id}/label.html": ("text/html", "<!doctype html><title>Nalepka</title>"),
    "/api/backups/{id}/download": ("application/octet-stream", "VVBACKUP"),
}


def setup(app, state):
    auth = state.extra.setdefault("auth", {"access": set(), "refresh": set(), "refresh_delay": 0.0})

    def signed_in(request):
        value = request.headers.get("Authorization", "")
        return value.startswith("Bearer ") and value[7:] in auth["access"]

    def unauthorised():
        return web.json_response({"title": "Prijava je potekla."}, status=401)

    def list_handler(rows):
        async def handler(request):
            if not signed_in(request):
                return unauthorised()
            return web.json_response(rows)
        return handler

    def action_handler(method, path):
        async def handler(request):
            if not signed_in(request):
                return unauthorised()
            body = await request.read()
            if body:
                try:
                    json.loads(body)
                except ValueError:
                    if not request.content_type.startswith("multipart/"):
                        return web.json_response({"title": "Telo zahteve ni JSON."}, status=400)
            state.count("page %s %s" % (method, path))
            reply = {"ok": True, "path": request.path}
            if path == "/api/apikeys":
                reply = {"secret": "vvk_test_secret", "key": {"id": "key-3", "name": "Nov"}}
            if path == "/api/network-sites/quick":
                reply = {"id": "site-quick", "name": "Hitri pregled", "enabled": False}
            return web.json_response(reply)
        return handler

    def file_handler(content_type, text):
        async def handler(request):
            if not signed_in(request):
                return unauthorised()
            return web.Response(body=text.encode("utf-8"), content_type=content_type)
        return handler

    for path, rows in LISTS.items():
        app.router.add_get(path, list_handler(rows))
    for method, path in ACTIONS + [("POST", "/api/apikeys")]:
        app.router.add_route(method, path, action_handler(method, path))
    for path, (content_type, text) in FILES.items():
        app.router.add_get(path, file_handler(content_type, text))
