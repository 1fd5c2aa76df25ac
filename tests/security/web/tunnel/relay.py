"""The server's side of the HTTP tunnel, for one connection at a time. Prints each request.

Arguments: the port, the keep-alive time, and any faults: "<action>=<count>:<reply>" answers the
first <count> requests of an action with that text, or with that status when it is a number.
"""

import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

port, keep_alive, *faults = sys.argv[1:]
faults = {fault[0]: [fault.partition(":")[2]] * int(fault[2]) for fault in faults}
target = None
closed = threading.Event()


def perform(query, body):
    global target
    action = query["a"]
    if action == "c":
        target = socket.create_connection((query["s"], int(query["p"])))
        closed.wait()
    elif action == "t":
        return b"OK:17\n%s\n" % keep_alive.encode() if target else b"ER:not yet"
    elif query["port"] != "17":
        return b"ER:unknown connection"
    elif action == "w":
        target.sendall(body)
    elif action == "r":
        data = target.recv(1 << 20)
        return b"OK:" + data if data else b"ER:the server has closed"
    elif action == "s" and not select.select([target], [], [], 0.5)[0]:
        return b"ER:nothing yet"
    elif action == "x":
        closed.set()
    return b"OK:"


class Relay(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        sys.stdout.write(f"{self.command} {self.path} {self.headers['Authorization']}\n")
        sys.stdout.flush()
        query = dict(parse_qsl(urlsplit(self.path).query))
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        pending = faults.get(query["a"])
        reply = pending.pop().encode() if pending else perform(query, body)
        self.send_response(int(reply) if reply.isdigit() else 200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        # The flag is split, and the end comes late.
        for chunk in reply[:2], reply[2:5], reply[5:]:
            if chunk:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        time.sleep(0.005)
        self.wfile.write(b"0\r\n\r\n")

    do_POST = do_GET


ThreadingHTTPServer(("127.0.0.1", int(port)), Relay).serve_forever()
