"""Routes of the web request tests (the default routes of LoopbackHTTPServer.py).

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
  /announce?length=&send=&wait=  announces length, sends send bytes, then waits (5 s) and closes
  /file?name=&chunk=&delay=&nolength=&reset=&hold=&status=  a file of the root folder, in chunks
                         (with the status, 200 unless given); with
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
import base64
import os


def length(request, parts, query):
    request.send_body(200, request.pattern(int(parts[1])), [("Content-Type", "application/octet-stream")])


def chunked(request, parts, query):
    n = int(parts[1])
    request.send_response(200)
    request.send_header("Transfer-Encoding", "chunked")
    request.end_headers()
    data = request.pattern(n)
    for at in range(0, n, 1000):
        piece = data[at:at + 1000]
        request.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
    request.wfile.write(b"0\r\n\r\n")


def close(request, parts, query):
    request.send_response(200)
    request.send_header("Connection", "close")
    request.end_headers()
    request.wfile.write(request.pattern(int(parts[1])))
    request.close_connection = True


def missing(request, parts, query):
    request.send_body(404, b"no such page", [("X-Reason", "test")])


def redirect(request, parts, query):
    request.send_body(302, b"moved", [("Location", "/length/10")])


def basic(request, parts, query):
    expected = "Basic " + base64.b64encode(b"user:secret").decode()
    if request.headers.get("Authorization") == expected:
        request.send_body(200, b"welcome " + request.path.partition("?")[2].encode())
    else:
        request.send_body(401, b"who are you", [("WWW-Authenticate", 'Basic realm="orvex"')])


def charset(request, parts, query):
    name = query.get("name", "ISO-8859-1")
    request.send_body(200, b"caf\xe9", [("Content-Type", "text/html; charset='%s'" % name)])


def slow(request, parts, query):
    chunks, size, delay = int(query.get("chunks", "10")), int(query.get("size", "100")), int(query.get("delay", "50"))
    request.send_response(200)
    request.send_header("Content-Length", str(chunks * size))
    request.end_headers()
    for _ in range(chunks):
        request.send_raw(request.pattern(size))
        request.sleep(delay / 1000.0)


def delay_headers(request, parts, query):
    request.sleep(int(query.get("ms", "1000")) / 1000.0)
    request.send_body(200, b"late")


def headers(request, parts, query):
    lines = [request.command] + ["%s: %s" % (k, v) for k, v in request.headers.items()]
    request.read_body()
    request.send_body(200, ("\n".join(lines) + "\n").encode())


def echo(request, parts, query):
    body = request.read_body()
    first = "%s %d %s\n" % (request.command, len(body), request.headers.get("Content-Type", "-"))
    request.send_body(200, first.encode() + body)


def announce(request, parts, query):
    request.send_response(200)
    request.send_header("Content-Length", query.get("length", "100000000"))
    request.end_headers()
    request.send_raw(request.pattern(int(query.get("send", "10"))))
    request.sleep(float(query.get("wait", "5")))
    request.close_connection = True


def file(request, parts, query):
    name = os.path.basename(query["name"])
    with open(os.path.join(request.root, name), "rb") as f:
        data = f.read()
    chunk, delay = int(query.get("chunk", "65536")), int(query.get("delay", "0"))
    request.send_response(int(query.get("status", "200")))
    if query.get("nolength") == "1":
        request.send_header("Connection", "close")
        request.close_connection = True
    else:
        request.send_header("Content-Length", str(len(data)))
    request.end_headers()
    if "reset" in query:
        data = data[:int(query["reset"])]
    for at in range(0, len(data), chunk):
        request.send_raw(data[at:at + chunk])
        if delay:
            request.sleep(delay / 1000.0)
    if "reset" in query:
        if "hold" in query:
            request.wait_for_file(query["hold"])
        request.reset_connection()


def redirect_to(request, parts, query):
    request.send_body(int(query.get("status", "302")), b"moved", [("Location", query["url"])])


def drip(request, parts, query):
    interval = int(query.get("interval", "1000")) / 1000.0
    count = int(query.get("length", "1000000"))
    request.send_response(200)
    request.send_header("Content-Length", str(count))
    request.end_headers()
    for _ in range(count):
        if request.time_left() <= 0:
            break
        request.send_raw(b"d")
        request.sleep(interval)
    request.close_connection = True


def header_flood(request, parts, query):
    count, same = int(query.get("count", "10000")), query.get("same") == "1"
    request.send_response(200)
    for i in range(count):
        request.send_header("X-Flood" if same else "X-Flood-%d" % i, str(i))
    request.send_header("Content-Length", "5")
    request.end_headers()
    request.wfile.write(b"flood")


def reset(request, parts, query):
    request.send_response(200)
    request.send_header("Content-Length", query.get("length", "100000"))
    request.end_headers()
    request.wfile.write(request.pattern(int(query.get("send", "1000"))))
    request.reset_connection()


def garbage(request, parts, query):
    request.send_raw(b"\x00\x01garbage that is no HTTP reply\r\n\r\nmore\r\n")
    request.close_connection = True


ROUTES = {
    "length": length,
    "chunked": chunked,
    "close": close,
    "missing": missing,
    "redirect": redirect,
    "basic": basic,
    "charset": charset,
    "slow": slow,
    "delay-headers": delay_headers,
    "headers": headers,
    "echo": echo,
    "announce": announce,
    "file": file,
    "redirect-to": redirect_to,
    "drip": drip,
    "header-flood": header_flood,
    "reset": reset,
    "garbage": garbage,
}
