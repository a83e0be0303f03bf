"""The test agent's sound: AAC-LC of a sine made at test time by ffmpeg, cut
into the audio messages of kind 12 (a configuration, then one raw frame each),
and G.711 mu-law for the voice messages in both directions."""
import math
import os
import struct
import subprocess
import tempfile

_made = {}


def make_aac(seconds, rate, channels, frequency):
    """An ADTS stream of a sine (AAC-LC, 128 kbit/s), made once per set of values."""
    key = (seconds, rate, channels, frequency)
    if key not in _made:
        out = os.path.join(tempfile.mkdtemp(prefix="vv-aac-"), "tone.aac")
        subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=%s:sample_rate=%d:duration=%s" % (frequency, rate, seconds),
                        "-ac", str(channels), "-c:a", "aac", "-profile:a", "aac_low", "-b:a", "128k", "-f", "adts",
                        out], check=True, stdin=subprocess.DEVNULL, timeout=120)
        with open(out, "rb") as f:
            _made[key] = f.read()
    return _made[key]


def split_adts(data):
    """(AudioSpecificConfig, [raw frames]) of an ADTS stream."""
    config, frames, at = None, [], 0
    while at + 7 <= len(data):
        if data[at] != 0xFF or data[at + 1] & 0xF0 != 0xF0:
            break
        header = 7 if data[at + 1] & 1 else 9
        length = ((data[at + 3] & 3) << 11) | (data[at + 4] << 3) | (data[at + 5] >> 5)
        if config is None:
            obj = ((data[at + 2] >> 6) & 3) + 1
            index = (data[at + 2] >> 2) & 0xF
            chans = ((data[at + 2] & 1) << 2) | (data[at + 3] >> 6)
            config = struct.pack(">H", (obj << 11) | (index << 7) | (chans << 3))
        frames.append(data[at + header:at + length])
        at += length
    return config, frames


def audio_config_message(config):
    return b"\x0c\x01\x01" + config


def audio_frame_message(frame):
    return b"\x0c\x01\x00" + frame


def mulaw_encode(sample):
    sign = 0x80 if sample < 0 else 0
    m = min(abs(sample), 32635) + 132
    exponent = 7
    while exponent > 0 and not m & (0x80 << exponent):
        exponent -= 1
    return ~(sign | (exponent << 4) | ((m >> (exponent + 3)) & 0x0F)) & 0xFF


def mulaw_expand(byte):
    u = ~byte & 0xFF
    t = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7)
    return 0x84 - t if u & 0x80 else t - 0x84


def sine_block(frequency, start, count, rate=16000, amplitude=8000):
    return [int(amplitude * math.sin(2 * math.pi * frequency * (start + i) / rate)) for i in range(count)]


def dominant_frequency(samples, rate, low, high, step=1.0):
    """The frequency in [low, high] with the most power in the samples (Goertzel)."""
    best, best_power, f = low, -1.0, low
    while f <= high:
        c = 2 * math.cos(2 * math.pi * f / rate)
        s1 = s2 = 0.0
        for x in samples:
            s1, s2 = x + c * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - c * s1 * s2
        if power > best_power:
            best, best_power = f, power
        f += step
    return best
