#!/usr/bin/env python3
"""Independent DVRIP client for the peripheral commands: talk (0x1D client
audio, 0xC0 device audio and the talk reply), the network keyboard (0x98),
title overlay (0x61) and serial-port sharing (0x20).

Written from the message layouts: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes), the 8-byte keyboard frame in header bytes 15..22 with its
checksum, and the replies of each command.

usage: peripheral_wire.py PORT USER PASSWORD DIR SCENARIO [ARG...]
A scenario may print "WAIT <tag>" and then waits until DIR/release.<tag>
exists, so the C++ side can look or act in between. Exit status 0 and "ok"
on success.
"""
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from dvrip_msg import Failure, check, header, le32_params, read_message  # noqa: E402

HOST = "127.0.0.1"
WAIT = 30.0


def connect():
    s = socket.create_connection((HOST, PORT), timeout=WAIT)
    return s


def login(s=None):
    s = s or connect()
    s.sendall(header(0xA0, ext=(USER + "&&" + PASSWORD).encode()))
    h, _ = read_message(s)
    check(h[0] == 0xB0 and h[8] == 0, "login refused: %s" % h.hex())
    return s, struct.unpack_from("<I", h, 16)[0]


def sync(tag):
    print("WAIT", tag, flush=True)
    path = os.path.join(DIR, "release." + tag)
    deadline = time.time() + WAIT
    while not os.path.exists(path):
        check(time.time() < deadline, "no release for " + tag)
        time.sleep(0.02)


def le32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def expect_silence(s, what, seconds=0.3):
    s.settimeout(seconds)
    try:
        data = s.recv(64)
        check(False, "%s: unexpected %r" % (what, data[:32]))
    except socket.timeout:
        pass
    finally:
        s.settimeout(WAIT)


def general_link(seq):
    """A media sub-connection bound as the session's general link (0xF1,
    link type 2)."""
    sub = connect()
    sub.sendall(header(0xF1, params=le32_params(seq) | {12: 2, 13: 0}))
    h, _ = read_message(sub)
    check(h[0] == 0xF1 and h[14] == 0, "general link refused: %s" % h.hex())
    return sub


# --- talk -----------------------------------------------------------------------

def talk_reply(code):
    b = bytearray(32)
    b[0], b[8] = 0xC0, code
    return bytes(b)


def talk(s, sub, ext=b"", channel=0, fmt=0):
    s.sendall(header(0x1D, ext=ext, params={8: sub, 12: channel, 13: fmt}))


def expect_talk_reply(s, code, what):
    h, ext = read_message(s)
    check(h == talk_reply(code) and ext == b"", "%s: %s, not code %d" % (what, h.hex(), code))


def probe(s, what):
    """A talk request of an unknown sub-command is answered with code 0:
    once its reply is read, everything sent before it was handled."""
    talk(s, 9)
    expect_talk_reply(s, 0, what)


def scenario_talk_nocompact():
    s, _ = login()
    # Device audio before any talk: nothing to start it with, no reply.
    s.sendall(header(0xC0, params={12: 1}))
    talk(s, 2)
    expect_talk_reply(s, 0, "start without a talkback compact")
    talk(s, 2, ext=b"audio")
    talk(s, 3)
    expect_talk_reply(s, 0, "audio and stop, then start")


def device_audio(value, n):
    return bytes((value * 7 + i) % 256 for i in range(n))


def scenario_talk_fake():
    s, seq = login()
    sub = general_link(seq)
    # Before any 0x1D there is no compact: 0xC0 stays silent.
    s.sendall(header(0xC0, params={12: 1}))
    expect_silence(s, "0xC0 before any talk")
    for i in range(17):
        talk(s, 2, ext=b"a%02d" % i)
    talk(s, 2, fmt=4, channel=1)
    expect_talk_reply(s, 1, "start")
    talk(s, 2, fmt=4, channel=1)
    expect_talk_reply(s, 1, "start again")
    sync("played")
    s.sendall(header(0xC0, params={12: 1}))
    s.sendall(header(0xC0, params={12: 7}))
    probe(s, "device audio on")
    sync("deliver")
    for value, n in ((5, 11), (6, 1000), (7, 0)):
        h, ext = read_message(sub)
        expect = bytearray(32)
        expect[0], expect[8] = 0x1D, value
        struct.pack_into("<I", expect, 4, n)
        check(h == bytes(expect), "device audio header %s" % h.hex())
        check(ext == device_audio(value, n), "device audio %d bytes differ" % n)
    talk(s, 3)
    probe(s, "stop")
    sync("stopped")
    expect_silence(sub, "device audio after the stop")


def scenario_talk_close():
    s, seq = login()
    sub = general_link(seq)
    # Audio data finds the compact without starting a talk; the device's
    # audio runs alone.
    talk(s, 2, ext=b"queued")
    s.sendall(header(0xC0, params={12: 1}))
    probe(s, "device audio on")
    sync("streaming")
    h, _ = read_message(sub)
    check(h[0] == 0x1D, "streamed audio %s" % h.hex())
    s.close()


def scenario_talk_rights():
    s, _ = login()
    talk(s, 2)
    expect_talk_reply(s, 4, "start without the right")


# --- the running program ------------------------------------------------------

def scenario_e2e():
    s, _ = login()
    # The device has no audio devices: the talk cannot start.
    talk(s, 2)
    expect_talk_reply(s, 2, "talk start")
    talk(s, 3)
    probe(s, "talk stop")


def main():
    global PORT, USER, PASSWORD, DIR
    PORT = int(sys.argv[1])
    USER, PASSWORD, DIR = sys.argv[2], sys.argv[3], sys.argv[4]
    try:
        globals()["scenario_" + sys.argv[5]](*sys.argv[6:])
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
