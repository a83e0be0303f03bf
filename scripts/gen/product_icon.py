#!/usr/bin/env python3
"""Writes the program's icon (resource 1): the product mark as gfx::draw_logo
draws it, on its 64-unit grid, at 16, 24, 32, 48 and 256 pixels. Run by the
build:
    python3 scripts/gen/product_icon.py OUT.ico
"""
import math
import struct
import sys
import zlib

TILE = [(0.0, 0xFF93ACFF), (0.5, 0xFF5577F0), (1.0, 0xFF2A40B8)]
GLOW = [(0.0, 0x9938BDF8), (1.0, 0x0038BDF8)]
SHEEN = [(0.0, 0x4DFFFFFF), (1.0, 0x00FFFFFF)]
# The letter K as one stroke: lower arm to the stem, up the stem, down it,
# up again and out along the upper arm; the round joins stand for the arcs.
K_PATH = [(45, 47), (21, 32), (21, 17), (21, 47), (21, 32), (44, 17)]
K_WIDTH = 5.6
DOT = (43.0, 45.4)


def argb(c):
    return ((c >> 16) & 255) / 255, ((c >> 8) & 255) / 255, (c & 255) / 255, ((c >> 24) & 255) / 255


def stops_at(stops, t):
    t = min(max(t, 0.0), 1.0)
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            f = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
            a, b = argb(c0), argb(c1)
            return tuple(a[i] + (b[i] - a[i]) * f for i in range(4))
    return argb(stops[-1][1])


def over(dst, src):
    """Source-over with straight (not premultiplied) colours."""
    r, g, b, a = src
    dr, dg, db, da = dst
    oa = a + da * (1 - a)
    if oa == 0:
        return (0.0, 0.0, 0.0, 0.0)
    return ((r * a + dr * da * (1 - a)) / oa, (g * a + dg * da * (1 - a)) / oa, (b * a + db * da * (1 - a)) / oa, oa)


def in_rounded_square(u, v, r=15.0):
    cu = min(max(u, r), 64 - r)
    cv = min(max(v, r), 64 - r)
    return 0 <= u <= 64 and 0 <= v <= 64 and (u - cu) ** 2 + (v - cv) ** 2 <= r * r


def segment_distance(u, v, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(u - ax - t * dx, v - ay - t * dy)


def mark_colour(u, v):
    """The mark's colour at grid point (u, v), transparent outside the tile."""
    if not in_rounded_square(u, v):
        return (0.0, 0.0, 0.0, 0.0)
    c = stops_at(TILE, (u + v) / 128)
    d = math.hypot(u - 50, v - 51)
    if d <= 12:
        c = over(c, stops_at(GLOW, d / 12))
    c = over(c, stops_at(SHEEN, v / (64 * 0.45)))
    if min(segment_distance(u, v, a, b) for a, b in zip(K_PATH, K_PATH[1:])) <= K_WIDTH / 2:
        c = (1.0, 1.0, 1.0, 1.0)
    d = math.hypot(u - DOT[0], v - DOT[1])
    if d <= 4.6:
        c = argb(0xFF34D399)
    elif d <= 7:
        c = argb(0xFF2F49C8)
    return c


def render(size):
    """BGRA rows, top first, each pixel the mean of an n x n grid of samples."""
    n = 4 if size <= 48 else 2
    unit = 64 / size
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = mark_colour((x + (sx + 0.5) / n) * unit, (y + (sy + 0.5) / n) * unit)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            px = [0, 0, 0, 0] if a == 0 else [acc[i] / acc[3] for i in range(3)] + [a]
            row += bytes((round(px[2] * 255), round(px[1] * 255), round(px[0] * 255), round(px[3] * 255)))
        rows.append(bytes(row))
    return rows


def dib_entry(size, rows):
    """A 32-bit icon image: header, XOR bitmap bottom-up, AND mask (all zero)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_stride = ((size + 31) // 32) * 4
    return header + b"".join(reversed(rows)) + bytes(mask_stride * size)


def png_entry(size, rows):
    def rgba(row):
        out = bytearray(row)
        out[0::4], out[2::4] = row[2::4], row[0::4]
        return bytes(out)

    raw = b"".join(b"\x00" + rgba(r) for r in rows)  # filter 0 per row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_file(sizes):
    images = [(s, png_entry(s, render(s)) if s >= 256 else dib_entry(s, render(s))) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: product_icon.py OUT.ico")
    with open(sys.argv[1], "wb") as f:
        f.write(icon_file([16, 24, 32, 48, 256]))


if __name__ == "__main__":
    main()
