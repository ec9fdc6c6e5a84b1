#!/usr/bin/env python3
"""Against the running program with TLS configured: connections of one
address that stall in their in-band TLS handshakes (the offer received, the
head of a record sent, then nothing) hold only themselves. Another address
logs in every 0.2 s, each login answered while every stalled handshake is
still open; the program closes each stalled one at its handshake limit;
then a real TLS client (Python's ssl) logs in over the in-band handshake.

usage: tls_stall.py COUNT USER PASSWORD
exit status 0 on success.
"""
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "pylib"))
sys.path.insert(0, os.path.join(here, "..", "..", "dvrip", "src", "auth", "tests"))
sys.path.insert(0, os.path.join(here, "..", "..", "dvrip", "src", "tests"))
import dvrip_wire as raw  # noqa: E402  (handshake helpers)
import login_wire as w  # noqa: E402  (the real login)

STALLING = "127.0.0.5"
LOGGING_IN = "127.0.0.2"


def login(s, user, password, flags=0):
    h, ext = w.login_text(s, (user + "&&" + password).encode(), flags=flags)
    return w.expect_success(h, ext, "login")


def main():
    count, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    w.PORT = raw.PORT = 37777
    stalled = []
    for i in range(count):
        s = raw.connect(source=STALLING)
        raw.tls_offer(s)
        offered = time.time()
        s.sendall(raw.RECORD_HEAD)
        stalled.append((s, offered))
    for i in range(5):
        s = w.connect(LOGGING_IN)
        started = time.time()
        login(s, user, password)
        print("login %d answered after %.3f s" % (i, time.time() - started), flush=True)
        s.close()
        for j, (t, _) in enumerate(stalled):
            raw.still_open(t, "stalled handshake %d after login %d" % (j, i))
        time.sleep(0.2)
    for j, (t, offered) in enumerate(stalled):
        raw.expect_closed(t, "stalled handshake %d" % j)
        took = time.time() - offered
        w.check(took >= raw.HANDSHAKE_LIMIT - 0.5, "stalled handshake %d closed after %.1f s" % (j, took))
    s = w.connect(STALLING)
    raw.tls_offer(s)
    t = raw.tls_context().wrap_socket(s, server_hostname="device")
    # The offer is made once: the same flags over TLS log in.
    login(t, user, password, flags=0x02)
    t.close()
    print("ok", flush=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (w.Failure, OSError) as e:
        print("FAIL: %r" % (e,), flush=True)
        sys.exit(1)
