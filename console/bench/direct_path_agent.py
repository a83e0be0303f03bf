"""The agent's side of bench_direct_path --agent, outside Wine: the same clip
first over the relay (WebSocket frames on a loopback TCP connection), then
over a data channel of aiortc on loopback UDP, at 60 pictures per second, each
send time noted. At the end the send times go to the bench, which holds the
arrival times (both on this machine's wall clock).

  direct_path_agent.py CLIP PORTFILE   listens on 127.0.0.1, writes its port to PORTFILE
"""
import asyncio
import json
import struct
import sys
import time

import aioice.ice
from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription, rtcsctptransport
from aiortc.sdp import candidate_from_sdp

PIECE = 16384
INTERVAL = 1.0 / 60.0

# Loopback only: the bench's peer has no other address, and nothing leaves this machine.
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]

# Retransmission timeouts and resent pieces of the sender, counted for the report.
T3 = {"expired": 0, "resent": 0}
_t3_expired = rtcsctptransport.RTCSctpTransport._t3_expired


def counted_t3_expired(self):
    T3["expired"] += 1
    _t3_expired(self)


rtcsctptransport.RTCSctpTransport._t3_expired = counted_t3_expired

# When the last piece of each data-channel message first leaves the sender's
# SCTP stack: what the sender's own pacing adds before the console sees it.
MESSAGE_ENDS = []
_send_chunk = rtcsctptransport.RTCSctpTransport._send_chunk


async def noted_send_chunk(self, chunk):
    await _send_chunk(self, chunk)
    if not isinstance(chunk, rtcsctptransport.DataChunk):
        return
    if chunk._sent_count > 1:
        T3["resent"] += 1
    elif chunk.flags & rtcsctptransport.SCTP_DATA_LAST_FRAG and chunk.protocol == rtcsctptransport.WEBRTC_BINARY:
        MESSAGE_ENDS.append(time.time() * 1000.0)


rtcsctptransport.RTCSctpTransport._send_chunk = noted_send_chunk


def read_clip(path):
    units = []
    with open(path, "rb") as f:
        while True:
            head = f.read(4)
            if len(head) < 4:
                return units
            units.append(f.read(struct.unpack("<I", head)[0]))


def picture(frame, unit):
    return bytes([9]) + struct.pack("<I", frame) + bytes([1 if frame == 0 else 0, 1]) + unit


def ws_frame(payload):
    n = len(payload)
    if n < 126:
        head = bytes([0x82, n])
    elif n < 65536:
        head = bytes([0x82, 126]) + struct.pack(">H", n)
    else:
        head = bytes([0x82, 127]) + struct.pack(">Q", n)
    return head + payload


def chunks(message_id, message):
    total = len(message)
    count = (total + PIECE - 1) // PIECE
    for i in range(count):
        yield b"\xf3" + struct.pack("<IHHi", message_id, i, count, total) + message[i * PIECE:(i + 1) * PIECE]


async def paced(messages, send):
    """Sends each message at its slot; the send times in ms since the epoch."""
    times = []
    start = time.monotonic()
    for i, m in enumerate(messages):
        due = start + i * INTERVAL
        now = time.monotonic()
        if due > now:
            await asyncio.sleep(due - now)
        times.append(time.time() * 1000.0)
        await send(i, m)
    return times


class Agent:
    def __init__(self, messages):
        self.messages = messages
        self.pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
        self.channel = None
        self.open = asyncio.Event()
        self.done = asyncio.Event()

        @self.pc.on("datachannel")
        def on_channel(channel):
            self.channel = channel

    async def relay(self, message):
        self.writer.write(ws_frame(message))
        await self.writer.drain()

    async def session(self, reader, writer):
        self.writer = writer
        await asyncio.sleep(0.5)

        async def over_relay(i, m):
            await self.relay(m)
        relay_times = await paced(self.messages, over_relay)
        reading = asyncio.ensure_future(self.read(reader))
        await self.open.wait()
        await asyncio.sleep(0.5)
        ids = iter(range(1, 1 << 30))

        async def direct(i, m):
            for c in chunks(next(ids), m):
                self.channel.send(c)
        cpu, wall = time.process_time(), time.monotonic()
        direct_times = await paced(self.messages, direct)
        while self.channel.bufferedAmount > 0:
            await asyncio.sleep(0.01)
        # aiortc's SCTP and DTLS run in Python: a sender near one core is the limit, not the console.
        print("agent: the direct leg took %.1f s of CPU in %.1f s" % (time.process_time() - cpu,
                                                                       time.monotonic() - wall), flush=True)
        sctp = self.pc.sctp
        print("agent: sctp cwnd %d, ssthresh %s, rto %.3f s, %d retransmission timeouts, %d pieces sent again"
              % (sctp._cwnd, sctp._ssthresh, sctp._rto, T3["expired"], T3["resent"]), flush=True)
        await asyncio.sleep(2.0)
        # The last piece of each picture on the wire.
        ends, on_wire = 0, []
        for m in self.messages:
            ends += (len(m) + PIECE - 1) // PIECE
            on_wire.append(MESSAGE_ENDS[ends - 1] if ends <= len(MESSAGE_ENDS) else 0.0)
        for sub, times in ((0, relay_times), (1, direct_times), (2, on_wire)):
            await self.relay(bytes([0xFE, sub]) + struct.pack("<%dd" % len(times), *times))
        await asyncio.sleep(1.0)
        reading.cancel()
        await self.pc.close()
        writer.close()
        self.done.set()

    async def read(self, reader):
        while True:
            head = await reader.readexactly(4)
            message = await reader.readexactly(struct.unpack(">I", head)[0])
            if message[:2] == b"\xf2\x01":
                await self.pc.setRemoteDescription(RTCSessionDescription(sdp=message[2:].decode(), type="offer"))
                await self.pc.setLocalDescription(await self.pc.createAnswer())
                answer = self.pc.localDescription.sdp
                await self.relay(b"\xf2\x02" + answer.encode())
                for line in answer.splitlines():
                    if line.startswith("a=candidate:"):
                        trickle = {"candidate": line[2:], "sdpMLineIndex": 0, "sdpMid": "0"}
                        await self.relay(b"\xf2\x03" + json.dumps(trickle).encode())
            elif message[:2] == b"\xf2\x03":
                c = json.loads(message[2:].decode())
                cand = candidate_from_sdp(c["candidate"].split(":", 1)[1])
                cand.sdpMid = c.get("sdpMid", "0")
                cand.sdpMLineIndex = 0
                await self.pc.addIceCandidate(cand)
            elif message == b"\xf4\x01" and self.channel is not None:
                # The console has the channel open: pictures come direct now.
                await self.relay(b"\xf4\x01")
                self.open.set()


async def main():
    units = read_clip(sys.argv[1])
    agent = Agent([picture(i, u) for i, u in enumerate(units)])
    server = await asyncio.start_server(agent.session, "127.0.0.1", 0)
    with open(sys.argv[2], "w") as f:
        f.write(str(server.sockets[0].getsockname()[1]))
    await asyncio.wait_for(agent.done.wait(), 300)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
