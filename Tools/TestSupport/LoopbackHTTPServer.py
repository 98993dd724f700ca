#!/usr/bin/env python3
"""Loopback HTTP and HTTPS server for the web request tests.

Listens on 127.0.0.1 on ephemeral ports and prints "http <port>", "https <port>" (when given a
certificate), "other <port>" (a second plain http listener with the same routes: another origin)
and "closed <port>" (a port nothing listens on), one line each. Exits when its standard
input closes, so it never outlives the test program that started it.

Routes:
  /length/<n>            200 with Content-Length and n bytes ("0123456789" repeated)
  /chunked/<n>           200, chunked, n bytes
  /close/<n>             200 without length, the connection closed after n bytes
  /missing               404 with a body
  /redirect              302 to /length/10, with a body
  /basic?...             401 Basic unless the credentials are user:secret; then "welcome <query>"
  /charset?name=         200, text/html with charset 'ISO-8859-1' (or the name), body "caf\\xe9"
  /slow?chunks=&size=&delay=   Content-Length chunks*size, a chunk every delay milliseconds
  /delay-headers?ms=     the response headers only after ms milliseconds
  /headers               the request line and headers as text
  /echo                  "<method> <length> <content type>" and a line feed, then the body
  /announce?length=&send=  announces length, sends send bytes, then waits and closes
  /file?name=&chunk=&delay=&nolength=&reset=&hold=  a file of the root folder, in chunks; with
                         reset=n only its first n bytes, then (once the file "hold" exists in the
                         root folder, when given) the connection is reset
  /redirect-to?url=&status=  a redirect (302 unless given) to url, absolute or relative
  /drip?interval=&length=  announces length (1000000) and sends a byte every interval
                         milliseconds (1000) until the client goes
  /header-flood?count=&same=  200 with count header lines ("X-Flood-<i>", or all "X-Flood" with
                         same=1) and the body "flood"
  /reset?length=&send=   announces length, sends send bytes, then resets the connection
  /garbage               a reply that is no HTTP at all, then the connection closes
"""
import argparse
import base64
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def pattern(n):
    return (b"0123456789" * (n // 10 + 1))[:n]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        self.do_GET()

    def do_PUT(self):
        self.do_GET()

    def reset_connection(self):
        # SO_LINGER with a zero time makes the close send a reset instead of an orderly end.
        self.wfile.flush()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def wait_for_file(self, name, seconds=60):
        path = os.path.join(self.root, os.path.basename(name))
        for _ in range(seconds * 100):
            if os.path.exists(path):
                return
            time.sleep(0.01)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        route = parts[0]
        try:
            if route == "length":
                self.send_body(200, pattern(int(parts[1])), [("Content-Type", "application/octet-stream")])
            elif route == "chunked":
                n = int(parts[1])
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                data = pattern(n)
                for at in range(0, n, 1000):
                    piece = data[at:at + 1000]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            elif route == "close":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(pattern(int(parts[1])))
                self.close_connection = True
            elif route == "missing":
                self.send_body(404, b"no such page", [("X-Reason", "test")])
            elif route == "redirect":
                self.send_body(302, b"moved", [("Location", "/length/10")])
            elif route == "basic":
                expected = "Basic " + base64.b64encode(b"user:secret").decode()
                if self.headers.get("Authorization") == expected:
                    self.send_body(200, b"welcome " + url.query.encode())
                else:
                    self.send_body(401, b"who are you", [("WWW-Authenticate", 'Basic realm="orvex"')])
            elif route == "charset":
                name = query.get("name", "ISO-8859-1")
                self.send_body(200, b"caf\xe9", [("Content-Type", "text/html; charset='%s'" % name)])
            elif route == "slow":
                chunks, size, delay = int(query.get("chunks", "10")), int(query.get("size", "100")), int(query.get("delay", "50"))
                self.send_response(200)
                self.send_header("Content-Length", str(chunks * size))
                self.end_headers()
                for _ in range(chunks):
                    self.wfile.write(pattern(size))
                    self.wfile.flush()
                    time.sleep(delay / 1000.0)
            elif route == "delay-headers":
                time.sleep(int(query.get("ms", "1000")) / 1000.0)
                self.send_body(200, b"late")
            elif route == "headers":
                lines = [self.command] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
                self.read_body()
                self.send_body(200, ("\n".join(lines) + "\n").encode())
            elif route == "echo":
                body = self.read_body()
                first = "%s %d %s\n" % (self.command, len(body), self.headers.get("Content-Type", "-"))
                self.send_body(200, first.encode() + body)
            elif route == "announce":
                self.send_response(200)
                self.send_header("Content-Length", query.get("length", "100000000"))
                self.end_headers()
                self.wfile.write(pattern(int(query.get("send", "10"))))
                self.wfile.flush()
                time.sleep(float(query.get("wait", "5")))
                self.close_connection = True
            elif route == "file":
                name = os.path.basename(query["name"])
                with open(os.path.join(self.root, name), "rb") as f:
                    data = f.read()
                chunk, delay = int(query.get("chunk", "65536")), int(query.get("delay", "0"))
                self.send_response(200)
                if query.get("nolength") == "1":
                    self.send_header("Connection", "close")
                    self.close_connection = True
                else:
                    self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if "reset" in query:
                    data = data[:int(query["reset"])]
                for at in range(0, len(data), chunk):
                    self.wfile.write(data[at:at + chunk])
                    self.wfile.flush()
                    if delay:
                        time.sleep(delay / 1000.0)
                if "reset" in query:
                    if "hold" in query:
                        self.wait_for_file(query["hold"])
                    self.reset_connection()
            elif route == "redirect-to":
                self.send_body(int(query.get("status", "302")), b"moved", [("Location", query["url"])])
            elif route == "drip":
                interval = int(query.get("interval", "1000")) / 1000.0
                self.send_response(200)
                self.send_header("Content-Length", query.get("length", "1000000"))
                self.end_headers()
                for _ in range(int(query.get("length", "1000000"))):
                    self.wfile.write(b"d")
                    self.wfile.flush()
                    time.sleep(interval)
            elif route == "header-flood":
                count, same = int(query.get("count", "10000")), query.get("same") == "1"
                self.send_response(200)
                for i in range(count):
                    self.send_header("X-Flood" if same else "X-Flood-%d" % i, str(i))
                self.send_header("Content-Length", "5")
                self.end_headers()
                self.wfile.write(b"flood")
            elif route == "reset":
                self.send_response(200)
                self.send_header("Content-Length", query.get("length", "100000"))
                self.end_headers()
                self.wfile.write(pattern(int(query.get("send", "1000"))))
                self.reset_connection()
            elif route == "garbage":
                self.wfile.write(b"\x00\x01garbage that is no HTTP reply\r\n\r\nmore\r\n")
                self.wfile.flush()
                self.close_connection = True
            else:
                self.send_body(404, b"unknown route")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    Handler.root = args.root

    servers = []
    http = Server(("127.0.0.1", 0), Handler)
    servers.append(http)
    print("http %d" % http.server_address[1])
    if args.cert:
        https = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        https.socket = context.wrap_socket(https.socket, server_side=True)
        servers.append(https)
        print("https %d" % https.server_address[1])
    other = Server(("127.0.0.1", 0), Handler)
    servers.append(other)
    print("other %d" % other.server_address[1])
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    print("closed %d" % closed.getsockname()[1])
    closed.close()
    sys.stdout.flush()

    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with the test program: its end closes our standard input.
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
