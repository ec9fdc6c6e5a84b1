#!/usr/bin/env python3
"""JSON-RPC client for the service "recordManager" over the record manager
of RecordManagerServiceTest.cpp, whose "start" reports its queued record
files: channel 2 "VideoMotion" (frame b"one\\0frame"), channel 2 "AlarmLocal"
(b"two"), and four that must reach nobody. Command line in
tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM  # noqa: E402

R = "recordManager."
MOTION = {"Channels": [2], "Flags": ["Event"], "Events": ["VideoMotion"]}


def attach(conn, filt, proc=None, **top):
    params = {"filter": filt}
    if proc is not None:
        params["proc"] = proc
    reply = conn.call(R + "attachFileProc", params, **top)
    expect(reply, True, what="attach %r" % filt)
    check("params" not in reply, "an attach answers no SID: %r" % reply)
    return reply


def case_files(a):
    conn = login(a)
    for params in ({"channel": 1, "StreamType": "Main"}, {"Channel": -1, "StreamType": "Main"},
                   {"Channel": 1}, {"Channel": 1, "StreamType": ""}):
        expect(conn.call(R + "flush", params), False, ERR_INVALID_PARAM, "flush %r" % params)
    expect(conn.call(R + "flush", {"Channel": 1, "StreamType": "Main"}), True, what="flush")
    expect(conn.call(R + "getState", {"channel": -1}), False, ERR_INVALID_PARAM, "getState -1")
    reply = conn.call(R + "getState", {"channel": 1})
    check(reply["result"] is True and reply["params"] == {"state": True}, "getState %r" % reply)
    for filt in (None, {}, "x", {"Channels": []}, {"Channels": 2}, {"Flags": ["Manual"]}):
        expect(conn.call(R + "attachFileProc", {"filter": filt}), False, ERR_INVALID_PARAM, "filter %r" % filt)

    first = attach(conn, MOTION, 7)
    second = attach(conn, dict(MOTION), 8)
    attach(conn, {"Channels": [-1]}, id=0)
    expect(conn.call(R + "start"), True, what="start")
    got = conn.pending
    conn.pending = []
    seen = [(n["params"]["info"]["Events"][0], n.get("callback"), n.get("id"), n.binary) for n in got]
    check(seen == [("VideoMotion", 7, first["id"], b"one\0frame"), ("VideoMotion", 8, second["id"], b"one\0frame"),
                   ("VideoMotion", None, None, b"one\0frame"), ("AlarmLocal", None, None, b"two")],
          "record files %r" % seen)
    for n in got:
        check(n["method"] == "client.notifyRecordFile", "method %r" % n)
    check(got[0]["params"]["SID"] == got[1]["params"]["SID"] != got[2]["params"]["SID"], "SIDs %r" % got)
    check(got[0]["params"]["info"] == {"Channel": 2, "Events": ["VideoMotion"], "FilePath": "/a.dav"},
          "information %r" % got[0])
    check(got[3]["params"]["info"]["Events"] == ["AlarmLocal", 5], "other elements stay %r" % got[3])

    # The first filter was attached twice: the first detach counts down.
    expect(conn.call(R + "detachFileProc", {"filter": MOTION, "proc": 7}), True, what="first detach")
    expect(conn.call(R + "start"), True, what="start again")
    check([n.get("callback") for n in conn.pending] == [8, None, None], "after one detach %r" % conn.pending)
    conn.pending = []
    expect(conn.call(R + "detachFileProc", {"filter": MOTION, "proc": 8}), True, what="second detach")
    expect(conn.call(R + "detachFileProc", {"filter": MOTION}), False, ERR_UNKNOWN, "a detach too many")
    expect(conn.call(R + "detachFileProc", {"filter": {"Channels": []}}), False, ERR_INVALID_PARAM, "detach filter")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
