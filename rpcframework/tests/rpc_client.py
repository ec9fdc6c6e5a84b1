#!/usr/bin/env python3
"""Independent JSON-RPC client for the device's RPC server tests.

Speaks the device's framing (tests/pylib/zvip.py) and logs in with the
two-step digest login, the digests computed with hashlib.

Usage: rpc_client.py --port N --case NAME [--user U --password P]
Exits 0 when the case passes; prints what went wrong otherwise.
"""
import argparse
import json
import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "pylib"))
import zvip  # noqa: E402
from checks import Failure, check  # noqa: E402
from login_digest import digest  # noqa: E402
from zvip import (ERR_BAD_USER_OR_PASSWORD, ERR_INTERNAL, ERR_INVALID_PARAM, ERR_INVALID_REQUEST,  # noqa: E402
                  ERR_LOGIN_CHALLENGE, ERR_LOGIN_LOCKED, ERR_METHOD_NOT_FOUND, ERR_PARSE, MAGIC, frame)


class Conn(zvip.Reader):
    def __init__(self, port, timeout=30.0, source="127.0.0.1"):
        super().__init__(zvip.connect(port, timeout, source))
        self.session = 0
        self.next_id = 1

    def close(self):
        self.sock.close()

    def send_raw(self, data, piece=None):
        if piece is None:
            self.sock.sendall(data)
        else:
            for i in range(0, len(data), piece):
                self.sock.sendall(data[i:i + piece])
                time.sleep(0.001)

    def send(self, method, params=None, rid=None, session=None, extra=None, piece=None):
        if rid is None:
            rid = self.next_id
            self.next_id += 1
        msg = {"method": method, "id": rid, "session": self.session if session is None else session}
        if params is not None:
            msg["params"] = params
        if extra:
            msg.update(extra)
        self.send_raw(frame(msg, self.session, rid if isinstance(rid, int) else 0), piece)
        return rid

    def recv(self):
        """One whole message: (json object, binary bytes)."""
        text, binary = self.read_parts()
        check(text.endswith(b"\n"), "reply text without final newline")
        return json.loads(text), binary

    def call(self, method, params=None, **kw):
        rid = self.send(method, params, **kw)
        reply, _ = self.recv()
        return rid, reply

    def closed(self, timeout=30.0):
        """True when the server ends the connection within the time. The
        connection keeps its own time-out for what follows: a short look
        must not make a later answer time out."""
        kept = self.sock.gettimeout()
        self.sock.settimeout(timeout)
        try:
            while True:
                if not self.sock.recv(65536):
                    return True
        except (ConnectionResetError, BrokenPipeError):
            return True
        except socket.timeout:
            return False
        finally:
            self.sock.settimeout(kept)


def challenge(conn, user):
    rid, reply = conn.call("global.login", {"clientType": "Python", "userName": user, "password": ""})
    check(reply.get("result") is False, "challenge result %r" % reply)
    check(reply.get("error", {}).get("code") == ERR_LOGIN_CHALLENGE, "challenge error %r" % reply)
    check(reply.get("id") == rid, "challenge id %r" % reply)
    params = reply["params"]
    for key in ("encryption", "realm", "random", "authorization", "mac"):
        check(isinstance(params.get(key), str), "challenge lacks %s: %r" % (key, reply))
    check(isinstance(reply.get("session"), int) and reply["session"] > 0, "session id %r" % reply)
    conn.session = reply["session"]
    return params


def second_step(conn, user, password_digest, random=None):
    params = {"clientType": "Python", "userName": user, "password": password_digest, "passwordType": "Default"}
    if random is not None:
        params["random"] = random
    return conn.call("global.login", params)


def login(port, user, password, source="127.0.0.1"):
    conn = Conn(port, source=source)
    ch = challenge(conn, user)
    _, reply = second_step(conn, user, digest(user, password, ch["realm"], ch["random"]), ch["random"])
    check(reply.get("result") is True, "login refused: %r" % reply)
    check(reply.get("params", {}).get("keepAliveInterval") == 60, "keepAliveInterval %r" % reply)
    check(reply.get("session") == conn.session, "login reply session %r" % reply)
    check("error" not in reply, "error in a successful login %r" % reply)
    return conn


def error_code(reply):
    return reply.get("error", {}).get("code")


# ---------------------------------------------------------------- cases

def case_login(a):
    conn = login(a.port, a.user, a.password)
    _, reply = conn.call("global.keepAlive", {"timeout": 30})
    check(reply.get("result") is True and reply["params"]["timeout"] == 30, "keepAlive %r" % reply)
    _, reply = conn.call("global.keepAlive", {"timeout": 100})
    check(reply["params"]["timeout"] == 60, "keepAlive 100 %r" % reply)
    _, reply = conn.call("global.listMethod")
    check(reply["params"]["method"] == ["global.login", "global.logout", "global.keepAlive",
                                        "global.setCurrentTime", "global.getCurrentTime",
                                        "global.listMethod"], "global.listMethod %r" % reply)
    _, reply = conn.call("global.setCurrentTime", {"time": "2024-13-01 00:00:00"})
    check(reply.get("result") is False and error_code(reply) == ERR_INVALID_PARAM, "month 13 %r" % reply)
    _, reply = conn.call("global.setCurrentTime", {"time": "2023-02-29 00:00:00"})
    check(error_code(reply) == ERR_INVALID_PARAM, "29 February 2023 %r" % reply)
    _, reply = conn.call("global.getCurrentTime")
    check(reply.get("result") is True and len(reply["params"]["time"]) == 19, "getCurrentTime %r" % reply)
    time.strptime(reply["params"]["time"], "%Y-%m-%d %H:%M:%S")
    _, reply = conn.call("system.listMethod")
    check(reply["params"]["method"] == ["system.listService", "system.multicall", "system.listMethod",
                                        "system.methodSignature", "system.methodHelp",
                                        "system.getAPIVersion"], "system.listMethod %r" % reply)
    _, reply = conn.call("system.listService")
    check(reply["params"]["service"][0] == "system" and "global" in reply["params"]["service"],
          "listService %r" % reply)
    _, reply = conn.call("system.multiSec", {"salt": "", "cipher": "", "content": ""})
    check(error_code(reply) == ERR_METHOD_NOT_FOUND, "multiSec %r" % reply)
    _, reply = conn.call("system.methodHelp", {"methodName": "system.multicall"})
    check(reply["params"]["description"] == "call a group of methods!", "methodHelp %r" % reply)
    _, reply = conn.call("system.methodSignature", {"methodName": "system.nothing"})
    check(reply.get("result") is False and error_code(reply) == ERR_METHOD_NOT_FOUND, "signature %r" % reply)
    _, reply = conn.call("system.methodHelp", {"methodName": "nodot"})
    check(error_code(reply) == ERR_INVALID_PARAM, "methodHelp without dot %r" % reply)
    _, reply = conn.call("system.getAPIVersion")
    check(reply["params"]["version"] == "The Server Not Set A Version!\n", "version %r" % reply)
    _, reply = conn.call("system.whatever")
    check(error_code(reply) == ERR_METHOD_NOT_FOUND, "unknown system method %r" % reply)
    # Unknown service and unknown method of a known service.
    rid, reply = conn.call("noSuchService.doIt")
    check(reply.get("result") is False and error_code(reply) == ERR_METHOD_NOT_FOUND and reply["id"] == rid,
          "unknown service %r" % reply)
    _, reply = conn.call("global.noSuchMethod")
    check(error_code(reply) == ERR_METHOD_NOT_FOUND, "unknown method %r" % reply)
    check(reply["error"]["message"] == "Method not found!", "error text %r" % reply)
    # A name that merely contains "global." is not exempt, nor routed.
    _, reply = conn.call("xglobal.login")
    check(error_code(reply) == ERR_METHOD_NOT_FOUND, "xglobal %r" % reply)
    # A request without "id" gets no reply; the next one does.
    conn.send_raw(frame({"method": "global.keepAlive", "session": conn.session}, conn.session))
    rid, reply = conn.call("global.keepAlive")
    check(reply["id"] == rid, "reply after an id-less request %r" % reply)
    # Logout replies and closes.
    _, reply = conn.call("global.logout")
    check(reply.get("result") is True, "logout %r" % reply)
    check(conn.closed(), "connection open after logout")


def case_wrong_password(a):
    conn = Conn(a.port)
    ch = challenge(conn, a.user)
    _, reply = second_step(conn, a.user, digest(a.user, a.password + "x", ch["realm"], ch["random"]),
                           ch["random"])
    check(reply.get("result") is False, "wrong password accepted %r" % reply)
    check(error_code(reply) == ERR_BAD_USER_OR_PASSWORD, "wrong password error %r" % reply)
    check(conn.closed(), "connection open after a failed login")
    # Wrong user name as well.
    conn = Conn(a.port)
    ch = challenge(conn, "nobody")
    _, reply = second_step(conn, "nobody", digest("nobody", a.password, ch["realm"], ch["random"]))
    check(reply.get("result") is False, "unknown user accepted %r" % reply)
    check(conn.closed(), "connection open after a failed login")


def case_replay(a):
    # A digest made for another session's challenge fails, even when the
    # client names that challenge's random.
    first = Conn(a.port)
    ch1 = challenge(first, a.user)
    second = Conn(a.port)
    ch2 = challenge(second, a.user)
    check(ch1["random"] != ch2["random"] or ch1 is ch2, "two sessions got one challenge")
    old = digest(a.user, a.password, ch1["realm"], ch1["random"])
    _, reply = second_step(second, a.user, old, ch1["random"])
    check(reply.get("result") is False, "replayed digest accepted %r" % reply)
    check(second.closed(), "connection open after a replayed digest")
    # The first session's own challenge still works, whatever random it names.
    _, reply = second_step(first, a.user, old, "12345")
    check(reply.get("result") is True, "own challenge refused %r" % reply)
    # A second login on a logged-in session closes it with 0x10070004.
    _, reply = second_step(first, a.user, old, ch1["random"])
    check(error_code(reply) == ERR_INTERNAL, "third login %r" % reply)
    check(first.closed(), "connection open after a third login")


def case_before_login(a):
    conn = Conn(a.port)
    _, reply = conn.call("system.listService")
    check(reply.get("result") is False and error_code(reply) == ERR_METHOD_NOT_FOUND, "listService %r" % reply)
    _, reply = conn.call("global.keepAlive")
    check(error_code(reply) == ERR_METHOD_NOT_FOUND, "keepAlive before login %r" % reply)
    rid, reply = conn.call("configManager.getConfig", {"name": "Service"})
    check(reply.get("result") is False and error_code(reply) == ERR_INTERNAL and reply["id"] == rid,
          "call before login %r" % reply)
    check(reply["error"]["message"] == "Server internal error!", "error text %r" % reply)
    check(conn.closed(), "connection open after a call before login")
    # A method name without "." closes as an invalid request.
    conn = Conn(a.port)
    _, reply = conn.call("nodot")
    check(error_code(reply) == ERR_INVALID_REQUEST or error_code(reply) == ERR_INTERNAL, "nodot %r" % reply)
    check(conn.closed(), "connection open after a name without a point")


def case_wrong_session(a):
    conn = login(a.port, a.user, a.password)
    rid, reply = conn.call("global.keepAlive", session=conn.session + 1)
    check(error_code(reply) == ERR_INVALID_REQUEST and reply["id"] == rid, "wrong session %r" % reply)
    check(conn.closed(), "connection open after a wrong session")
    conn = login(a.port, a.user, a.password)
    conn.send_raw(frame({"method": "global.keepAlive", "id": 7}, conn.session, 7))
    reply, _ = conn.recv()
    check(error_code(reply) == ERR_INVALID_REQUEST and reply["id"] == 7, "missing session %r" % reply)
    check(conn.closed(), "connection open after a missing session")


def case_keepalive(a):
    conn = login(a.port, a.user, a.password)
    _, reply = conn.call("global.keepAlive", {"timeout": 0})
    check(reply["params"]["timeout"] == 60, "timeout 0 changed the period %r" % reply)
    _, reply = conn.call("global.keepAlive", {"timeout": -5})
    check(reply["params"]["timeout"] == 60, "negative timeout changed the period %r" % reply)
    _, reply = conn.call("global.keepAlive", {"timeout": 1})
    check(reply["params"]["timeout"] == 1, "timeout 1 %r" % reply)
    start = time.monotonic()
    check(conn.closed(timeout=60), "silent session not closed")
    check(time.monotonic() - start >= 1.5, "closed before two periods")


def case_multicall(a):
    conn = login(a.port, a.user, a.password)
    calls = [
        {"method": "global.keepAlive", "id": 11, "session": conn.session},
        {"method": "global.keepAlive", "session": conn.session},
        {"method": "system.listService", "id": 13},
        {"method": "noSuch.method", "id": "14"},
        {"method": "noSuch.method", "id": 15},
        {"method": "global.listMethod", "id": True},
    ]
    rid, reply = conn.call("system.multicall", calls)
    check(reply.get("result") is True and reply["id"] == rid, "multicall %r" % reply)
    p = reply["params"]
    check(len(p) == 6, "multicall entries %r" % reply)
    check(p[0]["result"] is True and p[0]["id"] == 11 and p[0]["session"] == conn.session, "entry 0 %r" % p[0])
    check(p[1] == {"result": False, "params": None}, "entry without id %r" % p[1])
    check(p[2]["result"] is False and "error" not in p[2] and p[2]["id"] == 13, "nested system %r" % p[2])
    check(p[3] == {"result": False, "params": None}, "string id %r" % p[3])
    check(p[4]["result"] is False and "error" not in p[4] and p[4]["id"] == 15, "unknown service %r" % p[4])
    check(p[5]["result"] is True and p[5]["id"] is True, "boolean id keeps its type %r" % p[5])
    _, reply = conn.call("system.multicall", [])
    check(reply.get("result") is False and error_code(reply) == ERR_INVALID_PARAM, "empty multicall %r" % reply)
    _, reply = conn.call("system.multicall", {"a": 1})
    check(error_code(reply) == ERR_INVALID_PARAM, "object multicall %r" % reply)
    rid, reply = conn.call("system.multicall", [{"method": "global.logout", "id": 1}])
    check(error_code(reply) == ERR_INVALID_REQUEST and reply["id"] == rid, "logout in multicall %r" % reply)
    check(conn.closed(), "connection open after a closing multicall entry")


def case_framing(a):
    conn = Conn(a.port)
    # A request sent one byte at a time, then two requests in one send.
    conn.send_raw(frame({"method": "global.login", "id": 1, "params": {"clientType": "Python"}}, 0, 1), piece=1)
    reply, _ = conn.recv()
    check(error_code(reply) == ERR_LOGIN_CHALLENGE and reply["id"] == 1, "byte-wise request %r" % reply)
    conn.session = reply["session"]
    ch = reply["params"]
    _, reply = second_step(conn, a.user, digest(a.user, a.password, ch["realm"], ch["random"]))
    check(reply.get("result") is True, "login after a byte-wise request %r" % reply)
    # After the login: a request with a binary part and a JSON text in
    # several fragments.
    padding = "x" * 70000
    big = frame({"method": "global.keepAlive", "id": 2, "session": conn.session, "pad": padding},
                conn.session, 2, binary=bytes(range(256)) * 300)
    # An unparseable message between two good ones is dropped alone.
    bad = frame(None, conn.session, 3, text=b"{not json")
    good = frame({"method": "global.keepAlive", "id": 4, "session": conn.session}, conn.session, 4)
    conn.send_raw(big + bad + good)
    # Requests of one connection run on several workers: replies come in
    # the order their calls end.
    replies = {}
    for _ in range(2):
        reply, _ = conn.recv()
        replies[reply["id"]] = reply
    check(sorted(replies) == [2, 4], "replies %r" % replies)
    check(replies[2].get("result") is True, "fragmented request %r" % replies[2])
    conn.close()
    # Bytes that are not this protocol: parse error with id null, then close.
    conn = Conn(a.port)
    # The connection ends; a parse error reply may come first.
    conn.send_raw(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n" + b" " * 16)
    try:
        reply, _ = conn.recv()
        check(error_code(reply) == ERR_PARSE and reply["id"] is None, "plain text %r" % reply)
    except (EOFError, ConnectionResetError):
        pass
    check(conn.closed(), "connection open after plain text")


def bad_header(fields):
    h = {"hlen": 32, "magic": MAGIC, "session": 0, "rid": 0, "plen": 10, "index": 0, "jlen": 10, "blen": 0}
    h.update(fields)
    return zvip.pack_header(h["session"], h["rid"], h["plen"], h["index"], h["jlen"], h["blen"], h["hlen"],
                            h["magic"])


def case_malformed(a):
    cases = {
        "first fragment index 1": bad_header({"index": 1}) + b"0123456789",
        "payload 0": bad_header({"plen": 0}),
        "payload past message": bad_header({"plen": 11}) + b"0123456789A",
        "json length 0": bad_header({"jlen": 0, "plen": 5, "blen": 5}) + b"01234",
        "json too large": bad_header({"jlen": 536870913}),
        "binary too large": bad_header({"blen": 536870913}),
        "continuation index 0": bad_header({"plen": 5}) + b"01234" + bad_header({"plen": 5}) + b"56789",
        "continuation lengths differ": bad_header({"plen": 5}) + b"01234" +
                                       bad_header({"plen": 5, "index": 1, "jlen": 11}) + b"56789",
    }
    for name, data in cases.items():
        conn = Conn(a.port)
        conn.send_raw(data)
        check(conn.closed(timeout=30), "connection open after: " + name)
    # The server still serves.
    login(a.port, a.user, a.password).close()


def case_pipelined_login(a):
    conn = Conn(a.port)
    one = frame({"method": "global.login", "id": 1, "params": {"clientType": "Python"}}, 0, 1)
    two = frame({"method": "global.login", "id": 2, "params": {"clientType": "Python", "userName": "u",
                                                              "password": ""}}, 0, 2)
    conn.send_raw(one + two + one)
    try:
        while True:
            conn.recv()
    except (EOFError, ConnectionResetError, socket.timeout):
        pass
    login(a.port, a.user, a.password).close()


def case_pipelined_order(a):
    # Requests written back to back, in pieces that end anywhere, are
    # answered in the order they were sent.
    conn = login(a.port, a.user, a.password)
    count = 300
    data = b"".join(frame({"method": "idleTest.ping", "id": rid, "session": conn.session, "params": {"n": rid}},
                          conn.session, rid) for rid in range(1, count + 1))
    for at in range(0, len(data), 7001):
        conn.send_raw(data[at:at + 7001])
    for rid in range(1, count + 1):
        reply, _ = conn.recv()
        check(reply.get("id") == rid and reply.get("params", {}).get("echo") == {"n": rid},
              "reply %d out of order: %r" % (rid, reply))
    conn.close()


def case_slow_close(a):
    conn = login(a.port, a.user, a.password)
    _, reply = conn.call("idleTest.ping", {"x": 1})
    check(reply.get("result") is True, "ping %r" % reply)
    conn.send("slowTest.wait")
    note, _ = conn.recv()
    check(note.get("method") == "client.slowStarted" and note.get("session") == conn.session,
          "notification %r" % note)
    check("id" in note and note["id"] is None, "notification id %r" % note)
    conn.close()


def case_half_close(a):
    # A request followed at once by the end of the client's sending side is
    # still answered, every time.
    for n in range(200):
        conn = Conn(a.port)
        conn.send_raw(frame({"method": "global.login", "id": 1, "params": {"clientType": "Python"}}, 0, 1))
        conn.sock.shutdown(socket.SHUT_WR)
        reply, _ = conn.recv()
        check(error_code(reply) == ERR_LOGIN_CHALLENGE, "try %d: %r" % (n, reply))
        check(conn.closed(), "try %d: open after the answer" % n)
        conn.close()


def case_bad_envelope(a):
    # A method that is no string, or an id that is no integer: the protocol's
    # invalid-request error, with id null where the id cannot be used.
    conn = Conn(a.port)
    for msg, rid in (({"method": 5, "id": 7}, 7), ({"method": None, "id": 8}, 8),
                     ({"method": "global.login", "id": "x", "params": {"clientType": "Python"}}, None),
                     ({"method": "global.login", "id": 1.5, "params": {"clientType": "Python"}}, None)):
        conn.send_raw(frame(msg, 0, rid or 0))
        reply, _ = conn.recv()
        check(error_code(reply) == ERR_INVALID_REQUEST and reply.get("id", "absent") == rid,
              "%r answered %r" % (msg, reply))
    # A login step without id that ends the link says why first.
    conn.send_raw(frame({"method": "global.login", "params": {}}, 0, 0))
    reply, _ = conn.recv()
    check(error_code(reply) == ERR_INVALID_REQUEST and reply.get("id", "absent") is None, "no id: %r" % reply)
    check(conn.closed(), "open after a refused login step")


def case_oversized_before_login(a):
    conn = Conn(a.port)
    # Below the limit a message before the login is read and answered.
    conn.send("global.keepAlive", extra={"pad": "x" * 60000})
    reply, _ = conn.recv()
    check(error_code(reply) == ERR_METHOD_NOT_FOUND, "60 KB before login %r" % reply)
    # A header announcing more than 64 KiB closes the link before the body.
    conn.send_raw(zvip.pack_header(0, 9, 16, 0, 65537, 0) + b"{" * 16)
    check(conn.closed(), "open after announcing 64 KiB + 1")
    conn = Conn(a.port)
    conn.send_raw(zvip.pack_header(0, 9, 16, 0, 16, 512 << 20) + b"{" * 16)
    check(conn.closed(), "open after announcing a 512 MiB binary part")
    # After the login the framing's own caps hold.
    conn = login(a.port, a.user, a.password)
    _, reply = conn.call("global.keepAlive", extra={"pad": "x" * 200000})
    check(reply.get("result") is True, "200 KB after login %r" % reply)


def case_idle_before_login(a):
    # The server runs with short guard times (the test sets them): a silent
    # connection, one stuck in its login and one whose message stays half
    # sent are all closed.
    silent = Conn(a.port)
    challenged = Conn(a.port)
    challenge(challenged, a.user)
    half = login(a.port, a.user, a.password)
    half.send_raw(frame({"method": "global.keepAlive", "id": 9, "session": half.session}, half.session, 9)[:40])
    kept = login(a.port, a.user, a.password)
    for conn, what in ((silent, "silent"), (challenged, "challenged"), (half, "half a message")):
        check(conn.closed(timeout=60), "%s connection left open" % what)
    # A logged-in connection that is not in a message stays.
    _, reply = kept.call("global.keepAlive", {"timeout": 30})
    check(reply.get("result") is True, "logged-in connection %r" % reply)


def case_peer_cap(a):
    # One address holds at most 64 connections without a login: each one
    # beyond closes its oldest waiting one. Its logged-in connection and
    # other addresses keep theirs.
    flood = "127.0.0.5"
    kept = login(a.port, a.user, a.password, source=flood)
    other = Conn(a.port, source="127.0.0.6")
    waiting = [Conn(a.port, source=flood) for _ in range(64 + 3)]
    for i, conn in enumerate(waiting[:3]):
        check(conn.closed(), "waiting connection %d of the flooding address left open" % i)
    for i, conn in enumerate(waiting[3:]):
        check(not conn.closed(timeout=0.01), "waiting connection %d closed, only the oldest should" % (i + 3))
    _, reply = kept.call("global.keepAlive", {"timeout": 30})
    check(reply.get("result") is True, "logged-in connection of the flooding address %r" % reply)
    challenge(other, a.user)
    # The newest of the flood logs in and is served.
    newest = waiting[-1]
    ch = challenge(newest, a.user)
    _, reply = second_step(newest, a.user, digest(a.user, a.password, ch["realm"], ch["random"]), ch["random"])
    check(reply.get("result") is True, "login of the newest refused: %r" % reply)


def case_lockout(a):
    def wrong(source):
        conn = Conn(a.port, source=source)
        ch = challenge(conn, a.user)
        _, reply = second_step(conn, a.user, digest(a.user, a.password + "x", ch["realm"], ch["random"]))
        check(conn.closed(), "open after a refused login")
        return reply

    for n in range(5):
        reply = wrong("127.0.0.1")
        check(error_code(reply) == ERR_BAD_USER_OR_PASSWORD, "wrong password %d: %r" % (n, reply))
        check(reply["params"].get("remainLoginTimes") == 4 - n, "attempts left %d: %r" % (n, reply))
    # The sixth try is refused as locked, and so is the right password.
    reply = wrong("127.0.0.1")
    check(error_code(reply) == ERR_LOGIN_LOCKED, "sixth wrong password %r" % reply)
    check(reply["params"].get("remainLoginTimes") == 0 and 0 < reply["params"].get("remainLockSecond") <= 300,
          "lock answer %r" % reply)
    conn = Conn(a.port)
    ch = challenge(conn, a.user)
    _, reply = second_step(conn, a.user, digest(a.user, a.password, ch["realm"], ch["random"]))
    check(error_code(reply) == ERR_LOGIN_LOCKED, "right password while locked %r" % reply)
    # Another address is not locked.
    login(a.port, a.user, a.password, source="127.0.0.2").close()


def case_late_service(a):
    # Accepted and logged in before the test registers the group "lateGroup"
    # (service "lateTest"); its calls start once the test says go.
    conn = login(a.port, a.user, a.password)
    deadline = time.monotonic() + 60
    while not os.path.exists(a.go):
        check(time.monotonic() < deadline, "no go from the test")
        time.sleep(0.01)
    rid, reply = conn.call("lateTest.ping", [1, 2])
    check(reply.get("result") is True and reply.get("params") == {"late": [1, 2]} and reply["id"] == rid
          and "error" not in reply, "late service %r" % reply)
    _, reply = conn.call("system.listService")
    check("lateTest" in reply["params"]["service"], "listService %r" % reply)
    _, reply = conn.call("system.multicall", [
        {"method": "lateTest.ping", "params": 3, "id": 1, "session": conn.session},
        {"method": "idleTest.ping", "params": 4, "id": 2, "session": conn.session}])
    calls = reply.get("params") or []
    check(reply.get("result") is True and [c.get("result") for c in calls] == [True, True]
          and calls[0]["params"] == {"late": 3}, "multicall %r" % reply)
    _, reply = conn.call("system.methodHelp", {"methodName": "lateTest.ping"})
    check(reply.get("result") is True, "methodHelp %r" % reply)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--user", default="admin")
    parser.add_argument("--password", default="admin")
    parser.add_argument("--go", help="a file the test writes when the case may go on")
    a = parser.parse_args()
    try:
        CASES[a.case](a)
    except (Failure, EOFError, OSError, KeyError, ValueError) as e:
        print("FAILED %s: %s: %s" % (a.case, type(e).__name__, e))
        return 1
    print("passed", a.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
