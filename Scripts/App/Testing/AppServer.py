#!/usr/bin/env python3
"""Loopback server of the application's web services for its tests.

Serves the files of --root on 127.0.0.1 on an ephemeral port, prints "http <port>" and exits when
its standard input closes. A test writes a reply into a file and asks for it.

Routes:
  /reply/<name>             200 with the file's bytes as JSON (404 when there is no such file)
  /slow/<ms>/<name>         the same after ms milliseconds
  /missing                  404 with an HTML page
  POST /echo/<name>         records the request body in <name>.post (one body per line, appended)
                            and answers 200 with the file <name> (plain text, empty when absent)
  POST /fail/<name>         records the body the same way and answers 500
"""
import argparse
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    root = "."

    def log_message(self, *args):
        pass

    def send_body(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("?")[0].strip("/").split("/")
        if len(parts) == 3 and parts[0] == "slow":
            time.sleep(int(parts[1]) / 1000.0)
            parts = ["reply", parts[2]]
        if len(parts) == 2 and parts[0] == "reply" and "/" not in parts[1] and not parts[1].startswith("."):
            path = os.path.join(self.root, parts[1])
            if os.path.isfile(path):
                with open(path, "rb") as file:
                    self.send_body(200, file.read(), "application/json; charset=utf-8")
                return
        self.send_body(404, b"<html><body>Not found</body></html>", "text/html")


    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        parts = self.path.split("?")[0].strip("/").split("/")
        if len(parts) != 2 or parts[0] not in ("echo", "fail") or "/" in parts[1] or parts[1].startswith("."):
            self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
            return
        with open(os.path.join(self.root, parts[1] + ".post"), "ab") as file:
            file.write(body + b"\n")
        if parts[0] == "fail":
            self.send_body(500, b"failed", "text/plain")
            return
        path = os.path.join(self.root, parts[1])
        reply = b""
        if os.path.isfile(path):
            with open(path, "rb") as file:
                reply = file.read()
        self.send_body(200, reply, "text/plain; charset=utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    arguments = parser.parse_args()
    Handler.root = arguments.root
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("http %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
