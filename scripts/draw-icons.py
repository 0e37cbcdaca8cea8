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


# ---------------------------------------------------------------------------
# Function-bar and view icons: flat shapes on a transparent background, drawn
# with supersampling. Coordinates are fractions of the icon size.

WHITE = (232, 240, 250)
ACCENT = (61, 174, 233)
GREEN = (80, 210, 120)
RED = (235, 80, 70)
YELLOW = (240, 200, 40)


def seg_dist(px, py, x0, y0, x1, y1):
    vx, vy = x1 - x0, y1 - y0
    L = vx * vx + vy * vy
    t = 0.0 if L == 0 else max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / L))
    return math.hypot(px - (x0 + t * vx), py - (y0 + t * vy))


def in_poly(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def line(x0, y0, x1, y1, w):
    return lambda x, y: seg_dist(x, y, x0, y0, x1, y1) <= w / 2


def poly(*pts):
    return lambda x, y: in_poly(x, y, pts)


def gear(cx, cy, r_in, r_out, teeth):
    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        if d <= r_in * 0.45:
            return False
        if d <= r_in:
            return True
        a = math.atan2(y - cy, x - cx) * teeth / (2 * math.pi)
        return d <= r_out and (a - math.floor(a)) < 0.5
    return f


def pin(cx, cy, r):
    body = disc(cx, cy, r)
    tip = poly((cx - r * 0.86, cy + r * 0.5), (cx + r * 0.86, cy + r * 0.5), (cx, cy + r * 2.2))
    hole = disc(cx, cy, r * 0.42)
    return lambda x, y: (body(x, y) or tip(x, y)) and not hole(x, y)


def draw(size, layers, ss=3):
    """layers: list of (predicate, (r, g, b)); later layers paint over earlier."""
    img = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    x = (px + (sx + 0.5) / ss) / size
                    y = (py + (sy + 0.5) / ss) / size
                    col = None
                    for pred, c in layers:
                        if pred(x, y):
                            col = c
                    if col is not None:
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                        acc[3] += 1
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                n = acc[3]
                row.append((int(acc[0] / n), int(acc[1] / n), int(acc[2] / n), int(255 * n / (ss * ss))))
        img.append(row)
    return img


def connect_layers(c):
    return [(ring(0.38, 0.5, 0.17, 0.08), c), (ring(0.62, 0.5, 0.17, 0.08), c)]


def measure_layers(body, rule):
    return [(rect(0.22, 0.5, 0.58, 0.72), body), (poly((0.58, 0.5), (0.86, 0.5), (0.86, 0.72), (0.58, 0.72)), (90, 100, 115)),
            (line(0.22, 0.3, 0.58, 0.3, 0.06), rule), (line(0.22, 0.2, 0.22, 0.4, 0.06), rule),
            (line(0.58, 0.2, 0.58, 0.4, 0.06), rule), (line(0.12, 0.82, 0.9, 0.82, 0.05), rule)]


def function_icons():
    pinW = lambda c: [(pin(0.5, 0.36, 0.2), c)]
    return {
        "icon-connect.png": connect_layers(WHITE),
        "icon-connect-active.png": connect_layers(GREEN),
        "icon-startSonar.png": [(poly((0.3, 0.2), (0.8, 0.5), (0.3, 0.8)), GREEN)],
        "icon-stopSonar.png": [(rect(0.25, 0.25, 0.75, 0.75), RED)],
        "icon-saveFile.png": [(frame(0.2, 0.18, 0.8, 0.82, 0.07), WHITE), (rect(0.32, 0.18, 0.68, 0.4), WHITE),
                              (rect(0.32, 0.56, 0.68, 0.82), WHITE)],
        "icon-stopFile.png": [(ring(0.5, 0.5, 0.32, 0.07), WHITE), (rect(0.37, 0.37, 0.63, 0.63), RED)],
        "icon-readFile.png": [(poly((0.15, 0.25), (0.4, 0.25), (0.47, 0.33), (0.85, 0.33), (0.85, 0.78), (0.15, 0.78)), WHITE)],
        "icon-readFile-active.png": [(poly((0.15, 0.25), (0.4, 0.25), (0.47, 0.33), (0.85, 0.33), (0.85, 0.78), (0.15, 0.78)), ACCENT)],
        "icon-settings.png": [(gear(0.5, 0.5, 0.26, 0.36, 8), WHITE)],
        "icon-settings-active.png": [(gear(0.5, 0.5, 0.26, 0.36, 8), ACCENT)],
        "icon-distances.png": [(line(0.15, 0.7, 0.85, 0.3, 0.07), WHITE), (disc(0.15, 0.7, 0.07), WHITE), (disc(0.85, 0.3, 0.07), WHITE)],
        "icon-distances-active.png": [(line(0.15, 0.7, 0.85, 0.3, 0.07), ACCENT), (disc(0.15, 0.7, 0.07), ACCENT), (disc(0.85, 0.3, 0.07), ACCENT)],
        "water_fall_pause.png": [(rect(0.3, 0.22, 0.43, 0.78), WHITE), (rect(0.57, 0.22, 0.7, 0.78), WHITE)],
        "water_fall_play.png": [(poly((0.32, 0.22), (0.76, 0.5), (0.32, 0.78)), WHITE)],
        "gps_setting.png": pinW(ACCENT) + [(ring(0.5, 0.84, 0.1, 0.05), ACCENT)],
        "gps_setting_active.png": pinW(WHITE) + [(ring(0.5, 0.84, 0.1, 0.05), WHITE)],
        "poi_setting.png": pinW(ACCENT),
        "poi_setting_active.png": pinW(YELLOW),
        "poi_read.png": pinW(YELLOW) + [(line(0.78, 0.55, 0.78, 0.9, 0.07), WHITE),
                                         (poly((0.66, 0.74), (0.9, 0.74), (0.78, 0.92)), WHITE)],
        "poi_save.png": pinW(YELLOW) + [(rect(0.62, 0.66, 0.94, 0.94), WHITE)],
        "poi_export.png": pinW(YELLOW) + [(line(0.6, 0.8, 0.86, 0.8, 0.07), WHITE),
                                           (poly((0.78, 0.68), (0.96, 0.8), (0.78, 0.92)), WHITE)],
        "poi_clear.png": pinW(YELLOW) + [(line(0.64, 0.64, 0.92, 0.92, 0.07), RED), (line(0.92, 0.64, 0.64, 0.92, 0.07), RED)],
        "poi_add.png": [(line(0.5, 0.2, 0.5, 0.8, 0.1), YELLOW), (line(0.2, 0.5, 0.8, 0.5, 0.1), YELLOW)],
        "poi_sub.png": [(line(0.2, 0.5, 0.8, 0.5, 0.1), YELLOW)],
        # contact measuring: an object on the seabed, its shadow, and a dimension line over it
        "poi_measure.png": measure_layers(YELLOW, WHITE),
        "poi_measure_active.png": measure_layers(ACCENT, ACCENT),
    }


def write_gif(path, size, frames, palette):
    """frames: lists of rows of palette indices (at most 128 colours); LZW with
    a clear code before the table grows, so every code is 8 bits wide."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", size, size, 0xF6, 0, 0)   # global table of 128
    pal = list(palette) + [(0, 0, 0)] * (128 - len(palette))
    for r, g, b in pal:
        out += bytes((r, g, b))
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"   # loop for ever
    for f in frames:
        out += b"\x21\xF9\x04\x09\x08\x00\x00\x00"   # 80 ms, transparent index 0
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        min_code = 7
        clear, end = 1 << min_code, (1 << min_code) + 1
        codes = []
        run = 0
        for row in f:
            for idx in row:
                if run == 0:
                    codes.append(clear)
                codes.append(idx)
                run = (run + 1) % 120
        codes.append(end)
        bits, nbits, data = 0, 0, bytearray()
        for c in codes:
            bits |= c << nbits
            nbits += 8
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            data.append(bits & 0xFF)
        out.append(min_code)
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            out.append(len(chunk))
            out += chunk
        out.append(0)
    out.append(0x3B)
    Path(path).write_bytes(bytes(out))


def searching_frames(size=48, count=8):
    palette = [(0, 0, 0)] + [(int(61 + (232 - 61) * k / 7), int(174 + (240 - 174) * k / 7), int(233 + (250 - 233) * k / 7)) for k in range(8)]
    frames = []
    for f in range(count):
        rows = []
        for py in range(size):
            row = []
            for px in range(size):
                x, y = (px + 0.5) / size, (py + 0.5) / size
                idx = 0
                for k in range(8):
                    a = 2 * math.pi * k / 8
                    cx, cy = 0.5 + 0.32 * math.cos(a), 0.5 + 0.32 * math.sin(a)
                    if math.hypot(x - cx, y - cy) <= 0.09:
                        idx = 1 + ((k - f) % 8)
                row.append(idx)
            rows.append(row)
        frames.append(rows)
    return palette, frames


SVGS = {
    "icon-more.svg": '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
                     '<path d="M8 20 L16 12 L24 20" fill="none" stroke="#e8f0fa" stroke-width="3" stroke-linecap="round"/></svg>\n',
    "cn.svg": '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
              '<rect x="1" y="1" width="30" height="30" rx="5" fill="#d83a2e"/>'
              '<rect x="8" y="10" width="16" height="10" fill="none" stroke="#ffffff" stroke-width="2.5"/>'
              '<path d="M16 5 V27" stroke="#ffffff" stroke-width="2.5"/></svg>\n',
    "en.svg": '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
              '<rect x="1" y="1" width="30" height="30" rx="5" fill="#2f5fb3"/>'
              '<path d="M14 9 H6 V23 H14 M6 16 H12" fill="none" stroke="#ffffff" stroke-width="2.5"/>'
              '<path d="M17 23 V9 L26 23 V9" fill="none" stroke="#ffffff" stroke-width="2.5" stroke-linejoin="round"/></svg>\n',
}



if __name__ == "__main__":
    out = Path("qmlsource/image")
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "icon.png", 128, 128, app_icon())
    print("wrote", out / "icon.png")
    for name, layers in function_icons().items():
        write_png(out / name, 64, 64, draw(64, layers))
        print("wrote", out / name)
    palette, frames = searching_frames()
    write_gif(out / "searching.gif", 48, frames, palette)
    print("wrote", out / "searching.gif")
    for name, text in SVGS.items():
        (out / name).write_text(text)
        print("wrote", out / name)
