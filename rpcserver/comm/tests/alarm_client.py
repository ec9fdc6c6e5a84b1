#!/usr/bin/env python3
"""JSON-RPC client for the service "alarm", with and without a component of
the test (AlarmServiceTest.cpp); --go carries the arming password the test
gives. Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, code, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_NOT_IMPLEMENTED  # noqa: E402

A = "alarm."
METHODS = ["factory.instance", "destroy", "getInSlots", "getOutSlots", "getInState", "getOutState",
           "getExAlarmCaps", "listMethod", "startAlarmBell", "stopAlarmBell", "getChannelsState", "getAlarmCaps",
           "setArmMode", "getArmMode", "setBypassMode", "getBypassMode", "getActivateDefenceArea", "addressBinding",
           "getAllInSlots", "getAllOutSlots", "getAlarmInChannels", "setSilentAlarm", "setSoundAlarm",
           "getExAlarmBoxCaps", "getExAlarmChannels"]


def listed(conn):
    check("alarm" in conn.call("system.listService")["params"]["service"], "listService")
    reply = conn.call(A + "listMethod")
    expect(reply, True, what="listMethod")
    check(reply["params"]["method"] == [A + m for m in METHODS], "listMethod %r" % reply)


def case_absent(a):
    conn = login(a)
    listed(conn)
    reply = conn.call(A + "factory.instance")
    check(reply.get("result") == 0, "factory.instance %r" % reply)
    for method, params in [("getInSlots", None), ("destroy", None), ("getChannelsState", {"condition": {"a": 1}}),
                           ("setArmMode", {"pwd": "", "mode": "Arm"}), ("addressBinding", None),
                           ("getExAlarmChannels", {"inCount": -2}), ("setSoundAlarm", None)]:
        expect(conn.call(A + method, params), False, ERR_INVALID_REQUEST, method)
    conn.close()


def case_alarm(a):
    pwd = a.go
    conn = login(a)
    listed(conn)
    obj = conn.call(A + "factory.instance")["result"]
    check(isinstance(obj, int) and obj > 0, "instance %r" % obj)
    reply = conn.call(A + "getInSlots", object=0)
    check(reply["result"] is True and reply["params"] == {"inputs": 4}, "getInSlots %r" % reply)
    reply = conn.call(A + "getInState", object=obj)
    check(reply["result"] is True and reply["params"] == {"state": 0x80000001}, "getInState %r" % reply)
    reply = conn.call(A + "getOutSlots")
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getOutSlots")
    check("params" not in reply, "failed count with params %r" % reply)
    reply = conn.call(A + "getAlarmCaps")
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getAlarmCaps")
    check(reply["params"] == {"caps": None}, "caps %r" % reply)
    expect(conn.call(A + "getInSlots", object=obj + 1), False, ERR_INVALID_REQUEST, "another object")
    # Bell channel 0 when missing or of another type.
    for params in (None, {"channel": "1"}, {"channel": 3}):
        expect(conn.call(A + "startAlarmBell", params), True, what="bell %r" % params)
    for params in ({"DeviceType": -1, "index": 2}, {"index": 2}, {"DeviceType": 0}):
        expect(conn.call(A + "addressBinding", params), False, ERR_INVALID_PARAM, "binding %r" % params)
    expect(conn.call(A + "addressBinding", {"DeviceType": 0, "index": 2}), True, what="binding")
    reply = conn.call(A + "getExAlarmChannels", {"inCount": 0, "outCount": 0})
    check(reply["result"] is True and reply["params"] == {"in": 0, "out": 0}, "ex channels %r" % reply)
    expect(conn.call(A + "getExAlarmChannels", {"inCount": 1, "outCount": -2}), False, ERR_INVALID_PARAM, "-2")
    for params in ({"channels": [1]}, {"channels": {}}, None):
        expect(conn.call(A + "getBypassMode", params), False, ERR_INVALID_PARAM, "bypass %r" % params)
    reply = conn.call(A + "getBypassMode", {"channels": {"1": True}})
    check(reply["result"] is True and reply["params"] == {"modes": {"Local": {"1": True}}}, "bypass %r" % reply)
    reply = conn.call(A + "getExAlarmBoxCaps", {"channel": 5})
    check(reply["result"] is True and reply["params"] == {"caps": {"AlarmIn": -1, "AlarmOut": 2, "Remote": 5}},
          "box caps %r" % reply)
    reply = conn.call(A + "getExAlarmBoxCaps", {"channel": 7})
    check(reply["result"] is False and code(reply) == ERR_UNKNOWN and "params" not in reply, "box 7 %r" % reply)
    expect(conn.call(A + "getExAlarmBoxCaps"), False, ERR_INVALID_PARAM, "box without channel")
    for params in ({"pwd": pwd, "mode": "Arm"}, {"pwd": "", "mode": "Arm", "profile": "Home"}):
        expect(conn.call(A + "setArmMode", params), False, ERR_INVALID_PARAM, "arm %r" % params)
    reply = conn.call(A + "setArmMode", {"pwd": pwd, "mode": "Arm", "profile": "Home"})
    check(reply["result"] is False and reply["params"] == {"detail": {"Failed": 1}}, "arm %r" % reply)
    expect(conn.call(A + "setBypassMode", {"pwd": pwd, "mode": "Bypass", "channels": {"1": 1}}), True,
           what="setBypassMode")
    expect(conn.call(A + "setBypassMode", {"pwd": pwd, "mode": "Bypass", "channels": [1]}), False,
           ERR_INVALID_PARAM, "bypass channels array")
    expect(conn.call(A + "getChannelsState", {"condition": "x"}), False, ERR_INVALID_PARAM, "condition")
    expect(conn.call(A + "destroy", object=obj), True, what="destroy")
    expect(conn.call(A + "getInSlots", object=obj), True, what="after destroy")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
