#!/usr/bin/env python3
"""JSON-RPC client for the services of the group "storage", over
tests/pylib/rpc_session.py (command line there)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_CLASS_NOT_FOUND, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_NOT_IMPLEMENTED  # noqa: E402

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


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
