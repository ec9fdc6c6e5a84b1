#!/usr/bin/env python3
"""A scripted JSON-RPC server for the client-side tests.

It speaks the framing of the device (32-byte "ZVIP" fragment headers, JSON
text followed by an optional binary part) and plays one login scheme, chosen
on the command line, checking the client's credentials itself with hashlib
and base64. After the login it answers a few test methods whose behaviour
the C++ client cannot get from the real server: silence, replies with id 0,
subscriptions with notifications, a dropped connection, keep-alives that are
never answered.

Usage: fake_rpc_server.py SCHEME USER PASSWORD KEEPALIVE_INTERVAL LOGFILE [FLAGS]
SCHEME: digest, basic, olddigest, onestep, refuse or mute (never answers).
FLAGS: comma-separated; "nokeepalive" leaves keep-alives unanswered.
Prints the listening port on the first line of standard output. Every
message received is appended to LOGFILE as one JSON line. The server ends
when standard input closes (the test process ends) or after 10 minutes.
"""

import base64
import json
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
import zvip  # noqa: E402
from login_digest import digest  # noqa: E402

REALM = "Login to FAKE0123456789"
RANDOM = "1234567"

scheme, user, password, keepalive, logfile = sys.argv[1:6]
flags = sys.argv[6].split(",") if len(sys.argv) > 6 else []
keepalive = int(keepalive)
log_lock = threading.Lock()


def log(message):
    with log_lock:
        with open(logfile, "a") as f:
            f.write(json.dumps(message) + "\n")


def frame(message, binary=b""):
    return zvip.frame(message, int(message.get("session") or 0) & 0xFFFFFFFF,
                      int(message.get("id") or 0) & 0xFFFFFFFF, binary)


def read_message(sock_reader):
    text, binary = sock_reader.read_parts()
    return json.loads(text.decode()), binary


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.reader = zvip.Reader(sock)
        self.send_lock = threading.Lock()
        self.session = 4242
        self.step = 0
        self.logged_in = False

    def send(self, message, binary=b""):
        with self.send_lock:
            self.sock.sendall(frame(message, binary))

    def reply(self, request, result, params=None, error=None, **extra):
        message = {"id": request.get("id"), "session": self.session, "result": result}
        if params is not None:
            message["params"] = params
        if error is not None:
            message["error"] = {"code": error, "message": "fake"}
        message.update(extra)
        self.send(message)

    def challenge(self, request):
        encryption = {"digest": "Default", "basic": "Basic", "olddigest": "OldDigest"}[scheme]
        code = 401 if scheme == "basic" else 0x1003000F
        self.reply(request, False, {"encryption": encryption, "realm": REALM, "random": RANDOM},
                   error=code)

    def check_password(self, params):
        sent = params.get("password")
        if scheme == "digest":
            return (sent == digest(user, password, REALM, RANDOM)
                    and params.get("realm") == REALM and params.get("random") == RANDOM
                    and params.get("passwordType") == "Default")
        if scheme == "basic":
            return sent == base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        if scheme == "olddigest":
            return sent == password
        return False

    def login(self, request):
        params = request.get("params") or {}
        if scheme == "mute":
            pass
        elif scheme == "onestep":
            self.logged_in = True
            self.reply(request, True, {"keepAliveInterval": keepalive})
        elif scheme == "refuse":
            self.reply(request, False, error=0x10070001)
        elif self.step == 0:
            self.step = 1
            self.challenge(request)
        elif self.check_password(params) and params.get("userName") == user:
            self.logged_in = True
            self.reply(request, True, {"keepAliveInterval": keepalive})
        else:
            self.reply(request, False, error=0x10030002)
            return False
        return True

    def later(self, seconds, fn):
        timer = threading.Timer(seconds, fn)
        timer.daemon = True
        timer.start()

    def handle(self, request, binary):
        method = request.get("method", "")
        params = request.get("params") or {}
        if method.endswith(".login"):
            return self.login(request)
        if not self.logged_in:
            self.reply(request, False, error=0x10070004)
            return True
        if method.endswith(".keepAlive"):
            if "nokeepalive" not in flags:
                self.reply(request, True, {"timeout": params.get("timeout", 0)})
        elif method.endswith(".logout"):
            held = getattr(self, "held", None)
            if held is not None:
                self.reply(held, True, {"late": True})
            self.reply(request, True)
            return False
        elif method == "test.echo":
            self.send({"id": request.get("id"), "session": self.session, "result": True,
                       "params": params}, binary)
        elif method == "test.slowlogout":
            # Answers this call only after the logout that follows it.
            self.held = request
        elif method == "test.silent":
            pass
        elif method == "test.idzero":
            self.send({"id": 0, "session": self.session, "result": True})
        elif method == "test.close":
            return False
        elif method == "test.attach":
            sid = params.get("sid", 5)
            self.reply(request, True, {"SID": sid})
            note = {"method": "client.notify", "session": self.session,
                    "params": {"SID": sid, "n": 1}}
            if "proc" in params:
                note["callback"] = params["proc"]
                if params.get("nosid"):
                    del note["params"]["SID"]
            self.later(0.2, lambda: self.send(note))
        elif method == "test.detach":
            self.reply(request, True)
        elif method == "test.notify":
            # A notification the test names in full.
            self.send(params["note"])
            self.reply(request, True)
        else:
            self.reply(request, False, error=0x10070002)
        return True

    def run(self):
        try:
            while True:
                request, binary = read_message(self.reader)
                log(request)
                if not self.handle(request, binary):
                    break
        except (EOFError, OSError, ValueError):
            pass
        finally:
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()


def serve(listener):
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=Connection(sock).run, daemon=True).start()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    threading.Thread(target=serve, args=(listener,), daemon=True).start()
    deadline = time.time() + 600
    # Ends with the test: its end closes our standard input.
    while time.time() < deadline:
        if not sys.stdin.readline():
            break


if __name__ == "__main__":
    main()
