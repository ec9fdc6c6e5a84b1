#!/usr/bin/env python3
"""Logs in to the running program over DVRIP with the independent login
client of the DVRIP tests: the given account is accepted, a wrong password
is refused, the connection stays open after the login, network alarm
inputs can be switched on it, and a restore of default settings changes
nothing and announces no restart.

usage: dvrip_login.py PORT USER PASSWORD
exit status 0 on success.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "dvrip", "src", "auth", "tests"))
import login_wire as w  # noqa: E402


def main():
    w.PORT = int(sys.argv[1])
    user, password = sys.argv[2], sys.argv[3]
    try:
        s = w.connect()
        h, ext = w.login_text(s, (user + "&&" + password).encode())
        seq = w.expect_success(h, ext, "default account")
        w.expect_open(s, "after the login")
        # Network alarm inputs are switched: result 0.
        h = w.control_reply(s, 0x1A, params={12: 1})
        w.check(h[8] == 0, "0x1A %s" % h.hex())
        h = w.restore_defaults(s, (1 << 8) | (1 << 0))
        w.check(h[12] == 0, "0x60 type 10 %s" % h.hex())
        bad = w.connect()
        h, _ = w.login_text(bad, (user + "&&" + password + "x").encode())
        w.check(h[0] == 0xB0 and h[8] == 1, "wrong password accepted: %s" % h.hex())
        print("SEQ", seq, flush=True)
    except (w.Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
