#!/usr/bin/env python3
"""JSON-RPC client for the account, system, upgrade, dock-user and locales
services of the group "manager", over tests/pylib/rpc_session.py (command
line there). The program folder is the one of --expect."""
import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, expect, login, run_cases, secure_params, try_login  # noqa: E402
from zvip import ERR_INTERNAL, ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_NOT_IMPLEMENTED  # noqa: E402

MASK = "******"


def scramble(text):
    """The stored form of a password: byte i XOR i."""
    return "".join(chr(ord(c) ^ i) for i, c in enumerate(text))


def stored_service(a):
    with open(os.path.join(os.path.dirname(a.expect), "config1")) as f:
        return json.load(f)["Service"]


def listed(conn, service):
    reply = conn.call(service + ".listMethod")
    expect(reply, True, what=service + ".listMethod")
    return reply["params"]["method"]


def expect_invalid(conn, rows, what):
    for method, params in rows:
        expect(conn.call(method, params), False, ERR_INVALID_PARAM, "%s %s %r" % (what, method, params))


def case_users(a):
    conn = login(a)
    reply = conn.call("userManager.getUserInfo", {"name": a.user})
    expect(reply, True, what="getUserInfo")
    check(reply["params"]["user"] == {"Name": a.user, "Password": MASK}, "user %r" % reply)

    U = "userManager."
    expect_invalid(conn, [
        (U + "addGroup", None), (U + "addGroup", {"group": {}}), (U + "addGroup", {"group": [1]}),
        (U + "deleteGroup", {}), (U + "deleteGroup", {"name": ""}),
        (U + "modifyGroup", {"name": "g"}), (U + "modifyGroup", {"group": {"Name": "g"}}),
        (U + "getGroupInfo", {"name": 5}),
        (U + "addUser", None), (U + "addUser", {"user": None}), (U + "addUser", {"user": {}}),
        (U + "addUser", {"user": [1]}),
        (U + "deleteUser", {"name": ""}),
        (U + "modifyUser", {"name": "", "user": {"Name": "x"}}), (U + "modifyUser", {"name": a.user, "user": {}}),
        (U + "modifyUser", {"name": a.user, "user": "x"}),
        (U + "getUserInfo", {}), (U + "getUserInfo", [a.user]),
        (U + "modifyPassword", {"pwd": "x", "pwdOld": a.password}),
        (U + "modifyPasswordByType", {"name": "", "pwd": "x"}),
    ], "invalid")
    for method in ("getUserInfoAll", "getActiveUserInfoAll", "getAuthorityList", "kickOut", "blockPeer",
                   "setDefault", "getCaps"):
        expect(conn.call(U + method), False, ERR_NOT_IMPLEMENTED, method)
    reply = conn.call(U + "getErrorNo")
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getErrorNo")
    check("params" not in reply, "getErrorNo %r" % reply)
    expect(conn.call(U + "saveFile"), True, what="saveFile of the stored account")
    methods = listed(conn, "userManager")
    check(len(methods) == 23 and methods[0] == U + "factory.instance" and methods[-1] == U + "listMethod",
          "listMethod %r" % methods)
    made = conn.call(U + "factory.instance")["result"]
    expect(conn.call(U + "getUserInfo", {"name": "x"}, object=made + 1), False, ERR_INVALID_REQUEST, "object")

    # Refused changes: an empty or a wrong password, a name nobody could
    # log in with.
    expect(conn.call(U + "modifyPassword", {"name": a.user, "pwd": "", "pwdOld": a.password}), False, ERR_UNKNOWN,
           "empty password")
    expect(conn.call(U + "modifyPassword", {"name": a.user, "pwd": "N3w", "pwdOld": "wrong"}), False, ERR_UNKNOWN,
           "wrong old password")
    expect(conn.call(U + "modifyUser", {"name": a.user, "user": {"Name": ""}}), False, ERR_UNKNOWN, "empty name")

    new = "N3w-pa55"
    conn.secrets += [new.encode(), scramble(new).encode()]
    expect(conn.call(U + "modifyPassword", {"name": a.user, "pwd": new, "pwdOld": a.password}), True,
           what="modifyPassword")
    check(stored_service(a)["Password"] == scramble(new), "stored %r" % stored_service(a))
    other = login(a, password=new)
    bad, reply = try_login(a)
    check(reply.get("result") is False, "the old password still logs in: %r" % reply)
    bad.close()
    # The other session's user manager compares with the stored password.
    expect(other.call(U + "modifyPassword", {"name": a.user, "pwd": "x", "pwdOld": a.password}), False,
           ERR_UNKNOWN, "old password in another session")

    # A record written back with the mask keeps the stored password.
    expect(conn.call(U + "modifyUser", {"name": a.user, "user": {"Name": a.user, "Password": MASK}}), True,
           what="modifyUser")
    service = stored_service(a)
    check(service["Name"] == a.user and service["Password"] == scramble(new), "after modifyUser %r" % service)
    reply = other.call(U + "getUserInfo", {"name": a.user})
    check(reply["params"]["user"] == {"Name": a.user, "Password": MASK}, "other session's user %r" % reply)

    # An added user stays in its session; the mask of another user's record
    # takes no password.
    expect(conn.call(U + "addUser", {"user": {"Name": "guest", "Password": MASK}}), False, ERR_UNKNOWN,
           "masked new user")
    expect(conn.call(U + "addUser", {"user": {"Name": "guest", "Password": "guestpw"}}), True, what="addUser")
    reply = conn.call(U + "getUserInfo", {"name": "guest"})
    check(reply["params"]["user"] == {"Name": "guest", "Password": MASK}, "added user %r" % reply)
    expect(conn.call(U + "saveFile"), False, ERR_NOT_IMPLEMENTED, "saveFile of an added user")
    check(stored_service(a)["Name"] == a.user, "the added user was stored")
    login(a, password=new).close()
    other.close()
    conn.close()


def case_magicbox(a):
    conn = login(a)
    B = "magicBox."
    made = conn.call(B + "factory.instance")["result"]
    check(isinstance(made, int) and made > 0, "factory.instance %r" % made)
    check(conn.call(B + "factory.instance")["result"] == made, "second factory.instance")
    for method in ("getDeviceType", "getDeviceClass"):
        reply = conn.call(B + method, object=made)
        expect(reply, True, what=method)
        check(reply["params"] == {"type": "DVR"}, "%s %r" % (method, reply))
    reply = conn.call(B + "getSerialNo")
    check(reply["params"]["sn"] == conn.realm[len("Login to "):], "serial %r vs %r" % (reply, conn.realm))
    reply = conn.call(B + "getProductDefinition", {"name": "MaxRemoteInputChannels"})
    expect(reply, True, what="MaxRemoteInputChannels")
    check(reply["params"]["definition"] == 8, "MaxRemoteInputChannels %r" % reply)
    reply = conn.call(B + "getProductDefinition", {"name": ""})
    check(reply["result"] is False and reply["params"] == {"definition": None}, "no name %r" % reply)
    reply = conn.call(B + "getProductDefinition", {"name": "VideoStandards"})
    expect(reply, True, what="unknown definition")
    check(reply["params"] == {"definition": None}, "unknown definition %r" % reply)
    expect(conn.call(B + "getCaps"), False, ERR_UNKNOWN, "getCaps")
    reply = conn.call(B + "needReboot")
    expect(reply, True, what="needReboot")
    check(reply["params"] == {"needReboot": 0}, "needReboot %r" % reply)
    reply = conn.call(B + "getCPUCount")
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getCPUCount")
    check("params" not in reply, "getCPUCount %r" % reply)
    reply = conn.call(B + "getSystemInfo")
    check(reply["result"] is False and reply["params"] is None, "getSystemInfo %r" % reply)
    reply = conn.call(B + "get2DCode", {"type": "QR"})
    check(reply["result"] is False and reply["params"] == {"code": ""}, "get2DCode %r" % reply)

    # "target": a device nobody resolves, or none at all (the bound box).
    expect(conn.call(B + "getSoftwareVersion", target="dev1"), False, ERR_INVALID_PARAM, "unresolved target")
    for target in (5, ""):
        reply = conn.call(B + "getSoftwareVersion", target=target)
        expect(reply, False, ERR_NOT_IMPLEMENTED, "target %r" % target)
        check(reply["params"] == {"version": None}, "version %r" % reply)

    expect_invalid(conn, [
        (B + "config", None), (B + "config", {}), (B + "config", []),
        (B + "setDeviceParam", {"type": "a", "value": "b"}), (B + "get2DCode", {"type": ""}),
        (B + "getEnv", {}), (B + "setEnv", {"name": "a"}), (B + "getBootParameter", {"names": []}),
        (B + "getBootParameter", {"names": {"a": 1}}),
    ], "invalid")
    expect(conn.call(B + "destroy", object=made + 1), False, ERR_INVALID_REQUEST, "destroy of another object")
    expect(conn.call(B + "destroy", object=made), True, what="destroy")
    expect(conn.call(B + "getDeviceType", object=made), True, what="after destroy")
    methods = listed(conn, "magicBox")
    check(len(methods) == 41 and methods[0] == B + "factory.instance" and methods[-1] == B + "needReboot",
          "listMethod %r" % methods)
    conn.close()


def append(conn, data, total, length=None):
    return conn.call("upgrader.appendData", {"length": len(data) if length is None else length,
                                             "totalLength": total}, data)


def case_upgrade(a):
    conn = login(a)
    other = login(a)
    G = "upgrader."
    path = os.path.join(os.path.dirname(a.expect), "Upgrade", "LibTest.exe")
    parts = [os.urandom(40000), b"\x00" * 7, os.urandom(1000)]
    total = sum(len(p) for p in parts)
    expect(conn.call(G + "prepare"), True, what="prepare")
    check(os.path.exists(path), "no upgrade file")
    for p in parts:
        expect(append(conn, p, total), True, what="piece of %d bytes" % len(p))
    expect(append(conn, b"x", total), False, ERR_INVALID_PARAM, "a byte past the total")
    expect(other.call(G + "execute"), False, ERR_INVALID_PARAM, "another session's execute")
    expect(conn.call(G + "execute"), True, what="execute")
    with open(path, "rb") as f:
        written = f.read()
    check(hashlib.sha256(written).hexdigest() == hashlib.sha256(b"".join(parts)).hexdigest(),
          "file of %d bytes" % len(written))

    expect(conn.call(G + "prepare"), True, what="second prepare")
    expect(append(conn, b"y" * 999, 1000, 1000), False, ERR_INVALID_PARAM, "999 bytes for 1000")
    expect(append(conn, b"y" * 10, 0), False, ERR_INVALID_PARAM, "totalLength 0")
    expect(append(conn, b"y" * 10, 256 * 1024 * 1024 + 1), False, ERR_INVALID_PARAM, "above the package cap")
    expect(append(conn, b"", 10, 0), False, ERR_INVALID_PARAM, "no bytes")
    expect(append(conn, b"y" * 10, 15), True, what="first piece")
    expect(append(other, b"z" * 5, 15), False, ERR_INVALID_PARAM, "another session's piece")
    expect(other.call(G + "cancel"), False, ERR_INVALID_PARAM, "another session's cancel")
    expect(append(conn, b"y" * 5, 15), True, what="the piece that reaches the total")
    # The other session takes the upload over with a prepare of its own.
    expect(other.call(G + "prepare"), True, what="prepare of the other session")
    expect(append(conn, b"y", 16), False, ERR_INVALID_PARAM, "piece of the session that lost the upload")
    expect(other.call(G + "cancel"), True, what="cancel")
    expect(conn.call(G + "cancel"), True, what="cancel of a free upload")

    reply = conn.call(G + "getState")
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getState")
    expect_invalid(conn, [
        (G + "setUrl", {"url": "http://x", "param": {"checkSum": "abc", "checkType": -1}}),
        (G + "setUrl", {"url": "http://x", "param": {"checkSum": 5, "checkType": 1}}),
        (G + "setUrl", {"url": "http://x", "param": {}}), (G + "setUrl", {"param": {"checkSum": "a", "checkType": 1}}),
        (G + "chooseChip", {}), (G + "setFile", {"filename": ""}), (G + "setPeripheralInfos", {"list": []}),
    ], "invalid")
    expect(conn.call(G + "setUrl", {"url": "http://x", "param": {"checkSum": "abc", "checkType": 257}}), True,
           what="setUrl")
    methods = listed(conn, "upgrader")
    check(len(methods) == 16 and methods[0] == G + "factory.instance" and methods[-1] == G + "listMethod",
          "listMethod %r" % methods)
    other.close()
    conn.close()


def case_dockuser(a):
    conn = login(a)
    D = "DockUser."
    check(listed(conn, "DockUser") == [D + m for m in ("addUser", "deleteUser", "modifyUser", "modifyPassword",
                                                        "getUserInfoAll", "listMethod")], "listMethod")
    reply = conn.call(D + "addUser", {"user": {"Name": "x", "Password": "y"}})
    expect(reply, False, ERR_INTERNAL, "plain parameters")
    check("params" not in reply, "plain answer %r" % reply)
    # Deciphered, the call reaches the handler: no such user manager here.
    wire, _key = secure_params({"name": a.user, "pwd": "n", "pwdOld": "o"}, a.cert)
    expect(conn.call(D + "modifyPassword", wire), False, ERR_INVALID_REQUEST, "enciphered call")
    for method in ("deleteUser", "getUserInfoAll"):
        expect(conn.call(D + method, {"name": "x"}), False, ERR_INVALID_REQUEST, method)
    conn.close()


def case_locales(a):
    conn = login(a)
    methods = listed(conn, "locales")
    check(len(methods) == 10 and methods[3] == "locales.SetLanguage", "listMethod %r" % methods)
    expect(conn.call("locales.factory.instance"), 0, 0x10030000, "no locales component")
    expect(conn.call("locales.getVideoStandardList"), False, ERR_INVALID_REQUEST, "getVideoStandardList")
    conn.close()


def case_account(a):
    """The program's first start: the default account masked, its password
    changed, and a login with the new one."""
    conn = login(a)
    reply = conn.call("userManager.getUserInfo", {"name": a.user})
    check(reply.get("result") is True and reply["params"]["user"] == {"Name": a.user, "Password": MASK},
          "getUserInfo %r" % reply)
    new = "e2e-N3w"
    conn.secrets += [new.encode(), scramble(new).encode()]
    expect(conn.call("userManager.modifyPassword", {"name": a.user, "pwd": new, "pwdOld": a.password}), True,
           what="modifyPassword")
    check(stored_service(a)["Password"] == scramble(new), "stored %r" % stored_service(a))
    login(a, password=new).close()
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
