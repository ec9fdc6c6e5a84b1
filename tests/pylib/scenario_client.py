"""The frame of the DVRIP test clients that play a scenario for a C++ test.

Command line: PORT USER PASSWORD DIR SCENARIO [ARG...]. A scenario connects
and logs in with the account given there, and may stop at "WAIT <tag>"
steps: it prints the line and waits until DIR/release.<tag> exists, so the
test can look or act in between. Exit status 0 and "ok" on success, 1 and
"FAIL: ..." otherwise.
"""
import os
import socket
import sys
import time

from checks import Failure, check
from dvrip_msg import text_login

HOST = "127.0.0.1"
WAIT = 30.0


class Target:
    """What the command line names; set by main()."""
    port = 0
    user = ""
    password = ""
    dir = ""


def connect(rcvbuf=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.settimeout(WAIT)
    s.connect((HOST, Target.port))
    return s


def login(s=None, rcvbuf=None):
    """A text login on `s` (a new connection by default): (socket, the
    session's sequence id)."""
    s = s or connect(rcvbuf)
    return s, text_login(s, Target.user, Target.password)


def sync(tag):
    print("WAIT", tag, flush=True)
    path = os.path.join(Target.dir, "release." + tag)
    deadline = time.time() + WAIT
    while not os.path.exists(path):
        check(time.time() < deadline, "no release for " + tag)
        time.sleep(0.02)


def main(names):
    """Runs the scenario the command line names from `names` (a client's
    globals), which also get PORT, USER, PASSWORD and DIR."""
    Target.port = int(sys.argv[1])
    Target.user, Target.password, Target.dir = sys.argv[2], sys.argv[3], sys.argv[4]
    names.update(PORT=Target.port, USER=Target.user, PASSWORD=Target.password, DIR=Target.dir)
    try:
        names["scenario_" + sys.argv[5]](*sys.argv[6:])
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)
