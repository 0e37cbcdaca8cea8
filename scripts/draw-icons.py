#!/usr/bin/env python3
"""Draws the application's own icons as PNG files (no external artwork).

Run from the repository root: python3 scripts/draw-icons.py
"""
import math
import struct
import zlib
from pathlib import Path


def write_png(path, w, h, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def blend(dst, src):
    sr, sg, sb, sa = src
    dr, dg, db, da = dst
    a = sa / 255.0
    out_a = a + (da / 255.0) * (1 - a)
    if out_a <= 0:
        return (0, 0, 0, 0)
    def mix(s, d):
        return int(round((s * a + d * (da / 255.0) * (1 - a)) / out_a))
    return (mix(sr, dr), mix(sg, dg), mix(sb, db), int(round(out_a * 255)))


def app_icon(size=128, ss=4):
    """A rounded navy tile with a towfish and two fan-shaped sonar beams."""
    n = size * ss
    img = [[(0, 0, 0, 0)] * size for _ in range(size)]
    acc = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]
    cx, cy = n / 2, n * 0.30
    radius = n * 0.16
    for y in range(n):
        for x in range(n):
            # rounded tile
            rx = max(abs(x - n / 2) - (n / 2 - radius), 0)
            ry = max(abs(y - n / 2) - (n / 2 - radius), 0)
            if rx * rx + ry * ry > radius * radius:
                continue
            col = (0, 29, 65, 255)
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            ang = math.degrees(math.atan2(dy, dx))  # 90 = straight down
            # two beams, left and right, fanning downwards
            for centre in (145.0, 35.0):
                if abs(ang - centre) < 28 and n * 0.1 < d < n * 0.62:
                    ring = (d / (n * 0.08)) % 1.0
                    strength = 0.55 + 0.45 * math.cos(ring * 2 * math.pi)
                    fade = 1.0 - (d / (n * 0.62))
                    col = blend(col, (255, 196, 40, int(255 * strength * (0.35 + 0.65 * fade))))
            # seabed line
            if abs(y - n * 0.80) < n * 0.02 and n * 0.14 < x < n * 0.86:
                col = blend(col, (90, 200, 255, 230))
            # towfish body
            ex, ey = dx / (n * 0.17), dy / (n * 0.05)
            if ex * ex + ey * ey <= 1.0:
                col = (235, 240, 245, 255)
            acc[y // ss][x // ss][0] += col[0] * col[3]
            acc[y // ss][x // ss][1] += col[1] * col[3]
            acc[y // ss][x // ss][2] += col[2] * col[3]
            acc[y // ss][x // ss][3] += col[3]
    for y in range(size):
        for x in range(size):
            r, g, b, a = acc[y][x]
            if a > 0:
                img[y][x] = (int(r / a), int(g / a), int(b / a), int(a / (ss * ss)))
    return img


if __name__ == "__main__":
    out = Path("qmlsource/image")
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "icon.png", 128, 128, app_icon())
    print("wrote", out / "icon.png")
