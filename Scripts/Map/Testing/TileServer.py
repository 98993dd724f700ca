#!/usr/bin/env python3
"""Tile routes of the map's tests, for the loopback server (Tools/TestSupport/LoopbackHTTPServer.py).

At set-up writes a z/x/y tree of 256 x 256 PNG tiles (zoom 0 to the setting max-zoom, 3) under
<root>/tiles. Every request line is appended to <root>/requests.log before the reply goes out, and
the highest number of requests handled at once is kept in <root>/max-in-flight-<case>, per value
of the "case" query parameter (empty when none).

Routes (each tile route takes <z>/<x>/<y>.png; tiles beyond the tree are made on demand):
  /tiles/...?size=n&delay=ms  the tile (padded with an ancillary chunk to n bytes), after ms
  /notimage/...               200 with an HTML page
  /noise/...                  200 with bytes that are no image
  /large/...?mb=n             200 with n (50) megabytes that start like a PNG
  /bomb/...?w=n&h=n           200 with a small, whole PNG whose header claims w x h (4096 x 4096);
  /bomb/<w>x<h>/...           the same with the size in the path
  /wms?REQUEST=GetCapabilities[&doc=bomb]
                              a WMS 1.1.1 capabilities document (with a document type) naming the
                              layers a and b; doc=bomb gives one that declares an entity bomb
  /wms?REQUEST=GetMap&BBOX=w,s,e,n
                              the tile of the tree whose box that is (its zoom from the box's width)
The fault routes (/fault/..., Tools/TestSupport/LoopbackRoutes/faults.py) wrap these: a tile that
stalls, ends short, is cut, reset, trickles, fails or is missing is /fault/stall/tiles/...,
/fault/truncated/..., /fault/cut/..., /fault/reset/..., /fault/drip/1/..., or
/fault/status/500/tiles/2/1/3.png?case=x and /fault/status/404/tiles/....

Run alone it is the tile server of old: TileServer.py --root <folder> [--max-zoom n].
"""
import math
import os
import struct
import sys
import threading
import urllib.parse
import zlib

LOCK = threading.Lock()
# Requests in flight and the most at once, per value of the "case" query parameter.
IN_FLIGHT = {}
MAX_IN_FLIGHT = {}
CACHE = {}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def tile_png(z, x, y, size=None):
    key = (z, x, y, size)
    with LOCK:
        if key in CACHE:
            return CACHE[key]
    # One colour per tile, so that a test can tell which tile a texture shows.
    red, green, blue = (z * 40) % 256, (x * 7 + 11) % 256, (y * 13 + 17) % 256
    row = b"\x00" + bytes((red, green, blue)) * 256
    body = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 256, 8, 2, 0, 0, 0))
    body += chunk(b"IDAT", zlib.compress(row * 256, 9))
    end = chunk(b"IEND", b"")
    if size is not None and size > len(body) + len(end) + 12:
        body += chunk(b"paDd", b"\x00" * (size - len(body) - len(end) - 12))
    data = body + end
    with LOCK:
        CACHE[key] = data
    return data


CAPABILITIES = b"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE WMT_MS_Capabilities SYSTEM "http://127.0.0.1:1/capabilities_1_1_1.dtd">
<WMT_MS_Capabilities version="1.1.1">
  <Service><Name>OGC:WMS</Name><Title>Loopback</Title></Service>
  <Capability>
    <Layer>
      <Title>All</Title>
      <SRS>EPSG:4326</SRS>
      <Layer queryable="1"><Name>a</Name></Layer>
      <Layer><Name>b</Name></Layer>
    </Layer>
  </Capability>
</WMT_MS_Capabilities>
"""

ENTITY_BOMB = b"""<?xml version="1.0"?>
<!DOCTYPE WMT_MS_Capabilities [
  <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
  <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
  <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
]>
<WMT_MS_Capabilities><Capability><Layer><Title>&c;&c;&c;</Title></Layer></Capability></WMT_MS_Capabilities>
"""


def bomb_png(width, height):
    """A whole PNG of a few kilobytes that decompresses to width x height grey pixels."""
    key = ("bomb", width, height)
    with LOCK:
        if key in CACHE:
            return CACHE[key]
    packer = zlib.compressobj(9)
    row = b"\x00" * (width + 1)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    body = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    body += chunk(b"IDAT", data) + chunk(b"IEND", b"")
    with LOCK:
        CACHE[key] = body
    return body


def tile_of_box(box):
    """The z/x/y tile whose WGS 84 box (west, south, east, north) a map request names."""
    west, _, east, north = (float(v) for v in box.split(","))
    z = int(round(math.log2(360.0 / (east - west))))
    x = int(round((west + 180.0) / 360.0 * 2 ** z))
    y = int(round((1.0 - math.asinh(math.tan(math.radians(north))) / math.pi) / 2.0 * 2 ** z))
    return z, x, y


def parse_tile(parts):
    z, x = int(parts[1]), int(parts[2])
    y = int(parts[3].split(".")[0])
    return z, x, y


def case_of(request):
    query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(request.path).query))
    return "".join(c for c in query.get("case", "") if c.isalnum())


def setup(root, settings):
    for z in range(int(settings.get("max-zoom", "3")) + 1):
        for x in range(2 ** z):
            folder = os.path.join(root, "tiles", str(z), str(x))
            os.makedirs(folder, exist_ok=True)
            for y in range(2 ** z):
                with open(os.path.join(folder, "%d.png" % y), "wb") as f:
                    f.write(tile_png(z, x, y))


def before(request):
    case = case_of(request)
    with LOCK:
        with open(os.path.join(request.root, "requests.log"), "a") as log:
            log.write(request.path + "\n")
        IN_FLIGHT[case] = IN_FLIGHT.get(case, 0) + 1
        if IN_FLIGHT[case] > MAX_IN_FLIGHT.get(case, 0):
            MAX_IN_FLIGHT[case] = IN_FLIGHT[case]
            with open(os.path.join(request.root, "max-in-flight-" + case), "w") as f:
                f.write(str(MAX_IN_FLIGHT[case]))


def after(request):
    with LOCK:
        IN_FLIGHT[case_of(request)] -= 1


def tiles(request, parts, query):
    z, x, y = parse_tile(parts)
    path = os.path.join(request.root, "tiles", str(z), str(x), "%d.png" % y)
    size = int(query["size"]) if "size" in query else None
    if size is None and os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
    else:
        data = tile_png(z, x, y, size)
    if "delay" in query:
        request.sleep(int(query["delay"]) / 1000.0)
    request.send_body(200, data, kind="image/png")


def wms(request, parts, query):
    if query.get("REQUEST", "") == "GetCapabilities":
        body = ENTITY_BOMB if query.get("doc") == "bomb" else CAPABILITIES
        request.send_body(200, body, kind="application/vnd.ogc.wms_xml")
    else:
        request.send_body(200, tile_png(*tile_of_box(query["BBOX"])), kind="image/png")


def notimage(request, parts, query):
    request.send_body(200, b"<html><body>Service unavailable</body></html>", kind="text/html")


def noise(request, parts, query):
    request.send_body(200, bytes((i * 37 + 5) % 251 for i in range(3000)), kind="application/octet-stream")


def bomb(request, parts, query):
    # The size from the query, or from a path part "<w>x<h>" before the tile's (a server address
    # with a tile path joined to it carries no query).
    width, height = int(query.get("w", "4096")), int(query.get("h", "4096"))
    if len(parts) > 4 and "x" in parts[1]:
        width, height = (int(v) for v in parts[1].split("x", 1))
    request.send_body(200, bomb_png(width, height), kind="image/png")


def large(request, parts, query):
    total = int(query.get("mb", "50")) * 1024 * 1024
    head = tile_png(*parse_tile(parts))[:64]
    request.send_body(200, b"", kind="image/png", length=total)
    request.wfile.write(head)
    block = b"\x00" * 65536
    sent = len(head)
    while sent < total:
        piece = block[: min(len(block), total - sent)]
        request.wfile.write(piece)
        sent += len(piece)


ROUTES = {
    "tiles": tiles,
    "wms": wms,
    "notimage": notimage,
    "noise": noise,
    "large": large,
    "bomb": bomb,
}


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Tools", "TestSupport"))
    import LoopbackHTTPServer

    LoopbackHTTPServer.main([os.path.abspath(__file__)])
