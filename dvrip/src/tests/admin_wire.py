#!/usr/bin/env python3
"""Independent DVRIP client for the administration commands: users and
groups (0xA6, reply 0xB5), upgrade (0xC7, reply 0xBA), list download (0xD2)
and upload (0xD1), device tests (0x62).

Written from the message layouts: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes) and the texts of each command.

usage: admin_wire.py PORT USER PASSWORD DIR SCENARIO [ARG...]
(the scenario frame of tests/pylib/scenario_client.py).
"""
import hashlib
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
import scenario_client  # noqa: E402
from dvrip_msg import check, header, read_message  # noqa: E402
from scenario_client import WAIT, connect, sync  # noqa: E402,F401


def login(rcvbuf=None):
    return scenario_client.login(rcvbuf=rcvbuf)[0]


def le32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def params_of(pairs):
    out = {}
    for at, data in pairs:
        for i, c in enumerate(data):
            out[at + i] = c
    return out


def probe(s, what):
    """A network test (0x62 test 1) is always answered: once its reply is
    read, everything sent before it was handled and answered."""
    s.sendall(header(0x62, params={8: 1}))
    h, _ = read_message(s)
    check(h[0] == 0x62 and h[8] == 1, "%s: the next reply is not the probe's: %s" % (what, h.hex()))


# --- users and groups ---------------------------------------------------------

def account(s, op, text=b"", code=None):
    if isinstance(text, str):
        text = text.encode()
    s.sendall(header(0xA6, ext=text, params={8: op}))
    h, ext = read_message(s)
    check(h[0] == 0xB5 and h[3] == 0x68 and h[8] == op, "0xA6 op %d: %s" % (op, h.hex()))
    if code is not None:
        check(h[12] == code, "0xA6 op %d %r: code %d, not %d" % (op, text, h[12], code))
    check(h[9] == 0 and le32(h, 4) == len(ext), "0xA6 op %d: plain reply %s" % (op, h.hex()))
    return h[12], ext.decode()


def scenario_account_system():
    s = login()
    account(s, 1, code=3)
    account(s, 10, "admin:a:b", code=1)
    account(s, 10, "admin:old:new1:new2", code=9)
    # Changes this device cannot store are refused, not claimed done; a
    # modification of the one account is stored (its name, here unchanged).
    account(s, 10, "admin:" + PASSWORD + ":n:n", code=3)
    for op, text in ((2, "3:g:1:m"), (3, "g"), (4, "g:3:g2:1:m"), (6, "5:bob:pw:1:1:m"), (7, "bob")):
        account(s, op, text, code=3)
    account(s, 8, USER + ":1:" + USER + ":x:0::m", code=0)
    login().close()
    account(s, 5, code=3)
    account(s, 9, code=3)
    # Operations 0 and 11 are not answered.
    s.sendall(header(0xA6, params={8: 0}))
    s.sendall(header(0xA6, params={8: 11}))
    account(s, 1, code=3)


def scenario_account_fake():
    s = login()
    code, text = account(s, 1, code=0)
    check(text == "1:ShutDown:ShutDown&&2:Monitor:Monitor&&3:Account:Account", "authority list %r" % text)
    code, text = account(s, 9, code=0)
    check(text == "1:admin:******:1:2, 3:m:1&&2:bob:******:2::x:0", "users %r" % text)
    code, text = account(s, 9, "bob", code=0)
    check(text == "2:bob:******:2::x:0", "one user %r" % text)
    code, text = account(s, 5, code=0)
    check(text == "1:admin:1, 2, 3:all&&2:user::", "groups %r" % text)
    code, text = account(s, 5, "user", code=0)
    check(text == "2:user::", "one group %r" % text)
    # Six fields keep "Sharable", seven set it; the password is never taken.
    account(s, 8, "bob:2:bob:new:1:1, 3:six", code=0)
    account(s, 8, "bob:2:bobby:new:2: 2 ,99999999, 0 :seven:1", code=0)
    account(s, 8, "nobody:2:x:y:1:1:m", code=4)
    account(s, 6, "7:carl:pw:2:1:memo:1", code=0)
    # The user manager's own error numbers.
    account(s, 6, "8:weak:pw:2:1:memo", code=13)
    account(s, 2, "9:refused:1:m", code=42)
    account(s, 10, "bob:old:n:n", code=0)


def scenario_account_rights():
    # The session's user lacks the right "Account".
    s = login()
    account(s, 10, USER + ":old:n:n", code=0)
    account(s, 10, "bob:old:n:n", code=14)
    account(s, 2, "3:g:1:m", code=14)
    account(s, 8, "bob:2:bob:x:2::m", code=14)
    # His own record: the memo, not his group or rights.
    account(s, 8, USER + ":1:" + USER + ":x:1:2, 3:mine", code=0)
    account(s, 8, USER + ":1:" + USER + ":x:2:2, 3:mine", code=14)
    account(s, 8, USER + ":1:" + USER + ":x:1:1, 2, 3:mine", code=14)
    account(s, 1, code=0)
    # Nor may he upgrade the device.
    upgrade_start(s)
    h, _ = read_message(s)
    expect = bytearray(32)
    expect[0], expect[3], expect[24] = 0xBA, 0x68, 15
    check(h == bytes(expect), "upgrade without the right: %s" % h.hex())


def flip(data):
    return bytes((~b) & 0xFF for b in data)


def scenario_account_cipher():
    s = login()
    envelope = b"FLIP\r\n" + struct.pack("<H", 1) + b"p" + flip(b"bob")
    total = len(envelope)
    first, second = envelope[:5], envelope[5:]
    for index, piece in enumerate((first, second)):
        p = {8: 9, 9: 1, 15: index}
        p.update({16 + i: (total >> (8 * i)) & 0xFF for i in range(4)})
        p.update({20 + i: c for i, c in enumerate(b"\x11\x22\x33\x44")})
        s.sendall(header(0xA6, ext=piece, params=p))
    h, ext = read_message(s)
    check(h[0] == 0xB5 and h[8] == 9 and h[12] == 0 and h[9] == 1 and h[15] == 0, "enciphered reply %s" % h.hex())
    check(h[20:24] == b"\x11\x22\x33\x44" and le32(h, 16) == len(ext), "reply pieces %s" % h.hex())
    check(flip(ext) == b"2:bob:******:2::x:0", "deciphered %r" % flip(ext))


# --- upgrade ----------------------------------------------------------------

def upgrade_start(s, tag=0x5A):
    s.sendall(header(0xC7, params=params_of([(10, b"start")]) | {8: tag}))


def expect_start_reply(s, tag=0x5A):
    h, ext = read_message(s)
    expect = bytearray(32)
    expect[0], expect[3], expect[8] = 0xBA, 0x68, tag
    expect[9:15] = b"start\x00"
    check(h == bytes(expect) and ext == b"", "start reply %s" % h.hex())


def upgrade_end(s):
    s.sendall(header(0xC7, params=params_of([(10, b"End")])))


def scenario_upgrade_file():
    s = login()
    upgrade_start(s)
    expect_start_reply(s)
    sent = b""
    for n in (3000, 1, 70000):
        piece = os.urandom(n)
        sent += piece
        s.sendall(header(0xC7, ext=piece))
    upgrade_end(s)
    probe(s, "after the end")
    with open(os.path.join(DIR, "Upgrade", "LibTest.exe"), "rb") as f:
        check(hashlib.sha256(f.read()).digest() == hashlib.sha256(sent).digest(), "upgrade file differs")


def start_until_answered(s, what):
    """The close of another connection is handled in its own time."""
    deadline = time.time() + WAIT
    while True:
        upgrade_start(s)
        probe_sent = header(0x62, params={8: 1})
        s.sendall(probe_sent)
        h, _ = read_message(s)
        if h[0] == 0xBA:
            check(h[9:15] == b"start\x00", "%s: %s" % (what, h.hex()))
            read_message(s)  # the probe's reply
            return
        check(h[0] == 0x62, "%s: %s" % (what, h.hex()))
        check(time.time() < deadline, what + ": the upgrade stays taken")
        time.sleep(0.05)


def scenario_upgrade_lock():
    a, b = login(), login()
    upgrade_start(a)
    expect_start_reply(a)
    upgrade_start(b)
    probe(b, "a second session's start")
    # An end right after the start cancels and frees the upgrade.
    upgrade_end(a)
    probe(a, "empty end")
    upgrade_start(b, 0x11)
    expect_start_reply(b, 0x11)
    upgrade_start(a)
    probe(a, "start while the other session holds it")
    # The holder's connection ends: the upgrade is free again.
    b.close()
    start_until_answered(a, "start after the holder left")


def scenario_upgrade_timeout():
    s = login()
    upgrade_start(s)
    expect_start_reply(s)
    sync("started")
    s.sendall(header(0xC7, ext=b"late data"))
    upgrade_end(s)
    probe(s, "after the time-out")


def scenario_upgrade_events():
    s = login()
    upgrade_start(s)
    expect_start_reply(s)
    s.sendall(header(0xC7, ext=b"package"))
    upgrade_end(s)
    probe(s, "after the end")
    sync("executed")
    h, _ = read_message(s)
    check(h[0] == 0xBA and h[24] == 2 and h[26] == 37 and h[9:15] == bytes(6), "progress %s" % h.hex())
    h, _ = read_message(s)
    check(h[0] == 0xBA and h[9:15] == b"right\x00", "success %s" % h.hex())
    upgrade_start(s)
    expect_start_reply(s)
    sync("again")
    h, _ = read_message(s)
    check(h[0] == 0xBA and h[9:15] == b"error\x00", "failure %s" % h.hex())
    upgrade_start(s)
    expect_start_reply(s)


# --- list files ---------------------------------------------------------------

TAG = b"\x01\x02\x03\x04"


def upload(s, op, ext=b"", expect=None, what=""):
    s.sendall(header(0xD1, ext=ext, params={8: op, 9: 1} | {12 + i: c for i, c in enumerate(TAG)}))
    h, body = read_message(s)
    check(h[0] == 0xD1 and h[3] == 0x68 and h[9] == 1 and h[12:16] == TAG and body == b"",
          "0xD1 %s: %s" % (what, h.hex()))
    if expect is not None:
        check((h[8], h[10]) == expect, "0xD1 %s: %d/%d, not %d/%d" % ((what, h[8], h[10]) + expect))
    return h


def describe(kind, length=10, action="Cover"):
    return ("Type:%s\r\nAction:%s\r\nFileLength:%s\r\n\r\n" % (kind, action, length)).encode()


def upload_whole(s, kind, parts, result):
    upload(s, 0, describe(kind, sum(len(p) for p in parts)), (0, 1), "describe")
    for p in parts:
        upload(s, 1, p, (1, 1), "data")
    h = upload(s, 2, b"", (2, 3), "end")
    check(le32(h, 16) == 240000, "end %s" % h.hex())
    h, _ = read_message(s)
    check(h[0] == 0xD1 and (h[8], h[10]) == (3, result) and le32(h, 16) == 240000 and h[12:16] == TAG,
          "load result %s" % h.hex())


def scenario_upload(kind, result):
    s = login()
    upload_whole(s, kind, [b"0123", b"456789"], int(result))


def scenario_upload_short(kind):
    s = login()
    upload(s, 0, describe(kind, 10), (0, 1), "describe")
    upload(s, 1, b"012345678", (1, 1), "9 bytes")
    upload(s, 1, b"9ab", (1, 14), "data beyond the length")
    upload(s, 2, b"", (2, 14), "end after 9 of 10")
    probe(s, "no load result")


def scenario_upload_writefail(kind):
    s = login()
    upload(s, 0, describe(kind, 10), (0, 1), "describe")
    upload(s, 1, b"0123", (1, 1), "data")
    upload(s, 1, b"456789", (1, 14), "data the file refuses")
    upload(s, 2, b"", (2, 14), "end of an incomplete file")
    probe(s, "no load result")


def describe_until(s, kind, what):
    deadline = time.time() + WAIT
    while True:
        h = upload(s, 0, describe(kind, 4), what=what)
        if h[10] == 1:
            return
        check(h[10] == 11, "%s: %s" % (what, h.hex()))
        check(time.time() < deadline, what + ": the upload stays taken")
        time.sleep(0.05)


def scenario_upload_lock(kind):
    a, b = login(), login()
    upload(a, 0, describe(kind, 4), (0, 1), "first describe")
    upload(b, 0, describe(kind, 4), (0, 11), "second connection")
    upload(b, 1, b"0123", (1, 14), "data of another connection")
    upload(b, 2, b"", (2, 14), "end of another connection")
    upload(b, 0, describe(kind, 4), (0, 11), "after another's end")
    upload(a, 0, describe(kind, 4), (0, 11), "repeated describe")
    upload(a, 1, b"0123", (1, 1), "data")
    upload(a, 2, b"", (2, 3), "end")
    h, _ = read_message(a)
    check((h[8], h[10]) == (3, 16), "load result %s" % h.hex())
    upload(b, 0, describe(kind, 4), (0, 1), "after the load result")
    upload(a, 0, describe(kind, 4), (0, 11), "while the other uploads")
    b.close()
    describe_until(a, kind, "after the owner left")


def scenario_upload_paths(kind):
    s = login()
    for ext in (describe("../WhiteListEsc"), describe("/tmp/WhiteListAbs"), describe("WhiteList/../y"),
                describe("Nothing"), describe("WhiteListAct", action="Move"), describe("WhiteListLen", 0),
                describe("WhiteListLen", -5), describe("WhiteListLen", 1 << 30),
                b"Type:WhiteList\r\nAction:Cover\r\nFileLength:4\r\nMore:x\r\n\r\n",
                b"Type:WhiteList\r\nAction:Cover\r\nFileLength:4\r\n"):
        upload(s, 0, ext, (0, 10), repr(ext))
    # The refusals left the upload free.
    upload(s, 0, describe(kind, 4), (0, 1), "after the refusals")


def download_start(s, text):
    s.sendall(header(0xD2, ext=text, params={8: 0, 9: 1} | {12 + i: c for i, c in enumerate(TAG)}))
    h, body = read_message(s)
    check(h[0] == 0xD2 and h[3] == 0x68 and h[8] == 0 and h[9] == 1 and h[12:16] == TAG and body == b"",
          "0xD2 start %s" % h.hex())
    return h


def read_download(s):
    """(announced length, chunks as (offset, bytes), end total)."""
    h, text = read_message(s)
    check(h[0] == 0xD2 and h[8] == 3 and h[10] == 8 and le32(h, 16) == 100000, "announcement %s" % h.hex())
    announced = int(text.decode().split("FileLength:")[1].split("\r\n")[0])
    chunks = []
    while True:
        h, body = read_message(s)
        check(h[0] == 0xD2 and h[8] == 1 and h[12:16] == TAG, "chunk %s" % h.hex())
        if h[10] == 4:
            check(body == b"", "end notice %s" % h.hex())
            return text, announced, chunks, le32(h, 16)
        check(h[10] == 5, "chunk %s" % h.hex())
        chunks.append((le32(h, 16), body))


def pattern(n):
    return bytes(i % 251 for i in range(n))


def scenario_download(kind):
    s = login()
    h = download_start(s, ("Type:%s\r\n\r\n" % kind).encode())
    check(h[10] == 10 and le32(h, 16) == 100000, "start accepted %s" % h.hex())
    text, announced, chunks, total = read_download(s)
    check(text == b"Type:WhiteList\r\nFileLength:2500\r\n\r\n", "announcement %r" % text)
    check([(o, len(b)) for o, b in chunks] == [(0, 1024), (1024, 1024), (2048, 452)], "chunks %r" %
          [(o, len(b)) for o, b in chunks])
    check(total == 2500 and b"".join(b for _, b in chunks) == pattern(2500), "file contents")


def scenario_download_refusals(kind):
    s = login()
    s.sendall(header(0xD2, params={8: 1, 9: 1}))
    h, _ = read_message(s)
    check((h[8], h[10]) == (2, 7), "stop before a start %s" % h.hex())
    for text in (b"Type:../" + kind.encode() + b"\r\n\r\n", b"Type:" + kind.encode() + b"\r\n",
                 b"Type:Nothing\r\n\r\n", b"Kind:WhiteList\r\n\r\n"):
        h = download_start(s, text)
        check(h[10] == 3, "start %r refused: %s" % (text, h.hex()))
    # Without a record updater (or when it fails) the export fails.
    h = download_start(s, ("Type:%s\r\n\r\n" % kind).encode())
    check(h[10] == 10, "start accepted %s" % h.hex())
    h, text = read_message(s)
    check((h[8], h[10]) == (3, 9) and text == b"Type:WhiteList\r\nFileLength:0\r\n\r\n",
          "export failed %s %r" % (h.hex(), text))


def scenario_download_stop(kind):
    s = login()
    h = download_start(s, ("Type:%s\r\n\r\n" % kind).encode())
    check(h[10] == 10, "start accepted %s" % h.hex())
    s.sendall(header(0xD2, params={8: 1, 9: 1}))
    h, _ = read_message(s)
    check((h[8], h[10]) == (2, 6), "stop while exporting %s" % h.hex())
    sync("stopped")
    text, announced, chunks, total = read_download(s)
    check(chunks == [] and total == 0, "sent after the stop: %d chunks, total %d" % (len(chunks), total))


def scenario_download_stall(kind):
    s = login(rcvbuf=4096)
    h = download_start(s, ("Type:%s\r\n\r\n" % kind).encode())
    check(h[10] == 10, "start accepted %s" % h.hex())
    sync("stalled")
    # The transfer gave up while nothing was read: what it queued comes now,
    # and a probe sent behind it marks the end (its reply is queued after the
    # last chunk), however slowly a loaded machine delivers the rest.
    h, text = read_message(s)
    check(h[0] == 0xD2 and h[8] == 3 and h[10] == 8, "announcement %s" % h.hex())
    announced = int(text.decode().split("FileLength:")[1].split("\r\n")[0])
    s.sendall(header(0x62, params={8: 1}))
    chunks, total = [], None
    while True:
        h, body = read_message(s)
        if h[0] == 0x62:
            check(h[8] == 1, "probe reply %s" % h.hex())
            break
        check(h[0] == 0xD2 and h[8] == 1 and h[10] in (4, 5), "chunk %s" % h.hex())
        if h[10] == 5:
            chunks.append((le32(h, 16), body))
        else:
            total = le32(h, 16)
    sent = sum(len(b) for _, b in chunks)
    check(sent < announced, "the whole file of %d came to a peer that did not read" % announced)
    check(total is None or total == sent, "end notice counts %s, %d bytes came" % (total, sent))
    check(all(o == sum(len(b) for _, b in chunks[:i]) for i, (o, _) in enumerate(chunks)), "chunk offsets")


# --- device tests -------------------------------------------------------------

def devtest(s, test, ext=b""):
    s.sendall(header(0x62, ext=ext, params={8: test}))
    h, body = read_message(s)
    check(h[0] == 0x62 and h[3] == 0x68 and h[8] == test, "0x62 test %d: %s" % (test, h.hex()))
    return h, body


def scenario_devtest_system():
    s = login()
    for test, result in ((1, 1), (2, 1)):
        h, _ = devtest(s, test)
        check(h[9] == result and le32(h, 4) == 0, "test %d: %s" % (test, h.hex()))
    h, _ = devtest(s, 3, bytes(120))
    check(h[9] == 0, "FTP test: %s" % h.hex())
    # Not answered: an FTP record of 119 bytes, test 5, a DDNS test without
    # a DDNS client.
    s.sendall(header(0x62, ext=bytes(119), params={8: 3}))
    s.sendall(header(0x62, params={8: 5}))
    s.sendall(header(0x62, ext=b"Protocol:RURIDU\r\n", params={8: 4}))
    probe(s, "unanswered tests")


DDNS_BAD = b"Protocol:RURIDU\r\nAddress:10.1.2.3\r\nPort:1234567\r\nHostName:bad\r\nUserName:u\r\nPassword:p\r\n"


def scenario_devtest_fakes():
    s = login()
    h, _ = devtest(s, 1)
    check(h[9] == 0, "network test %s" % h.hex())
    h, _ = devtest(s, 2)
    check(h[9] == 0, "snapshot test %s" % h.hex())
    h, body = devtest(s, 4, DDNS_BAD)
    check(h[9] == 1 and le32(h, 4) == len(DDNS_BAD) and body == DDNS_BAD, "DDNS failure %s %r" % (h.hex(), body))
    h, body = devtest(s, 4, b"HostName:good\r\n")
    check(h[9] == 0 and body == b"", "DDNS success %s" % h.hex())


# --- the running program ------------------------------------------------------

def scenario_e2e():
    s = login()
    account(s, 1, code=3)
    account(s, 10, USER + ":" + PASSWORD + ":new1:new2", code=9)
    h = download_start(s, b"Type:WhiteList\r\n\r\n")
    check(h[10] == 10 and le32(h, 16) == 100000, "download start %s" % h.hex())
    h, text = read_message(s)
    check((h[0], h[8], h[10]) == (0xD2, 3, 9) and text == b"Type:WhiteList\r\nFileLength:0\r\n\r\n",
          "export without a record updater %s %r" % (h.hex(), text))
    upload(s, 0, describe("../WhiteList"), (0, 10), "a type that leaves the folder")
    h, _ = devtest(s, 3, bytes(120))
    check(h[9] == 0, "FTP test %s" % h.hex())


if __name__ == "__main__":
    scenario_client.main(globals())
