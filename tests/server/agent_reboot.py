"""The fake agent's restart for the safe reboot tool: after "power.reboot" the
agent's probes ("health.snapshot") fail as often as the test asks, then answer
again, and the boot-time script prints a later boot time. Tests set
/__test/agent {"reboot_down_probes": n (default 1), "reboot_boot_changes": false}.
"""

BOOT_LINE = "Kx 'INFO' 'boot' ('' + $os.LastBootUpTime)"
BOOT_BEFORE = "20261216070000.000000+060"
BOOT_AFTER = "20261216071230.000000+060"


def reply(name, body, agent):
    """The reply to one command of the reboot, or None for all others."""
    if name == "power.reboot":
        agent["rebooted"] = True
        agent["down_left"] = agent.get("reboot_down_probes", 1)
        return {"success": True, "data": None}
    if name == "health.snapshot" and agent.get("down_left", 0) > 0:
        agent["down_left"] -= 1
        return {"success": False, "error": "Agent ni na zvezi."}
    if name == "script.run":
        args = body.get("args") if isinstance(body.get("args"), dict) else {}
        script = args.get("script") if isinstance(args.get("script"), str) else ""
        if BOOT_LINE in script:
            changed = agent.get("rebooted") and agent.get("reboot_boot_changes", True)
            return {"success": True, "data": {"output": "KX|INFO|boot|%s\r\n" % (BOOT_AFTER if changed else BOOT_BEFORE),
                                              "exitCode": 0, "durationMs": 210, "timedOut": False}}
    return None
