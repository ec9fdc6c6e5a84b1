#!/usr/bin/env python3
"""JSON-RPC client for the services "log", "printLog", "console" and
"IntervideoManager", over components of the test (LogConsoleServicesTest.cpp),
and for what the six services of events, logs and records answer without
any. Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, code, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_NOT_IMPLEMENTED  # noqa: E402

ERR_NO_COMPONENT = 0x10030000
RESULT = "client.notifyConsoleResult"

METHODS = {
    "eventManager": ["factory.instance", "destroy", "attach", "detach", "notify", "getEventIndexes", "confirmEvent",
                     "confirmEventByPassword", "getCaps", "getEventMask", "getEventData", "receipt", "listMethod",
                     "getEventLink"],
    "recordManager": ["factory.instance", "destroy", "start", "stop", "getState", "startChannel", "stopChannel",
                      "attachFileProc", "detachFileProc", "getCaps", "getStateAll", "listMethod", "flush"],
    "log": ["factory.instance", "destroy", "getSummary", "startFind", "doFind", "stopFind", "clear", "append",
            "getCaps", "getCount", "doSeekFind", "stop", "resume", "listMethod"],
    "printLog": ["factory.instance", "destroy", "getInfo", "startFind", "doFind", "stopFind", "listMethod"],
    "console": ["factory.instance", "destroy", "attach", "detach", "runCmd", "listMethod"],
    "IntervideoManager": ["getVersion", "listMethod"],
}


def listed(conn, service):
    reply = conn.call(service + ".listMethod")
    expect(reply, True, what=service + ".listMethod")
    check(reply["params"]["method"] == [service + "." + m for m in METHODS[service]],
          "%s.listMethod %r" % (service, reply))


def made(conn, method, params=None):
    reply = conn.call(method, params)
    check(isinstance(reply.get("result"), int) and reply["result"] > 0 and "error" not in reply,
          "%s %r" % (method, reply))
    return reply["result"]


def expect_all(conn, rows, result, err):
    for row in rows:
        method, params, top = (row + ({},))[:3] if len(row) == 2 else row
        expect(conn.call(method, params, **top), result, err, "%s %r %r" % (method, params, top))


def case_absent(a):
    conn = login(a)
    for service in METHODS:
        listed(conn, service)
    for method in ("log.factory.instance", "console.factory.instance", "recordManager.factory.instance"):
        reply = conn.call(method)
        check(reply.get("result") == 0 and code(reply) == ERR_NO_COMPONENT, "%s %r" % (method, reply))
    reply = conn.call("printLog.factory.instance", {"name": "x"})
    check(reply.get("result") == 0 and code(reply) == ERR_NO_COMPONENT, "printLog instance %r" % reply)
    expect(conn.call("printLog.factory.instance"), 0, ERR_INVALID_PARAM, "printLog instance without a name")
    expect_all(conn, [
        ("log.getSummary", None), ("log.destroy", None), ("log.append", {"type": "a", "detail": {"a": 1}}),
        ("console.runCmd", {"command": "help"}), ("console.attach", {"proc": 1}), ("console.detach", None),
        ("console.destroy", None), ("recordManager.start", None), ("recordManager.start", None, {"object": 5}),
        ("recordManager.flush", {"Channel": 0, "StreamType": "Main"}), ("IntervideoManager.getVersion", None),
        ("IntervideoManager.getVersion", {"Name": "Onvif"}), ("printLog.getInfo", None),
        ("printLog.getInfo", None, {"object": 0}),
    ], False, ERR_INVALID_REQUEST)
    expect(conn.call("printLog.getInfo", None, object=5), False, ERR_INVALID_PARAM, "printLog object 5")
    # The device's own event manager takes no event operation.
    check(made(conn, "eventManager.factory.instance") > 0, "event manager")
    expect(conn.call("eventManager.attach", {"codes": ["*"]}), False, ERR_NOT_IMPLEMENTED, "attach")
    expect(conn.call("eventManager.getCaps"), False, ERR_NOT_IMPLEMENTED, "getCaps")
    check(conn.pending == [], "notifications %r" % conn.pending)
    conn.close()


def case_log(a):
    conn = login(a)
    L = "log."
    listed(conn, "log")
    obj = made(conn, L + "factory.instance")
    expect(conn.call(L + "destroy", object=obj), True, what="destroy")
    expect(conn.call(L + "getCount", {"token": 4}, object=0), True, what="object 0")
    expect(conn.call(L + "getCount", {"token": 4}, object=obj + 1), False, ERR_INVALID_REQUEST, "another object")
    expect_all(conn, [
        (L + "startFind", None), (L + "startFind", {"condition": {}}), (L + "startFind", {"condition": []}),
        (L + "append", {"detail": {"a": 1}}), (L + "append", {"type": "System"}),
        (L + "append", {"type": "System", "detail": {}}), (L + "append", {"type": "System", "detail": "x"}),
    ], False, ERR_INVALID_PARAM)
    for condition in ("x", {"Types": ["System"]}):
        reply = conn.call(L + "startFind", {"condition": condition})
        expect(reply, True, what="startFind %r" % condition)
        check(reply["params"] == {"token": 17}, "token %r" % reply)
    reply = conn.call(L + "doFind", {"token": 17, "count": 3})
    expect(reply, True, what="doFind")
    check(reply["params"] == {"found": 3, "items": [17]}, "doFind %r" % reply)
    reply = conn.call(L + "doSeekFind", {"token": 17, "offset": 2, "count": 3})
    expect(reply, False, ERR_UNKNOWN, "doSeekFind")
    check(reply["params"] == {"items": None}, "failed doSeekFind %r" % reply)
    reply = conn.call(L + "getCount", {"token": 4})
    check(reply["result"] is True and reply["params"] == {"count": 8}, "getCount %r" % reply)
    expect(conn.call(L + "append", {"type": "System", "detail": {"a": 1}}), True, what="append")
    reply = conn.call(L + "getSummary")
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getSummary")
    check(reply["params"] == {"summary": None}, "summary %r" % reply)
    expect(conn.call(L + "clear"), False, ERR_NOT_IMPLEMENTED, "clear")
    conn.close()


def case_printlog(a):
    conn = login(a)
    P = "printLog."
    listed(conn, "printLog")
    obj = made(conn, P + "factory.instance", {"name": "kernel"})
    reply = conn.call(P + "getInfo", object=obj)
    expect(reply, True, what="getInfo")
    check(reply["params"] == {"infos": {"Size": 3}}, "getInfo %r" % reply)
    expect_all(conn, [(P + "getInfo", None), (P + "getInfo", None, {"object": 0}), (P + "stopFind", {"token": 4})],
               False, ERR_INVALID_REQUEST)
    expect_all(conn, [
        (P + "getInfo", None, {"object": obj + 1}), (P + "startFind", {"condition": {}}, {"object": obj}),
        (P + "startFind", {"condition": "x"}, {"object": obj}), (P + "doFind", {"token": 0}, {"object": obj}),
        (P + "doFind", {"count": 5}, {"object": obj}), (P + "stopFind", {"token": 0}, {"object": obj}),
    ], False, ERR_INVALID_PARAM)
    reply = conn.call(P + "startFind", {"condition": {"Level": 1}}, object=obj)
    check(reply["result"] is True and reply["params"] == {"token": 4}, "startFind %r" % reply)
    reply = conn.call(P + "doFind", {"token": 4}, object=obj)
    check(reply["result"] is True and reply["params"] == {"found": 4, "logDetail": None}, "doFind %r" % reply)
    expect(conn.call(P + "stopFind", {"token": 4}, object=obj), True, what="stopFind")
    expect(conn.call(P + "destroy", object=obj), True, what="destroy")
    expect(conn.call(P + "destroy", object=obj), False, ERR_INVALID_PARAM, "second destroy")
    expect(conn.call(P + "getInfo", object=obj), False, ERR_INVALID_PARAM, "after destroy")
    conn.close()


def results(conn):
    """The console results that came before the last reply."""
    got = conn.pending
    conn.pending = []
    for n in got:
        check(n.get("method") == RESULT, "not a console result %r" % n)
    return got


def run_cmd(conn, command):
    expect(conn.call("console.runCmd", {"command": command}), True, what="runCmd %s" % command)
    return results(conn)


def case_console(a):
    conn = login(a)
    C = "console."
    listed(conn, "console")
    first = conn.call(C + "attach", {"proc": 7})
    second = conn.call(C + "attach", {"proc": 8})
    expect(first, True, what="attach")
    sid = first["params"]["SID"]
    check(second["params"] == {"SID": sid}, "one attachment %r %r" % (first, second))
    got = run_cmd(conn, "status")
    check([(n["callback"], n["id"], n["params"]["SID"], n["params"]["info"]) for n in got]
          == [(7, first["id"], sid, {"command": "status"}), (8, second["id"], sid, {"command": "status"})],
          "results %r" % got)
    # Each attach counts: the first detach only counts down.
    expect(conn.call(C + "detach", {"proc": 7}), True, what="first detach")
    check([n["callback"] for n in run_cmd(conn, "again")] == [8], "after the first detach")
    expect(conn.call(C + "detach"), True, what="second detach")
    check(run_cmd(conn, "none") == [], "after the second detach")
    expect(conn.call(C + "detach"), False, ERR_UNKNOWN, "a detach too many")
    reply = conn.call(C + "attach", id=0)
    expect(reply, True, what="attach without id")
    got = run_cmd(conn, "bare")
    # Without an id the framing writes "id" null.
    check(len(got) == 1 and got[0].get("id") is None and "callback" not in got[0]
          and got[0]["params"] == {"SID": reply["params"]["SID"], "info": {"command": "bare"}}, "bare %r" % got)
    expect_all(conn, [(C + "runCmd", {"command": 5}), (C + "runCmd", None)], False, ERR_INVALID_PARAM)
    expect(conn.call(C + "destroy"), True, what="destroy")
    conn.close()


def case_intervideo(a):
    conn = login(a)
    I = "IntervideoManager."
    listed(conn, "IntervideoManager")
    reply = conn.call(I + "getVersion", {"Name": "Onvif"})
    expect(reply, True, what="getVersion")
    check(reply["params"] == {"info": {"Onvif": {"Version": "2.1"}}}, "version %r" % reply)
    reply = conn.call(I + "getVersion", {"Name": "Other"})
    check(reply["result"] is False and reply["params"] == {"info": {"Other": None}}, "unknown module %r" % reply)
    expect(conn.call(I + "getVersion", {"name": "Onvif"}), False, ERR_INVALID_PARAM, "no Name")
    expect(conn.call(I + "getVersion", {"Name": "Onvif"}, object=5), False, ERR_INVALID_REQUEST, "object 5")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
