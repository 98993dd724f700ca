#!/usr/bin/env python3
"""Routes of the application's web services, for the loopback server
(Tools/TestSupport/LoopbackHTTPServer.py). Serves the files of the root folder: a test writes a
reply into a file and asks for it.

  /reply/<name>             200 with the file's bytes as JSON (404 when there is no such file)
  /slow/<ms>/<name>         the same after ms milliseconds
  /missing                  404 with an HTML page
  POST /echo/<name>         records the request body in <name>.post (one body per line, appended)
                            and answers 200 with the file <name> (plain text, empty when absent)
  POST /fail/<name>         records the body the same way and answers 500
The fault routes (/fault/...) wrap these too: /fault/flaky/1/reply/places.json?case=x.

Run alone it is the application server of old: AppServer.py --root <folder>.
"""
import os
import sys

NOT_FOUND = b"<html><body>Not found</body></html>"


def plain_name(name):
    return "/" not in name and not name.startswith(".") and name != ""


def reply(request, parts, query):
    if request.command == "POST":
        request.read_body()
        request.send_body(404, NOT_FOUND, kind="text/html")
        return
    path = os.path.join(request.root, parts[1]) if len(parts) == 2 and plain_name(parts[1]) else None
    if path is not None and os.path.isfile(path):
        with open(path, "rb") as file:
            request.send_body(200, file.read(), kind="application/json; charset=utf-8")
    else:
        request.send_body(404, NOT_FOUND, kind="text/html")


def slow(request, parts, query):
    if len(parts) != 3 or request.command == "POST":
        not_found(request, parts, query)
        return
    request.sleep(int(parts[1]) / 1000.0)
    reply(request, ["reply", parts[2]], query)


def post(request, parts, query):
    body = request.read_body()
    if request.command != "POST" or len(parts) != 2 or not plain_name(parts[1]):
        request.send_body(404, NOT_FOUND, kind="text/html")
        return
    with open(os.path.join(request.root, parts[1] + ".post"), "ab") as file:
        file.write(body + b"\n")
    if parts[0] == "fail":
        request.send_body(500, b"failed", kind="text/plain")
        return
    path = os.path.join(request.root, parts[1])
    answer = b""
    if os.path.isfile(path):
        with open(path, "rb") as file:
            answer = file.read()
    request.send_body(200, answer, kind="text/plain; charset=utf-8")


def not_found(request, parts, query):
    request.read_body()
    request.send_body(404, NOT_FOUND, kind="text/html")


ROUTES = {
    "reply": reply,
    "slow": slow,
    "missing": not_found,
    "echo": post,
    "fail": post,
}
FALLBACK = not_found


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Tools", "TestSupport"))
    import LoopbackHTTPServer

    LoopbackHTTPServer.main([os.path.abspath(__file__)])
