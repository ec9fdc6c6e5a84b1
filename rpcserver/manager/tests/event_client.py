#!/usr/bin/env python3
"""JSON-RPC client for the event service "eventManager" over an event
manager of the test (EventManagerServiceTest.cpp): active events "VideoMotion"
0 (param {"p": 1}, data {"x": 1}) and "AlarmLocal" 1, "notify" fired back at
once (param "rawAction" replaces the action), links of 25 unended names.
Command line in tests/pylib/rpc_session.py."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM  # noqa: E402

E = "eventManager."
STREAM = "client.notifyEventStream"
METHODS = [E + m for m in ("factory.instance", "destroy", "attach", "detach", "notify", "getEventIndexes",
                           "confirmEvent", "confirmEventByPassword", "getCaps", "getEventMask", "getEventData",
                           "receipt", "listMethod", "getEventLink")]


def attach(conn, codes, proc=None, **top):
    params = {"codes": codes}
    if proc is not None:
        params["proc"] = proc
    reply = conn.call(E + "attach", params, **top)
    expect(reply, True, what="attach %r" % codes)
    return reply


def stream(conn):
    """The next event notification."""
    n = conn.notification()
    check(n.get("method") == STREAM, "not an event notification: %r" % n)
    return n


def check_times(data):
    """"UTC" is the clock's own and "LocaleTime" that moment in the local
    zone, which the client shares with the device."""
    utc = data["UTC"]
    check(isinstance(utc, float) and abs(utc - time.time()) < 30, "UTC %r vs %r" % (utc, time.time()))
    local = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(utc))
    check(data["LocaleTime"] == local, "LocaleTime %r vs %r" % (data["LocaleTime"], local))


def notify(conn, code, action="Start", index=0, **params):
    """Raises an event; the notifications it causes come before the reply."""
    params.update({"code": code, "action": action, "index": index})
    expect(conn.call(E + "notify", params), True, what="notify %s" % code)
    got = conn.pending
    conn.pending = []
    return got


def only_item(notes, sid):
    check(len(notes) == 1 and notes[0]["params"]["SID"] == sid, "one notification for %d: %r" % (sid, notes))
    items = notes[0]["params"]["eventList"]
    check(len(items) == 1, "one event %r" % items)
    return items[0]


def case_stream(a):
    conn = login(a)
    check(conn.call(E + "listMethod")["params"]["method"] == METHODS, "listMethod")
    for params in (None, {}, {"codes": None}, {"codes": []}, {"codes": {"a": 1}}, {"codes": "VideoMotion"}):
        expect(conn.call(E + "attach", params), False, ERR_INVALID_PARAM, "attach %r" % params)

    first = attach(conn, ["VideoMotion"], 7)
    second = attach(conn, ["*"])
    check(first["params"]["SID"] == 513 and second["params"]["SID"] == 514, "SIDs %r %r" % (first, second))
    # Attached together, each gets its own first push.
    pushes = {}
    while len(pushes) < 2:
        n = stream(conn)
        pushes[n["params"]["SID"]] = n
    p = pushes[513]
    check(p.get("callback") == 7 and p.get("id") == first["id"], "first push %r" % p)
    items = p["params"]["eventList"]
    check(len(items) == 1 and items[0]["Action"] == "Start" and items[0]["Code"] == "VideoMotion"
          and items[0]["Index"] == 0 and items[0]["Param"] == {"p": 1} and items[0]["Data"]["x"] == 1,
          "first push items %r" % items)
    check_times(items[0]["Data"])
    p = pushes[514]
    check("callback" not in p and p.get("id") == second["id"], "second push %r" % p)
    items = p["params"]["eventList"]
    check([i["Code"] for i in items] == ["VideoMotion", "AlarmLocal"], "second push codes %r" % items)
    check(items[1]["Param"] is None and sorted(items[1]["Data"]) == ["LocaleTime", "UTC"], "no data %r" % items[1])

    # Live events by code list; an existing "UTC" stays.
    notes = notify(conn, "VideoMotion", "Stop", 2, data={"UTC": 5})
    check(sorted(n["params"]["SID"] for n in notes) == [513, 514], "both %r" % notes)
    item = notes[0]["params"]["eventList"][0]
    check(item["Code"] == "VideoMotion" and item["Index"] == 2 and item["Action"] == "Stop" and "Param" not in item
          and item["Data"]["UTC"] == 5 and "LocaleTime" in item["Data"], "live item %r" % item)
    # A subscription without a request id gets its first push, never a
    # live event.
    third = attach(conn, ["AlarmLocal", "All"], 9, id=0)
    n = stream(conn)
    check(n["params"]["SID"] == third["params"]["SID"] and n["id"] == 0 and n["callback"] == 9
          and [i["Code"] for i in n["params"]["eventList"]] == ["VideoMotion", "AlarmLocal"], "third push %r" % n)
    item = only_item(notify(conn, "AlarmLocal", data=[1, 2]), 514)
    check(item["Data"] == [1, 2], "array data %r" % item)
    check(only_item(notify(conn, "AlarmLocal", data=5), 514)["Data"] == 5, "number data")
    for code in ("_x", "x_"):
        check(notify(conn, code) == [], "filtered %s" % code)

    # Actions: a name in other letter case is a pulse; a value outside the
    # table has no name; no data gets only the time members.
    check(only_item(notify(conn, "AlarmLocal", "stop"), 514)["Action"] == "Pulse", "action case")
    item = only_item(notify(conn, "AlarmLocal", param={"rawAction": 9}), 514)
    check(item["Action"] is None and sorted(item["Data"]) == ["LocaleTime", "UTC"], "action 9 %r" % item)
    check_times(item["Data"])

    # Detach by SID, by proc, and by neither.
    expect(conn.call(E + "detach", {"codes": ["x"], "SID": 513}), True, what="detach by SID")
    check([n["params"]["SID"] for n in notify(conn, "VideoMotion")] == [514], "after the detach")
    expect(conn.call(E + "detach", {"codes": ["x"], "proc": 9}), True, what="detach by proc")
    expect(conn.call(E + "detach", {"codes": ["x"], "SID": 0, "proc": 0}), False, ERR_UNKNOWN, "detach of nothing")
    expect(conn.call(E + "detach", {"SID": 514}), False, ERR_INVALID_PARAM, "detach without codes")
    expect(conn.call(E + "notify", {"code": "x", "action": "Start"}), False, ERR_INVALID_PARAM, "no index")

    # Links: at most 19 names, each within its 32 bytes.
    reply = conn.call(E + "getEventLink", {"code": ["VideoMotion", "AlarmLocal"]})
    expect(reply, True, what="getEventLink")
    check(reply["params"]["name"] == [["V" * 32] * 19, ["A" * 32] * 19], "links %r" % reply)
    for code in (["c%d" % i for i in range(9)], [], [1], ["a", 1], "a"):
        expect(conn.call(E + "getEventLink", {"code": code}), False, ERR_INVALID_PARAM, "links of %r" % code)
    reply = conn.call(E + "getEventLink", {"code": ["a", "bad"]})
    expect(reply, False, ERR_UNKNOWN, "a failing link")
    check("params" not in reply, "failed links %r" % reply)

    expect(conn.call(E + "confirmEvent"), True, what="confirmEvent")
    conn.secrets.append(b"pw-9x")
    expect(conn.call(E + "confirmEventByPassword", {"password": "pw-9x", "code": "VideoMotion", "index": 1}), True,
           what="confirmEventByPassword")
    check(conn.pending == [], "left over %r" % conn.pending)
    conn.close()


def case_times(a):
    conn = login(a)
    attach(conn, ["AlarmLocal"])
    n = stream(conn)
    check_times(n["params"]["eventList"][0]["Data"])
    conn.close()


def case_close(a):
    conn = login(a)
    reply = attach(conn, ["VideoMotion"], 3)
    for _ in range(3):
        n = stream(conn)
        check(n["params"]["SID"] == reply["params"]["SID"], "event %r" % n)
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
