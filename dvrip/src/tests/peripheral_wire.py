#!/usr/bin/env python3
"""Independent DVRIP client for the peripheral commands: talk (0x1D client
audio, 0xC0 device audio and the talk reply), the network keyboard (0x98),
title overlay (0x61) and serial-port sharing (0x20).

Written from the message layouts: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes), the 8-byte keyboard frame in header bytes 15..22 with its
checksum, and the replies of each command.

usage: peripheral_wire.py PORT USER PASSWORD DIR SCENARIO [ARG...]
(the scenario frame of tests/pylib/scenario_client.py).
"""
import os
import socket
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
import scenario_client  # noqa: E402
from dvrip_msg import check, header, le32_params, read_message  # noqa: E402
from scenario_client import WAIT, connect, login, sync  # noqa: E402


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


# --- network keyboard ---------------------------------------------------------------

def kbd_frame(code, press=0, a1=0, a2=0, a3=0, prefix=(0x90, 0xFF), fix=0):
    k = [prefix[0], prefix[1], code, press, a1, a2, a3]
    k.append((sum(k) + fix) % 256)
    return k


def kbd(s, code, press=0, a1=0, a2=0, a3=0, **kw):
    frame = kbd_frame(code, press, a1, a2, a3, **kw)
    s.sendall(header(0x98, params={15 + i: b for i, b in enumerate(frame)}))


def kbd_login_reply(ok, a2):
    b = bytearray(32)
    b[0], b[3] = 0x98, 0x68
    frame = [0x90, 0xFF, 0xFE, 1 if ok else 0, 0, a2 if ok else 2, 0]
    frame.append(sum(frame) % 256)
    b[15:23] = bytes(frame)
    return bytes(b)


def kbd_login(s, a2, ok=True):
    kbd(s, 0xFE, a2=a2)
    h, ext = read_message(s)
    check(h == kbd_login_reply(ok, a2) and ext == b"", "keyboard login %s" % h.hex())


def scenario_kbd_fake():
    s = connect()
    # Before a login nothing is taken: not the mode, not the channel.
    kbd(s, 0x21, a1=0)
    kbd(s, 0x36, a1=3)
    kbd(s, 0xFE, a2=1)
    expect_silence(s, "keyboard frames before login")
    login(s)
    sync("before")
    # Frames with a wrong checksum or prefix are ignored.
    kbd(s, 0x21, a1=0, fix=1)
    kbd(s, 0x21, a1=0, prefix=(0x91, 0xFF))
    kbd(s, 0x36, a1=2, prefix=(0x90, 0xFE))
    # PTZ mode, channel 1: up at 24 of 48 steps.
    kbd(s, 10, press=1, a1=24)
    # Channel 2: right released; channel 0 is the first channel; a channel
    # past the device does nothing.
    kbd(s, 0x36, a1=2)
    kbd(s, 13, press=0, a1=48)
    kbd(s, 0x36, a1=0)
    kbd(s, 41, press=1, a1=5, a2=0x37)
    kbd(s, 0x36, a1=200)
    kbd(s, 69, press=1, a1=12)
    kbd(s, 0x36, a1=1)
    # Key mode: a digit, a digit by split code 51, the wheel, a key without
    # an entry.
    kbd(s, 0x21, a1=0)
    kbd(s, 5, press=1)
    kbd(s, 51, press=0, a1=7)
    kbd(s, 73, a1=2)
    kbd(s, 33, press=1)
    kbd(s, 0x21, a1=1)
    kbd(s, 0x21, a1=0)
    kbd_login(s, 0x33)
    sync("typed")
    # A logout frame is not answered; it ends the session's login, so keys
    # need a right nobody holds now.
    kbd(s, 0xFE, a2=0xFF)
    kbd(s, 6, press=1)
    kbd_login(s, 0x44)
    sync("after")


def scenario_kbd_refused():
    a, _ = login()
    b, _ = login()
    sync("password")
    # The session's credentials no longer log in a keyboard.
    kbd_login(b, 0x10, ok=False)
    kbd_login(a, 0x11, ok=False)


def scenario_kbd_rights():
    s, _ = login()
    kbd(s, 10, press=1, a1=24)
    kbd(s, 0x21, a1=0)
    kbd(s, 5, press=1)
    kbd_login(s, 0x22)
    sync("checked")


# --- title overlay ----------------------------------------------------------------

def title(s, kind, channel=0, ext=b"", params=(0, 0, 0)):
    s.sendall(header(0x61, ext=ext, params={8: kind, 12: channel, 16: params[0], 20: params[1], 24: params[2]}))
    h, body = read_message(s)
    expect = bytearray(32)
    expect[0], expect[3], expect[8], expect[12] = 0x61, 0x68, kind, channel
    expect[16] = h[16]
    check(h == bytes(expect) and body == b"", "0x61 type %d reply %s" % (kind, h.hex()))
    return h[16]


def scenario_title_system():
    s, _ = login()
    for kind in (1, 2, 3):
        check(title(s, kind, channel=3, ext=b"text") == 2, "type %d without an overlay compact" % kind)


def scenario_title_fake():
    s, _ = login()
    check(title(s, 1, channel=2, ext=b"Gate", params=(7, 8, 9)) == 0, "title")
    check(title(s, 2, channel=5, ext=bytes(range(65, 91)) * 80) == 0, "backup title")
    check(title(s, 3, channel=1) == 2, "type 3")
    sync("refuse")
    check(title(s, 1, channel=2, ext=b"x") == 2, "refused title")


def scenario_title_rights():
    s, _ = login()
    check(title(s, 1, channel=4, ext=b"x") == 1, "title without the right")


# --- serial ports -----------------------------------------------------------------

def com(s, sub, kind, ext=b"", fields=None):
    p = {8: kind, 9: sub}
    p.update(fields or {})
    s.sendall(header(0x20, ext=ext, params=p))


def com_reply(s, sub, byte8, result, text=b""):
    h, body = read_message(s)
    expect = bytearray(32)
    expect[0], expect[3], expect[8], expect[9], expect[10] = 0x20, 0x68, byte8, sub, result
    struct.pack_into("<I", expect, 4, len(text))
    check(h == bytes(expect) and body == text, "0x20 op %d reply %s %r" % (sub, h.hex(), body))


def set_port(s, kind, baud, bits, stop, parity):
    com(s, 1, kind, fields={10: baud, 11: bits, 12: stop, 13: parity})


def info(s, kind, text, result=0):
    com(s, 5, kind)
    com_reply(s, 5, kind - 1, result, text)


def scenario_com_system():
    s, _ = login()
    # The device keeps no serial-port table: the change fails.
    set_port(s, 1, 4, 8, 1, 3)
    com_reply(s, 1, 0, 1)
    info(s, 2, b"States:0\r\n\r\n")
    # No serial port component: send-back stays off, data goes nowhere.
    com(s, 3, 1, fields={14: 1})
    com(s, 2, 0, ext=b"data")
    info(s, 1, b"States:0\r\n\r\n")


def scenario_com_fake():
    s, _ = login()
    # Invalid lines get no reply; the next reply is the information's.
    for kind, baud, bits, parity in ((1, 0, 8, 1), (1, 9, 8, 1), (1, 4, 3, 1), (1, 4, 9, 1), (2, 4, 8, 4),
                                     (2, 4, 8, 5), (0, 4, 8, 1), (3, 4, 8, 1)):
        set_port(s, kind, baud, bits, 1, parity)
    info(s, 1, b"States:0\r\n\r\n")
    set_port(s, 1, 8, 8, 2, 5)
    com_reply(s, 1, 0, 0)
    set_port(s, 2, 1, 4, 3, 3)
    com_reply(s, 1, 0, 0)
    # Write: index 2 is no port type here, index 1 is RS-485.
    com(s, 2, 2, ext=b"nowhere")
    com(s, 2, 1, ext=b"to the port")
    # Sub-operation 4 does not exist.
    com(s, 4, 1)
    com(s, 3, 2, fields={14: 1})
    com(s, 3, 2, fields={14: 1})
    info(s, 2, b"States:1\r\nBaudBase:1200\r\nDataBits:4\r\nStopBits:3\r\nParity:3\r\n\r\n")
    sync("sendback")
    h, body = read_message(s)
    expect = bytearray(32)
    expect[0], expect[3], expect[8], expect[9], expect[15] = 0x20, 0x68, 1, 3, 1
    struct.pack_into("<I", expect, 4, 9)
    check(h == bytes(expect) and body == b"from port", "send-back %s %r" % (h.hex(), body))
    com(s, 3, 2, fields={14: 0})
    com(s, 3, 2, fields={14: 0})
    com(s, 3, 1, fields={14: 0})
    info(s, 2, b"States:0\r\n\r\n")
    sync("off")
    sync("refuse")
    set_port(s, 1, 4, 8, 1, 1)
    com_reply(s, 1, 0, 1)
    info(s, 1, b"", result=1)


def scenario_com_keep():
    s, _ = login()
    com(s, 3, 1, fields={14: 1})
    info(s, 1, b"States:1\r\nBaudBase:9600\r\nDataBits:8\r\nStopBits:1\r\nParity:3\r\n\r\n")
    sync("streaming")
    s.close()


# --- the running program ------------------------------------------------------

def scenario_e2e():
    s, _ = login()
    # The device has no audio devices: the talk cannot start.
    talk(s, 2)
    expect_talk_reply(s, 2, "talk start")
    talk(s, 3)
    probe(s, "talk stop")
    # The keyboard logs in with the session's credentials; keys and PTZ
    # reach no component.
    kbd(s, 10, press=1, a1=10)
    kbd_login(s, 0x05)
    kbd(s, 5, press=1)
    # No overlay compact: the title fails.
    check(title(s, 3, channel=0) == 2, "title type 3")
    check(title(s, 1, channel=0, ext=b"x") == 2, "title type 1")
    # No serial-port table or component.
    info(s, 1, b"States:0\r\n\r\n")


if __name__ == "__main__":
    scenario_client.main(globals())
