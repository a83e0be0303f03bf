"""The agent's side of the direct path for the end-to-end test, on aiortc.

Runs in the agent's network namespace. It talks to the test server's relay
bridge over a Unix socket (frames: 4-byte big-endian length, then one session
message): what it writes goes to the console over the relay, what it reads is
what the console sent (signalling, relay-mode reports, key-frame requests).
It also answers STUN Binding Requests on UDP port 19302 with the sender's
address, as the console's STUN server.

The script: report a direct path (kind 20), answer the console's offer and
trickle the answer's candidates, open nothing itself. Once the console reports
the channel open (0xF4 0x01): report pictures direct, send the screen and
pictures over the data channel as chunks, now and then a relay copy that the
console must drop, then fall back to the relay (0xF4 0x00) and send pictures
there. Progress goes to the status file as JSON.

With --wrong-fingerprint the answer names a certificate this peer does not
have: the console must never open the channel, give the peer up (0xF4 0x00)
and take the pictures that then come over the relay.
"""
import argparse
import asyncio
import json
import struct
import sys

from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

sys.path.insert(0, __import__("os").path.join(__import__("os").path.dirname(__file__), "..", "..", "server"))
from routes_relay import png_rgba, screen_message, tiles_message  # noqa: E402

PIECE = 16384
TILE = png_rgba(16, 16, (0x20, 0x80, 0xE0, 0xFF))


def chunks(message_id, message):
    total = len(message)
    count = (total + PIECE - 1) // PIECE
    for i in range(count):
        yield b"\xf3" + struct.pack("<IHHi", message_id, i, count, total) + message[i * PIECE:(i + 1) * PIECE]


def wrong_fingerprint(sdp):
    """The answer with a sha-256 fingerprint that is not this peer's certificate's."""
    lines = []
    for line in sdp.splitlines():
        if line.startswith("a=fingerprint:sha-256 "):
            digest = bytes.fromhex(line.split(" ", 1)[1].replace(":", ""))
            line = "a=fingerprint:sha-256 " + ":".join("%02X" % (b ^ 0x5A) for b in digest)
        lines.append(line)
    return "\r\n".join(lines) + "\r\n"


class StunResponder(asyncio.DatagramProtocol):
    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        if len(data) < 20 or data[0:2] != b"\x00\x01" or data[4:8] != b"\x21\x12\xa4\x42":
            return
        ip = bytes(int(p) for p in addr[0].split("."))
        value = b"\x00\x01" + struct.pack(">H", addr[1] ^ 0x2112) + bytes(a ^ b for a, b in zip(ip, data[4:8]))
        reply = b"\x01\x01" + struct.pack(">H", 12) + data[4:20] + struct.pack(">HH", 0x20, 8) + value
        self.transport.sendto(reply, addr)


class Agent:
    def __init__(self, args):
        self.args = args
        self.pc = None
        self.channel = None
        self.status = {"offers": 0, "answered": 0, "remote_candidates": 0, "direct_sent": [], "relay_copies": [],
                       "relay_after": [], "phase": "start"}
        self.message_id = 0
        self.started = False

    def save(self):
        with open(self.args.status, "w") as f:
            json.dump(self.status, f)

    async def relay(self, message):
        self.writer.write(struct.pack(">I", len(message)) + message)
        await self.writer.drain()

    def send_direct(self, message):
        self.message_id += 1
        for c in chunks(self.message_id, message):
            self.channel.send(c)

    async def on_offer(self, sdp):
        self.status["offers"] += 1
        if self.pc is not None:
            return  # a resend of the offer already answered
        # No STUN server of aiortc's own: nothing leaves the namespaces.
        self.pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))

        @self.pc.on("datachannel")
        def on_channel(channel):
            self.channel = channel
            self.status["channel"] = channel.label
            self.save()

        await self.pc.setRemoteDescription(RTCSessionDescription(sdp=sdp, type="offer"))
        await self.pc.setLocalDescription(await self.pc.createAnswer())
        answer = self.pc.localDescription.sdp
        if self.args.wrong_fingerprint:
            answer = wrong_fingerprint(answer)
        await self.relay(b"\xf2\x02" + answer.encode())
        self.status["answered"] += 1
        for line in answer.splitlines():
            if line.startswith("a=candidate:"):
                trickle = {"candidate": line[2:], "sdpMLineIndex": 0, "sdpMid": "0"}
                await self.relay(b"\xf2\x03" + json.dumps(trickle).encode())
        self.save()

    async def on_candidate(self, text):
        self.status["remote_candidates"] += 1
        c = json.loads(text)
        if self.pc is not None:
            cand = candidate_from_sdp(c["candidate"].split(":", 1)[1])
            cand.sdpMid = c.get("sdpMid", "0")
            cand.sdpMLineIndex = 0
            await self.pc.addIceCandidate(cand)
        self.save()

    async def pictures(self):
        # Pictures come direct from now on.
        self.status["phase"] = "direct"
        await self.relay(b"\xf4\x01")
        await asyncio.sleep(0.5)
        self.send_direct(screen_message(1280, 720, 1))
        for i in range(1, self.args.direct + 1):
            frame = 1000 + i
            self.send_direct(tiles_message(frame, [(0, 0, 16, 16, TILE)]))
            self.status["direct_sent"].append(frame)
            if i % 10 == 0:
                # A relay copy alone, with time for its acknowledgement if it were taken.
                await asyncio.sleep(0.2)
                copy = 5000 + i
                await self.relay(tiles_message(copy, [(16, 0, 16, 16, TILE)]))
                self.status["relay_copies"].append(copy)
                await asyncio.sleep(0.3)
            await asyncio.sleep(0.02)
        while self.channel.bufferedAmount > 0:
            await asyncio.sleep(0.05)
        await asyncio.sleep(1.0)
        # Back on the relay: the console must take pictures from here again.
        self.status["phase"] = "relay"
        await self.relay(b"\xf4\x00")
        await asyncio.sleep(0.3)
        await self.relay_pictures()

    async def relay_pictures(self):
        for i in range(1, 11):
            frame = 9000 + i
            await self.relay(tiles_message(frame, [(0, 16, 16, 16, TILE)]))
            self.status["relay_after"].append(frame)
            await asyncio.sleep(0.3)
        self.status["phase"] = "done"
        self.save()

    async def run(self):
        loop = asyncio.get_running_loop()
        await loop.create_datagram_endpoint(StunResponder, local_addr=(self.args.stun, 19302))
        reader, self.writer = await asyncio.open_unix_connection(self.args.socket)
        self.save()
        tasks = []
        while True:
            try:
                head = await reader.readexactly(4)
                message = await reader.readexactly(struct.unpack(">I", head)[0])
            except asyncio.IncompleteReadError:
                break
            if message[:1] == b"\x8a" and not self.status.get("offered_path"):
                # The console is on the relay: a direct path is possible.
                self.status["offered_path"] = True
                await self.relay(b"\x14\x01")
            elif message[:2] == b"\xf2\x01":
                await self.on_offer(message[2:].decode())
            elif message[:2] == b"\xf2\x03":
                await self.on_candidate(message[2:].decode())
            elif message == b"\xf4\x01" and not self.started and self.channel is not None:
                self.started = True
                tasks.append(asyncio.ensure_future(self.pictures()))
            elif message == b"\xf4\x00":
                self.status["console_gave_up"] = True
                self.status["dtls"] = self.pc.sctp.transport.state if self.pc is not None else None
                self.save()
                if self.args.wrong_fingerprint and not self.started:
                    # The session goes on over the relay.
                    self.started = True
                    self.status["phase"] = "relay"
                    tasks.append(asyncio.ensure_future(self.relay_pictures()))
        if self.pc is not None:
            await self.pc.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--socket", required=True)
    p.add_argument("--status", required=True)
    p.add_argument("--stun", required=True)
    p.add_argument("--direct", type=int, default=120)
    p.add_argument("--wrong-fingerprint", action="store_true", help="answer with a fingerprint not of this peer")
    args = p.parse_args()
    asyncio.run(asyncio.wait_for(Agent(args).run(), 300))


if __name__ == "__main__":
    main()
