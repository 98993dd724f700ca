"""Fault routes, served by every loopback server under /fault/.

Each wraps another route of the same server: /fault/<kind>[/<parameter>...]/<path of the route>,
the query going to that route. Without a path the wrapped reply is 200 with 1000 bytes of
"0123456789" repeated.

  /fault/never/<path>                 reads the request and never answers (until the client goes)
  /fault/late/<ms>/<path>             the route's reply after ms milliseconds
  /fault/flaky/<n>/<path>             500 for the first n requests of this exact path and query,
                                      then the route's reply
  /fault/throttle/<n>/<seconds>/<path>  429 with "Retry-After: <seconds>" for the first n
                                      requests of this exact path and query, then the route's reply
  /fault/status/<code>/<path>         the status with a short text body (404, 503, ...)
  /fault/empty/<path>                 the route's status and type with an empty body
  /fault/truncated/<path>             the route's full length announced, half its body, closed
  /fault/cut/<path>                   no length, half the route's body, closed (a 200 that ends short)
  /fault/reset/<path>                 the route's full length announced, half its body, reset
  /fault/stall/<path>                 the route's full length announced, half its body, then nothing
                                      until the client goes
  /fault/endless                      200 without a length, bytes until the client goes
  /fault/drip/<ms>/<path>             the route's headers, then its body a byte every ms

The counted faults count per path and query for the life of the server: a test gives its path a
query of its own (?case=<test>) so that its count does not depend on the tests before it.
"""
import threading

LOCK = threading.Lock()
COUNTS = {}


def inner_path(request, parts):
    """The wrapped route's path with the request's query."""
    path = "/" + "/".join(parts)
    query = request.path.partition("?")[2]
    return path + ("?" + query if query else "")


def wrapped(request, parts):
    if not parts or parts == [""]:
        return 200, [("Content-Type", "application/octet-stream")], request.pattern(1000)
    return request.capture(inner_path(request, parts))


def counted(request):
    with LOCK:
        COUNTS[request.path] = COUNTS.get(request.path, 0) + 1
        return COUNTS[request.path]


def send_head(request, status, headers, length=None, close=False):
    request.send_response(status)
    for name, value in headers:
        if name.lower() not in ("content-length", "transfer-encoding", "connection", "date", "server"):
            request.send_header(name, value)
    if length is not None:
        request.send_header("Content-Length", str(length))
    if close:
        request.send_header("Connection", "close")
    request.end_headers()


def pass_through(request, parts):
    if not parts or parts == [""]:
        status, headers, body = wrapped(request, parts)
        request.send_body(status, body, headers)
    else:
        request.dispatch(inner_path(request, parts))


def never(request, parts):
    request.read_body()
    request.wait_while_connected()


def late(request, parts):
    request.sleep(int(parts[0]) / 1000.0)
    pass_through(request, parts[1:])


def flaky(request, parts):
    if counted(request) <= int(parts[0]):
        request.send_body(500, b"internal error", kind="text/plain")
    else:
        pass_through(request, parts[1:])


def throttle(request, parts):
    if counted(request) <= int(parts[0]):
        request.send_body(429, b"too many requests", [("Retry-After", parts[1])], kind="text/plain")
    else:
        pass_through(request, parts[2:])


def status(request, parts):
    code = int(parts[0])
    request.send_body(code, b"status %d" % code, kind="text/plain")


def empty(request, parts):
    code, headers, _ = wrapped(request, parts)
    send_head(request, code, headers, 0)


def half(request, parts, ending):
    """Half the route's body, its whole length announced unless the ending is "cut"; then the
    connection is closed, reset or left silent ("stall") until the client goes."""
    code, headers, body = wrapped(request, parts)
    if ending == "cut":
        send_head(request, code, headers, close=True)
    else:
        send_head(request, code, headers, len(body))
    request.send_raw(body[: len(body) // 2])
    if ending == "reset":
        request.reset_connection()
    elif ending == "stall":
        request.wait_while_connected()
    else:
        request.close_connection = True


def endless(request, parts):
    request.send_response(200)
    request.send_header("Content-Type", "application/octet-stream")
    request.send_header("Connection", "close")
    request.end_headers()
    block = request.pattern(65536)
    while request.time_left() > 0:
        request.send_raw(block)
    request.close_connection = True


def drip(request, parts):
    interval = int(parts[0]) / 1000.0
    code, headers, body = wrapped(request, parts[1:])
    send_head(request, code, headers, len(body))
    for at in range(len(body)):
        if request.time_left() <= 0:
            break
        request.send_raw(body[at:at + 1])
        request.sleep(interval)
    request.close_connection = True


KINDS = {
    "never": never,
    "late": late,
    "flaky": flaky,
    "throttle": throttle,
    "status": status,
    "empty": empty,
    "truncated": lambda request, parts: half(request, parts, "close"),
    "cut": lambda request, parts: half(request, parts, "cut"),
    "reset": lambda request, parts: half(request, parts, "reset"),
    "stall": lambda request, parts: half(request, parts, "stall"),
    "endless": endless,
    "drip": drip,
}


def fault(request, parts, query):
    kind = KINDS.get(parts[1] if len(parts) > 1 else "")
    if kind is None:
        request.send_body(404, b"unknown fault", kind="text/plain")
        return
    try:
        kind(request, parts[2:])
    except (IndexError, ValueError):
        request.send_body(400, b"bad fault parameters", kind="text/plain")


ROUTES = {"fault": fault}
