#!/usr/bin/env python3
"""JSON-RPC client for the services of the group "storage", over
tests/pylib/rpc_session.py (command line there)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_CLASS_NOT_FOUND, ERR_UNKNOWN, expect, login, run_cases, secure_params  # noqa: E402
from zvip import ERR_INTERNAL, ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_NOT_IMPLEMENTED  # noqa: E402

FIND_METHODS = ["factory.create", "destroy", "findFile", "findNextFile", "close", "setQueryResultOptions",
                "getCount", "listMethod"]


def case_mediafind(a):
    conn = login(a)
    other = login(a)
    # The device's one finder: the same id every time, in every session.
    one = conn.call("mediaFileFind.factory.create")["result"]
    check(isinstance(one, int) and one > 0, "factory.create %r" % one)
    check(conn.call("mediaFileFind.factory.create")["result"] == one, "second create")
    check(other.call("mediaFileFind.factory.create")["result"] == one, "create in another session")
    expect(conn.call("mediaFileFind.factory.create", subClassID="Archive"), 0, ERR_CLASS_NOT_FOUND,
           "a sub-class without a finder")

    cond = {"condition": {"Channel": 0}}
    expect(conn.call("mediaFileFind.findFile", cond), False, ERR_INVALID_REQUEST, "findFile without object")
    expect(conn.call("mediaFileFind.findFile", cond, object=0), False, ERR_INVALID_REQUEST, "object 0")
    expect(conn.call("mediaFileFind.findFile", cond, object=one + 1), False, ERR_INVALID_PARAM, "unknown object")
    for bad in ({}, [1], None, "x"):
        expect(conn.call("mediaFileFind.findFile", {"condition": bad}, object=one), False, ERR_INVALID_PARAM,
               "condition %r" % (bad,))
    expect(conn.call("mediaFileFind.findFile", cond, object=one), True, what="findFile")
    reply = conn.call("mediaFileFind.findNextFile", {"count": 0}, object=one)
    expect(reply, True, what="findNextFile")
    check(reply["params"] == {"found": 0, "infos": None}, "findNextFile %r" % reply)
    expect(conn.call("mediaFileFind.close", object=one), True, what="close")
    reply = conn.call("mediaFileFind.getCount", object=one)
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getCount")
    check("params" not in reply, "getCount %r" % reply)
    expect(conn.call("mediaFileFind.setQueryResultOptions", {"options": {"Sort": 1}}, object=one), False,
           ERR_NOT_IMPLEMENTED, "setQueryResultOptions")
    expect(conn.call("mediaFileFind.setQueryResultOptions", {"options": {}}, object=one), False,
           ERR_INVALID_PARAM, "empty options")
    reply = conn.call("mediaFileFind.listMethod")
    check(reply["params"]["method"] == ["mediaFileFind." + m for m in FIND_METHODS], "listMethod %r" % reply)

    # Two creations, two entries: true, true, then the id is not held.
    expect(conn.call("mediaFileFind.destroy", object=one), True, what="first destroy")
    expect(conn.call("mediaFileFind.destroy", object=one), True, what="second destroy")
    expect(conn.call("mediaFileFind.destroy", object=one), False, ERR_INVALID_PARAM, "third destroy")
    expect(conn.call("mediaFileFind.close", object=one), False, ERR_INVALID_PARAM, "closed session's id")
    # The other session still holds its own entry of the same id.
    expect(other.call("mediaFileFind.close", object=one), True, what="the other session")
    conn.close()
    other.close()


WORKDIR_METHODS = ["factory.instance", "factory.getCollect", "destroy", "getBoundTime", "refreshTime", "getBitmap",
                   "getPath", "clear", "isCurrent", "setGroup", "getGroup", "isError", "getFreeSpace",
                   "getTotalSpace", "getInfo", "getBitmapEx", "getSpaceInfoByFileType", "listMethod",
                   "getFileNumber", "getStorageInfoByFileType", "getSpecialVideoInfo"]
MEDIAFILE_METHODS = ["factory.create", "destroy", "open", "close", "IsOpened", "create", "close1", "seekByTime",
                     "getCurrentTime", "writeIndex", "readIndex", "insertIndex", "writeSummary", "readSummary",
                     "getInfo", "getFilePath", "flush", "read", "write", "seekData", "seek", "getPosition",
                     "getLength", "WriteEncodeSpec", "listMethod", "readEncodeSpec"]
STORAGE_METHODS = ["factory.instance", "destroy", "getDeviceNames", "getGroupNames", "getDirectoryPaths",
                   "renameFile", "removeFile", "getFileInfo", "markFile", "getPortInfo", "getStreamUri", "testNAS",
                   "getiSCSITargetsAll", "getBoundTime", "getBitmap", "getCaps", "getDeviceAllInfo",
                   "getNASServerStatus", "getiSCSITargets", "attachRecordInfo", "detachRecordInfo",
                   "preciseMarkFile", "listMethod", "secTestNAS", "secGetiSCSITargets", "getBoundTimeEx",
                   "getBitmapEx", "getTankInfo"]
DEVSTORAGE_METHODS = ["factory.instance", "destroy", "factory.getCollect", "getDeviceInfo", "addPartition",
                      "deletePartition", "formatPatition", "getBadBlock", "getSmartValue", "standby", "wakeup",
                      "eject", "load", "setAsHotSpare", "getRaidSubDeviceInfos", "getRaidSubSmartInfos",
                      "formatDevice", "listMethod"]
ERR_NO_INTERFACE = 0x10030000
FTP_METHODS = ["checkAuthority", "getCaps", "listMethod"]


def listed(conn, service, names):
    reply = conn.call(service + ".listMethod")
    expect(reply, True, what=service + ".listMethod")
    check(reply["params"]["method"] == [service + "." + m for m in names], "listMethod %r" % reply)


def object_methods(conn, service, names, skip=()):
    """Every method of `service` that takes an object: 0x10070001 without
    one, 0x10070003 with one the session does not hold."""
    for m in names:
        if m in skip or m.startswith("factory.") or m == "listMethod":
            continue
        expect(conn.call(service + "." + m, {"x": 1}), False, ERR_INVALID_REQUEST, m + " without object")
        expect(conn.call(service + "." + m, {"x": 1}, object=0), False, ERR_INVALID_REQUEST, m + " object 0")
        expect(conn.call(service + "." + m, {"x": 1}, object=77), False, ERR_INVALID_PARAM, m + " unknown object")


def case_table(a):
    """The device has no component for these five services."""
    conn = login(a)
    W = "workDirectory."
    listed(conn, "workDirectory", WORKDIR_METHODS)
    expect(conn.call(W + "factory.instance"), 0, ERR_INVALID_PARAM, "instance without a name")
    check(conn.call(W + "factory.instance", {"name": "/mnt/a"})["result"] == 0, "instance")
    # The lookup's own error: no storage component.
    expect(conn.call(W + "factory.getCollect"), False, ERR_NO_INTERFACE, "getCollect")
    object_methods(conn, "workDirectory", WORKDIR_METHODS)

    listed(conn, "mediaFile", MEDIAFILE_METHODS)
    check(conn.call("mediaFile.factory.create")["result"] == 0, "mediaFile.factory.create")
    object_methods(conn, "mediaFile", MEDIAFILE_METHODS)

    listed(conn, "storage", STORAGE_METHODS)
    check(conn.call("storage.factory.instance")["result"] == 0, "storage.factory.instance")
    for m in STORAGE_METHODS:
        if m in ("listMethod", "factory.instance", "secTestNAS", "secGetiSCSITargets"):
            continue
        expect(conn.call("storage." + m), False, ERR_INVALID_REQUEST, "storage." + m)
    # The secure forms: plain parameters cannot be deciphered; enciphered
    # ones reach the plain handler, whose storage is missing.
    for m, params in (("secTestNAS", {"NAS": {"Address": "10.0.0.9"}}),
                      ("secGetiSCSITargets", {"Address": "10.0.0.9", "Password": "pw-iscsi-7"})):
        reply = conn.call("storage." + m, params)
        expect(reply, False, ERR_INTERNAL, m + " plain")
        check("params" not in reply, "%s plain %r" % (m, reply))
        wire, _key = secure_params(params, a.cert)
        expect(conn.call("storage." + m, wire), False, ERR_INVALID_REQUEST, m + " enciphered")

    listed(conn, "devStorage", DEVSTORAGE_METHODS)
    expect(conn.call("devStorage.factory.instance", {"pointer": 0}), 0, ERR_INVALID_PARAM, "no name, no key")
    check(conn.call("devStorage.factory.instance", {"name": "sda"})["result"] == 0, "devStorage instance")
    check(conn.call("devStorage.factory.instance", {"pointer": 5})["result"] == 0, "devStorage key")
    expect(conn.call("devStorage.factory.getCollect"), False, ERR_NO_INTERFACE, "devStorage getCollect")
    object_methods(conn, "devStorage", DEVSTORAGE_METHODS,
                   skip=("wakeup", "getRaidSubDeviceInfos", "getRaidSubSmartInfos"))
    for m in ("wakeup", "getRaidSubDeviceInfos", "getRaidSubSmartInfos"):
        expect(conn.call("devStorage." + m), False, ERR_INVALID_REQUEST, m + " without object")
        expect(conn.call("devStorage." + m, object=77), False, ERR_UNKNOWN, m)

    listed(conn, "FtpTest", FTP_METHODS)
    for obj in ({}, {"object": 77}):
        expect(conn.call("FtpTest.checkAuthority", {"name": "ftp"}, **obj), False, ERR_INVALID_PARAM, "checkAuthority")
        expect(conn.call("FtpTest.getCaps", **obj), False, ERR_INVALID_PARAM, "FtpTest.getCaps")
    conn.close()


def case_binary(a):
    """File bytes travel in the binary parts, both ways, unchanged."""
    conn = login(a)
    one = conn.call("mediaFile.factory.create", {"path": "/rec/a.dav", "type": "dav"})["result"]
    check(isinstance(one, int) and one > 0, "factory.create %r" % one)
    data = bytes(range(256)) * 300 + b"\0\xff\0"
    reply = conn.call("mediaFile.write", {"count": len(data)}, binary=data, object=one)
    expect(reply, True, what="write")
    check(reply["params"] == {"count": len(data)}, "write %r" % reply)
    reply = conn.call("mediaFile.read", object=one)
    expect(reply, True, what="read")
    check(reply["params"] == {"count": len(data)} and reply.binary == data, "read back %r" % reply["params"])
    reply = conn.call("mediaFile.write", {"count": len(data) - 1}, binary=data, object=one)
    expect(reply, False, ERR_INVALID_PARAM, "count one short")
    reply = conn.call("mediaFile.write", binary=b"x", object=one)
    expect(reply, False, ERR_INVALID_PARAM, "no count with one byte")
    # No count and no data: 0 = 0, written.
    reply = conn.call("mediaFile.write", object=one)
    expect(reply, True, what="empty write")
    check(reply["params"] == {"count": 0}, "empty write %r" % reply)
    reply = conn.call("mediaFile.read", object=one)
    check(reply["params"] == {"count": 0} and reply.binary == b"", "empty read %r" % reply)
    conn.close()


def next_record_info(conn):
    while True:
        msg = conn.notification()
        if msg.get("method") == "client.notifyRecordInfo":
            return msg


def case_recordinfo(a):
    """Subscriptions over the test's storage, which takes commands as the
    file names of "storage.markFile": "fire" sends an event through its
    first attached procedure, "refuse" and "accept" switch detaching."""
    conn = login(a)
    S = "storage."
    expect(conn.call(S + "attachRecordInfo", {"proc": 7}, id=40), True, what="proc 7")
    expect(conn.call(S + "attachRecordInfo", {"proc": 7}, id=41), True, what="proc 7 again")
    expect(conn.call(S + "attachRecordInfo", {"proc": 0}, id=42), True, what="proc 0")
    expect(conn.call(S + "markFile", {"fileName": "fire"}), True, what="fire")
    first = next_record_info(conn)
    second = next_record_info(conn)
    check(first == {"method": "client.notifyRecordInfo", "callback": 7, "params": {"SID": 513, "info": {"n": 1}},
                    "id": 40, "session": conn.session}, "first %r" % first)
    check(second == {"method": "client.notifyRecordInfo", "params": {"SID": 514, "info": {"n": 1}},
                     "id": 42, "session": conn.session}, "second %r" % second)
    expect(conn.call(S + "detachRecordInfo", {"proc": 7}), True, what="first detach")
    expect(conn.call(S + "detachRecordInfo", {"proc": 7}), True, what="second detach")
    expect(conn.call(S + "detachRecordInfo", {"proc": 7}), False, ERR_UNKNOWN, "third detach")
    expect(conn.call(S + "detachRecordInfo", {"proc": 0}), False, ERR_UNKNOWN, "proc 0 never matches")
    expect(conn.call(S + "attachRecordInfo", {"proc": 9}, id=43), True, what="proc 9")
    expect(conn.call(S + "markFile", {"fileName": "refuse"}), True, what="refuse")
    expect(conn.call(S + "detachRecordInfo", {"proc": 9}), False, ERR_UNKNOWN, "refused detach")
    expect(conn.call(S + "markFile", {"fileName": "accept"}), True, what="accept")
    expect(conn.call(S + "detachRecordInfo", {"proc": 9}), True, what="detach tried again")
    # Left for the session's end: the record of proc 0 and this one.
    expect(conn.call(S + "attachRecordInfo", {"proc": 11}, id=44), True, what="proc 11")
    expect(conn.call(S + "markFile", {"fileName": "fire"}), True, what="fire again")
    check(next_record_info(conn)["params"]["SID"] == 514, "proc 0 first")
    check(next_record_info(conn)["params"]["SID"] == 516, "then proc 11")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
