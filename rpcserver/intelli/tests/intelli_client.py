#!/usr/bin/env python3
"""JSON-RPC client for the analytics services: "devVideoDetect",
"devAudioDetect", "videoStatServer", "devVideoAnalyse", "intelli", "HeatMap"
and "VideoInAnalyse", without components ("table") and over the components
of IntelliServicesTest.cpp. Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST  # noqa: E402

ERR_NO_INTERFACE = 0x10030000

METHODS = {
    "devVideoDetect": ["factory.instance", "destroy", "getCaps", "attachMotionData", "detachMotionData",
                       "listMethod"],
    "devAudioDetect": ["factory.instance", "destroy", "getCaps", "attachDetectData", "detachDetectData",
                       "listMethod"],
    "videoStatServer": ["factory.instance", "destroy", "start", "stop", "getSummary", "startFind", "doFind",
                        "stopFind", "clearSectionStat", "attach", "detach", "listMethod"],
    "devVideoAnalyse": ["factory.getCollect", "factory.instance", "destroy", "getCaps", "start", "stop",
                        "setModuleState", "testCalibrateWithScreenPoints", "getAlgorithmVersion", "listMethod",
                        "getTemplateRule", "resetInternalOptions", "getInternalOptions", "tuneInternalOptions",
                        "setAnalyseObject"],
    "intelli": ["factory.instance", "destroy", "getVideoAnalyseDeviceChannels", "listMethod"],
    "HeatMap": ["factory.instance", "destroy", "getPicByTime", "listMethod"],
    "VideoInAnalyse": ["getCaps", "getFreeAnalyserCount", "listMethod", "getChannels", "getTemplateGlobal",
                       "getTemplateModule", "getTemplateRule"],
}
OBJECT_BOUND = ("devVideoDetect", "devAudioDetect", "videoStatServer", "devVideoAnalyse", "HeatMap")
SESSION_BOUND = ("intelli", "VideoInAnalyse")


def case_table(a):
    """No component answers these interfaces here."""
    conn = login(a)
    for service, names in METHODS.items():
        reply = conn.call(service + ".listMethod")
        expect(reply, True, what=service + ".listMethod")
        check(reply["params"] == {"method": [service + "." + n for n in names]}, "listMethod %r" % reply)
    for service in OBJECT_BOUND:
        f = service + ".factory.instance"
        expect(conn.call(f, {"channel": 0}), 0, ERR_NO_INTERFACE, f)
        expect(conn.call(f, {"channel": -1}), 0, ERR_INVALID_PARAM, f + " -1")
        expect(conn.call(f), 0, ERR_INVALID_PARAM, f + " without channel")
        for name in METHODS[service]:
            if name.startswith("factory.") or name in ("listMethod", "start", "stop", "setAnalyseObject"):
                continue
            m = service + "." + name
            expect(conn.call(m), False, ERR_INVALID_REQUEST, m)
            expect(conn.call(m, object=12345), False, ERR_INVALID_PARAM, m + " unknown object")
    for m in ("devVideoAnalyse.start", "devVideoAnalyse.stop"):
        expect(conn.call(m, {"channel": 0}, object=1), False, ERR_UNKNOWN, m)
    expect(conn.call("devVideoAnalyse.factory.getCollect"), False, ERR_NO_INTERFACE, "getCollect")
    expect(conn.call("devVideoAnalyse.setAnalyseObject", {"object": [1], "channel": 0}), False, ERR_NO_INTERFACE,
           "setAnalyseObject")
    expect(conn.call("intelli.factory.instance"), 0, ERR_NO_INTERFACE, "intelli.factory.instance")
    for service in SESSION_BOUND:
        for name in METHODS[service]:
            if name.startswith("factory.") or name == "listMethod":
                continue
            m = service + "." + name
            expect(conn.call(m, {"channel": 0, "class": "x"}), False, ERR_INVALID_REQUEST, m)
    conn.close()


def instance(conn, service, channel=0):
    reply = conn.call(service + ".factory.instance", {"channel": channel})
    check(isinstance(reply.get("result"), int) and reply["result"] > 0, "instance %r" % reply)
    return reply["result"]


S = "videoStatServer."


def case_stat(a):
    conn = login(a)
    obj = instance(conn, "videoStatServer")
    expect(conn.call(S + "attach", {"proc": 0}, object=obj), False, ERR_INVALID_PARAM, "attach proc 0")
    expect(conn.call(S + "attach", {"proc": 5}, object=obj, id=0), False, ERR_INVALID_PARAM, "attach id 0")
    s5 = conn.call(S + "attach", {"proc": 5}, object=obj)
    s7 = conn.call(S + "attach", {"proc": 7}, object=obj)
    expect(s5, True, what="attach 5")
    check(s5["params"] == s7["params"] and isinstance(s5["params"]["SID"], int), "one SID %r %r" % (s5, s7))
    expect(conn.call(S + "start", object=obj), True, what="start")
    got, conn.pending = conn.pending, []
    check([(n["method"], n.get("callback"), n.get("id"), n["params"]) for n in got] ==
          [("client.notifyVideoStatStream", 5, s5["id"], {"stat": 1}),
           ("client.notifyVideoStatStream", 7, s7["id"], {"stat": 1})], "stream %r" % got)
    for cond in ({}, [], None):
        expect(conn.call(S + "startFind", {"condition": cond} if cond is not None else {}, object=obj), False,
               ERR_INVALID_PARAM, "condition %r" % cond)
    reply = conn.call(S + "startFind", {"condition": {"a": 1}}, object=obj)
    check(reply.get("result") is True and reply["params"] == {"token": 4, "totalCount": 10}, "startFind %r" % reply)
    expect(conn.call(S + "doFind", {"token": 4, "count": 2}, object=obj), False, ERR_INVALID_PARAM, "no begin")
    reply = conn.call(S + "doFind", {"token": 0, "beginNumber": 0, "count": 0}, object=obj)
    check(reply.get("result") is True and reply["params"] == {"found": 0, "info": [0, 0, 0]}, "doFind %r" % reply)
    reply = conn.call(S + "getSummary", object=obj)
    check(reply.get("result") is False and reply["params"] == {"summary": {"partial": True}}, "summary %r" % reply)
    expect(conn.call(S + "detach", {"proc": 0}, object=obj), False, ERR_INVALID_PARAM, "detach proc 0")
    expect(conn.call(S + "detach", {"proc": 5}, object=obj), True, what="detach 5")
    expect(conn.call(S + "destroy", object=obj), True, what="destroy")
    conn.close()


D = "devVideoAnalyse."


def calls(conn, obj):
    """What the analyser was called with, in order."""
    reply = conn.call(D + "getInternalOptions", object=obj)
    return reply["params"]["options"]


def case_analyse(a):
    conn = login(a)
    reply = conn.call(D + "factory.getCollect")
    check(reply.get("result") is True and reply["params"] == {"channels": 3}, "getCollect %r" % reply)
    obj = instance(conn, "devVideoAnalyse")
    cal = D + "testCalibrateWithScreenPoints"
    for kind, direction in (("Horizontal", 0), ("Vertical", 1), ("Any", 2), ("Cross", 3), ("cross", 2),
                            ("other", 2)):
        reply = conn.call(cal, {"type": kind, "start": [1, 2], "end": [3, 4]}, object=obj)
        check(reply.get("result") is True and reply["params"] == {"length": 2.5}, "calibrate %r" % reply)
        check(calls(conn, obj)[-1] == ["calibrate", direction, 1, 2, 3, 4], "direction of %r" % kind)
    for params in ({"type": "", "start": [1, 2], "end": [3, 4]}, {"type": "Any", "start": [10, 20], "end": [30]},
                   {"type": "Any", "start": [1, 2, 3], "end": [3, 4]}, {"type": "Any", "end": [3, 4]},
                   {"type": "Any", "start": {"x": 1, "y": 2}, "end": [3, 4]}):
        expect(conn.call(cal, params, object=obj), False, ERR_INVALID_PARAM, "calibrate %r" % params)
    expect(conn.call(cal, {"type": "Cross", "start": [10.7, "a"], "end": [30, 40]}, object=obj), True,
           what="lenient points")
    check(calls(conn, obj)[-1] == ["calibrate", 3, 10, 0, 30, 40], "lenient points %r" % calls(conn, obj)[-1])

    expect(conn.call(D + "setModuleState", object=obj), True, what="setModuleState")
    expect(conn.call(D + "setModuleState", {"index": 2, "state": 1}, object=obj), True, what="setModuleState")
    check(calls(conn, obj)[-2:] == [["module", -1, 0], ["module", 2, 1]], "module states")
    for options in ({"a": 1}, [], None):
        expect(conn.call(D + "tuneInternalOptions", {"options": options}, object=obj), False, ERR_INVALID_PARAM,
               "options %r" % options)
    expect(conn.call(D + "tuneInternalOptions", {"options": [1]}, object=obj), True, what="options [1]")
    check(calls(conn, obj)[-1] == ["tune", [1]], "tuned")
    for params in ({"object": 5, "channel": 0}, {"object": [1], "channel": -1}, {"object": [], "channel": 0},
                   {"object": [1]}):
        expect(conn.call(D + "setAnalyseObject", params), False, ERR_INVALID_PARAM, "analyse %r" % params)
    expect(conn.call(D + "setAnalyseObject", {"object": [{"a": 1}], "channel": 2}), True, what="setAnalyseObject")
    check(calls(conn, obj)[-1] == ["analyse", [{"a": 1}]], "analysed")
    expect(conn.call(D + "getTemplateRule", {"rule": ""}, object=obj), False, ERR_INVALID_PARAM, "empty rule")
    reply = conn.call(D + "getTemplateRule", {"rule": "CrossLine"}, object=obj)
    check(reply.get("result") is True and reply["params"] == {"rule": "CrossLine"}, "rule %r" % reply)
    for m in ("start", "stop"):
        expect(conn.call(D + m, object=obj), False, ERR_UNKNOWN, m)
    check(calls(conn, obj)[-1] == ["analyse", [{"a": 1}]], "start and stop call nothing")
    conn.close()


def case_intelli(a):
    conn = login(a)
    obj = conn.call("intelli.factory.instance")["result"]
    check(isinstance(obj, int) and obj > 0, "intelli instance %r" % obj)
    m = "intelli.getVideoAnalyseDeviceChannels"
    reply = conn.call(m, object=obj)
    check(reply.get("result") == 4 and reply["params"] == {"channels": 4} and "error" not in reply, "4 %r" % reply)
    reply = conn.call(m)
    check(reply.get("result") == 0 and reply["params"] == {"channels": 0} and "error" in reply, "0 %r" % reply)
    expect(conn.call(m, object=0), False, ERR_UNKNOWN, "a failed count")
    expect(conn.call(m, object=obj + 1), False, ERR_INVALID_REQUEST, "another object")
    expect(conn.call("intelli.destroy", object=obj), True, what="destroy")
    expect(conn.call("intelli.destroy", object=obj), True, what="destroy again")
    conn.close()


H = "HeatMap."


def case_heatmap(a):
    conn = login(a)
    obj = instance(conn, "HeatMap", 2)
    picture = bytes((i * 7) & 0xFF for i in range(1000))
    for info in ({}, [1], None):
        expect(conn.call(H + "getPicByTime", {"info": info}, object=obj), False, ERR_INVALID_PARAM, "info %r" % info)
    reply = conn.call(H + "getPicByTime", {"info": {"begin": 1}}, object=obj)
    expect(reply, True, what="picture")
    check(reply["params"] == {"width": 64, "height": 48, "dataInfo": {"format": "gray"}}, "params %r" % reply)
    check(reply.binary == picture, "picture bytes %d" % len(reply.binary))
    reply = conn.call(H + "getPicByTime", {"info": {"fail": True}}, object=obj)
    expect(reply, False, ERR_UNKNOWN, "failed picture")
    check("params" not in reply and reply.binary == picture, "failed picture %r" % reply)
    expect(conn.call(H + "destroy", object=obj), True, what="destroy")
    expect(conn.call(H + "getPicByTime", {"info": {"begin": 1}}, object=obj), False, ERR_INVALID_PARAM, "destroyed")
    conn.close()


VI = "VideoInAnalyse."


def case_videoin(a):
    conn = login(a)
    expect(conn.call(VI + "getCaps"), False, ERR_INVALID_PARAM, "getCaps without channel")
    expect(conn.call(VI + "getCaps", {"channel": -2}), False, ERR_INVALID_PARAM, "getCaps -2")
    reply = conn.call(VI + "getCaps", {"channel": -1}, object=0)
    check(reply.get("result") is True and reply["params"] == {"caps": {"channel": -1}}, "getCaps %r" % reply)
    expect(conn.call(VI + "getCaps", {"channel": 0}, object=99), False, ERR_INVALID_REQUEST, "another object")
    reply = conn.call(VI + "getChannels")
    check(reply.get("result") is True and reply["params"] == {"remote": [3, 5], "local": None}, "channels %r" % reply)
    reply = conn.call(VI + "getFreeAnalyserCount")
    check(reply.get("result") is False and reply["params"] == {"count": 2}, "free analysers %r" % reply)
    for m, params in (("getTemplateGlobal", {}), ("getTemplateGlobal", {"channel": -1}),
                      ("getTemplateModule", {"channel": 0, "class": ""}), ("getTemplateRule", {"class": "x"})):
        expect(conn.call(VI + m, params), False, ERR_INVALID_PARAM, "%s %r" % (m, params))
    reply = conn.call(VI + "getTemplateModule", {"channel": 1, "class": "Crowd"})
    check(reply.get("result") is True and reply["params"] == {"module": "Crowd", "channel": 1}, "module %r" % reply)
    reply = conn.call(VI + "getTemplateGlobal", {"channel": 0})
    check(reply.get("result") is False and reply["params"] == {"channel": 0}, "global %r" % reply)
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
