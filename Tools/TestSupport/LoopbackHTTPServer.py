#!/usr/bin/env python3
"""The loopback HTTP(S) server of the tests, serving the route tables it is given.

  LoopbackHTTPServer.py --routes <file.py>... [--root <folder>] [--cert <pem> --key <pem>]
                        [--other] [--closed] [--set name=value]...

Listens on 127.0.0.1 on ephemeral ports only and prints one line per listener: "http <port>",
"https <port>" (with a certificate), "other <port>" (with --other: a second plain listener with the
same routes, another origin) and "closed <port>" (with --closed: a port nothing listens on), then
"ready". Exits when its standard input closes, so it never outlives the program that started it.

A route file is a Python file with a table
  ROUTES = {"<first path segment>": handler, ...}
whose handlers take (request, parts, query): the request handler (send_body, send_raw, pattern,
reset_connection, wait_while_connected, dispatch, ...), the path's segments and the query as a
dict (FALLBACK = handler serves the segments no table names). A route file may also define
setup(root, settings) (called once before listening, with the --set values), before(request) and
after(request) (around every request). Later files override earlier ones segment by segment.
Every server serves the fault routes of LoopbackRoutes/faults.py
under /fault/ as well; they wrap any other route (see that file).

Bounds: at most MAX_CONNECTIONS connections are served at once (more are answered 503 and
closed), a connection that sends nothing for IDLE_SECONDS is closed, and no reply lasts longer
than MAX_REPLY_SECONDS (the endless, drip and never-answering routes end there).
"""
import argparse
import importlib.util
import io
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_CONNECTIONS = 64
IDLE_SECONDS = 60
MAX_REPLY_SECONDS = 120
HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(n):
    """The bytes the generic routes send: "0123456789" repeated to n bytes."""
    return (b"0123456789" * (n // 10 + 1))[:n]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    settings = {}
    routes = {}
    fallback = None
    hooks = []
    pattern = staticmethod(pattern)

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.connection.settimeout(IDLE_SECONDS)
        self.started = time.monotonic()

    # Replies.
    def send_body(self, status, body, headers=(), kind=None, length=None):
        self.send_response(status)
        if kind is not None:
            self.send_header("Content-Type", kind)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def reset_connection(self):
        # SO_LINGER with a zero time makes the close send a reset instead of an orderly end.
        self.wfile.flush()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def time_left(self):
        return MAX_REPLY_SECONDS - (time.monotonic() - self.started)

    def sleep(self, seconds):
        time.sleep(max(0.0, min(seconds, self.time_left())))

    def wait_while_connected(self, seconds=MAX_REPLY_SECONDS):
        """Sends nothing until the client goes or the time is up."""
        self.connection.settimeout(max(0.01, min(seconds, self.time_left())))
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass
        self.close_connection = True

    def wait_for_file(self, name, seconds=60):
        path = os.path.join(self.root, os.path.basename(name))
        end = time.monotonic() + min(seconds, self.time_left())
        while time.monotonic() < end and not os.path.exists(path):
            time.sleep(0.01)

    # Routing.
    def dispatch(self, path):
        """Serves the path (with its query) as if it had been asked for."""
        url = urllib.parse.urlsplit(path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        handler = self.routes.get(parts[0], self.fallback)
        if handler is None:
            self.read_body()
            self.send_body(404, b"unknown route", kind="text/plain")
        else:
            handler(self, parts, query)

    def capture(self, path):
        """The reply the path would get, as (status, headers, body), without sending it."""
        kept, buffer = self.wfile, io.BytesIO()
        self.wfile = buffer
        try:
            self.dispatch(path)
        finally:
            self.wfile = kept
        head, _, body = buffer.getvalue().partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1]) if lines and len(lines[0].split()) > 1 else 502
        headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if ":" in line]
        return status, headers, body

    def handle_one_request(self):
        if not self.server.slots.acquire(blocking=False):
            # Over the bound: refuse rather than queue without end.
            try:
                self.raw_requestline = self.rfile.readline(65537)
                self.wfile.write(b"HTTP/1.1 503 Busy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            except OSError:
                pass
            self.close_connection = True
            return
        try:
            super().handle_one_request()
        finally:
            self.server.slots.release()

    def serve(self):
        self.started = time.monotonic()
        for hook in self.hooks:
            if hasattr(hook, "before"):
                hook.before(self)
        try:
            self.dispatch(self.path)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True
        finally:
            for hook in self.hooks:
                if hasattr(hook, "after"):
                    hook.after(self)

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = serve


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, *arguments):
        super().__init__(*arguments)
        self.slots = threading.BoundedSemaphore(MAX_CONNECTIONS)


def load_route_file(path, index):
    found = importlib.util.spec_from_file_location("orvex_routes_%d" % index, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def main(default_routes=(), every_listener=False):
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", nargs="+", default=list(default_routes))
    parser.add_argument("--root", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--other", action="store_true")
    parser.add_argument("--closed", action="store_true")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE")
    # Options of the route files run as servers of their own (kept for their callers).
    parser.add_argument("--max-zoom", dest="max_zoom")
    args = parser.parse_args()
    if every_listener:
        args.other = args.closed = True

    settings = dict(setting.partition("=")[::2] for setting in args.set)
    if args.max_zoom is not None:
        settings.setdefault("max-zoom", args.max_zoom)
    Handler.root = args.root
    Handler.settings = settings
    files = [os.path.join(HERE, "LoopbackRoutes", "faults.py")] + args.routes
    for index, path in enumerate(files):
        module = load_route_file(path, index)
        Handler.routes.update(getattr(module, "ROUTES", {}))
        if hasattr(module, "FALLBACK"):
            Handler.fallback = staticmethod(module.FALLBACK)
        Handler.hooks.append(module)
        if hasattr(module, "setup"):
            module.setup(args.root, settings)

    servers, lines = [], []
    http = Server(("127.0.0.1", 0), Handler)
    servers.append(http)
    lines.append("http %d" % http.server_address[1])
    if args.cert:
        https = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        https.socket = context.wrap_socket(https.socket, server_side=True)
        servers.append(https)
        lines.append("https %d" % https.server_address[1])
    if args.other:
        other = Server(("127.0.0.1", 0), Handler)
        servers.append(other)
        lines.append("other %d" % other.server_address[1])
    if args.closed:
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        lines.append("closed %d" % closed.getsockname()[1])
        closed.close()
    lines.append("ready")
    # One write: a starter that stops reading at the line it waits for misses nothing it needs.
    try:
        sys.stdout.write("\n".join(lines) + "\n")
        sys.stdout.flush()
    except BrokenPipeError:
        pass
    sys.stdout = open(os.devnull, "w")

    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with the test program: its end closes our standard input.
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main([os.path.join(HERE, "LoopbackRoutes", "web.py")], every_listener="--routes" not in sys.argv)
