#!/usr/bin/env python3
"""Independent DVRIP client for the configuration-command tests.

Logs in with the text login (login_wire.py), then runs a scenario of
configuration requests (tests/pylib/dvrip_config.py) against the real DVRIP
service.

usage: config_wire.py PORT USER PASSWORD SCENARIO
exit status 0 on success.
"""
import os
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "auth", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "pylib"))
import login_wire  # noqa: E402
from dvrip_config import change, query, read_change_reply, read_query_reply  # noqa: E402
from dvrip_msg import Failure, check, header  # noqa: E402

WAIT = 30.0


def logged_in():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=WAIT)
    h, ext = login_wire.login_text(s, (USER + "&&" + PASSWORD).encode())
    check(h[0] == 0xB0 and h[8] == 0, "login %s" % h.hex())
    return s


def scenario_unserved():
    s = logged_in()
    # A type without a handler: one header, "not valid"; its change "not
    # supported".
    s.sendall(query(3))
    result, record = read_query_reply(s, 3)
    check(result == 2 and record == b"", "query of type 3: %d %r" % (result, record))
    s.sendall(change(3, b"\x01" * 16))
    check(read_change_reply(s, 3) == (3, 0), "change of type 3")
    # 0xA7 and 0x81 get no reply: the next reply is the probe's.
    s.sendall(header(0xA7) + header(0x81) + query(3, 1))
    result, _ = read_query_reply(s, 3)
    check(result == 2, "probe after the silent commands")
    s.sendall(change(3, sub_type=9))
    check(read_change_reply(s, 3) == (3, 0), "change of type 3, sub-type 9")


def main():
    global PORT, USER, PASSWORD
    PORT = int(sys.argv[1])
    USER, PASSWORD = sys.argv[2], sys.argv[3]
    try:
        globals()["scenario_" + sys.argv[4]]()
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
