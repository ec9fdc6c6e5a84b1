#!/usr/bin/env python3
"""JSON-RPC client for the vehicle services "VehicleKeyConfig", "Gyro",
"GpsControl" and "PositionManager", with and without components of the test
(VehicleServicesTest.cpp). Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, code, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST  # noqa: E402

METHODS = {
    "VehicleKeyConfig": ["backup", "restore", "delete", "query", "listMethod"],
    "Gyro": ["getData", "listMethod"],
    "GpsControl": ["getGpsStatus", "getDevStatus", "getOrientInfo", "getOrientData", "setWorkMode", "getCaps",
                   "setGpsStatus", "listMethod"],
    "PositionManager": ["factory.instance", "destroy", "setStatus", "getVehicleStateInfo", "getStatus",
                        "listMethod"],
}

STATUS = {"Time": [2018, 3, 2, 10, 20, 30], "Longitude": [190, 30, 0], "Latitude": [30, 0, 0], "Bearing": 90,
          "WorkStatus": 1, "Speed": 12.3456}


def listed(conn):
    services = conn.call("system.listService")
    for service, names in METHODS.items():
        check(service in services["params"]["service"], "listService %r" % services)
        reply = conn.call(service + ".listMethod")
        expect(reply, True, what=service)
        check(reply["params"]["method"] == [service + "." + m for m in names], "%s %r" % (service, reply))


def case_absent(a):
    conn = login(a)
    listed(conn)
    for _ in range(2):  # no new lookup either time
        reply = conn.call("PositionManager.factory.instance")
        check(reply.get("result") == 0 and code(reply) == ERR_UNKNOWN, "factory.instance %r" % reply)
    for method, params in [("GpsControl.getCaps", None), ("GpsControl.getCaps", {"name": "GPS"}),
                           ("GpsControl.setWorkMode", {"info": []}), ("Gyro.getData", None),
                           ("VehicleKeyConfig.backup", None), ("PositionManager.getStatus", {"channel": -1}),
                           ("PositionManager.setStatus", {"channel": 0, "status": STATUS}),
                           ("PositionManager.destroy", None)]:
        expect(conn.call(method, params), False, ERR_INVALID_REQUEST, "%s %r" % (method, params))
    conn.close()


def case_vehicle(a):
    conn = login(a)
    G = "GpsControl."
    expect(conn.call(G + "setGpsStatus", {"enable": True, "status": {}}), False, ERR_INVALID_PARAM, "status {}")
    expect(conn.call(G + "setGpsStatus", {"status": [1]}), False, ERR_INVALID_PARAM, "status array")
    expect(conn.call(G + "setGpsStatus", {"status": {"Fix": 1}}), True, what="setGpsStatus")
    expect(conn.call(G + "setWorkMode", {"info": [1, 2]}), False, ERR_INVALID_PARAM, "info array")
    expect(conn.call(G + "setWorkMode", {"info": {"Mode": 1}}), True, what="setWorkMode")
    expect(conn.call(G + "getCaps", {"name": ""}), False, ERR_INVALID_PARAM, "empty name")
    reply = conn.call(G + "getCaps", {"name": "GPS"}, object=0)
    expect(reply, True, what="getCaps")
    check(reply["params"] == {"caps": {"Name": "GPS"}}, "caps %r" % reply)
    reply = conn.call(G + "getOrientData", {"condition": {"Type": 2}})
    expect(reply, True, what="getOrientData")
    check(reply["params"] == {"info": {"Type": 2}} and reply.binary == b"ORIENT", "orient %r" % reply)
    expect(conn.call(G + "getOrientData", {"condition": "x"}), False, ERR_INVALID_PARAM, "condition text")
    reply = conn.call(G + "getGpsStatus")
    expect(reply, False, 0x10030010, "not implemented")
    check(reply["params"] == {"status": None}, "status %r" % reply)
    expect(conn.call(G + "getDevStatus", object=12345), False, ERR_INVALID_REQUEST, "another object")
    reply = conn.call("VehicleKeyConfig.query")
    expect(reply, False, ERR_UNKNOWN, "query")
    check("params" not in reply, "query failed with params %r" % reply)
    expect(conn.call("VehicleKeyConfig.backup"), True, what="backup")
    reply = conn.call("Gyro.getData")
    check(reply["result"] is True and reply["params"] == {"detail": {"X": 1.5}}, "gyro %r" % reply)
    conn.close()


def case_position(a):
    conn = login(a)
    P = "PositionManager."
    obj = conn.call(P + "factory.instance")["result"]
    check(isinstance(obj, int) and obj > 0, "instance %r" % obj)
    check(conn.call(P + "factory.instance")["result"] == obj, "same instance")
    expect(conn.call(P + "destroy", object=obj), True, what="destroy")
    expect(conn.call(P + "setStatus", {"channel": 0, "status": STATUS}, object=obj), True, what="after destroy")
    reply = conn.call(P + "getStatus", {"channel": 1}, object=0)
    expect(reply, True, what="getStatus")
    check(reply["params"]["status"] == {
        "Source": "GPS", "Time": [18, 3, 2, 10, 20, 30], "Longitude": [10, 30, 0.0], "Latitude": [120, 0, 0.0],
        "Altitude": 0.0, "Speed": 12.345, "Bearing": 90.0, "HDOP": 0.0, "PositioningResult": 0,
        "AntennasStatus": 0, "SatelliteCount": 0, "WorkStatus": 1, "AlarmPoints": []}, "status %r" % reply)
    for status in ({k: v for k, v in STATUS.items() if k != "Bearing"}, dict(STATUS, Longitude=[360, 0, 1]),
                   dict(STATUS, Time=[2018, 3, 2]), dict(STATUS, Speed=1e300), dict(STATUS, HDOP=1e300)):
        expect(conn.call(P + "setStatus", {"channel": 0, "status": status}), False, ERR_INVALID_PARAM,
               "status %r" % status)
    expect(conn.call(P + "setStatus", {"status": STATUS}), False, ERR_INVALID_PARAM, "no channel")
    expect(conn.call(P + "getStatus"), False, ERR_INVALID_PARAM, "getStatus without channel")
    reply = conn.call(P + "getStatus", {"channel": 9})
    check(reply["result"] is False and code(reply) == ERR_UNKNOWN and "params" not in reply, "failed %r" % reply)
    reply = conn.call(P + "getVehicleStateInfo")
    check(reply["result"] is True and reply["params"] == {"Ignition": True}, "state %r" % reply)
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
