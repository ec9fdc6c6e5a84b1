#!/usr/bin/env python3
"""Independent DVRIP login client for the login tests.

Written from the message layouts: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes), the 0xA0 login request (binary 8-byte credentials or the
"user&&password" text, byte 27 the credential coding, byte 1 the two-step
and TLS flags), the 0xB0 reply, the two-step challenge text, the 0x0A
logout, and the 0xF1 sub-connection binding.

usage: login_wire.py PORT CHANNELS USER PASSWORD KEYHEX SCENARIO
exit status 0 on success; the last line of output may carry values for the
C++ side ("SEQ <n>").
"""
import os
import socket
import ssl
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "pylib"))
import des_reference  # noqa: E402  (the DES of the login format, checked against OpenSSL)
from dvrip_msg import Failure, check, header, le32_params, read_message  # noqa: E402,F401
from login_digest import digest  # noqa: E402

HOST = "127.0.0.1"
WAIT = 30.0
# Failed logins a user may make from one address before it is locked out.
ATTEMPTS = 5


def connect(source=HOST):
    """A connection from the loopback address `source` (any of 127.0.0.0/8)."""
    s = socket.create_connection((HOST, PORT), timeout=WAIT, source_address=(source, 0))
    return s


def expect_closed(s, what):
    s.settimeout(WAIT)
    try:
        data = s.recv(1)
    except (ConnectionResetError, ssl.SSLError):
        return
    check(data == b"", "%s: connection still open (got %r)" % (what, data))


def expect_open(s, what):
    s.settimeout(0.5)
    try:
        data = s.recv(1)
        check(False, "%s: unexpected data or close (%r)" % (what, data))
    except socket.timeout:
        pass
    finally:
        s.settimeout(WAIT)


def encrypt_buffer(key, data):
    """The inverse of the login's decoder: DES (or two-key triple DES) per block."""
    key16 = (bytes(key[:16]) + bytes(16))[:16]
    k1, k2 = key16[:8], key16[8:]
    out = bytearray()
    for i in range(0, len(data), 8):
        b = data[i:i + 8]
        if len(key) <= 8:
            out += des_reference.block("login", "e", k1, b)
        else:
            out += des_reference.block("login", "e", k1, des_reference.block("login", "d", k2,
                                                                              des_reference.block("login", "e", k1, b)))
    check(des_reference.decrypt_buffer(key, bytes(out)) == data, "DES round trip")
    return bytes(out)


def pad8(text):
    raw = text.encode()
    check(len(raw) <= 8, "binary credentials hold 8 bytes")
    return raw + bytes(8 - len(raw))


def login_binary(s, user, password, coding=0, flags=0):
    u, p = pad8(user), pad8(password)
    if coding == 1:
        u, p = encrypt_buffer(KEY, u), encrypt_buffer(KEY, p)
    params = {27: coding}
    body = header(0xA0, flags=flags, params=params)
    body = body[:8] + u + p + body[24:]
    s.sendall(body)
    return read_message(s)


def login_request(text, coding=0, flags=0):
    return header(0xA0, ext=text, flags=flags, params={27: coding})


def login_text(s, text, coding=0, flags=0):
    s.sendall(login_request(text, coding, flags))
    return read_message(s)


def seq_of(h):
    return struct.unpack_from("<I", h, 16)[0]


def expect_success(h, ext, what):
    check(h[0] == 0xB0 and h[8] == 0 and h[9] == 8, "%s: result %d/%d" % (what, h[8], h[9]))
    check(seq_of(h) not in (0, 1), "%s: sequence id %d" % (what, seq_of(h)))
    check(ext == b"", "%s: reply text %r" % (what, ext))
    return seq_of(h)


def expected_success_header(seq):
    b = bytearray(32)
    b[0] = 0xB0
    b[2] = CHANNELS // 256
    b[3] = 0x68
    b[8], b[9] = 0, 8
    b[10] = CHANNELS % 256
    struct.pack_into("<I", b, 16, seq)
    b[20] = 1
    b[24], b[26] = 6, 0xF9
    b[29] = ATTEMPTS
    b[31] = 2
    return bytes(b)


def expected_failure_header(code, left=None):
    """`left`: the attempts left in byte 29 (all of them by default)."""
    b = bytearray(expected_success_header(0))
    b[8], b[9] = 1, code
    b[29] = ATTEMPTS if left is None else left
    return bytes(b)


# --- scenarios --------------------------------------------------------------

def scenario_binary():
    s = connect()
    h, ext = login_binary(s, USER, PASSWORD)
    seq = expect_success(h, ext, "binary login")
    check(h == expected_success_header(seq), "reply bytes %s" % h.hex())
    print("SEQ", seq, flush=True)
    wait_for_release()


def scenario_text():
    s = connect()
    h, ext = login_text(s, (USER + "&&" + PASSWORD).encode())
    seq = expect_success(h, ext, "text login")
    check(h == expected_success_header(seq), "reply bytes %s" % h.hex())
    # A second login on the logged-in connection answers 0/8 and the same id.
    h2, _ = login_text(s, (USER + "&&" + PASSWORD).encode())
    check(h2[8] == 0 and h2[9] == 8 and seq_of(h2) == seq, "second login %s" % h2.hex())
    # A malformed text on it still fails with code 2.
    h3, _ = login_text(s, b"no separator")
    check(h3[8] == 1 and h3[9] == 2, "malformed second login %s" % h3.hex())
    # The connection's own session outlives the refused repeat.
    print("SEQ", seq, flush=True)
    wait_for_release()
    # The password form with a trailing "&&rest" and with "Random:" after a
    # separator byte.
    for text in ((USER + "&&" + PASSWORD + "&&ignored").encode(),
                 (USER + "&&" + PASSWORD + "\nRandom:12345").encode()):
        s2 = connect()
        h4, ext4 = login_text(s2, text)
        expect_success(h4, ext4, "text form %r" % text)
        s2.close()


def scenario_failures():
    cases = [
        (b"nobody&&" + PASSWORD.encode(), 1),                   # wrong user name
        ((USER + "&&wrong").encode(), 0),                        # wrong password
        (b"no separator at all", 2),
        (b"u" * 127 + b"&&x", 1),                                # 127-byte name: checked
        (b"u" * 128 + b"&&x", 2),                                # 128 bytes: refused
        (USER.encode() + b"&&" + b"p" * 127, 0),                 # 127-byte password: checked
        (USER.encode() + b"&&" + b"p" * 128, 2),                 # 128 bytes: refused
        (USER.encode() + b"&&" + b"p" * 128 + b"&&rest", 2),
        (USER.encode() + b"&&" + b"p" * 128 + b"\nRandom:1", 2),
        (USER.encode() + b"&&Random:1", 2),                      # no room for the separator byte
    ]
    failed = {}
    for text, code in cases:
        # A wrong name or password counts against that name; a request
        # that cannot be read counts against nobody.
        name = text.split(b"&&")[0] if code in (0, 1) else b""
        failed[name] = failed.get(name, 0) + (1 if code in (0, 1) else 0)
        s = connect()
        h, ext = login_text(s, text)
        check(h == expected_failure_header(code, ATTEMPTS - failed[name]), "%r: reply %s" % (text[:40], h.hex()))
        check(ext == b"", "%r: reply text %r" % (text[:40], ext))
        s.close()


def scenario_des():
    # One step with DES-coded binary credentials.
    s = connect()
    h, ext = login_binary(s, USER, PASSWORD, coding=1)
    expect_success(h, ext, "DES-coded login")
    # Text credentials of a length that is no multiple of 8 stay as they are.
    s2 = connect()
    h2, ext2 = login_text(s2, (USER + "&&" + PASSWORD).encode(), coding=1)
    if len(USER) % 8 and len(PASSWORD) % 8:
        expect_success(h2, ext2, "uncoded text with coding 1")


def scenario_twostep():
    s = connect()
    h, ext = login_binary(s, USER, PASSWORD, coding=1, flags=0x01)
    check(h[0] == 0xB0 and h[8] == 1 and h[9] == 14, "challenge result %s" % h.hex())
    check(seq_of(h) == 0 and h[29] == 0, "challenge bytes %s" % h.hex())
    text = ext.decode()
    check(text.startswith("Realm:Login to ") and text.endswith("\r\n\r\n"), "challenge text %r" % text)
    lines = text[:-4].split("\r\n")
    realm = lines[0][len("Realm:"):]
    random = lines[1][len("Random:"):]
    check(lines[1].startswith("Random:") and random, "challenge random %r" % text)
    check(len(struct.unpack_from("<I", h, 4)) == 1 and struct.unpack_from("<I", h, 4)[0] == len(ext), "length")
    other = "0" * 32  # the older digest form, not used by this device
    h2, ext2 = login_text(s, (USER + "&&" + digest(USER, PASSWORD, realm, random) + other).encode(), coding=8)
    seq = expect_success(h2, ext2, "second step")
    print("SEQ", seq, flush=True)
    wait_for_release()


def scenario_twostep_wrong():
    s = connect()
    h, ext = login_binary(s, USER, PASSWORD, coding=1, flags=0x01)
    check(h[9] == 14, "challenge %s" % h.hex())
    h2, _ = login_text(s, (USER + "&&" + "F" * 64).encode(), coding=8)
    check(h2[8] == 1 and h2[9] == 0, "wrong digest answered %s" % h2.hex())
    # The state is back at one step: a plain login now works.
    h3, ext3 = login_text(s, (USER + "&&" + PASSWORD).encode())
    print("SEQ", expect_success(h3, ext3, "one step after a failed second step"), flush=True)
    wait_for_release()


def scenario_twostep_repeat():
    # Two first steps, then the second step of the later challenge.
    s = connect()
    h, ext = login_binary(s, USER, PASSWORD, coding=1, flags=0x01)
    check(h[9] == 14, "first challenge %s" % h.hex())
    h, ext = login_binary(s, USER, PASSWORD, coding=1, flags=0x01)
    check(h[9] == 14, "second challenge %s" % h.hex())
    lines = ext.decode()[:-4].split("\r\n")
    realm, random = lines[0][6:], lines[1][7:]
    h2, ext2 = login_text(s, (USER + "&&" + digest(USER, PASSWORD, realm, random) + "0" * 32).encode(),
                          coding=8)
    print("SEQ", expect_success(h2, ext2, "second step after a repeated first step"), flush=True)
    wait_for_release()


def scenario_tls():
    s = connect()
    s.sendall(header(0xA0, flags=0x02, params={27: 0}))
    h, ext = read_message(s)
    expect = bytearray(32)
    expect[0], expect[3], expect[8], expect[9] = 0xB0, 0x68, 1, 15
    check(h == bytes(expect) and ext == b"", "TLS offer %s" % h.hex())
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    t = ctx.wrap_socket(s)
    # The offer is made once: the same flags over TLS log in.
    h2, ext2 = login_text(t, (USER + "&&" + PASSWORD).encode(), flags=0x02)
    print("SEQ", expect_success(h2, ext2, "login over TLS"))


def scenario_limit():
    first = connect()
    h, ext = login_text(first, (USER + "&&" + PASSWORD).encode())
    expect_success(h, ext, "first login")
    second = connect()
    h2, _ = login_text(second, (USER + "&&" + PASSWORD).encode())
    check(h2 == expected_failure_header(9), "over the limit %s" % h2.hex())
    expect_closed(second, "login over the limit")
    expect_open(first, "first login")


def scenario_logout():
    s = connect()
    h, ext = login_text(s, (USER + "&&" + PASSWORD).encode())
    seq = expect_success(h, ext, "login")
    s.sendall(header(0x0A, params=le32_params(seq + 1)))
    h2, _ = read_message(s)
    expect = bytearray(32)
    expect[0], expect[1], expect[3], expect[8] = 0x0B, 1, 0x68, 1
    check(h2 == bytes(expect), "logout with a wrong id %s" % h2.hex())
    expect_open(s, "after a refused logout")
    body = bytearray(header(0x0A))
    struct.pack_into("<I", body, 8, seq)
    s.sendall(bytes(body))
    h3, _ = read_message(s)
    expect[8] = 0
    check(h3 == bytes(expect), "logout %s" % h3.hex())
    expect_closed(s, "after logout")
    print("SEQ", seq)


def scenario_failures_norpc():
    # The user manager accepts the user, the mirror login cannot be made.
    s = connect()
    h, _ = login_text(s, (USER + "&&" + PASSWORD).encode())
    check(h == expected_failure_header(2), "login without the RPC server %s" % h.hex())
    # The refused login lends no rights: the upgrade tool's login is refused
    # as on a connection that never tried.
    h = control_reply(s, 0x10)
    check(h[8] == 0 and h[4:8] == bytes(4), "0x10 after a refused login %s" % h.hex())
    # A first step gets no reply at all.
    s2 = connect()
    body = header(0xA0, flags=0x01, params={27: 1})
    s2.sendall(body[:8] + encrypt_buffer(KEY, pad8(USER)) + encrypt_buffer(KEY, pad8(PASSWORD)) + body[24:])
    expect_open(s2, "first step without the RPC server")


def lock_left(h, ext, what):
    """The lock time of a lock-out answer (code 4, "LockLeftTime" text)."""
    check(h[0] == 0xB0 and h[8] == 1 and h[9] == 4 and h[29] == 0, "%s: reply %s" % (what, h.hex()))
    text = ext.decode()
    check(text.startswith("LockLeftTime:") and text.endswith("\r\n"), "%s: reply text %r" % (what, text))
    seconds = int(text[len("LockLeftTime:"):-2])
    check(0 < seconds <= 300, "%s: lock time %d" % (what, seconds))
    return seconds


def scenario_lockout():
    wrong = (USER + "&&" + PASSWORD + "x").encode()
    for n in range(ATTEMPTS):
        s = connect()
        h, ext = login_text(s, wrong)
        check(h == expected_failure_header(0, ATTEMPTS - 1 - n), "wrong password %d: %s" % (n, h.hex()))
        s.close()
    # The sixth wrong password in a row, and then the right one, meet the
    # lock; on another address the user still logs in.
    s = connect()
    lock_left(*login_text(s, wrong), "sixth wrong password")
    lock_left(*login_text(s, (USER + "&&" + PASSWORD).encode()), "right password while locked")
    other = connect("127.0.0.2")
    h, ext = login_text(other, (USER + "&&" + PASSWORD).encode())
    expect_success(h, ext, "login from another address")


def scenario_flood():
    # One connection sends 2,000 wrong logins in a single write; a correct
    # login on another connection is answered while they are still being
    # refused one by one.
    count = 2000
    flood = connect()
    flood.sendall(login_request((USER + "&&" + PASSWORD + "x").encode()) * count)
    first, ext = read_message(flood)
    check(first[9] == 0, "first refusal %s" % first.hex())
    good = connect("127.0.0.2")
    h, ext = login_text(good, (USER + "&&" + PASSWORD).encode())
    expect_success(h, ext, "login beside the flood")
    # Everything the flood got back until then, without waiting for more.
    flood.setblocking(False)
    received = b""
    try:
        while True:
            chunk = flood.recv(1 << 20)
            if not chunk:
                break
            received += chunk
    except BlockingIOError:
        pass
    answered = 1
    at = 0
    while at + 32 <= len(received):
        at += 32 + struct.unpack_from("<I", received, at + 4)[0]
        answered += 1
    check(answered < count, "the correct login waited for all %d refusals" % answered)
    flood.close()


def sub_request(s, seq, link_type, channel):
    body = bytearray(header(0xF1, params={12: link_type, 13: channel}))
    struct.pack_into("<I", body, 8, seq)
    s.sendall(bytes(body))
    h, _ = read_message(s)
    check(h[0] == 0xF1 and struct.unpack_from("<I", h, 8)[0] == seq and h[12] == link_type and h[13] == channel,
          "0xF1 reply %s" % h.hex())
    return h[14]


def scenario_subconn():
    main = connect()
    h, ext = login_text(main, (USER + "&&" + PASSWORD).encode())
    seq = expect_success(h, ext, "login")
    sub = connect()
    check(sub_request(sub, seq, 1, 1) == 0, "binding to a logged-in session")
    bad = connect()
    check(sub_request(bad, seq ^ 0x5A5A5A5A, 1, 1) == 1, "binding to an unknown session")
    expect_closed(bad, "after a refused binding")
    expect_open(main, "main connection")
    # A connection that is already bound (here: logged in) is refused, and
    # only refused: it stays the session's main connection.
    check(sub_request(main, seq, 1, 1) == 2, "binding a logged-in connection")
    expect_open(main, "after binding a logged-in connection")
    h, ext = login_text(main, (USER + "&&" + PASSWORD).encode())
    check(expect_success(h, ext, "repeated login") == seq, "the session after a refused binding")


def control_reply(s, cmd, ext=b"", params=None):
    s.sendall(header(cmd, ext=ext, params=params))
    h, body = read_message(s)
    check(h[0] == cmd and h[3] == 0x68, "reply to 0x%02x: %s" % (cmd, h.hex()))
    return h


def scenario_control():
    # Before login the upgrade tool's login is refused by the rights check.
    s0 = connect()
    h = control_reply(s0, 0x10)
    check(h[8] == 0 and h[4:8] == bytes(4), "0x10 before login %s" % h.hex())
    s0.close()

    s = connect()
    h, ext = login_text(s, (USER + "&&" + PASSWORD).encode())
    expect_success(h, ext, "login")
    # Device control of an unknown operation type: one header, result 2.
    h = control_reply(s, 0x60, params={8: 5, 12: 0x33, 16: 0x44})
    expect = bytearray(32)
    expect[0], expect[3], expect[8], expect[12], expect[14], expect[16] = 0x60, 0x68, 5, 2, 0x33, 0x44
    check(h == bytes(expect), "0x60 type 5 %s" % h.hex())
    h = control_reply(s, 0x60, ext=b"x" * 127, params={8: 16})
    check(h[8] == 16 and h[12] == 2, "0x60 type 16 with 127 bytes %s" % h.hex())
    h = control_reply(s, 0x60, ext=b"IP:1.2.3.4\r\n" + b"M" * 2000, params={8: 25})
    check(h[12] == 2, "0x60 type 25 with a long text %s" % h.hex())
    # Alarm outputs without an alarm component: nothing changes, result 0.
    h = control_reply(s, 0x1B, params={8: 0, 12: 1, 13: 0})
    check(h[8] == 0, "0x1B %s" % h.hex())
    # Network alarm inputs are switched: result 0.
    h = control_reply(s, 0x1A, params={12: 1, 13: 0, 14: 7})
    check(h[8] == 0, "0x1A %s" % h.hex())
    # No encoder here takes a forced I-frame: result 1.
    h = control_reply(s, 0x80, params={8: 0, 12: 0})
    check(h[8] == 1, "0x80 %s" % h.hex())
    # No reply for these: the next reply is the probe's. PTZ "Up" on a
    # channel past the device (high byte 0xFF, low byte 0xFF) and on
    # channel 0; a screen split of 4 windows.
    s.sendall(header(0x12, chnhi=0xFF, params={9: 0xFF, 10: 0, 12: 5}))
    s.sendall(header(0x12, params={9: 0, 10: 0, 12: 5}))
    s.sendall(header(0x17, params={24: 4}))
    s.sendall(header(0x99, params={8: 41}))
    s.sendall(header(0x99, params={8: 43}))
    s.sendall(header(0xC5, ext=b"\x01" * (CHANNELS + 1), params={28: 3}))
    s.sendall(header(0xC5, ext=b"\x01" * 24, params={28: 2}))
    s.sendall(header(0xC5, params={28: 0, 8: 1, 9: 1}))
    h = control_reply(s, 0x1B, params={8: 0})
    check(h[8] == 0, "probe after silent commands %s" % h.hex())
    # A refused upgrade tool leaves the logged-in user in place: commands
    # that need a right still pass.
    h = control_reply(s, 0x10)
    check(h[8] == 1, "0x10 %s" % h.hex())
    h = control_reply(s, 0x1B, params={8: 0})
    check(h[8] == 0, "0x1B after a refused upgrade tool %s" % h.hex())
    expect_open(s, "after the control commands")


def restore_defaults(s, groups):
    """0x60 type 10 with a group mask: the reply, checked to come first
    (without a restart notice 0xC1 before it)."""
    s.sendall(header(0x60, ext=struct.pack("<I", groups), params={8: 10}))
    h, _ = read_message(s)
    check(h[0] == 0x60 and h[8] == 10, "first answer to 0x60 type 10: %s" % h.hex())
    return h


def scenario_devicecontrol():
    s = connect()
    expect_success(*login_text(s, (USER + "&&" + PASSWORD).encode()), "login")
    # No defaults here: nothing is restored and no restart announced.
    h = restore_defaults(s, (1 << 8) | (1 << 0))
    check(h[12] == 0, "0x60 type 10 result %s" % h.hex())
    check(h == restore_defaults(s, 1 << 31), "0x60 type 10 of every group")
    # A reboot is acknowledged; the device does not go away.
    h = control_reply(s, 0x60, params={8: 1})
    check(h[8] == 1 and h[12] == 0, "0x60 type 1 %s" % h.hex())
    time.sleep(2)
    h = control_reply(s, 0x1B, params={8: 0})
    check(h[8] == 0, "answered 2 s after the reboot request %s" % h.hex())
    # No log, no manual-snapshot event, no NTP client on this device.
    for op, ext in ((9, b""), (16, struct.pack("<I", 0) + b"SN-1".ljust(124, b"\0")), (17, b"")):
        h = control_reply(s, 0x60, ext=ext, params={8: op})
        check(h[8] == op and h[12] == 2, "0x60 type %d %s" % (op, h.hex()))
    expect_open(s, "after device control")


def scenario_clientids():
    # Two logins take turns; the C++ side checks which login's client each
    # compact call ran for: device type of a, b, a (a repeated login), time
    # synchronisation (0x60 type 17) of a, b.
    a = connect()
    expect_success(*login_text(a, (USER + "&&" + PASSWORD).encode()), "first login")
    b = connect()
    expect_success(*login_text(b, (USER + "&&" + PASSWORD).encode()), "second login")
    for s in (a, b):
        h = control_reply(s, 0x60, params={8: 17})
        check(h[8] == 17 and h[12] == 0, "0x60 type 17 %s" % h.hex())
    expect_success(*login_text(a, (USER + "&&" + PASSWORD).encode()), "repeated first login")


def wait_for_release():
    """Keeps the connection until the C++ side has looked (a file appears)."""
    if len(sys.argv) < 8:
        return
    deadline = time.time() + WAIT
    while not os.path.exists(sys.argv[7]) and time.time() < deadline:
        time.sleep(0.02)


def main():
    global PORT, CHANNELS, USER, PASSWORD, KEY
    PORT = int(sys.argv[1])
    CHANNELS = int(sys.argv[2])
    USER, PASSWORD = sys.argv[3], sys.argv[4]
    KEY = bytes.fromhex(sys.argv[5])
    try:
        globals()["scenario_" + sys.argv[6]]()
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
