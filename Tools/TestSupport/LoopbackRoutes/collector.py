"""Routes of the services the shell posts reports to and fetches ad content from.

  /collect/<case>/<path...>  appends one line "<method> /<path...> <body>" to the file
                             "collect-<case>.log" of the root folder, then answers 200 with the
                             body "ad <case>" (what an ad-content fetch shows)

A test reads the file (LoopbackCollector::Lines) and so counts only the requests of its own case.
"""
import os
import threading

_LOCK = threading.Lock()


def collect(request, parts, query):
    body = request.read_body()
    case = os.path.basename(parts[1]) if len(parts) > 1 else "none"
    rest = "/" + "/".join(parts[2:])
    line = "%s %s %s\n" % (request.command, rest, body.decode("utf-8", "replace").replace("\n", "\\n"))
    with _LOCK:
        with open(os.path.join(request.root, "collect-%s.log" % case), "a") as log:
            log.write(line)
    request.send_body(200, ("ad %s" % case).encode())


ROUTES = {
    "collect": collect,
}
