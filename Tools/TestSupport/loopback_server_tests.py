"""Tests of the loopback server: its start-up lines, the route files, the fault routes and its bounds."""
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
SERVER = os.path.join(HERE, "LoopbackHTTPServer.py")
TILES = os.path.join(SOURCE, "Scripts", "Map", "Testing", "TileServer.py")
APP = os.path.join(SOURCE, "Scripts", "App", "Testing", "AppServer.py")
WEB = os.path.join(HERE, "LoopbackRoutes", "web.py")


class Server:
    def __init__(self, command):
        self.root = tempfile.mkdtemp(prefix="orvex-loopback-test-")
        self.process = subprocess.Popen(command + ["--root", self.root], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.ports, self.lines = {}, []
        for line in self.process.stdout:
            self.lines.append(line.strip())
            name, _, port = line.strip().partition(" ")
            if port:
                self.ports[name] = int(port)
            if name == "ready":
                break

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def get(self, path, timeout=10):
        """(status, headers, body, error) of a GET; error names how the transfer ended early."""
        connection = http.client.HTTPConnection("127.0.0.1", self.ports["http"], timeout=timeout)
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            try:
                body, error = response.read(), None
            except http.client.IncompleteRead as incomplete:
                body, error = incomplete.partial, "incomplete"
            except ConnectionResetError:
                body, error = b"", "reset"
            return response.status, dict(response.getheaders()), body, error
        except socket.timeout:
            return None, {}, b"", "timeout"
        finally:
            connection.close()


class StartUp(unittest.TestCase):
    def test_listeners_are_loopback_ports_announced_before_ready(self):
        cases = [
            ([sys.executable, SERVER, "--routes", WEB], ["http", "ready"]),
            ([sys.executable, SERVER, "--routes", WEB, "--other", "--closed"], ["http", "other", "closed", "ready"]),
            # The old entry points keep their lines.
            ([sys.executable, SERVER], ["http", "other", "closed", "ready"]),
            ([sys.executable, TILES, "--max-zoom", "0"], ["http", "ready"]),
            ([sys.executable, APP], ["http", "ready"]),
        ]
        for command, names in cases:
            server = Server(command)
            try:
                self.assertEqual(names, [line.split(" ")[0] for line in server.lines], command)
                for name in names[:-1]:
                    self.assertTrue(0 < server.ports[name] < 65536)
                status, _, _, _ = server.get("/fault/status/404")
                self.assertEqual(404, status)
            finally:
                server.stop()

    def test_the_server_ends_when_its_input_closes(self):
        server = Server([sys.executable, SERVER, "--routes", WEB])
        server.stop()
        self.assertIsNotNone(server.process.returncode)


class FaultRoutes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server([sys.executable, SERVER, "--routes", TILES, APP, "--set", "max-zoom=0"])

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_each_fault_answers_as_described(self):
        with open(os.path.join(self.server.root, "tiles", "0", "0", "0.png"), "rb") as f:
            tile = f.read()
        half = tile[: len(tile) // 2]
        cases = [
            # path, status, body (None: not checked), how it ended, a header that must be there
            ("/fault/late/50/tiles/0/0/0.png", 200, tile, None, None),
            ("/fault/status/404", 404, b"status 404", None, None),
            ("/fault/status/503/tiles/0/0/0.png", 503, b"status 503", None, None),
            ("/fault/empty/tiles/0/0/0.png", 200, b"", None, ("Content-Type", "image/png")),
            ("/fault/empty", 200, b"", None, None),
            ("/fault/truncated/tiles/0/0/0.png", 200, half, "incomplete", ("Content-Length", str(len(tile)))),
            ("/fault/cut/tiles/0/0/0.png", 200, half, None, ("Connection", "close")),
            ("/fault/reset/tiles/0/0/0.png", 200, None, "reset", None),
            ("/fault/drip/1/", 200, b"0123456789" * 100, None, None),
            ("/fault/unknown", 404, b"unknown fault", None, None),
            ("/fault/late/soon", 400, b"bad fault parameters", None, None),
        ]
        for path, status, body, ended, header in cases:
            got_status, headers, got_body, error = self.server.get(path)
            self.assertEqual(status, got_status, path)
            self.assertEqual(ended, error, path)
            if body is not None:
                self.assertEqual(body, got_body, path)
            if header is not None:
                self.assertEqual(header[1], headers.get(header[0]), path)

    def test_counted_faults_fail_the_first_requests_of_their_path_only(self):
        for path, first, extra in [("/fault/flaky/2/reply/none?case=flaky", 500, None),
                                   ("/fault/throttle/1/7/tiles/0/0/0.png?case=throttle", 429, ("Retry-After", "7"))]:
            count = int(path.split("/")[3])
            for _ in range(count):
                status, headers, _, _ = self.server.get(path)
                self.assertEqual(first, status, path)
                if extra is not None:
                    self.assertEqual(extra[1], headers.get(extra[0]), path)
            # Another query is another path with its own count.
            self.assertEqual(first, self.server.get(path + "x")[0], path)
            status, _, _, _ = self.server.get(path)
            self.assertEqual(404 if "reply" in path else 200, status, path)

    def test_never_stall_and_endless_hold_the_client_until_it_gives_up(self):
        status, _, _, error = self.server.get("/fault/never/tiles/0/0/0.png", timeout=0.5)
        self.assertEqual((None, "timeout"), (status, error))
        # A stalled reply has announced its length and sent half its body when it stops.
        with open(os.path.join(self.server.root, "tiles", "0", "0", "0.png"), "rb") as f:
            tile = f.read()
        connection = http.client.HTTPConnection("127.0.0.1", self.server.ports["http"], timeout=0.5)
        connection.request("GET", "/fault/stall/tiles/0/0/0.png")
        response = connection.getresponse()
        self.assertEqual((200, str(len(tile))), (response.status, response.getheader("Content-Length")))
        self.assertEqual(tile[: len(tile) // 2], response.read(len(tile) // 2))
        self.assertRaises(socket.timeout, response.read, 1)
        connection.close()
        connection = http.client.HTTPConnection("127.0.0.1", self.server.ports["http"], timeout=5)
        connection.request("GET", "/fault/endless")
        response = connection.getresponse()
        self.assertEqual(200, response.status)
        self.assertIsNone(response.getheader("Content-Length"))
        self.assertEqual(1 << 20, len(response.read(1 << 20)))
        connection.close()
        # The server still answers others.
        self.assertEqual(200, self.server.get("/tiles/0/0/0.png")[0])

    def test_route_files_keep_their_own_routes_and_hooks(self):
        self.assertEqual(200, self.server.get("/tiles/0/0/0.png?case=hooks")[0])
        with open(os.path.join(self.server.root, "requests.log")) as log:
            self.assertIn("/tiles/0/0/0.png?case=hooks\n", log.read())
        with open(os.path.join(self.server.root, "places.json"), "w") as f:
            f.write("[]")
        self.assertEqual((200, b"[]"), self.server.get("/reply/places.json")[0:3:2])
        # What no table names is the last route file's fallback (the application's 404 page).
        status, headers, _, _ = self.server.get("/nothing/here")
        self.assertEqual((404, "text/html"), (status, headers.get("Content-Type")))


class Bounds(unittest.TestCase):
    def test_connections_beyond_the_bound_are_refused_not_queued(self):
        command = [sys.executable, "-c",
                   "import sys; sys.argv[0] = %r; sys.path.insert(0, %r); import LoopbackHTTPServer as s; "
                   "s.MAX_CONNECTIONS = 2; s.main([%r])" % (SERVER, HERE, WEB)]
        server = Server(command)
        try:
            held = []
            for _ in range(2):
                connection = socket.create_connection(("127.0.0.1", server.ports["http"]), timeout=5)
                connection.sendall(b"GET /fault/never HTTP/1.1\r\nHost: x\r\n\r\n")
                held.append(connection)
            time.sleep(0.3)
            status, _, _, _ = server.get("/length/3")
            self.assertEqual(503, status)
            for connection in held:
                connection.close()
            for _ in range(50):
                status = server.get("/length/3")[0]
                if status == 200:
                    break
                time.sleep(0.1)
            self.assertEqual(200, status)
        finally:
            server.stop()


if __name__ == "__main__":
    unittest.main()
