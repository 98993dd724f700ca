#!/usr/bin/env python3
"""Draws the map application's offline map from public shoreline data and writes it as a tile database.

    make-offline-map.py <output.mbtiles> [--settings map-app.conf | --centre LON,LAT] [--world-zooms 6]
                        [--zooms 7,8] [--radius 4]

Land, water, lakes and coastlines come from the GSHHG shorelines and the country borders from the
same data set, drawn by GMT (Debian's gmt with gmt-gshhg-low, gmt-dcw for its country tables, and
ghostscript, which rasterises GMT's pictures). Zoom levels 0 to --world-zooms cover the whole
world; the levels of --zooms cover the square of tiles within --radius of the centre (the
application's default position). Each zoom level is drawn in blocks of at most 16 x 16 tiles as one
spherical Mercator picture of exactly 256 pixels per tile, so that tile edges meet the Web
Mercator grid, then cut into its tiles. Uniform tiles (open sea, inland) are stored once per
colour and shared. Rows are stored in the database's own order (row 0 at the south), as the
offline layer reads them. The same data and arguments give the same bytes.
"""

import argparse
import concurrent.futures
import math
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib

TILE = 256
# Pixels per inch of GMT's pictures: one inch of map is one tile.
DPI = 256
BLOCK = 16
LAND = "236/232/222"
WATER = "158/196/226"
COAST_COLOUR = "110/120/130"
BORDER_COLOUR = "170/90/90"
MERCATOR_LIMIT = math.degrees(math.atan(math.sinh(math.pi)))

MISSING = (
    "The offline map is drawn from GMT's shoreline data: {what}. Install Debian's gmt, gmt-gshhg-low, "
    "gmt-dcw and ghostscript (Tools/setup/install-deps.sh does)."
)


class BuildError(Exception):
    pass


def png_bytes(width, height, rows):
    """An 8-bit RGB PNG of the rows (each a bytes object of width * 3)."""
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def tile_of(longitude, latitude, zoom):
    n = 2**zoom
    x = (longitude + 180.0) / 360.0 * n
    lat = math.radians(latitude)
    y = (1.0 - math.log(math.tan(lat) + 1.0 / math.cos(lat)) / math.pi) / 2.0 * n
    return int(x), int(y)


def longitude_of(x, n):
    return x / n * 360.0 - 180.0


def latitude_of(y, n):
    return math.degrees(math.atan(math.sinh(math.pi * (1.0 - 2.0 * y / n))))


def check_tools(folder):
    for tool, what in (("gmt", "the program gmt is missing"), ("gs", "ghostscript (gs) is missing")):
        if shutil.which(tool) is None:
            raise BuildError(MISSING.format(what=what))
    # A tiny drawing: fails when the shoreline data are not installed.
    probe = subprocess.run(
        ["gmt", "pscoast", "-R0/1/50/51", "-JM1i", "-Dl", "-W0.25p", "-N1", "--PROJ_ELLIPSOID=Sphere"],
        capture_output=True,
        cwd=folder,
    )
    if probe.returncode != 0 or not probe.stdout:
        detail = probe.stderr.decode("utf-8", "replace").strip().splitlines()
        raise BuildError(MISSING.format(what="its shoreline data could not be read (%s)" % (detail[-1] if detail else "no output")))


def read_bmp(path, width, height):
    """The rows (top first) of GMT's 24-bit picture as RGB bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise BuildError("GMT's picture %s is no BMP file." % path)
    offset = struct.unpack("<I", data[10:14])[0]
    w, h, _, bits = struct.unpack("<iiHH", data[18:30])
    if (w, abs(h), bits) != (width, height, 24):
        raise BuildError("GMT drew %s as %d x %d x %d bits, not %d x %d x 24." % (path, w, abs(h), bits, width, height))
    stride = (width * 3 + 3) & ~3
    rows = []
    for index in range(height):
        source = index if h < 0 else height - 1 - index
        bgr = data[offset + source * stride : offset + source * stride + width * 3]
        rgb = bytearray(bgr)
        rgb[0::3], rgb[2::3] = bgr[2::3], bgr[0::3]
        rows.append(bytes(rgb))
    return rows


def draw_block(zoom, x0, y0, x1, y1, folder):
    """The picture of tiles [x0, x1) x [y0, y1) (rows from the north) as RGB rows, top first."""
    n = 2**zoom
    width, height = (x1 - x0) * TILE, (y1 - y0) * TILE
    region = "%.10f/%.10f/%.10f/%.10f" % (longitude_of(x0, n), longitude_of(x1, n), latitude_of(y1, n), latitude_of(y0, n))
    # Crude shorelines where a pixel spans kilometres, the low resolution closer in.
    resolution = "c" if zoom <= 2 else "l"
    name = os.path.join(folder, "z%d-%d-%d" % (zoom, x0, y0))
    page = "%gix%gi" % (width / DPI, height / DPI)
    command = [
        "gmt", "pscoast", "-R" + region, "-JM%gi" % (width / DPI), "-D" + resolution, "-A%g" % (10000.0 / 4**zoom),
        "-G" + LAND, "-S" + WATER, "-W1/%gp,%s" % (0.25 if zoom < 5 else 0.35, COAST_COLOUR),
        "-N1/%gp,%s" % (0.25 if zoom < 5 else 0.5, BORDER_COLOUR), "--PROJ_ELLIPSOID=Sphere",
        "--PS_MEDIA=" + page, "-P", "-Xa0", "-Ya0",
    ]
    with open(name + ".ps", "wb") as picture:
        drawn = subprocess.run(command, stdout=picture, stderr=subprocess.PIPE, cwd=folder)
    if drawn.returncode != 0:
        raise BuildError("GMT could not draw zoom %d: %s" % (zoom, drawn.stderr.decode("utf-8", "replace").strip()))
    converted = subprocess.run(
        ["gmt", "psconvert", name + ".ps", "-Tb", "-E%d" % DPI, "-Qg1", "-D" + folder], capture_output=True, cwd=folder
    )
    if converted.returncode != 0:
        raise BuildError("Ghostscript could not rasterise zoom %d: %s" % (zoom, converted.stderr.decode("utf-8", "replace").strip()))
    rows = read_bmp(name + ".bmp", width, height)
    os.remove(name + ".ps")
    os.remove(name + ".bmp")
    return rows


def blocks_of(zoom, columns, rows):
    for y0 in range(rows[0], rows[1], BLOCK):
        for x0 in range(columns[0], columns[1], BLOCK):
            yield zoom, x0, y0, min(x0 + BLOCK, columns[1]), min(y0 + BLOCK, rows[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--settings")
    parser.add_argument("--centre", default="-5.6,36.0")
    parser.add_argument("--world-zooms", type=int, default=6)
    parser.add_argument("--zooms", default="7,8")
    parser.add_argument("--radius", type=int, default=4)
    args = parser.parse_args()
    longitude, latitude = (float(v) for v in args.centre.split(","))
    if args.settings:
        values = {}
        with open(args.settings, encoding="utf-8") as settings:
            for line in settings:
                key, equals, value = line.split("#", 1)[0].partition("=")
                if equals:
                    values[key.strip()] = value.strip()
        longitude = float(values.get("startLongitude", longitude))
        latitude = float(values.get("startLatitude", latitude))
    deep = [int(z) for z in args.zooms.split(",") if z]
    # GMT keeps its history file in the folder it runs in: a temporary one, never the caller's.
    with tempfile.TemporaryDirectory(prefix="offline-map-") as folder:
        return build(args, longitude, latitude, deep, folder)


def build(args, longitude, latitude, deep, folder):
    try:
        check_tools(folder)
        work = []
        for zoom in range(args.world_zooms + 1):
            n = 2**zoom
            work.extend(blocks_of(zoom, (0, n), (0, n)))
        for zoom in deep:
            n = 2**zoom
            cx, cy = tile_of(longitude, latitude, zoom)
            work.extend(
                blocks_of(zoom, (max(0, cx - args.radius), min(n, cx + args.radius + 1)),
                          (max(0, cy - args.radius), min(n, cy + args.radius + 1)))
            )
        os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
        temporary = args.output + ".part"
        if os.path.exists(temporary):
            os.remove(temporary)
        db = sqlite3.connect(temporary)
        db.execute("CREATE TABLE metadata (name TEXT, value TEXT)")
        db.execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)")
        db.execute("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)")
        count = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
            pictures = pool.map(lambda block: (block, draw_block(*block, folder)), work)
            for (zoom, x0, y0, x1, y1), picture in pictures:
                n = 2**zoom
                for y in range(y0, y1):
                    for x in range(x0, x1):
                        left = (x - x0) * TILE * 3
                        tile = [row[left : left + TILE * 3] for row in picture[(y - y0) * TILE : (y - y0 + 1) * TILE]]
                        db.execute("INSERT INTO tiles VALUES (?, ?, ?, ?)", (zoom, x, n - 1 - y, png_bytes(TILE, TILE, tile)))
                        count += 1
        metadata = {
            "name": "offline",
            "type": "baselayer",
            "version": "1.1",
            "description": "Land, water and borders from the GSHHG shorelines",
            "attribution": "GSHHG (Wessel and Smith), drawn with GMT",
            "format": "png",
            "bounds": "-180,%.6f,180,%.6f" % (-MERCATOR_LIMIT, MERCATOR_LIMIT),
            "center": "%.6f,%.6f,%d" % (longitude, latitude, max(deep + [args.world_zooms])),
            "minzoom": "0",
            "maxzoom": str(max(deep + [args.world_zooms])),
        }
        db.executemany("INSERT INTO metadata VALUES (?, ?)", sorted(metadata.items()))
        db.commit()
        db.execute("VACUUM")
        db.close()
        os.replace(temporary, args.output)
    except BuildError as error:
        print("make-offline-map.py: " + str(error), file=sys.stderr)
        return 1
    print("Wrote %s: %d tiles, %d bytes" % (args.output, count, os.path.getsize(args.output)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
