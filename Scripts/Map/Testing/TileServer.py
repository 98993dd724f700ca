#!/usr/bin/env python3
"""Loopback tile server for the map's tests.

Writes a z/x/y tree of 256 x 256 PNG tiles (zoom 0 to --max-zoom) under <root>/tiles, serves it on
127.0.0.1 on an ephemeral port, prints "http <port>" and exits when its standard input closes.
Every request line is appended to <root>/requests.log before the reply goes out, and the highest
number of requests handled at once is kept in <root>/max-in-flight-<case>, per value of the "case"
query parameter (empty when none).

Routes (each tile route takes <z>/<x>/<y>.png; tiles beyond the tree are made on demand):
  /tiles/...?size=n&delay=ms  the tile (padded with an ancillary chunk to n bytes), after ms
  /stall/...                  announces the tile's length, sends half, then sends nothing more
  /truncated/...              announces the tile's length, sends half, closes
  /cut/...                    no length, half the tile, closes (a 200 with a truncated PNG)
  /reset/...                  announces the length, sends half, resets the connection
  /error/...                  500 with a plain-text body
  /trickle/...                the tile, 64 bytes every 50 ms
  /missing/...                404 with an HTML page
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
"""
import argparse
import math
import os
import socket
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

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


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def case(self):
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))
        return "".join(c for c in query.get("case", "") if c.isalnum())

    def record(self):
        case = self.case()
        with LOCK:
            with open(os.path.join(self.root, "requests.log"), "a") as log:
                log.write(self.path + "\n")
            IN_FLIGHT[case] = IN_FLIGHT.get(case, 0) + 1
            if IN_FLIGHT[case] > MAX_IN_FLIGHT.get(case, 0):
                MAX_IN_FLIGHT[case] = IN_FLIGHT[case]
                with open(os.path.join(self.root, "max-in-flight-" + case), "w") as f:
                    f.write(str(MAX_IN_FLIGHT[case]))

    def done(self):
        with LOCK:
            IN_FLIGHT[self.case()] -= 1

    def send(self, status, body, kind="image/png", length=None):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()

    def do_GET(self):
        self.record()
        try:
            self.route()
        except (BrokenPipeError, ConnectionResetError, OSError):
            self.close_connection = True
        finally:
            self.done()

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        route = parts[0]
        if route == "tiles":
            z, x, y = parse_tile(parts)
            path = os.path.join(self.root, "tiles", str(z), str(x), "%d.png" % y)
            size = int(query["size"]) if "size" in query else None
            if size is None and os.path.exists(path):
                with open(path, "rb") as f:
                    data = f.read()
            else:
                data = tile_png(z, x, y, size)
            if "delay" in query:
                time.sleep(int(query["delay"]) / 1000.0)
            self.send(200, data)
            self.wfile.write(data)
        elif route == "wms":
            request = query.get("REQUEST", "")
            if request == "GetCapabilities":
                body = ENTITY_BOMB if query.get("doc") == "bomb" else CAPABILITIES
                self.send(200, body, "application/vnd.ogc.wms_xml")
                self.wfile.write(body)
            else:
                data = tile_png(*tile_of_box(query["BBOX"]))
                self.send(200, data)
                self.wfile.write(data)
        elif route in ("stall", "truncated", "cut", "reset"):
            data = tile_png(*parse_tile(parts))
            half = data[: len(data) // 2]
            if route == "cut":
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Connection", "close")
                self.end_headers()
            else:
                self.send(200, data)
            self.wfile.write(half)
            self.wfile.flush()
            if route == "stall":
                # Nothing more until the client gives up (bounded, so the server always ends).
                self.connection.settimeout(30)
                try:
                    self.connection.recv(1)
                except OSError:
                    pass
            elif route == "reset":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            self.connection.close()
        elif route == "error":
            body = b"internal error"
            self.send(500, body, "text/plain")
            self.wfile.write(body)
        elif route == "trickle":
            data = tile_png(*parse_tile(parts))
            self.send(200, data)
            for start in range(0, len(data), 64):
                self.wfile.write(data[start : start + 64])
                self.wfile.flush()
                time.sleep(0.05)
        elif route == "missing":
            body = b"<html><body>No such tile</body></html>"
            self.send(404, body, "text/html")
            self.wfile.write(body)
        elif route == "notimage":
            body = b"<html><body>Service unavailable</body></html>"
            self.send(200, body, "text/html")
            self.wfile.write(body)
        elif route == "noise":
            body = bytes((i * 37 + 5) % 251 for i in range(3000))
            self.send(200, body, "application/octet-stream")
            self.wfile.write(body)
        elif route == "bomb":
            # The size from the query, or from a path part "<w>x<h>" before the tile's (a server
            # address with a tile path joined to it carries no query).
            width, height = int(query.get("w", "4096")), int(query.get("h", "4096"))
            if len(parts) > 4 and "x" in parts[1]:
                width, height = (int(v) for v in parts[1].split("x", 1))
            body = bomb_png(width, height)
            self.send(200, body)
            self.wfile.write(body)
        elif route == "large":
            total = int(query.get("mb", "50")) * 1024 * 1024
            head = tile_png(*parse_tile(parts))[:64]
            self.send(200, b"", length=total)
            self.wfile.write(head)
            block = b"\x00" * 65536
            sent = len(head)
            while sent < total:
                piece = block[: min(len(block), total - sent)]
                self.wfile.write(piece)
                sent += len(piece)
        else:
            body = b"unknown route"
            self.send(404, body, "text/plain")
            self.wfile.write(body)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--max-zoom", type=int, default=3)
    args = parser.parse_args()
    Handler.root = args.root
    for z in range(args.max_zoom + 1):
        for x in range(2 ** z):
            folder = os.path.join(args.root, "tiles", str(z), str(x))
            os.makedirs(folder, exist_ok=True)
            for y in range(2 ** z):
                with open(os.path.join(folder, "%d.png" % y), "wb") as f:
                    f.write(tile_png(z, x, y))
    server = Server(("127.0.0.1", 0), Handler)
    print("http %d" % server.server_address[1])
    sys.stdout.flush()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
