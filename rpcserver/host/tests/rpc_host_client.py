#!/usr/bin/env python3
"""JSON-RPC client for the RPC host tests: the device's framing
(tests/pylib/zvip.py) and the two-step digest login, digests from hashlib.

Usage: rpc_host_client.py --port N --case NAME --user U --password P
                          [--expect FILE] [--secret TEXT]... [--go FILE]
Exit status 0 when the case passes.
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
import zvip  # noqa: E402
from checks import Failure, check  # noqa: E402
from login_digest import digest  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_LOGIN_CHALLENGE, ERR_NOT_IMPLEMENTED  # noqa: E402


class Conn(zvip.Reader):
    def __init__(self, port, secrets):
        super().__init__(zvip.connect(port, 60))
        self.session = 0
        self.next_id = 1
        self.secrets = [s.encode() for s in secrets if s]
        self.pending = []  # notifications read while waiting for a reply

    def send(self, method, params=None, **top):
        rid = self.next_id
        self.next_id += 1
        msg = {"method": method, "id": rid, "session": self.session}
        if params is not None:
            msg["params"] = params
        msg.update(top)
        rid = msg["id"]
        self.sock.sendall(zvip.frame(msg, self.session, rid))
        return rid

    def read_message(self):
        text, binary = self.read_parts()
        for s in self.secrets:
            check(s not in text and s not in binary, "a password left the device: %r" % text[:300])
        return json.loads(text)

    def call(self, method, params=None, **top):
        rid = self.send(method, params, **top)
        while True:
            msg = self.read_message()
            if "id" in msg and msg.get("id") == rid and "method" not in msg:
                return msg
            self.pending.append(msg)

    def notification(self):
        if self.pending:
            return self.pending.pop(0)
        return self.read_message()


def login(a):
    conn = Conn(a.port, a.secret)
    first = conn.call("global.login", {"clientType": "Python", "userName": a.user, "password": ""})
    check(first.get("result") is False and first.get("error", {}).get("code") == ERR_LOGIN_CHALLENGE,
          "challenge %r" % first)
    conn.session = first["session"]
    realm = first["params"]["realm"]
    random = first["params"]["random"]
    second = conn.call("global.login", {"clientType": "Python", "userName": a.user,
                                        "password": digest(a.user, a.password, realm, random),
                                        "passwordType": "Default", "random": random})
    check(second.get("result") is True, "login refused %r" % second)
    return conn


def code(reply):
    return reply.get("error", {}).get("code")


def case_dvrip(a):
    with open(a.expect) as f:
        expected = json.load(f)
    conn = login(a)
    reply = conn.call("configManager.getConfig", {"name": "DVRIP"})
    check(reply.get("result") is True, "getConfig DVRIP %r" % reply)
    check(reply["params"]["table"] == expected["DVRIP"], "DVRIP table %r" % reply["params"]["table"])
    check(reply.get("session") == conn.session and "error" not in reply, "reply frame %r" % reply)

    reply = conn.call("configManager.getConfig", {"name": "Service"})
    table = reply["params"]["table"]
    check(reply.get("result") is True and table["Name"] == expected["Service"]["Name"], "Service %r" % reply)
    check(table["Password"] != expected["Service"]["Password"], "Service password in the clear")

    # Acknowledged, not stored.
    reply = conn.call("configManager.setConfig", {"name": "DVRIP", "table": {"TCPPort": 1}})
    check(reply.get("result") is True and reply["params"]["options"] is None, "setConfig %r" % reply)
    reply = conn.call("configManager.getConfig", {"name": "DVRIP"})
    check(reply["params"]["table"] == expected["DVRIP"], "DVRIP changed by a remote set")

    first = conn.call("configManager.factory.instance")
    check(isinstance(first.get("result"), int) and first["result"] > 0, "factory.instance %r" % first)
    reply = conn.call("configManager.getConfig", {"name": "DVRIP"}, object=first["result"] + 1)
    check(reply.get("result") is False and code(reply) == ERR_INVALID_REQUEST, "wrong object %r" % reply)
    reply = conn.call("configManager.getConfig", {"name": ""})
    check(code(reply) == ERR_INVALID_PARAM, "empty name %r" % reply)
    reply = conn.call("configManager.attach", {"name": "Encode"})
    check(reply.get("result") is False and code(reply) == ERR_NOT_IMPLEMENTED, "local attach %r" % reply)
    reply = conn.call("configManager.detach", {"name": "Encode"})
    check(reply.get("result") is False and code(reply) == 0x1007FFFF, "local detach %r" % reply)
    reply = conn.call("configManager.listMethod")
    methods = reply["params"]["method"]
    check(len(methods) == 27 and methods[0] == "configManager.factory.instance"
          and methods[-1] == "configManager.listMethod", "listMethod %r" % methods)

    # A second session sees the same store under the same object id.
    other = login(a)
    reply = other.call("configManager.factory.instance")
    check(reply.get("result") == first["result"], "object id per session %r" % reply)
    other.sock.close()
    conn.sock.close()


def case_subscribe(a):
    conn = login(a)
    one = conn.call("configManager.attach", {"name": "Encode", "proc": 1})
    two = conn.call("configManager.attach", {"name": "Encode", "proc": 2})
    check(one.get("result") is True and one["params"]["SID"] == 513, "attach %r" % one)
    check(two["params"]["SID"] == 513, "second attach %r" % two)
    reply = conn.call("configManager.attach", {"name": "Encode"}, id=0)
    check(code(reply) == ERR_INVALID_PARAM, "attach without id %r" % reply)

    reply = conn.call("configManager.setConfig", {"name": "Encode", "table": {"Rate": 25}, "channel": 1})
    check(reply.get("result") is True, "setConfig %r" % reply)
    seen = [conn.notification(), conn.notification()]
    for n, proc, rid in zip(seen, (1, 2), (one["id"], two["id"])):
        check(n.get("method") == "client.notifyConfigChange", "notification %r" % n)
        check(n["params"] == {"SID": 513, "name": "Encode[1]", "table": {"Rate": 25}}, "params %r" % n)
        check(n.get("callback") == proc and n.get("id") == rid, "target %r" % n)
        check(n.get("session") == conn.session, "session %r" % n)

    # Secrets stay masked in notifications as well.
    conn.call("configManager.attach", {"name": "Service", "proc": 3})
    conn.call("configManager.setConfig", {"name": "Service", "table": {"Name": "admin", "Password": "Zq9-new"}})
    n = conn.notification()
    check(n["params"]["name"] == "Service" and n["params"]["table"]["Password"] != "Zq9-new", "masked %r" % n)

    check(conn.call("configManager.detach", {"name": "Encode", "proc": 1}).get("result") is True, "detach 1")
    conn.sock.close()


def case_groups(a):
    first = login(a)
    second = login(a)
    for c in (first, second):
        check(c.call("configManager.getConfig", {"name": "DVRIP"}).get("result") is True, "getConfig")
    print("ready", flush=True)
    deadline = time.time() + 120
    while not os.path.exists(a.go):
        check(time.time() < deadline, "no go signal")
        time.sleep(0.05)
    first.sock.close()
    second.sock.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--case", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--expect")
    p.add_argument("--secret", action="append", default=[])
    p.add_argument("--go")
    a = p.parse_args()
    try:
        globals()["case_" + a.case](a)
    except (Failure, EOFError, OSError, KeyError, ValueError) as e:
        print("FAILED:", type(e).__name__, e)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
