#!/usr/bin/env python3
"""JSON-RPC client for "devVideoDetect" and "devAudioDetect" over the
detectors of DetectServicesTest.cpp: one per channel, whose getCaps reports
the event {"channel": C, "n": N} (N counting that detector's events) to
every procedure attached to it. Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM  # noqa: E402

V = "devVideoDetect."
A = "devAudioDetect."


def instance(conn, service, channel):
    reply = conn.call(service + "factory.instance", {"channel": channel})
    check(isinstance(reply.get("result"), int) and reply["result"] > 0, "instance %r" % reply)
    return reply["result"]


def attach(conn, obj, proc, method=V + "attachMotionData"):
    params = {"proc": proc} if proc is not None else None
    reply = conn.call(method, params, object=obj)
    expect(reply, True, what="attach %r" % proc)
    return reply


def events(conn, obj, service=V):
    """The messages of one event of the detector `obj`."""
    expect(conn.call(service + "getCaps", object=obj), True, what="getCaps")
    got, conn.pending = conn.pending, []
    return got


def case_video(a):
    conn = login(a)
    one = instance(conn, V, 1)
    two = instance(conn, V, 2)
    check(one != two, "two detectors %r %r" % (one, two))
    # Procs 5 and 7 share one attachment of the first detector.
    a5 = attach(conn, one, 5)
    a7 = attach(conn, one, 7)
    sid = a5["params"]["SID"]
    check(a7["params"] == {"SID": sid}, "one SID %r %r" % (a5, a7))
    got = events(conn, one)
    check([(n["method"], n.get("callback"), n.get("id"), n["params"]) for n in got] ==
          [(V + "notifyMotionData", 5, a5["id"], {"channel": 1, "n": 1}),
           (V + "notifyMotionData", 7, a7["id"], {"channel": 1, "n": 1})], "events %r" % got)
    # Proc 0 twice: one record of the second detector, with a count of 2.
    b1 = attach(conn, two, None)
    b2 = attach(conn, two, 0)
    check(b1["params"]["SID"] == b2["params"]["SID"] != sid, "second SID %r %r" % (b1, b2))
    # Events of either detector reach every record, in record order.
    for obj, channel in ((two, 2), (one, 1)):
        got = events(conn, obj)
        check([n.get("callback") for n in got] == [5, 7, None], "records %r" % got)
        check(all(n["params"]["channel"] == channel and "SID" not in n["params"] for n in got), "params %r" % got)
        check("id" in got[0] and "callback" not in got[2], "members %r" % got)
    # The first detach counts down; the second ends the attachment.
    expect(conn.call(V + "detachMotionData", {"proc": 5}, object=one), True, what="detach 5")
    check([n.get("callback") for n in events(conn, one)] == [7, None], "after detach 5")
    expect(conn.call(V + "detachMotionData", {"proc": 7}, object=one), True, what="detach 7")
    expect(conn.call(V + "detachMotionData", {"proc": 7}, object=one), False, ERR_UNKNOWN, "detach too many")
    check([n.get("callback") for n in events(conn, two)] == [None], "after the detaches")
    # destroy leaves the attachment: the session's end detaches it.
    expect(conn.call(V + "destroy", object=two), True, what="destroy")
    expect(conn.call(V + "attachMotionData", object=two), False, ERR_INVALID_PARAM, "attach destroyed")
    conn.close()


def case_audio(a):
    conn = login(a)
    expect(conn.call(A + "factory.instance"), 0, ERR_INVALID_PARAM, "instance without channel")
    obj = instance(conn, A, 3)
    sub = attach(conn, obj, 3, A + "attachDetectData")
    sid = sub["params"]["SID"]
    got = events(conn, obj, A)
    check([(n["method"], n.get("callback"), n.get("id"), n["params"]) for n in got] ==
          [(A + "notifyDetectData", 3, sub["id"], {"SID": sid, "data": {"channel": 3, "n": 1}})], "event %r" % got)
    expect(conn.call(A + "detachDetectData", {"proc": 3}, object=obj), True, what="detach")
    check(events(conn, obj, A) == [], "no subscriber left")
    expect(conn.call(A + "detachDetectData", {"proc": 3}, object=obj), False, ERR_UNKNOWN, "detach too many")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
