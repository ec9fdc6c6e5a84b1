#!/usr/bin/env python3
"""JSON-RPC client for the transmit senders of the group "Func", over the
test's senders (TransSenderServicesTest.cpp) or none. Each fake "start"
answers as token 1 + the number of non-zero bytes of its records, so the
bytes that reached them count; setIFrame and the steering calls answer
whether the token is 4294967295 or 3; "PlayTransSender.stop" of token 3
reports the end mark of push 3 before it answers; getSpeed answers 1.5.
Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST  # noqa: E402

M = "MonitorTransSender."
P = "PlayTransSender."
MONITOR_METHODS = [M + m for m in ("start", "setIFrame", "stop", "listMethod")]
PLAY_METHODS = [P + m for m in ("start", "stop", "pause", "resume", "setSpeed", "getSpeed", "seekBySeconds",
                                "attachEndMark", "detachEndMark", "listMethod")]


def case_none(a):
    conn = login(a)
    for names in (MONITOR_METHODS, PLAY_METHODS):
        reply = conn.call(names[-1])
        expect(reply, True, what="listMethod")
        check(reply["params"]["method"] == names, "listMethod %r" % reply)
        for name in names[:-1]:
            expect(conn.call(name, {"token": 1}), False, ERR_INVALID_REQUEST, name)
    conn.close()


def start_token(conn, method, params):
    reply = conn.call(method, params)
    if reply.get("result") is True:
        return reply["params"]["token"]
    check(reply.get("result") is False and "params" not in reply, "%s %r" % (method, reply))
    return reply["error"]["code"]


# (what, field, length, accepted): each text at its field's width and one more.
FIELDS = [
    ("monitor", "addr", 128), ("monitor", "videoStream", 8), ("monitor", "streamPackage", 56),
    ("play", "addr", 128), ("play", "startTime", 20), ("play", "endTime", 20), ("play", "streamPackage", 88),
]


def start_params(kind, field, text):
    dst = {"addr": text if field == "addr" else "10.1.2.3", "port": 9000}
    if kind == "monitor":
        stream = {"videoStream": "Main", "streamPackage": "PS"}
        if field in stream:
            stream[field] = text
        return M + "start", {"transport": 0, "dst": dst, "stream": stream}, len(dst["addr"]) + sum(
            len(v) for v in stream.values())
    info = {"startTime": "2026-01-02 03:04:05", "endTime": "2026-01-02 04:04:05", "streamPackage": "PS"}
    if field in info:
        info[field] = text
    return P + "start", {"transport": 1, "dst": dst, "channel": 2, "info": info}, len(dst["addr"]) + sum(
        len(v) for v in info.values())


def case_senders(a):
    conn = login(a)
    for kind, field, width in FIELDS:
        for length in (width, width + 1):
            method, params, total = start_params(kind, field, "x" * length)
            got = start_token(conn, method, params)
            want = 1 + total if length == width else ERR_INVALID_PARAM
            check(got == want, "%s %s of %d: %r, expected %r" % (kind, field, length, got, want))

    # The checks in front of start.
    dst = {"addr": "10.1.2.3"}
    for params in ({"dst": dst, "stream": {"videoStream": "Main"}},
                   {"transport": "1", "dst": dst, "stream": {"videoStream": "Main"}},
                   {"transport": -1, "dst": dst, "stream": {"videoStream": "Main"}},
                   {"transport": 0, "dst": {}, "stream": {"videoStream": "Main"}},
                   {"transport": 0, "dst": dst, "stream": []}):
        expect(conn.call(M + "start", params), False, ERR_INVALID_PARAM, "start %r" % params)
    # A dst that is no object passes with an all-zero address.
    check(start_token(conn, M + "start", {"transport": 0, "dst": "10.1.2.3", "stream": {"videoStream": "Main"}})
          == 1 + 4, "dst as a string")
    expect(conn.call(M + "setIFrame", {"token": 1}, object=12345), False, ERR_INVALID_REQUEST, "another object")

    # Token -1 is the unsigned 4294967295; 0 or none is refused.
    for method in (M + "setIFrame", M + "stop", P + "pause", P + "resume"):
        expect(conn.call(method, {"token": -1}), True, what=method + " -1")
        expect(conn.call(method, {"token": 0}), False, ERR_INVALID_PARAM, method + " 0")
        expect(conn.call(method, {}), False, ERR_INVALID_PARAM, method + " none")

    for speed, result, err in ((0, True, None), (-0.5, False, ERR_INVALID_PARAM), ("2", True, None),
                               (1.25, False, ERR_UNKNOWN)):
        expect(conn.call(P + "setSpeed", {"token": 3, "speed": speed}), result, err, "setSpeed %r" % (speed,))
    reply = conn.call(P + "getSpeed", {"token": 3})
    expect(reply, True, what="getSpeed")
    check(reply["params"] == {"speed": 1.5}, "getSpeed %r" % reply)
    expect(conn.call(P + "seekBySeconds", {"token": 3, "seconds": 0}), False, ERR_INVALID_PARAM, "no seekPos")
    expect(conn.call(P + "seekBySeconds", {"token": 3, "seconds": 0, "seekPos": 0}), True, what="seek 0 0")

    # End marks reach every subscriber, in subscription order.
    first = conn.call(P + "attachEndMark", {"proc": 7})
    expect(first, True, what="attach 7")
    second = conn.call(P + "attachEndMark", {"proc": 8})
    expect(second, True, what="attach 8")
    expect(conn.call(P + "attachEndMark", {"proc": 7}), False, ERR_UNKNOWN, "attach 7 again")
    expect(conn.call(P + "attachEndMark", {}), False, ERR_INVALID_PARAM, "attach without proc")
    expect(conn.call(P + "stop", {"token": 3}), True, what="stop 3")
    notes, conn.pending = conn.pending, []
    check([(n.get("method"), n.get("params"), n.get("callback"), n.get("id")) for n in notes] ==
          [("client.notifyPlayTransEndMark", {"token": 3}, 7, first["id"]),
           ("client.notifyPlayTransEndMark", {"token": 3}, 8, second["id"])], "end marks %r" % notes)
    check(all("result" not in n and "error" not in n for n in notes), "end marks %r" % notes)

    expect(conn.call(P + "detachEndMark", {"proc": 7}), True, what="detach 7")
    expect(conn.call(P + "detachEndMark", {"proc": 7}), False, ERR_UNKNOWN, "detach 7 again")
    expect(conn.call(P + "detachEndMark", {"proc": 8}), True, what="detach 8")
    expect(conn.call(P + "stop", {"token": 3}), True, what="stop 3 unsubscribed")
    check(not conn.pending, "no end mark without subscribers %r" % conn.pending)
    # Left subscribed: the session's end gives the procedure back.
    expect(conn.call(P + "attachEndMark", {"proc": 9}), True, what="attach 9")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
