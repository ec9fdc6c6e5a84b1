#!/usr/bin/env python3
"""Independent 0xF6 client for the JSON-RPC-over-DVRIP tests.

Written from the message layout: request header bytes 8..11 the request
id, 14 the number of words before the JSON, 15 the piece index, 16..19 and
20..23 the JSON and binary lengths, 24..27 the session; replies in pieces
of at most 32768 bytes with the same lengths, byte 12 the error flag and
byte 13 the reboot flag.

usage: f6_wire.py PORT USER PASSWORD SCENARIO
exit status 0 on success.
"""
import json
import os
import socket
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "pylib"))
from dvrip_msg import Failure, check, header, le32_params, read_message, text_login  # noqa: E402

HOST = "127.0.0.1"
WAIT = 30.0


def connect(source=HOST):
    return socket.create_connection((HOST, PORT), timeout=WAIT, source_address=(source, 0))


def login(source=HOST):
    s = connect(source)
    return s, text_login(s, USER, PASSWORD)


def f6_piece(reqid, session, data, json_len, bin_len, words=0, piece=0):
    params = dict(le32_params(reqid, 8))
    params[14] = words
    params[15] = piece
    params.update(le32_params(json_len, 16))
    params.update(le32_params(bin_len, 20))
    params.update(le32_params(session, 24))
    return header(0xF6, ext=data, params=params)


def call(s, reqid, session, request, json_session=None):
    if json_session is not None:
        request = dict(request, session=json_session)
    text = json.dumps(request).encode()
    s.sendall(f6_piece(reqid, session, text, len(text), 0))


def read_reply(s):
    """(first header, parsed JSON, binary) of one reply in its pieces."""
    first = None
    data = b""
    index = 0
    while True:
        h, ext = read_message(s)
        check(h[0] == 0xF6, "reply command 0x%02x" % h[0])
        check(h[15] == index, "piece index %d, wanted %d" % (h[15], index))
        check(len(ext) <= 32768, "piece of %d bytes" % len(ext))
        if first is None:
            first = h
        else:
            check(h[16:24] == first[16:24] and h[8:12] == first[8:12], "pieces disagree")
        data += ext
        index += 1
        jlen, blen = struct.unpack_from("<II", first, 16)
        if len(data) >= jlen + blen:
            check(len(data) == jlen + blen, "reply longer than announced")
            break
    text = data[:jlen]
    check(text.endswith(b"\n") and b"\n" not in text[:-1], "reply text form %r" % text[:60])
    return first, json.loads(text), data[jlen:], index


def reqid_of(h):
    return struct.unpack_from("<I", h, 8)[0]


def expect_nothing(s, what):
    s.settimeout(1.0)
    try:
        data = s.recv(1)
        check(data == b"", "%s: unexpected data %r" % (what, data))
    except socket.timeout:
        pass
    finally:
        s.settimeout(WAIT)


def scenario_calls():
    s, seq = login()
    # A request in three pieces (header words, then JSON and binary).
    text = json.dumps({"method": "test.echo", "id": 5, "session": seq, "params": {"n": 1}}).encode()
    binary = b"\x01\x02\x03"
    whole = struct.pack("<I", 0) + text + binary
    a, b = 10, 25
    s.sendall(f6_piece(77, seq, whole[:a], len(text), len(binary), words=1, piece=0))
    s.sendall(f6_piece(77, seq, whole[a:b], 0, 0, piece=1))
    s.sendall(f6_piece(77, seq, whole[b:], 0, 0, piece=2))
    h, reply, _, _ = read_reply(s)
    check(reqid_of(h) == 77 and reply["result"] is True and reply["params"] == {"n": 1}, "echo %r" % reply)
    check(reply["id"] == 5 and struct.unpack_from("<I", h, 24)[0] == seq, "echo ids %r" % reply)
    check(h[12] == 0 and h[13] == 0, "echo flags")

    # A wrong piece index and a wrong session drop the pending request; a
    # later piece of it finds nothing.
    s.sendall(f6_piece(78, seq, whole[:a], len(text), len(binary), words=1))
    s.sendall(f6_piece(78, seq, whole[a:b], 0, 0, piece=2))
    s.sendall(f6_piece(78, seq, whole[b:], 0, 0, piece=1))
    s.sendall(f6_piece(79, seq, whole[:a], len(text), len(binary), words=1))
    s.sendall(f6_piece(79, seq + 1, whole[a:], 0, 0, piece=1))
    # Lengths over any cap and near 2^32: dropped.
    s.sendall(f6_piece(80, seq, b"{", 0xFFFFFFF0, 0xFFFFFFF0, words=255))
    s.sendall(f6_piece(81, seq, b"{", 64 << 20, 0))

    # A long reply in pieces; the error and reboot flags.
    call(s, 90, seq, {"method": "test.big", "id": 6, "params": {"size": 70000}}, seq)
    h, reply, _, pieces = read_reply(s)
    check(reqid_of(h) == 90 and pieces == 3 and len(reply["params"]["blob"]) > 60000, "big reply")
    call(s, 91, seq, {"method": "test.fail", "id": 7, "params": {}}, seq)
    h, reply, _, _ = read_reply(s)
    check(reqid_of(h) == 91 and h[12] == 1 and h[13] == 1, "fail flags %d %d" % (h[12], h[13]))

    # A request without "session", or naming another: the false reply.
    call(s, 92, seq, {"method": "test.echo", "id": 8, "params": {}})
    h, reply, _, _ = read_reply(s)
    check(reqid_of(h) == 92 and reply == {"id": 8, "result": False}, "refusal %r" % reply)
    call(s, 93, seq, {"method": "test.echo", "id": 9, "params": {}}, seq + 1)
    h, reply, _, _ = read_reply(s)
    check(reqid_of(h) == 93 and reply["result"] is False, "refusal of another session %r" % reply)

    # Subscription ids: the notifications keep the attach's request id;
    # after the detach they carry 0.
    call(s, 100, seq, {"method": "test.attach", "id": 20, "params": {}}, seq)
    h, reply, _, _ = read_reply(s)
    check(reqid_of(h) == 100 and reply["result"] is True, "attach %r" % reply)
    sid = reply["params"]["SID"]
    for n in (1, 2):
        call(s, 101 + n, seq, {"method": "test.fire", "id": 30 + n, "params": {"SID": sid, "n": n}}, seq)
        got = {}
        for _ in range(2):
            h, m, _, _ = read_reply(s)
            got[m.get("method", "reply")] = (reqid_of(h), m)
        check(got["client.notifyTest"][0] == 100, "notification %d request id %r" % (n, got))
        check(got["reply"][0] == 101 + n, "fire reply %r" % got)
    call(s, 110, seq, {"method": "test.detach", "id": 20, "params": {"SID": sid}}, seq)
    h, reply, _, _ = read_reply(s)
    check(reqid_of(h) == 110, "detach reply request id %d" % reqid_of(h))
    expect_nothing(s, "after the calls")
    s.close()


def scenario_sessions():
    a, seq_a = login()
    b, seq_b = login()
    # A link of a's peer, not logged in, calls first for a's session: it
    # owns that session's client from then on.
    link = connect()
    call(link, 1, seq_a, {"method": "test.echo", "id": 1, "params": {"k": "link"}}, seq_a)
    h, reply, _, _ = read_reply(link)
    check(reqid_of(h) == 1 and reply["params"] == {"k": "link"}, "link call %r" % reply)
    # The link naming b's session in its JSON: refused.
    call(link, 2, seq_a, {"method": "test.echo", "id": 2, "params": {}}, seq_b)
    h, reply, _, _ = read_reply(link)
    check(reqid_of(h) == 2 and reply["result"] is False, "link naming b %r" % reply)
    # Header naming b's session: the gate turns it away.
    call(link, 3, seq_b, {"method": "test.echo", "id": 3, "params": {}}, seq_b)
    expect_nothing(link, "link with b's header session")
    # A link of another address: nothing.
    other = connect("127.0.0.2")
    call(other, 4, seq_a, {"method": "test.echo", "id": 4, "params": {}}, seq_a)
    expect_nothing(other, "link of another address")
    # b naming a's session: refused; b's own calls work.
    call(b, 5, seq_a, {"method": "test.echo", "id": 5, "params": {}}, seq_a)
    h, reply, _, _ = read_reply(b)
    check(reqid_of(h) == 5 and reply["result"] is False, "b naming a %r" % reply)
    call(b, 6, seq_b, {"method": "test.echo", "id": 6, "params": {"k": "b"}}, seq_b)
    h, reply, _, _ = read_reply(b)
    check(reqid_of(h) == 6 and reply["params"] == {"k": "b"}, "b call %r" % reply)
    # a's own main connection: its client belongs to the link now.
    call(a, 7, seq_a, {"method": "test.echo", "id": 7, "params": {}}, seq_a)
    expect_nothing(a, "a after its link took the client")
    call(link, 8, seq_a, {"method": "test.echo", "id": 8, "params": {"k": "again"}}, seq_a)
    h, reply, _, _ = read_reply(link)
    check(reqid_of(h) == 8 and reply["params"] == {"k": "again"}, "link again %r" % reply)
    for s in (a, b, link, other):
        s.close()


def main():
    global PORT, USER, PASSWORD
    PORT = int(sys.argv[1])
    USER, PASSWORD = sys.argv[2], sys.argv[3]
    try:
        globals()["scenario_" + sys.argv[4]]()
    except (Failure, OSError, ValueError, KeyError) as e:
        print("FAIL:", repr(e), flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
