#!/usr/bin/env python3
"""Draws the map application's small offline map and writes it as a tile database.

    make-offline-map.py <output.mbtiles> [--centre LON,LAT] [--zooms 14,15,16] [--radius 3]

Every tile is drawn here, from its own coordinates alone: a pale land colour with a light grid,
"streets" along fixed meridians and parallels of the Web Mercator plane (so they line up across
tiles and zoom levels), a river crossing the area south of the centre, and a ring of the tile's zoom colour at its
edge. The same arguments give the same bytes, so builds and screenshots are repeatable. The rows
are stored in the database's own order (row 0 at the south), as the offline layer reads them.
"""

import argparse
import math
import os
import sqlite3
import struct
import sys
import zlib

TILE = 256
LAND = (236, 232, 222)
GRID = (222, 218, 206)
STREET = (255, 255, 255)
STREET_EDGE = (200, 194, 180)
WATER = (158, 196, 226)
ZOOM_RINGS = {14: (214, 120, 96), 15: (120, 170, 100), 16: (110, 130, 200), 17: (190, 150, 70)}


def png_bytes(width, height, rows):
    """An 8-bit RGB PNG of the rows (each a bytes object of width * 3)."""
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def tile_of(longitude, latitude, zoom):
    n = 2 ** zoom
    x = (longitude + 180.0) / 360.0 * n
    lat = math.radians(latitude)
    y = (1.0 - math.log(math.tan(lat) + 1.0 / math.cos(lat)) / math.pi) / 2.0 * n
    return int(x), int(y)


def draw_tile(zoom, column, row, river_y):
    """The tile's pixels (row 0 at the top), drawn in the world's fractional tile coordinates."""
    n = 2 ** zoom
    pixel = 1.0 / (TILE * n)
    # Streets every 1/131072 of the world (about 200 m here), wider on the closer zooms.
    street_step = 1.0 / 2 ** 17
    width = (3.0 if zoom >= 15 else 1.5) * pixel

    def street_kind(w):
        d = (w / street_step) % 1.0
        d = min(d, 1.0 - d) * street_step
        return 2 if d < width else 1 if d < width + pixel else 0

    xs = [(column * TILE + px + 0.5) * pixel for px in range(TILE)]
    column_streets = [street_kind(wx) for wx in xs]
    river = [river_y + 0.00002 * math.sin(wx * 2 ** 16 * math.pi) for wx in xs]
    river_half = max(3.0 * pixel, 0.000004)
    ring = ZOOM_RINGS.get(zoom, (150, 150, 150))
    rows = []
    for py in range(TILE):
        wy = (row * TILE + py + 0.5) * pixel
        row_street = street_kind(wy)
        line = bytearray(TILE * 3)
        for px in range(TILE):
            kind = max(column_streets[px], row_street)
            if px < 2 or py < 2 or px >= TILE - 2 or py >= TILE - 2:
                colour = ring
            elif abs(wy - river[px]) < river_half:
                colour = WATER
            elif kind == 2:
                colour = STREET
            elif kind == 1:
                colour = STREET_EDGE
            elif px % 32 == 0 or py % 32 == 0:
                colour = GRID
            else:
                colour = LAND
            o = px * 3
            line[o : o + 3] = bytes(colour)
        rows.append(bytes(line))
    return png_bytes(TILE, TILE, rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--centre", default="4.83527,45.76487")
    parser.add_argument("--zooms", default="14,15,16")
    parser.add_argument("--radius", type=int, default=3)
    args = parser.parse_args()
    longitude, latitude = (float(v) for v in args.centre.split(","))
    zooms = [int(z) for z in args.zooms.split(",")]

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    temporary = args.output + ".part"
    if os.path.exists(temporary):
        os.remove(temporary)
    db = sqlite3.connect(temporary)
    db.execute("CREATE TABLE metadata (name TEXT, value TEXT)")
    db.execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)")
    db.execute("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)")
    # The river runs a little south of the centre.
    river_y = (tile_of(longitude, latitude, 20)[1] + 300) / 2.0 ** 20
    count = 0
    west = east = longitude
    south = north = latitude
    for zoom in zooms:
        cx, cy = tile_of(longitude, latitude, zoom)
        radius = max(1, args.radius - (max(zooms) - zoom))
        n = 2 ** zoom
        for column in range(max(0, cx - radius), min(n, cx + radius + 1)):
            for row in range(max(0, cy - radius), min(n, cy + radius + 1)):
                db.execute("INSERT INTO tiles VALUES (?, ?, ?, ?)", (zoom, column, n - 1 - row, draw_tile(zoom, column, row, river_y)))
                count += 1
        # The bounds of the widest zoom's tiles.
        w = (cx - radius) / n * 360.0 - 180.0
        e = (cx + radius + 1) / n * 360.0 - 180.0
        nn = math.degrees(math.atan(math.sinh(math.pi * (1 - 2 * (cy - radius) / n))))
        s = math.degrees(math.atan(math.sinh(math.pi * (1 - 2 * (cy + radius + 1) / n))))
        west, east, south, north = min(west, w), max(east, e), min(south, s), max(north, nn)
    metadata = {
        "name": "offline",
        "type": "baselayer",
        "version": "1.1",
        "description": "The map application's own offline tiles",
        "format": "png",
        "bounds": "%.6f,%.6f,%.6f,%.6f" % (west, south, east, north),
        "center": "%.6f,%.6f,%d" % (longitude, latitude, max(zooms)),
        "minzoom": str(min(zooms)),
        "maxzoom": str(max(zooms)),
    }
    db.executemany("INSERT INTO metadata VALUES (?, ?)", sorted(metadata.items()))
    db.commit()
    db.close()
    os.replace(temporary, args.output)
    print("Wrote %s: %d tiles, zoom %d to %d" % (args.output, count, min(zooms), max(zooms)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
