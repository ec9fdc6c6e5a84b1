#!/usr/bin/env python3
"""JSON-RPC client for the service "PasswdFind" (PasswdFindServiceTest.cpp):
the contact read by any session, set enciphered by a permitted one.
Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import code, expect, login, message, run_cases, secure_params  # noqa: E402
from zvip import ERR_INTERNAL, ERR_INVALID_PARAM, ERR_INVALID_REQUEST  # noqa: E402

P = "PasswdFind."
ERR_NOT_PERMITTED = 0x11010029
CONTACT = {"contact": "owner@example.com", "mode": 1}


def set_contact(conn, a, params, **top):
    wire, _key = secure_params(params, a.cert)
    return conn.call(P + "setContact", wire, **top)


def listed(conn):
    check("PasswdFind" in conn.call("system.listService")["params"]["service"], "listService")
    reply = conn.call(P + "listMethod")
    expect(reply, True, what="listMethod")
    check(reply["params"]["method"] == [P + "setContact", P + "getContact", P + "listMethod"], "%r" % reply)


def case_absent(a):
    conn = login(a)
    listed(conn)
    expect(conn.call(P + "getContact"), False, ERR_INVALID_REQUEST, "getContact")
    expect(conn.call(P + "getContact", object=0), False, ERR_INVALID_REQUEST, "getContact object 0")
    expect(conn.call(P + "setContact", CONTACT), False, ERR_INTERNAL, "plain setContact")
    expect(set_contact(conn, a, CONTACT), False, ERR_INVALID_REQUEST, "enciphered setContact")
    conn.close()


def case_permitted(a):
    conn = login(a)
    reply = conn.call(P + "getContact")
    check(reply["result"] is True and reply["params"] == {"contact": "owner@example.com", "mode": 2}, "%r" % reply)
    expect(conn.call(P + "getContact", object=0), False, ERR_INVALID_REQUEST, "object 0")
    expect(conn.call(P + "setContact", CONTACT), False, ERR_INTERNAL, "plain")
    expect(set_contact(conn, a, CONTACT, object=0), False, ERR_INVALID_REQUEST, "enciphered with object 0")
    for params in ({"contact": "x", "mode": 0}, {"contact": "", "mode": 1}, {"contact": "x"}):
        expect(set_contact(conn, a, params), False, ERR_INVALID_PARAM, "%r" % params)
    expect(set_contact(conn, a, CONTACT), True, what="setContact")
    conn.close()


def case_refused(a):
    conn = login(a)
    for params in (CONTACT, {"mode": 0}):
        reply = set_contact(conn, a, params)
        expect(reply, False, ERR_NOT_PERMITTED, "refused %r" % params)
        check(message(reply) == "", "message %r" % reply)
    check(conn.call(P + "getContact")["result"] is True, "getContact stays open")
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
