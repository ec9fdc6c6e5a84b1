#!/usr/bin/env python3
"""Logs in to the running program from one loopback address, over DVRIP
(37777) and over JSON-RPC (5000), with the independent login clients of
the protocol tests; each must be answered within the limit given.

usage: login_from.py SOURCE USER PASSWORD LIMIT_SECONDS
exit status 0 when both logins succeeded.
"""
import json
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "pylib"))
sys.path.insert(0, os.path.join(here, "..", "..", "dvrip", "src", "auth", "tests"))
import login_wire as w  # noqa: E402
import zvip  # noqa: E402
from checks import check  # noqa: E402
from login_digest import digest  # noqa: E402
from zvip import ERR_LOGIN_CHALLENGE, frame  # noqa: E402


def dvrip_login(source, user, password):
    s = w.connect(source)
    h, ext = w.login_text(s, (user + "&&" + password).encode())
    w.expect_success(h, ext, "DVRIP login from " + source)
    s.close()


def rpc_call(reader, method, params, session, rid):
    reader.sock.sendall(frame({"method": method, "params": params, "id": rid, "session": session}, session, rid))
    text, _ = reader.read_parts()
    return json.loads(text)


def rpc_login(source, user, password, limit):
    reader = zvip.Reader(zvip.connect(5000, limit, source))
    first = rpc_call(reader, "global.login", {"clientType": "Python", "userName": user, "password": ""}, 0, 1)
    check(first.get("error", {}).get("code") == ERR_LOGIN_CHALLENGE, "JSON-RPC challenge %r" % first)
    session = first["session"]
    p = first["params"]
    second = rpc_call(reader, "global.login",
                      {"clientType": "Python", "userName": user, "passwordType": "Default", "random": p["random"],
                       "password": digest(user, password, p["realm"], p["random"])}, session, 2)
    check(second.get("result") is True, "JSON-RPC login refused %r" % second)
    reader.sock.close()


def main():
    source, user, password, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    w.PORT = 37777
    w.WAIT = limit
    try:
        started = time.time()
        dvrip_login(source, user, password)
        print("DVRIP login answered after %.2f s" % (time.time() - started), flush=True)
        started = time.time()
        rpc_login(source, user, password, limit)
        print("JSON-RPC login answered after %.2f s" % (time.time() - started), flush=True)
    except Exception as e:  # any failure of either client fails the check

        print("FAIL: %r" % (e,), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
