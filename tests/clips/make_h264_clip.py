#!/usr/bin/env python3
"""Makes an H.264 test clip with Debian's ffmpeg and libx264 and writes it as
length-prefixed access units (a 32-bit little-endian length, then one Annex B
access unit), the form the decoder and "--bench-decode" take.

  make_h264_clip.py OUT pattern WIDTH HEIGHT FRAMES   the known pattern below
  make_h264_clip.py OUT bench WIDTH HEIGHT SECONDS FPS  moving test picture
  make_h264_clip.py OUT quarters WIDTH HEIGHT FRAMES  still coloured quarters

The coloured quarters: red, green, blue and yellow as BT.709 limited range
(QUARTERS below), with no colour description in the stream.

The known pattern: picture n has luma pattern_luma(n, 0) in its left half and
pattern_luma(n, 1) in its right half, neutral chroma; a key frame every 10
pictures, no B pictures, so one access unit gives one picture in order.
"""
import os
import struct
import subprocess
import sys
import tempfile


def pattern_luma(n, half):
    step = (n * 8) % 200
    return 16 + step if half == 0 else 235 - step


# (Y, Cb, Cr) of the quarters top left, top right, bottom left, bottom right:
# 0xE02020, 0x20C040, 0x2040E0 and 0xF0D020 in BT.709 limited range.
QUARTERS = [(79, 109, 212), (144, 88, 63), (75, 201, 108), (190, 47, 149)]


def quarters_expr(i):
    """A geq expression giving component i of each quarter; X, Y, W and H are the plane's own."""
    q = [v[i] for v in QUARTERS]
    return f"if(lt(Y,H/2),if(lt(X,W/2),{q[0]},{q[1]}),if(lt(X,W/2),{q[2]},{q[3]}))"


def access_units(stream):
    """Splits an Annex B stream written with access unit delimiters (NAL 9)."""
    starts = []
    i = 0
    while True:
        i = stream.find(b"\x00\x00\x01", i)
        if i < 0 or i + 3 >= len(stream):
            break
        if stream[i + 3] & 0x1F == 9:
            starts.append(i - 1 if i > 0 and stream[i - 1] == 0 else i)
        i += 3
    starts.append(len(stream))
    return [stream[a:b] for a, b in zip(starts, starts[1:]) if b > a]


def encode(args, width, height, source):
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "clip.h264")
        cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
               "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-refs", "1"] + args + ["-f", "h264", raw]
        subprocess.run(cmd, check=True)
        with open(raw, "rb") as f:
            return f.read()


def main():
    out, kind = sys.argv[1], sys.argv[2]
    width, height = int(sys.argv[3]), int(sys.argv[4])
    if kind == "pattern":
        frames = int(sys.argv[5])
        lum = "if(lt(X,W/2),16+mod(N*8,200),235-mod(N*8,200))"
        source = f"nullsrc=s={width}x{height}:r=30:d={frames / 30},format=yuv420p,geq=lum='{lum}':cb=128:cr=128"
        stream = encode(["-qp", "4", "-x264-params", "aud=1:keyint=10:min-keyint=10:scenecut=0",
                         "-frames:v", str(frames)], width, height, source)
    elif kind == "quarters":
        frames = int(sys.argv[5])
        source = (f"nullsrc=s={width}x{height}:r=30:d={frames / 30},format=yuv420p,"
                  f"geq=lum='{quarters_expr(0)}':cb='{quarters_expr(1)}':cr='{quarters_expr(2)}'")
        stream = encode(["-qp", "4", "-x264-params", "aud=1:keyint=10:min-keyint=10:scenecut=0",
                         "-frames:v", str(frames)], width, height, source)
    else:
        seconds, fps = int(sys.argv[5]), int(sys.argv[6])
        source = f"testsrc2=s={width}x{height}:r={fps}:d={seconds}"
        stream = encode(["-preset", "veryfast", "-crf", "23", "-x264-params", "aud=1:keyint=120"],
                        width, height, source)
    units = access_units(stream)
    with open(out + ".tmp", "wb") as f:
        for unit in units:
            f.write(struct.pack("<I", len(unit)))
            f.write(unit)
    os.replace(out + ".tmp", out)
    print(f"{out}: {len(units)} access units")


if __name__ == "__main__":
    main()
