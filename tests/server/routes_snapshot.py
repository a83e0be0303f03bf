"""The settings snapshot's test control: POST /__test/snapshot {"run": [...]}
sets the Run values the fake agent reports for the snapshot script."""
from aiohttp import web


def setup(app, state):
    async def control(request):
        wanted = await request.json()
        agent = state.extra.setdefault("agent", {"bodies": []})
        if "run" in wanted:
            agent["snapshot_run"] = list(wanted["run"])
        return web.json_response({"run": agent.get("snapshot_run")})

    app.router.add_post("/__test/snapshot", control)
