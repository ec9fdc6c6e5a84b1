#!/usr/bin/env python3
"""JSON-RPC client for the RPC host tests and the program's first start,
over tests/pylib/rpc_session.py (command line there).
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, code, expect, login, message, open_content, run_cases, secure_params  # noqa: E402
from zvip import ERR_INTERNAL, ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_METHOD_NOT_FOUND, ERR_NOT_IMPLEMENTED  # noqa: E402


def case_dvrip(a):
    with open(a.expect) as f:
        expected = json.load(f)
    conn = login(a)
    reply = conn.call("configManager.getConfig", {"name": "DVRIP"})
    check(reply.get("result") is True, "getConfig DVRIP %r" % reply)
    check(reply["params"]["table"] == expected["DVRIP"], "DVRIP table %r" % reply["params"]["table"])
    check(reply.get("session") == conn.session and "error" not in reply, "reply frame %r" % reply)

    reply = conn.call("configManager.getConfig", {"name": "Service"})
    table = reply["params"]["table"]
    check(reply.get("result") is True and table["Name"] == expected["Service"]["Name"], "Service %r" % reply)
    check(table["Password"] != expected["Service"]["Password"], "Service password in the clear")

    # Acknowledged, not stored.
    reply = conn.call("configManager.setConfig", {"name": "DVRIP", "table": {"TCPPort": 1}})
    check(reply.get("result") is True and reply["params"]["options"] is None, "setConfig %r" % reply)
    reply = conn.call("configManager.getConfig", {"name": "DVRIP"})
    check(reply["params"]["table"] == expected["DVRIP"], "DVRIP changed by a remote set")

    first = conn.call("configManager.factory.instance")
    check(isinstance(first.get("result"), int) and first["result"] > 0, "factory.instance %r" % first)
    reply = conn.call("configManager.getConfig", {"name": "DVRIP"}, object=first["result"] + 1)
    check(reply.get("result") is False and code(reply) == ERR_INVALID_REQUEST, "wrong object %r" % reply)
    reply = conn.call("configManager.getConfig", {"name": ""})
    check(code(reply) == ERR_INVALID_PARAM, "empty name %r" % reply)
    reply = conn.call("configManager.attach", {"name": "Encode"})
    check(reply.get("result") is False and code(reply) == ERR_NOT_IMPLEMENTED, "local attach %r" % reply)
    reply = conn.call("configManager.detach", {"name": "Encode"})
    check(reply.get("result") is False and code(reply) == 0x1007FFFF, "local detach %r" % reply)
    # The secure read of a default: the local store has none. (The whole
    # program's run has no key of the test's to encipher with.)
    if a.cert:
        wire, key = secure_params({"name": "DVRIP"}, a.cert)
        reply = conn.call("configManager.secGetDefault", wire)
        expect(reply, False, ERR_NOT_IMPLEMENTED, "secGetDefault")
        check(set(reply["params"]) == {"content"}, "secGetDefault params %r" % reply)
        check(open_content(reply["params"]["content"], key) == {"table": None}, "secGetDefault content %r" % reply)
    reply = conn.call("configManager.secGetDefault", {"name": "DVRIP"})
    expect(reply, False, ERR_INTERNAL, "secGetDefault in the clear")
    check("params" not in reply, "plain secGetDefault %r" % reply)
    reply = conn.call("configManager.listMethod")
    methods = reply["params"]["method"]
    check(len(methods) == 27 and methods[0] == "configManager.factory.instance"
          and methods[-1] == "configManager.listMethod", "listMethod %r" % methods)

    # A second session sees the same store under the same object id.
    other = login(a)
    reply = other.call("configManager.factory.instance")
    check(reply.get("result") == first["result"], "object id per session %r" % reply)
    other.sock.close()
    conn.sock.close()


def case_subscribe(a):
    conn = login(a)
    one = conn.call("configManager.attach", {"name": "Encode", "proc": 1})
    two = conn.call("configManager.attach", {"name": "Encode", "proc": 2})
    check(one.get("result") is True and one["params"]["SID"] == 513, "attach %r" % one)
    check(two["params"]["SID"] == 513, "second attach %r" % two)
    reply = conn.call("configManager.attach", {"name": "Encode"}, id=0)
    check(code(reply) == ERR_INVALID_PARAM, "attach without id %r" % reply)

    reply = conn.call("configManager.setConfig", {"name": "Encode", "table": {"Rate": 25}, "channel": 1})
    check(reply.get("result") is True, "setConfig %r" % reply)
    seen = [conn.notification(), conn.notification()]
    for n, proc, rid in zip(seen, (1, 2), (one["id"], two["id"])):
        check(n.get("method") == "client.notifyConfigChange", "notification %r" % n)
        check(n["params"] == {"SID": 513, "name": "Encode[1]", "table": {"Rate": 25}}, "params %r" % n)
        check(n.get("callback") == proc and n.get("id") == rid, "target %r" % n)
        check(n.get("session") == conn.session, "session %r" % n)

    # Secrets stay masked in notifications as well.
    conn.call("configManager.attach", {"name": "Service", "proc": 3})
    conn.call("configManager.setConfig", {"name": "Service", "table": {"Name": "admin", "Password": "Zq9-new"}})
    n = conn.notification()
    check(n["params"]["name"] == "Service" and n["params"]["table"]["Password"] != "Zq9-new", "masked %r" % n)

    # A secure read of a default answers the table enciphered, its secrets
    # masked as well; the object check runs on the deciphered request.
    wire, key = secure_params({"name": "Service"}, a.cert)
    reply = conn.call("configManager.secGetDefault", wire)
    expect(reply, True, what="secGetDefault")
    check(open_content(reply["params"]["content"], key) == {"table": {"Name": "admin", "Password": "******"}},
          "secGetDefault content %r" % reply)
    wire, key = secure_params({"name": "Service"}, a.cert)
    reply = conn.call("configManager.secGetDefault", wire, object=1)
    expect(reply, False, ERR_INVALID_REQUEST, "secGetDefault of another object")
    check("params" not in reply, "secGetDefault of another object %r" % reply)

    check(conn.call("configManager.detach", {"name": "Encode", "proc": 1}).get("result") is True, "detach 1")
    conn.sock.close()


def case_subscribe_rules(a):
    """The bookkeeping behind "configManager.attach" and "detach" over the
    test's configuration manager, whose table "FakeControl" {"refuseDetach"}
    makes it keep the procedures it is asked to give back."""
    conn = login(a)
    encode = conn.call("configManager.attach", {"name": "Encode", "proc": 1})
    check(encode.get("result") is True and encode["params"]["SID"] == 513, "attach %r" % encode)
    # A name with a channel suffix is attached as it came, but a change is
    # looked up by its base name: it never reaches that subscription.
    suffixed = conn.call("configManager.attach", {"name": "Encode[1]", "proc": 2})
    check(suffixed.get("result") is True and suffixed["params"]["SID"] == 514, "attach Encode[1] %r" % suffixed)

    def change(table, count):
        """The notifications of one change: `count` of them, then none
        before the reply to a second call."""
        conn.pending = []
        reply = conn.call("configManager.setConfig", {"name": "Encode", "table": table, "channel": 1})
        check(reply.get("result") is True, "setConfig %r" % reply)
        seen = [conn.notification() for _ in range(count)]
        conn.call("configManager.getConfig", {"name": "Encode"})
        seen += conn.pending
        conn.pending = []
        return [(n.get("method"), n["params"].get("SID"), n.get("callback")) for n in seen]

    got = change({"Rate": 1}, 1)
    check(got == [("client.notifyConfigChange", 513, 1)], "one notification %r" % got)
    expect(conn.call("configManager.detach", {"name": "Other", "proc": 1}), False, ERR_UNKNOWN, "never attached")

    def refuse(on):
        reply = conn.call("configManager.setConfig", {"name": "FakeControl", "table": {"refuseDetach": on}})
        check(reply.get("result") is True, "FakeControl %r" % reply)

    # Kept by the manager: the detach fails, the subscription stays and a
    # later detach tries again.
    refuse(True)
    expect(conn.call("configManager.detach", {"name": "Encode", "proc": 1}), False, ERR_UNKNOWN, "refused")
    got = change({"Rate": 2}, 1)
    check(got == [("client.notifyConfigChange", 513, 1)], "still subscribed %r" % got)
    refuse(False)
    expect(conn.call("configManager.detach", {"name": "Encode", "proc": 1}), True, what="detach again")
    got = change({"Rate": 3}, 0)
    check(got == [], "detached %r" % got)
    expect(conn.call("configManager.detach", {"name": "Encode", "proc": 1}), False, ERR_UNKNOWN, "detached twice")
    conn.close()


def case_groups(a):
    first = login(a)
    second = login(a)
    for c in (first, second):
        check(c.call("configManager.getConfig", {"name": "DVRIP"}).get("result") is True, "getConfig")
    print("ready", flush=True)
    deadline = time.time() + 120
    while not os.path.exists(a.go):
        check(time.time() < deadline, "no go signal")
        time.sleep(0.05)
    first.sock.close()
    second.sock.close()


def case_late_kit(a):
    """Logged in before the test adds "kitThing" to the group "media": the
    name is unknown, then found once the test says go."""
    conn = login(a)
    expect(conn.call("kitThing.real"), False, ERR_METHOD_NOT_FOUND, "before the service exists")
    open(a.go + ".ready", "w").close()
    deadline = time.time() + 120
    while not os.path.exists(a.go):
        check(time.time() < deadline, "no go signal")
        time.sleep(0.05)
    reply = conn.call("kitThing.real")
    check(reply.get("result") == 1.5, "a service added to its group later %r" % reply)
    conn.close()


def case_services(a):
    """The media and storage services a client of a freshly started device
    reaches."""
    conn = login(a)
    made = conn.call("devVideoInput.factory.instance", {"channel": 0})
    check(isinstance(made.get("result"), int) and made["result"] > 0, "devVideoInput instance %r" % made)
    reply = conn.call("devVideoInput.getMaxSize", object=made["result"])
    expect(reply, True, what="getMaxSize")
    check(reply["params"] == {"width": 1920, "hight": 1080}, "getMaxSize %r" % reply)
    finder = conn.call("mediaFileFind.factory.create")
    check(isinstance(finder.get("result"), int) and finder["result"] > 0, "mediaFileFind %r" % finder)
    conn.close()


def deep(levels):
    value = 1
    for _ in range(levels):
        value = {"a": [value]}
    return value


# Parameters no handler expects, and "object" members that name nothing.
MALFORMED_PARAMS = [[1, 2], "text", 4294967296, 1e300, -1e300, deep(100), {"channel": 1e300, "name": [],
                                                                              "table": "x", "this": -1}]
MALFORMED_OBJECTS = ["x", 4294967296, 1e300, -1, [1]]


# The codes a service answers: the RPC errors with their texts, the
# component errors (the lookups' and "not implemented") and the
# password-recovery code.
RPC_TEXTS = {
    0x10070000: "Request parse error!",
    0x10070001: "Invalid Request!",
    0x10070002: "Method not found!",
    0x10070003: "Request invalid param!",
    0x10070004: "Server internal error!",
    0x10070005: "Request Timeout!",
    0x10070006: "Client keepalive failed!",
    0x10070007: "Network error!",
    ERR_UNKNOWN: "Unknown error! error code was not set in service!",
}
KNOWN_CODES = set(RPC_TEXTS) | set(range(0x10030000, 0x10030017)) | {0x11010029}


def check_answer(what, reply):
    """A reply with a "result"; a failed one ("result" false or 0) carries an
    "error" object with a known "code" and a "message" text, the RPC errors'
    own; so does any other "error"."""
    check(isinstance(reply, dict) and "result" in reply, "%s: no result in %r" % (what, reply))
    result = reply["result"]
    failed = result is False or (type(result) is int and result == 0)
    check(not failed or "error" in reply, "%s: failed without an error %r" % (what, reply))
    if "error" not in reply:
        return
    error = reply["error"]
    check(isinstance(error, dict) and type(error.get("code")) is int and isinstance(error.get("message"), str),
          "%s: error %r" % (what, error))
    check(error["code"] in KNOWN_CODES, "%s: error 0x%X not among the expected" % (what, error["code"]))
    if error["code"] in RPC_TEXTS:
        check(error["message"] == RPC_TEXTS[error["code"]], "%s: message of %r" % (what, error))


def case_sweep(a):
    """Every method of every service answers malformed requests with a
    result and, on failure, an error of a known code; the connection
    stays."""
    conn = login(a)
    services = conn.call("system.listService")["params"]["service"]
    check("devVideoInput" in services and "mediaFileFind" in services, "services %r" % services)
    swept = 0
    for service in services:
        if service in ("system", "global"):
            continue
        listed = conn.call(service + ".listMethod")
        check(listed.get("result") is True, "%s.listMethod %r" % (service, listed))
        for method in listed["params"]["method"]:
            for params in MALFORMED_PARAMS:
                check_answer("%s %r" % (method, params), conn.call(method, params))
            for obj in MALFORMED_OBJECTS:
                check_answer("%s object %r" % (method, obj), conn.call(method, {"channel": 0}, object=obj))
            swept += 1
    check(swept >= 27 + 43 + 8, "only %d methods swept" % swept)
    reply = conn.call("devVideoInput.getCaps", {"channel": 0})
    expect(reply, True, what="after the sweep")
    conn.close()


def case_kit(a):
    """The test service of the host test: a secure method, a real "result",
    and events flowing when the client goes away."""
    conn = login(a)
    wire, key = secure_params({"value": 7}, a.cert)
    reply = conn.call("kitThing.secPoke", wire)
    expect(reply, True, what="secure poke")
    check(open_content(reply["params"]["content"], key) == {"value": 7}, "secure reply %r" % reply)
    reply = conn.call("kitThing.secPoke", {"value": 7})
    expect(reply, False, ERR_INTERNAL, "plain parameters to a secure method")
    check("params" not in reply, "plain answer %r" % reply)
    wire, key = secure_params({"value": 7}, a.cert)
    wire["salt"] = wire["salt"][2:] + wire["salt"][:2]
    expect(conn.call("kitThing.secPoke", wire), False, ERR_INTERNAL, "a salt that does not decrypt")

    reply = conn.call("kitThing.real")
    check(reply.get("result") == 1.5 and code(reply) == ERR_INTERNAL
          and message(reply) == "Server internal error!", "real result %r" % reply)
    reply = conn.call("kitThing.nothing")
    expect(reply, False, ERR_UNKNOWN, "a handler that sets no error")
    check(message(reply) == "Unknown error! error code was not set in service!", "message %r" % reply)

    reply = conn.call("kitThing.attach", {"proc": 9})
    expect(reply, True, what="attach")
    sid = reply["params"]["SID"]
    for _ in range(3):
        n = conn.notification()
        check(n.get("method") == "client.notifyThing" and n["params"]["SID"] == sid
              and n.get("callback") == 9 and n.get("id") == reply["id"], "notification %r" % n)
    print("ready", flush=True)
    # Gone while the events keep coming.
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
