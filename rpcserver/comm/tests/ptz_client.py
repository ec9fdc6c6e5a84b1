#!/usr/bin/env python3
"""JSON-RPC client for the service "ptz" of the group "comm". Case "checks"
runs without any PTZ component; case "events" over the head of
PtzServiceTest.cpp, whose "reset" reports an event of every kind for the
channels 1 and 2 to each procedure attached. Command line in
tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST  # noqa: E402

P = "ptz."
METHODS = [
    "factory.instance", "destroy", "factory.getCollect", "getProtocolList", "getProtocol",
    "getCurrentProtocolCaps", "reset", "moveAbsolutely", "moveRelatively", "moveDirectly", "moveContinuously",
    "stopMove", "isMoving", "getStatus", "attachStatusProc", "detachStatusProc", "setFocusMode", "setFocusPoint",
    "focusManually", "setIrisMode", "setIrisValue", "adjustIris", "setPreset", "getPresets", "gotoPreset",
    "removePreset", "setHomePosition", "gotoHomePosition", "setTour", "getTours", "removeTour", "addTourPoint",
    "removeTourPoint", "getTourPoints", "startTour", "autoTour", "stopTour", "startPatternRecord",
    "stopPatternRecord", "getPatterns", "removePattern", "startPatternReplay", "stopPatternReplay", "menuControl",
    "auxControl", "start", "stop", "focusContinuously", "stopFocus", "listMethod", "getMotorSteps",
    "setMotorSteps", "continueMoveDirectly", "focusAbsolutely", "focusRelatively", "setScanLimit", "startScan",
    "stopScan", "moveAutoPan", "restartPtz", "restartCamera", "markLimit", "gotoLimit", "enableLimit",
    "attachViewRangeStatus", "detachViewRangeStatus", "attachWeatherInfo", "detachWeatherInfo", "setViewRange",
    "getViewRangeStatus", "focusRegion", "setDirection", "lensInit", "directionCalibration", "getOperationStatus",
    "getStartupStatus", "getLifetimeEncrypt", "setStatisticPlan", "getZoomValue", "gotoStatisticPlan",
    "addSoftTourPoint",
]
UNCHECKED = {"factory.instance", "factory.getCollect", "listMethod"}
NOT_SUPPORTED = {"setFocusMode", "setFocusPoint", "setIrisMode"}


def case_checks(a):
    conn = login(a)
    reply = conn.call(P + "listMethod")
    check(len(METHODS) == 81 and reply["result"] is True and reply["params"]["method"] == [P + m for m in METHODS],
          "listMethod %r" % reply)
    collect = conn.call(P + "factory.getCollect")
    check(collect["result"] is False and collect["params"] == {"channels": 0}, "getCollect %r" % collect)
    expect(conn.call(P + "factory.instance"), 0, ERR_INVALID_PARAM, "instance without a channel")
    check(conn.call(P + "factory.instance", {"channel": 0})["result"] == 0, "instance of channel 0")
    for name in METHODS:
        if name in UNCHECKED:
            continue
        # Neither a channel nor an object: the request does not address a head.
        for params, top in ((None, {}), ({"channel": -1}, {}), ({"channel": -1}, {"object": 0})):
            expect(conn.call(P + name, params, **top), False, ERR_INVALID_REQUEST, "%s %r %r" % (name, params, top))
        for params, top in (({"channel": 0}, {}), (None, {"object": 77}), ({"channel": 1, "seq": 5}, {"seq": 257})):
            reply = conn.call(P + name, params, **top)
            if name in NOT_SUPPORTED:
                check(reply["result"] is False and reply.get("error", {}).get("code") != ERR_INVALID_PARAM,
                      "%s %r" % (name, reply))
            else:
                expect(reply, False, ERR_INVALID_PARAM, "%s %r %r" % (name, params, top))
    conn.close()


def events_of(conn, count):
    got = [conn.notification() for _ in range(count)]
    return sorted(((n["method"], n["params"].get("status", n["params"].get("info")), n.get("callback"), n.get("id"))
                   for n in got), key=repr)


def case_events(a):
    conn = login(a)
    obj = conn.call(P + "factory.instance", {"channel": 2})["result"]
    check(isinstance(obj, int) and obj != 0, "instance %r" % obj)
    # The status channel comes from the object only.
    expect(conn.call(P + "attachStatusProc", {"channel": 2, "proc": 5}), False, ERR_INVALID_PARAM, "status by channel")
    expect(conn.call(P + "attachWeatherInfo", {"channel": 2}), False, ERR_INVALID_PARAM, "weather proc 0")
    status = conn.call(P + "attachStatusProc", {}, object=obj)
    expect(status, True, what="status proc 0")
    expect(conn.call(P + "attachStatusProc", {"proc": 4}, object=obj), True, what="status again")
    expect(conn.call(P + "attachViewRangeStatus", {"channel": 2, "proc": 6}), True, what="view range")
    weather = conn.call(P + "attachWeatherInfo", {"proc": 7}, object=obj)
    expect(weather, True, what="weather")
    # reset: each kind reports channels 1 and 2; only channel 2 is subscribed.
    expect(conn.call(P + "reset", {"channel": 2}), True, what="reset")
    got = events_of(conn, 4)
    want = sorted([("client.notifyPtzStream", {"kind": "status", "channel": 2}, None, status["id"]),
                   ("client.notifyPtzStream", {"kind": "status", "channel": 2}, 4, status["id"] + 1),
                   ("client.notifyViewRangeStream", {"kind": "view", "channel": 2}, 6, status["id"] + 2),
                   ("client.notifyWeatherInfo", {"kind": "weather", "channel": 2}, 7, weather["id"])], key=repr)
    check(got == want, "events %r" % got)
    for n in conn.pending:
        check(False, "an event too many %r" % n)
    # Two status subscriptions, one attachment: the first detach counts down.
    expect(conn.call(P + "detachStatusProc", {"proc": 4}, object=obj), True, what="status detach 1")
    expect(conn.call(P + "reset", {"channel": 2}), True, what="reset again")
    check(len(events_of(conn, 3)) == 3 and not conn.pending, "events after one detach %r" % conn.pending)
    expect(conn.call(P + "detachStatusProc", {}, object=obj), True, what="status detach 2")
    expect(conn.call(P + "detachStatusProc", {}, object=obj), False, 0x1007FFFF, "status detach 3")
    expect(conn.call(P + "detachViewRangeStatus", {"channel": 2}), False, ERR_INVALID_PARAM, "view detach proc 0")
    # The view range and weather attachments stay until the session ends.
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
