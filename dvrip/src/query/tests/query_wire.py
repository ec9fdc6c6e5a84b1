#!/usr/bin/env python3
"""Independent DVRIP client for the device-information queries: work state
(0xA1, reply 0xB1), system information by sub-type (0xA4, reply 0xB4),
encode options (0x83), event subscription (0x68, reply 0x69), alarm states
(0x82) and PTZ protocols (0xCD, reply 0xE4).

Written from the message layouts: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes) and each sub-type's record or text.

usage: query_wire.py PORT USER PASSWORD DIR SCENARIO [ARG...]
(the scenario frame of tests/pylib/scenario_client.py).
"""
import base64
import os
import re
import select
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests",
                                "pylib"))
import scenario_client  # noqa: E402
from dvrip_msg import check, header, read_message  # noqa: E402
from scenario_client import connect, login  # noqa: E402

FUNCTIONS = "&&".join([
    "FTP:1:Record,Snap", "SMTP:1:AlarmText,AlarmSnap,HealthMail", "NTP:2:AdjustSysTime",
    "VideoCover:1:MutiCover", "AutoRegister:1:Login", "DriverTypeInfo:1:DriverType",
    "AutoMaintain:1:Reboot,DeleteFiles,ShutDown", "UPNP:1:SearchDevice", "DHCP:1:RequestIP",
    "STORE POSITION:1:FTP", "DefaultQuery:1:DQuery", "ImportantRecID:1:RECID", "SNMP:1:SNMPConfig",
    "ISCSI:1:ISCSIConfig", "PlayBackSpeedControl:1:SpeedUp", "ACFControl:1:ACF", "IPV6:1:IPV6Config",
    "DavinciModule:1:WorkSheetCFGApart,StandardGOP", "Zolva.a4.9:1:Login",
    "Zolva.Device.Record.General:1:General", "Log:1:PageForPageLog", "QueryURL:1:CONFIG",
    "SearchRecord:1:V3", "BackupVideoExtFormat:1:DAV,ASF", "Zolva_Config:1:Json,V3,MotionDetect_F6",
    "ProtocolFramework:1:V3_1", "DynamicMultiConnecting:1:TalkSnd"]).encode()


def reply(cmd, data=b"", **at):
    """An expected reply: the header with byte 3 = 0x68, the data length and
    the bytes named b<offset>, then the data."""
    h = bytearray(32)
    h[0] = cmd
    h[3] = 0x68
    struct.pack_into("<I", h, 4, len(data))
    for name, value in at.items():
        h[int(name[1:])] = value
    return bytes(h) + data


def sys_info(sub, data=b"", **at):
    return reply(0xB4, data, b8=sub, **at)


NOT_SUPPORTED = {"b16": 2}


def work_state(kind, data=b"", status=2):
    return reply(0xB1, data, b8=kind, b13=0xF8, b15=status)


def exchange(s, request):
    s.sendall(request)
    h, ext = read_message(s)
    return h + ext


def nothing_arrives(s, seconds=0.5):
    r, _, _ = select.select([s], [], [], seconds)
    return not r


def expect(s, request, expected, what):
    got = exchange(s, request)
    check(got == expected, "%s: %s, not %s" % (what, got[:300].hex(), expected[:300].hex()))


def summary(channels):
    r = bytearray(32)
    r[2] = min(channels, 255)
    r[9] = 1
    struct.pack_into("<HBB", r, 12, 2000, 1, 1)
    r[26] = 1
    r[27] = 1
    return bytes(r)


def collect_caps():
    out = bytearray()
    for i in range(137):
        out += bytes([i]) + bytes(31)
    return bytes(out)


def web_address(user, password):
    query = base64.b64encode(("username=%s&password=%s" % (user, password)).encode())
    return b"http://192.168.1.108:8080/config/index.htm?" + query


def check_sub_types(s, channels):
    """The table of this device's answers, one request after the other."""
    fixed5 = struct.pack("<IIII", 0, 1, 0, 0)
    limits = bytes([0, 32, 32]) + bytes(29)
    cover = bytes([1]) + bytes(63)
    partitions = b"support_part:0\r\nmax_partnum:0\r\n\r\n"
    table = [
        (0, {}, sys_info(0, **NOT_SUPPORTED)),
        (1, {}, sys_info(1, summary(channels))),
        (3, {}, sys_info(3, **NOT_SUPPORTED)),
        (5, {}, sys_info(5, fixed5)),
        (7, {}, sys_info(7, b"VLC7R24X0D5K1M9")),
        (9, {}, sys_info(9, limits)),
        (11, {}, sys_info(11, b"DVR")),
        (12, {12: 3}, sys_info(12, **NOT_SUPPORTED)),
        (14, {}, sys_info(14, bytes(16))),
        (15, {12: 9}, sys_info(15, cover, b12=9)),
        (16, {}, sys_info(16, bytes(136))),
        (17, {}, sys_info(17, **NOT_SUPPORTED)),
        (19, {}, sys_info(19, **NOT_SUPPORTED)),
        (20, {}, sys_info(20, b"&&")),
        (25, {}, sys_info(25, bytes([1, 0, 0, 0]), b16=2)),
        (26, {}, sys_info(26, FUNCTIONS)),
        (29, {}, sys_info(29, b"::")),
        (30, {}, sys_info(30, **NOT_SUPPORTED)),
        (31, {}, sys_info(31, **NOT_SUPPORTED)),
        (32, {}, sys_info(32, collect_caps())),
        (33, {}, sys_info(33, partitions)),
        (39, {12: 1}, sys_info(39, **NOT_SUPPORTED)),
    ]
    check(len(FUNCTIONS) == 711, "function list of %d bytes" % len(FUNCTIONS))
    check(len(collect_caps()) == 4384, "frame rates of %d bytes" % len(collect_caps()))
    for sub, params, expected in table:
        expect(s, header(0xA4, params={8: sub, **params}), expected, "sub-type %d" % sub)


def check_pipelined(s):
    """Two requests sent at once get two whole replies, the second without a
    byte of the first."""
    s.sendall(header(0xA4, params={8: 5}) + header(0xA4, params={8: 12}))
    h, ext = read_message(s)
    check(h + ext == sys_info(5, struct.pack("<IIII", 0, 1, 0, 0)), "first of two: %s" % (h + ext).hex())
    h, ext = read_message(s)
    check(h + ext == sys_info(12, **NOT_SUPPORTED), "second of two: %s" % (h + ext).hex())


def check_before_login():
    """A link without a login reaches sub-type 39 but gets no address."""
    s = connect()
    expect(s, header(0xA4, params={8: 39}), sys_info(39, **NOT_SUPPORTED), "web address before the login")
    s.close()


def scenario_system(channels, main_sizes):
    channels = int(channels)
    s, _ = login()
    check_sub_types(s, channels)
    expect(s, header(0xA4, params={8: 39}), sys_info(39, web_address(scenario_client.Target.user,
                                                                      scenario_client.Target.password)),
           "web address")
    check_pipelined(s)
    # The platform redirect of a link that is no registration link: no
    # reply (the next request's answer is the first to come).
    s.sendall(header(0xA4, b"IPAddress:10.0.0.9\r\nPort:7000\r\nRetry:3\r\n", params={8: 104}))
    expect(s, header(0xA4, params={8: 12}), sys_info(12, **NOT_SUPPORTED), "after the redirect")
    check(nothing_arrives(s), "more bytes after the redirect")
    for kind, text in ((0, b""), (3, b""), (4, b""), (18, b"Chn:1\r\n")):
        expect(s, header(0xA1, text, params={8: kind}), work_state(kind), "work state %d" % kind)
    expect(s, header(0x83, params={8: 0, 9: 0}), reply(0x83, struct.pack("<II", 0x81, int(main_sizes, 16))),
           "main stream options")
    expect(s, header(0x83, params={8: 1, 9: 1}), reply(0x83, b9=1, b10=1, b15=1), "extra stream options")
    expect(s, header(0x83, params={8: 2, 9: 2}), reply(0x83, b8=1, b9=2, b10=2), "stream kind 2")
    expect(s, header(0x83, params={8: channels, 9: 0}), reply(0x83, b8=1, b10=channels), "channel past the last")
    check_before_login()


def scenario_e2e():
    s, _ = login()
    expect(s, header(0xA4, params={8: 5}), sys_info(5, struct.pack("<IIII", 0, 1, 0, 0)), "sub-type 5")
    expect(s, header(0xA4, params={8: 26}), sys_info(26, FUNCTIONS), "sub-type 26")
    expect(s, header(0xA4, params={8: 12}), sys_info(12, **NOT_SUPPORTED), "sub-type 12")
    expect(s, header(0xA1), work_state(0), "work state")
    check_before_login()


def scenario_keepalive(interval):
    """A link that only sends work-state queries as its keep-alive is
    answered each time and outlives a silent link, which the device closes
    as idle."""
    interval = float(interval)
    alive, _ = login()
    silent, _ = login()
    deadline = time.time() + 600
    closed = False
    while not closed:
        check(time.time() < deadline, "the silent link was never closed")
        expect(alive, header(0xA1), work_state(0), "keep-alive")
        r, _, _ = select.select([silent], [], [], interval)
        if r:
            try:
                closed = silent.recv(1) == b""
            except ConnectionResetError:
                closed = True
            check(closed, "the silent link got bytes")
    expect(alive, header(0xA1), work_state(0), "keep-alive after the idle close")


def event_ack(op, code, result):
    return reply(0x69, b8=op, b12=code, b16=result)


def event_report(code, data):
    return reply(0x69, data, b8=1, b12=code)


def check_events(s):
    """Subscriptions of this device: state reports from an event centre that
    never saw an event, acknowledgements, and the storage text."""
    expect(s, header(0x68, params={8: 1, 12: 3}), event_report(3, bytes(4)), "state of code 3")
    s.sendall(header(0x68, params={8: 2, 12: 12}))
    for result in (0, 1):
        h, ext = read_message(s)
        check(h + ext == event_ack(2, 12, result), "code 12 acknowledgement: %s" % (h + ext).hex())
    s.sendall(header(0x68, params={8: 2, 12: 190}))
    h, ext = read_message(s)
    check(h + ext == event_ack(2, 190, 0), "code 190 acknowledgement: %s" % (h + ext).hex())
    h, ext = read_message(s)
    check(h == reply(0x69, ext, b8=1, b12=190)[:32], "code 190 report header: %s" % h.hex())
    line = rb"Action:Stop\r\nTime:\d{4}-\d{1,2}-\d{1,2} [ \d]\d:[ \d]\d:[ \d]\d\r\n"
    check(re.fullmatch(line, ext) is not None, "code 190 text: %r" % ext)
    expect(s, header(0x68, params={8: 1, 12: 200}), event_ack(1, 200, 1), "code outside the table")
    s.sendall(header(0x68, params={8: 4, 12: 1}))
    for i in range(32):
        h, ext = read_message(s)
        check(h + ext == event_report(1, bytes(4)), "per-channel report %d: %s" % (i, (h + ext).hex()))
    h, ext = read_message(s)
    check(h + ext == event_ack(4, 1, 1), "after the per-channel reports: %s" % (h + ext).hex())
    check(nothing_arrives(s), "more bytes after the subscriptions")


def check_alarm_and_peripherals(s):
    """Video loss of all channels, PTZ and serial-port protocols, and the
    peripheral sub-types, as a device without those components answers."""
    s.sendall(header(0xA4, params={8: 1}))
    _, summary_data = read_message(s)
    n = min(summary_data[2], 32)
    expect(s, header(0x82, params={8: 1, 9: 255}), reply(0x82, bytes(2 * n), b8=1, b9=255, b20=n, b21=n),
           "video loss of all channels")
    expect(s, header(0xCD, params={8: 0}), reply(0xE4), "PTZ protocols")
    expect(s, header(0xCD, params={8: 1}), reply(0xE4, bytes(20), b8=1, b9=1), "serial-port protocols")
    expect(s, header(0xCD, params={8: 2, 9: 3}), reply(0xE4, bytes(56), b8=2, b9=3), "PTZ protocol details")
    expect(s, header(0xA4, params={8: 18}), sys_info(18, bytes(4)), "sub-type 18")
    expect(s, header(0xA4, params={8: 37}), sys_info(37, bytes(256)), "sub-type 37")
    for sub in (27, 35, 36):
        expect(s, header(0xA4, params={8: sub}), sys_info(sub, **NOT_SUPPORTED), "sub-type %d" % sub)
    # Without an alarm component the alarm form has no reply.
    s.sendall(header(0x82, params={8: 0}))
    expect(s, header(0xA4, params={8: 12}), sys_info(12, **NOT_SUPPORTED), "after the alarm form")


def scenario_events():
    s, _ = login()
    check_events(s)
    check_alarm_and_peripherals(s)


if __name__ == "__main__":
    scenario_client.main(globals())
