#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are made here, in the layouts the targets read, so that the fuzzers
start from inputs that reach deep into the code (whole DB frames, a real XTF
record, sensible engine rows) instead of from nothing. Run it again after a
target changes its input layout; the files are committed.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(19)


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def package_info(frame, index, count, rows, channels=3, max_dist=30.0, reso=0.05, height=600):
    h = bytearray(256)
    h[1] = 0  # 8-bit samples
    struct.pack_into("<HHHHHH", h, 8, channels, 0, rows, index * rows, index, count)
    struct.pack_into("<I", h, 20, frame)
    h[32:39] = b"OQ-SEED"
    struct.pack_into("<fIff", h, 48, 1500.0, height, max_dist, reso)
    struct.pack_into("<dd", h, 72, 121.5 + frame * 1e-5, 31.2)
    struct.pack_into("<fffff", h, 88, 42.0, 0.0, 0.0, 1.5, 42.0)
    struct.pack_into("<f", h, 109, 0.1)
    return h


def db_packets(frames, rows=600, rows_per_packet=200, channels=3, packet=1016):
    out = bytearray()
    count = (rows + rows_per_packet - 1) // rows_per_packet
    for f in range(1, frames + 1):
        for i in range(count):
            p = bytearray(packet)
            p[:256] = package_info(f, i, count, rows_per_packet, channels, height=rows)
            for r in range(rows_per_packet):
                for c in range(channels):
                    at = 256 + r * channels + c
                    if at < packet:
                        p[at] = (r + i * rows_per_packet + 40 * c + 3 * f) & 0xFF
            out += p
    return bytes(out)


def xtf_file(channels=2, samples=64, pings=2):
    head = bytearray(1024)
    head[0] = 123
    head[1] = 1
    head[2:10] = b"QtXtfEnc"
    struct.pack_into("<HHH", head, 166, 2, 1 if channels == 3 else 0, 0)
    for c in range(channels):
        base = 256 + 128 * c
        # type (port, starboard, bathymetry), subchannel, correction flags, unipolar,
        # bytes per sample, samples per channel
        struct.pack_into("<BBHHHI", head, base, (1, 2, 3)[c], c, 0, 1, 1, samples)
    out = bytes(head)
    for n in range(pings):
        size = 256 + channels * (64 + samples)
        ping = bytearray(256)
        struct.pack_into("<HBBHHHI", ping, 0, 0xFACE, 0, 0, channels, 0, 0, size)
        struct.pack_into("<I", ping, 28, n + 1)
        rec = bytes(ping)
        for c in range(channels):
            ch = bytearray(64)
            struct.pack_into("<HH", ch, 0, c, 0)
            struct.pack_into("<f", ch, 4, 30.0)
            struct.pack_into("<I", ch, 42, samples)
            rec += bytes(ch) + bytes((j * 3 + c * 50 + n) & 0xFF for j in range(samples))
        out += rec
    return out


def engine_input(rows, renders):
    # Images (side w, h, down w, h), gammas, display distance, brightness steps.
    out = struct.pack("<BBBBfffbb", 48, 32, 16, 40, 0.8, 1.2, 12.0, 1, -1)
    for f in range(rows):
        samples = 40 + rng.randrange(60)
        stride = rng.choice([3, 3, 2, 1, 4])
        reso = rng.choice([0.05, 0.1, 0.0375])
        out += struct.pack("<IBhddddfffH", f, stride, samples, samples * reso, reso,
                           0.5 + rng.random() * 2, 0.1, 42.0, 31.2, 121.5, samples * stride)
        out += bytes(rng.randrange(256) for _ in range(samples * stride))
        op = renders[f % len(renders)]
        out += bytes([op])
        if op & 2:
            out += struct.pack("<dddd", 0.1 * f, rng.uniform(-3, 3), rng.uniform(-1, 4), 0.02 + rng.random() * 0.2)
    return out


put("fuzz_dbload", "three-frames", db_packets(3))
put("fuzz_dbload", "two-channel", db_packets(2, rows=400, rows_per_packet=253, channels=2))
put("fuzz_assembler_engine", "three-frames", db_packets(3))
put("fuzz_assembler_engine", "short-frames", db_packets(4, rows=100, rows_per_packet=50))
put("fuzz_converter", "mixed", bytes([3]) + bytes(rng.randrange(256) for _ in range(6 * 40)))
put("fuzz_converter", "whole-frames",
    bytes([1]) + b"".join(bytes([f, i, 3, 4, 3, 0]) for f in range(1, 6) for i in range(3)))
put("fuzz_xtf", "two-channel", xtf_file(2))
put("fuzz_xtf", "three-channel", xtf_file(3, samples=100, pings=3))
put("fuzz_drawingengine", "rows-and-views", engine_input(30, [1, 2, 3, 0]))
put("fuzz_drawingengine", "waterfall", engine_input(12, [1]))
put("fuzz_nmea", "gga", b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n")
put("fuzz_nmea", "rmc", b"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n")
put("fuzz_cmdrequests", "requests", b"CMD\x06\x01CMD\x19CMD\x09\x00\x00\x48B")
put("fuzz_poifile", "empty", b"\x00" * 16)


poi_rng = random.Random(5)


def poi_file(points):
    """A POI file: (id, lat, lon, notes, thumbnail side) each, with its note record."""
    body = b""
    for pid, lat, lon, notes, side in points:
        image = bytes(poi_rng.randrange(256) for _ in range(side * side))
        rec = struct.pack("<iI7d", pid, 2, -3.5, 120.0, lon, lat, 0.0, 0.0, 1.0)
        rec += struct.pack("<III", side, side, len(image))
        body += struct.pack("<HHIH", 1, 10, 76 + len(image), 1) + rec + image
        text = notes.encode("utf-8")
        body += struct.pack("<HHIH", 3, 10, 16 + len(text), 1) + struct.pack("<iqI", pid, 1773123456789, len(text)) + text
    header = b"POI\x00" + b"1.0.0".ljust(16, b"\x00") + struct.pack("<HIq", 34, 34 + len(body), 1773123456789)
    return header + body


put("fuzz_reports", "formulas-and-repeated-ids",
    poi_file([(5, 60.1, 24.9, "=1+2", 4), (5, 0.0, 0.0, "@SUM(A1)\r\n, \"x\"", 0), (6, 95.0, 10.0, "-3", 2)]))
put("fuzz_reports", "notes-in-chinese", poi_file([(1, 30.5, 114.25, "沉船，船头朝北", 3)]))
# A POI file as the program writes it, for the reader: two points, one with a
# thumbnail, both with notes.
put("fuzz_poifile", "two-points", poi_file([(1, 30.5, 114.3, "wreck, 2 m", 0), (2, 30.5001, 114.3002, "", 8)]))


def contact_record(pid, line, chip_side, length=4.5, width=1.5, height=float("nan"), shadow=float("nan")):
    """A contact record (type 4): measurements, group, channel, chip, the line's name and chip pixels."""
    name = line.encode("utf-8")
    chip = bytes((7 * i) & 0xFF for i in range(chip_side * chip_side))
    body = struct.pack("<i4dibBHddIIII", pid, length, width, height, shadow, 3, 1, 1, 0, 0.05 if chip else 0.0,
                       187.5, len(name), chip_side, chip_side, len(chip))
    return struct.pack("<HHIH", 4, 10, len(body) + len(name) + len(chip), 1) + body + name + chip


# Two points, each followed by its note and its contact record (one with a chip).
with_contacts = poi_file([(1, 30.5, 114.3, "box, 4.5 m", 0), (2, 30.5001, 114.3002, "", 4)])
first_end = 34 + 10 + 76 + 10 + 16 + len("box, 4.5 m")
with_contacts = (with_contacts[:first_end] + contact_record(1, "航线_01.DB", 6) + with_contacts[first_end:]
                 + contact_record(2, "live 航线_02_1.DB", 0, height=0.9, shadow=2.5))
put("fuzz_poifile", "contacts", with_contacts)
put("fuzz_lineimage", "two-pings",
    bytes([2]) + struct.pack("<9d", 0.1, 0.05, 1.0, 0.0, 0.0, 30.0, 0.1, 0.17, 31.0) + bytes([40])
    + bytes(rng.randrange(256) for _ in range(3 * 200)))
put("fuzz_lineimage", "turn-16bit",
    bytes([5]) + struct.pack("<9d", 0.05, 0.02, 0.0, -1.0, 0.5, 350.0, -0.9, 0.6, 20.0) + bytes([8])
    + bytes(rng.randrange(256) for _ in range(4 * 2 * 150)))


# GeoTIFF images for the map's reader: each layout the export writes and the
# ones a GIS adds (16 bits with a no-data value, tiles with an overview, a
# palette, planes apart, a transformation matrix, the 180th meridian). Small,
# little-endian classic TIFF; strips deflated where the export deflates.
import zlib

TIFF_SIZES = {2: 1, 3: 2, 4: 4, 12: 8}
TIFF_CODES = {2: "s", 3: "H", 4: "I", 12: "d"}


def tiff_value(kind, values):
    if kind == 2:
        return values
    return struct.pack("<%d%s" % (len(values), TIFF_CODES[kind]), *values)


def tiff_file(directories):
    """directories: (tags {tag: (type, values)}, chunks [bytes]) per image."""
    out = bytearray(b"II*\x00\x00\x00\x00\x00")
    previous_next = 4
    for tags, chunks in directories:
        tags = dict(tags)
        offsets, counts = [], []
        for c in chunks:
            if len(out) % 2:
                out.append(0)
            offsets.append(len(out))
            counts.append(len(c))
            out += c
        tiled = 322 in tags
        tags[324 if tiled else 273] = (4, offsets)
        tags[325 if tiled else 279] = (4, counts)
        entries = []
        for tag in sorted(tags):
            kind, values = tags[tag]
            data = tiff_value(kind, values)
            count = len(values)
            if len(data) > 4:
                if len(out) % 2:
                    out.append(0)
                where = len(out)
                out += data
                field = struct.pack("<I", where)
            else:
                field = data.ljust(4, b"\x00")
            entries.append(struct.pack("<HHI", tag, kind, count) + field)
        if len(out) % 2:
            out.append(0)
        struct.pack_into("<I", out, previous_next, len(out))
        out += struct.pack("<H", len(entries)) + b"".join(entries)
        previous_next = len(out)
        out += b"\x00\x00\x00\x00"
    return bytes(out)


def geo_tags(epsg=32733, west=500000.0, north=10000000.0, pixel=1.0, matrix=False):
    geographic = epsg == 4326
    keys = [1, 1, 0, 3, 1024, 0, 1, 2 if geographic else 1, 1025, 0, 1, 1,
            2048 if geographic else 3072, 0, 1, epsg]
    tags = {34735: (3, keys)}
    if matrix:
        tags[34264] = (12, [pixel, 0, 0, west, 0, -pixel, 0, north, 0, 0, 0, 0, 0, 0, 0, 1])
    else:
        tags[33550] = (12, [pixel, pixel, 0.0])
        tags[33922] = (12, [0.0, 0.0, 0.0, west, north, 0.0])
    return tags


def image_tags(width, height, bits, samples, photometric, extra=None, planar=1, compression=1,
               rows_per_strip=None, tile=None, reduced=False):
    tags = {256: (4, [width]), 257: (4, [height]), 258: (3, [bits] * samples), 259: (3, [compression]),
            262: (3, [photometric]), 277: (3, [samples]), 284: (3, [planar]), 339: (3, [1] * samples)}
    if extra is not None:
        tags[338] = (3, [extra])
    if tile:
        tags[322] = (3, [tile])
        tags[323] = (3, [tile])
    else:
        tags[278] = (4, [rows_per_strip or height])
    if reduced:
        tags[254] = (4, [1])
    return tags


def pixel_rows(width, height, samples, bits, value, alpha=None):
    """Left half no data (0, alpha 0), right half `value` with a ramp."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            data = x >= width // 2
            v = (value + x + y) if data else 0
            colours = samples - (1 if alpha else 0)
            for _ in range(colours):
                row += struct.pack("<H", v & 0xFFFF) if bits == 16 else bytes([v & 0xFF])
            if alpha:
                row += struct.pack("<H", 65535 if data else 0) if bits == 16 else bytes([255 if data else 0])
        rows.append(bytes(row))
    return rows


def strips(rows, per_strip, deflate=False):
    out = []
    for i in range(0, len(rows), per_strip):
        chunk = b"".join(rows[i:i + per_strip])
        out.append(zlib.compress(chunk, 1) if deflate else chunk)
    return out


def tiles(rows, width, pixel_bytes, tile):
    out = []
    height = len(rows)
    for ty in range(0, height, tile):
        for tx in range(0, width, tile):
            t = bytearray()
            for y in range(ty, ty + tile):
                line = rows[y] if y < height else b""
                part = line[tx * pixel_bytes:(tx + tile) * pixel_bytes]
                t += part.ljust(tile * pixel_bytes, b"\x00")
            out.append(bytes(t))
    return out


def geotiff(tags_image, chunks, geo, nodata=None, more=()):
    tags = dict(tags_image)
    tags.update(geo)
    if nodata is not None:
        tags[42113] = (2, nodata.encode() + b"\x00")
    return tiff_file([(tags, chunks)] + list(more))


W, H = 48, 20
put("fuzz_geotiffimage", "export-grey-alpha",
    geotiff(image_tags(W, H, 8, 2, 1, extra=2, compression=8, rows_per_strip=8),
            strips(pixel_rows(W, H, 2, 8, 150, alpha=True), 8, deflate=True), geo_tags()))
put("fuzz_geotiffimage", "export-rgba",
    geotiff(image_tags(W, H, 8, 4, 2, extra=2, compression=8, rows_per_strip=5),
            strips(pixel_rows(W, H, 4, 8, 90, alpha=True), 5, deflate=True), geo_tags(pixel=0.25)))
put("fuzz_geotiffimage", "grey16-nodata",
    geotiff(image_tags(W, H, 16, 1, 1, rows_per_strip=10),
            strips(pixel_rows(W, H, 1, 16, 1000), 10), geo_tags(), nodata="0"))
overview_rows = pixel_rows(32, 32, 1, 8, 60)
put("fuzz_geotiffimage", "tiled-with-overview",
    geotiff(image_tags(64, 64, 8, 1, 1, tile=32), tiles(pixel_rows(64, 64, 1, 8, 120), 64, 1, 32), geo_tags(),
            more=[(image_tags(32, 32, 8, 1, 1, tile=16, reduced=True), tiles(overview_rows, 32, 1, 16))]))
palette = [(i * 257) for i in range(256)] + [((255 - i) * 257) for i in range(256)] + [32768] * 256
palette_tags = image_tags(W, H, 8, 1, 3, rows_per_strip=H)
palette_tags[320] = (3, palette)
put("fuzz_geotiffimage", "palette-degrees",
    geotiff(palette_tags, strips(pixel_rows(W, H, 1, 8, 30), H),
            geo_tags(epsg=4326, west=10.0, north=55.0, pixel=0.001)))
planar_rows = pixel_rows(W, H, 1, 8, 70)
put("fuzz_geotiffimage", "rgb-planes-apart",
    geotiff(image_tags(W, H, 8, 3, 2, planar=2, rows_per_strip=H), [b"".join(planar_rows)] * 3, geo_tags()))
put("fuzz_geotiffimage", "matrix-antimeridian",
    geotiff(image_tags(W, H, 8, 1, 1, rows_per_strip=4), strips(pixel_rows(W, H, 1, 8, 200), 4),
            geo_tags(epsg=32601, west=160000.0, north=100000.0, pixel=500.0, matrix=True)))
