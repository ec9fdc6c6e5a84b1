#!/usr/bin/env python3
"""Independent DVRIP client for the configuration-command tests.

Logs in with the text login (login_wire.py), then runs a scenario of
configuration requests (tests/pylib/dvrip_config.py) against the real DVRIP
service.

usage: config_wire.py PORT USER PASSWORD SCENARIO [CHANNELS]
exit status 0 on success.
"""
import datetime
import json
import os
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "auth", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "pylib"))
import config_records as rec  # noqa: E402
import login_wire  # noqa: E402
from dvrip_config import CHANGE, QUERY, change, query, read_change_reply, read_query_reply, text_item  # noqa: E402
from dvrip_msg import Failure, check, header, read_message  # noqa: E402

WAIT = 30.0


def logged_in():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=WAIT)
    h, ext = login_wire.login_text(s, (USER + "&&" + PASSWORD).encode())
    check(h[0] == 0xB0 and h[8] == 0, "login %s" % h.hex())
    return s


def scenario_unserved():
    s = logged_in()
    # A type without a handler: one header, "not valid"; its change "not
    # supported".
    s.sendall(query(3))
    result, record = read_query_reply(s, 3)
    check(result == 2 and record == b"", "query of type 3: %d %r" % (result, record))
    s.sendall(change(3, b"\x01" * 16))
    check(read_change_reply(s, 3) == (3, 0), "change of type 3")
    # 0xA7 and 0x81 get no reply: the next reply is the probe's.
    s.sendall(header(0xA7) + header(0x81) + query(3, 1))
    result, _ = read_query_reply(s, 3)
    check(result == 2, "probe after the silent commands")
    s.sendall(change(3, sub_type=9))
    check(read_change_reply(s, 3) == (3, 0), "change of type 3, sub-type 9")


def expect_query(s, cfg_type, sub_type, want, what):
    s.sendall(query(cfg_type, sub_type))
    result, record = read_query_reply(s, cfg_type)
    check(result == 0, "%s: result %d" % (what, result))
    if record != want:
        for at in range(min(len(record), len(want))):
            if record[at] != want[at]:
                break
        else:
            at = min(len(record), len(want))
        raise Failure("%s: %d bytes, want %d; first difference at %d:\n got  %s\n want %s"
                      % (what, len(record), len(want), at, record[at:at + 24].hex(), want[at:at + 24].hex()))
    return record


def expect_change(s, cfg_type, sub_type, record, result, what):
    s.sendall(change(cfg_type, record, sub_type))
    h, ext = read_message(s)
    check(h[0] == 0xC1 and h[16] == cfg_type and ext == b"", "%s: reply %s" % (what, h.hex()))
    check(h[8] == result and h[9] == 0, "%s: result %d/%d, want %d" % (what, h[8], h[9], result))
    return h


def expect_text_item(s, method, name, want, lines=()):
    got, byte8 = text_item(s, method, name, lines)
    want = "FaultCode:" + want
    check(got == want and byte8 == 0, "%s %s: %r (byte 8 = %d), want %r" % (method, name, got, byte8, want))


def scenario_vehicle():
    """The tables "AutoMaintain" and "StorageNotExist" the test prepared."""
    s = logged_in()
    general = "Zolva.Device.OnVehicle.General"
    want = ("OK\r\nAutoBoot.Enable:1\r\nAutoBoot.Day:30600\r\nAutoShutDown.Enable:0\r\nAutoShutDown.Day:84600\r\n"
            "AutoShutDown.DelayTime:300\r\nEvent.NoDisk:Ignore\r\nWifi.Enable:0\r\n\r\n")
    expect_text_item(s, "GetParameterValues", general, want)
    expect_text_item(s, "SetParameterValues", general, "OK\r\n\r\n",
                     [("AutoBoot.Enable", 0), ("AutoShutDown.DelayTime", 60), ("Event.NoDisk", "Reboot")])
    # A peer's change is acknowledged, not stored.
    expect_text_item(s, "GetParameterValues", general, want)


def scenario_talk():
    """No audio encoder and no Wi-Fi: their items fail; the stored talkback
    format and the mobile settings read."""
    s = logged_in()
    talkback = "Zolva.Device.Audio.Talkback.Cfg"
    expect_text_item(s, "GetParameterValues", talkback, "OK\r\nCompression:3\r\nMode:5\r\n\r\n")
    expect_text_item(s, "SetParameterValues", talkback, "Error\r\n\r\n", [("Compression", 2)])
    expect_text_item(s, "GetParameterValues", "Zolva.Device.Network.Mobile.SMSActivation.Cfg",
                     "OK\r\nEnable:1\r\nSenders:+4930123\r\n\r\n")
    expect_text_item(s, "GetParameterValues", "Zolva.Device.OnVehicle.Wifi.List", "Error\r\n\r\n")
    expect_text_item(s, "GetParameterNames", "Zolva.Device.OnVehicle.Wifi.State", "Error\r\n\r\n")


def dst_text(enable):
    # The query shows the current year as both years.
    years = {time.localtime().tm_year}
    return ["%d&&%d,3,5,0,2,0::%d,10,5,0,3,0" % (enable, y, y) for y in years]


def scenario_records():
    """Every served type's query bytes of config1_records.json, the changes
    acknowledged, the size refusals; config1 is compared by the C++ side."""
    check(CHANNELS == 4, "the expectations are for 4 channels, not %d" % CHANNELS)
    s = logged_in()
    general = expect_query(s, 0, 0, rec.EXPECTED_GENERAL, "general")
    s.sendall(query(0, 0))
    h, _ = read_message(s)
    check(h[24] == 1, "general reply byte 24: %s" % h.hex())
    s.sendall(query(0, 1))
    result, text = read_query_reply(s, 0)
    check(result == 0 and text.decode() in dst_text(0), "daylight-saving text %r" % text)
    comm = expect_query(s, 1, 0, rec.EXPECTED_COMM, "serial port")
    network = expect_query(s, 2, 0, rec.EXPECTED_NET, "network")
    expect_query(s, 2, 1, rec.EXPECTED_IPV6, "IPv6")
    encode = expect_query(s, 127, 0, b"".join(rec.EXPECTED_ENCODE), "encode")
    colour = expect_query(s, 126, 0, b"".join(rec.EXPECTED_COLOUR), "colour")

    # The fourth encode record is zero, and a GOP of 0 is refused: that
    # channel fails validation. With the third record in its place the
    # change is taken.
    expect_change(s, 127, 0, encode, 2, "encode as read")
    encode = encode[:540] + encode[360:540]
    # What was read goes back acknowledged; wrong sizes are refused.
    for cfg_type, sub_type, record in ((0, 0, general), (1, 0, comm), (2, 0, network), (127, 0, encode),
                                       (126, 0, colour), (0, 1, text)):
        expect_change(s, cfg_type, sub_type, record, 0, "change of type %d/%d" % (cfg_type, sub_type))
        if cfg_type == 0 and sub_type == 1:
            continue
        expect_change(s, cfg_type, sub_type, record[:-1], 1, "short change of type %d" % cfg_type)
        if cfg_type != 127:
            expect_change(s, cfg_type, sub_type, record + b"\0", 1, "long change of type %d" % cfg_type)
    expect_change(s, 127, 0, encode + b"\1" * 20, 0, "longer encode change")
    # IPv6: the wrong size and the missing interface list both answer 2,
    # with byte 24 set.
    for record in (rec.EXPECTED_NET, rec.EXPECTED_IPV6):
        h = expect_change(s, 2, 1, record, 2, "IPv6 change of %d bytes" % len(record))
        check(h[24] == 1, "IPv6 change reply byte 24: %s" % h.hex())
    expect_change(s, 2, 7, rec.EXPECTED_NET, 3, "network sub-type 7")
    # Nothing was stored: the same bytes again.
    expect_query(s, 0, 0, rec.EXPECTED_GENERAL, "general after the changes")
    expect_query(s, 127, 0, b"".join(rec.EXPECTED_ENCODE), "encode after the changes")


def scenario_changes():
    """Changes whose JSON the C++ side reads from its spy store."""
    s = logged_in()
    expect_change(s, 0, 0, rec.general(9, 1, 37, 0, 2, 0, 2, 2, 1, 1), 0, "general")
    expect_change(s, 0, 1, b"1&&2024,3,5,0,2,0::2024,10,5,0,3,0", 0, "daylight saving")
    expect_change(s, 1, 0, rec.comm(22, 7, 2, 2, 9600), 0, "serial port")
    expect_change(s, 2, 0, rec.net("cam-7", "10.0.0.5", "255.0.0.0", "10.0.0.1", "1.1.1.1", "10.0.0.9", 15003, 1,
                                   8080, 8443, 37777, 0, 37776, 37778, "239.1.2.3", 36667, 1, 1), 0, "network")
    expect_change(s, 2, 1, rec.ipv6("fe80::7", "2001:db8::7", 48, "2001:db8:0:1::1", 1, "2001:db8::53",
                                    "2001:db8::54"), 0, "IPv6")
    # Channel 1's GOP of 0 refuses that channel alone: "validation failed".
    records = list(rec.EXPECTED_ENCODE)
    records[0] = records[0][:8] + rec.block(0, 2, 5, 12, 3, 60, 8192) + records[0][16:]
    records[1] = records[1][:13] + b"\0" + records[1][14:]
    records[3] = records[2]
    expect_change(s, 127, 0, b"".join(records), 2, "encode")
    colours = [rec.colour(rec.section((6, 30, 0), (18, 0, 0), 2, (1, 2, 3, 4), 0x85),
                          rec.section((18, 0, 0), (6, 30, 0), 0, (5, 6, 7, 8), 100))] * 16
    expect_change(s, 126, 0, b"".join(colours), 0, "colour")


def event_query(s, cfg_type, kind, byte25=0):
    """(result, record) of a type 124 or 125 query, whose reply echoes the
    kind in byte 24 and, for 125, byte 25."""
    s.sendall(query(cfg_type, kind, byte25))
    h, ext = read_message(s)
    check(h[0] == 0xB3 and h[8:14] == b"config" and h[16] == cfg_type and h[24] == kind,
          "query reply for %d/%d: %s" % (cfg_type, kind, h.hex()))
    check(cfg_type != 125 or h[25] == byte25, "work sheet reply byte 25: %s" % h.hex())
    return h[19], ext


def expect_event_query(s, cfg_type, kind, want, what, byte25=0):
    result, record = event_query(s, cfg_type, kind, byte25)
    check(result == 0, "%s: result %d" % (what, result))
    check(len(record) == len(want), "%s: %d bytes, want %d" % (what, len(record), len(want)))
    for at in range(len(want)):
        if record[at] != want[at]:
            raise Failure("%s: first difference at %d:\n got  %s\n want %s"
                          % (what, at, record[at:at + 24].hex(), want[at:at + 24].hex()))
    return record


def scenario_events():
    """The event records and a work sheet of config1_records.json, the size
    refusals, the changes acknowledged and not stored."""
    check(CHANNELS == 4, "the expectations are for 4 channels, not %d" % CHANNELS)
    s = logged_in()
    motion = expect_event_query(s, 124, 4, b"".join(rec.EXPECTED_MOTION), "motion detection")
    loss = expect_event_query(s, 124, 6, b"".join(rec.EXPECTED_LOSS), "video loss")
    sheet = expect_event_query(s, 125, 4, rec.EXPECTED_MOTION_SHEET_1, "motion schedule of channel 1", 2)
    # No kind 11; no schedule of "all channels" to read.
    for cfg_type, kind, byte25 in ((124, 11, 0), (125, 1, 0), (125, 10, 1)):
        result, record = event_query(s, cfg_type, kind, byte25)
        check(result == 2 and record == b"", "%d/%d: result %d, %d bytes" % (cfg_type, kind, result, len(record)))

    for cfg_type, kind, byte25, record, result, what in (
            (124, 4, 0, motion, 0, "motion as read"),
            (124, 4, 0, motion + motion[:384], 1, "17 motion records"),
            (124, 6, 0, loss[:252 * 4], 0, "video loss of the four channels"),
            (125, 4, 2, sheet, 0, "motion schedule as read"),
            (125, 4, 2, sheet[:-1], 1, "a short schedule"),
            (125, 4, 0, sheet, 1, "one schedule for all channels"),
            (125, 4, 0, sheet * 4, 0, "a schedule for each channel"),
            (125, 4, 9, sheet, 2, "the schedule of channel 8")):
        s.sendall(change(cfg_type, record, kind, byte25))
        h, ext = read_message(s)
        check(h[0] == 0xC1 and h[16] == cfg_type and ext == b"", "%s: reply %s" % (what, h.hex()))
        check(h[8] == result and h[9] == 0, "%s: result %d/%d, want %d" % (what, h[8], h[9], result))
    # Nothing was stored.
    expect_event_query(s, 124, 4, b"".join(rec.EXPECTED_MOTION), "motion detection after the changes")


def scenario_event_changes():
    """Changes whose JSON the C++ side reads from its spy store."""
    s = logged_in()
    loss = list(rec.EXPECTED_LOSS[:4])
    loss[1] = rec.loss(1, rec.handler(record=4, index=1, enables={"record": 1}))
    s.sendall(change(124, b"".join(loss), 6))
    check(read_change_reply(s, 124) == (0, 0), "video loss change")
    sheet = rec.sheet(1, {(0, 0): (7, 1, 0, 0, 2, 0, 0)})
    s.sendall(change(125, sheet, 4, 2))
    check(read_change_reply(s, 125) == (0, 0), "motion schedule change")


def cover_query(s, channel):
    s.sendall(header(QUERY, params={16: 34, 17: channel}))
    return read_query_reply(s, 34)


def scenario_devices():
    """Privacy covers, the white balance and the extended devices of
    config1_records.json; the changes acknowledged, not stored."""
    check(CHANNELS == 4, "the expectations are for 4 channels, not %d" % CHANNELS)
    s = logged_in()
    result, covers = cover_query(s, 1)
    check(result == 0 and covers == rec.EXPECTED_COVERS_1, "covers of channel 1: %d %s" % (result, covers.hex()))
    # Channels the query cannot serve: the header alone, result 0.
    for channel in (0, 5):
        result, record = cover_query(s, channel)
        check(result == 0 and record == b"", "covers of channel %d: %d %r" % (channel, result, record))
    # The change names its channel from 1; 0 fails validation, a size that
    # does not match the count fails.
    back = b"\x01" + covers[1:]
    expect_change(s, 34, 0, back, 0, "covers of channel 1 sent back")
    expect_change(s, 34, 0, b"\x00" + back[1:], 2, "covers of channel 0")
    expect_change(s, 34, 0, back[:-1], 1, "covers one byte short")
    expect_change(s, 34, 0, back[:32], 1, "a head that counts covers without them")
    # Channel 1's white balance "Night" is 6.
    expect_query(s, 200, 0, rec.WHITE_BALANCE.pack(0, 6, b""), "white balance")
    # No alarm component counts the extended devices.
    for sub_type in (1, 2):
        s.sendall(query(134, sub_type))
        result, record = read_query_reply(s, 134)
        check(result == 2 and record == b"", "extended devices %d: %d %r" % (sub_type, result, record))
        expect_change(s, 134, sub_type, bytes(160), 1, "extended devices %d change" % sub_type)
    result, covers = cover_query(s, 1)
    check(covers == rec.EXPECTED_COVERS_1, "covers of channel 1 after the changes")


def scenario_device_changes():
    """Covers and record modes whose JSON the C++ side reads from its spy
    store; a query after the silent record controls shows they were done."""
    check(CHANNELS == 4, "the expectations are for 4 channels, not %d" % CHANNELS)
    s = logged_in()
    covers = rec.covers(2, [((1, 2, 3, 4), 0x04030201, 1, 2)])
    expect_change(s, 34, 0, covers, 0, "one cover for channel 2")
    # Record control 0xC5, no reply. Kind 0: one mode byte per channel from
    # header byte 8, stream type in byte 29; kind 3: the extension's bytes.
    s.sendall(header(0xC5, params={8: 0, 9: 2, 10: 3, 11: 0, 28: 0, 29: 0}))
    s.sendall(header(0xC5, ext=bytes([2, 1]), params={28: 3, 29: 1}))
    s.sendall(header(0xC5, ext=bytes([2, 1]), params={28: 3, 29: 2}))
    s.sendall(header(0xC5, ext=bytes(5), params={28: 3, 29: 0}))
    result, _ = cover_query(s, 1)
    check(result == 0, "probe after the record controls")


def scenario_services():
    """The DDNS, UPnP and NTP types over the tables of config1_records.json;
    the C++ side checks that config1 stays as it was."""
    s = logged_in()
    ntp = b"Enable:true\r\nHost:pool.ntp.org\r\nPort:123\r\nUpdateInterval:60\r\nTimeZone:-5\r\n\r\n"
    expect_query(s, 19, 0, ntp, "NTP text")
    expect_change(s, 19, 0, ntp.replace(b"-5", b"8"), 0, "NTP change")
    expect_change(s, 19, 0, b"Host:a\r\nPort:1\r\nUpdateInterval:1\r\nTimeZone:1\r\n\r\n", 2,
                  "NTP change without Enable")
    expect_change(s, 19, 0, ntp + b" " * (257 - len(ntp)), 2, "NTP change of 257 bytes")

    s.sendall(query(49))
    result, text = read_query_reply(s, 49)
    check(result == 0 and text.endswith(b"}\n"), "UPnP reply %r" % text)
    upnp = json.loads(text)
    check(upnp == {"Enable": False, "Mode": "Auto", "MapTable": [
        {"Enable": True, "InnerPort": 80, "OuterPort": 8080, "Protocol": "TCP", "ServiceName": "HTTP"}]},
          "UPnP table %r" % upnp)
    expect_change(s, 49, 0, b"[1, 2]", 2, "UPnP change that is no object")
    upnp["Enable"] = True
    expect_change(s, 49, 0, json.dumps(upnp).encode(), 0, "UPnP change")

    # The first DDNS entry: off (byte 20 = 1), its password masked.
    s.sendall(query(14))
    h, ext = read_message(s)
    check(h[0] == 0xB3 and h[16] == 14 and h[19] == 0 and h[20] == 1, "old DDNS reply %s" % h.hex())
    check(ext == b"me&&******&&members.dyndns.org&&80", "old DDNS text %r" % ext)
    s.sendall(header(0xC1, ext=b"you&&******&&ddns.example.org&&8080", params={16: 14, 20: 0}))
    check(read_change_reply(s, 14) == (0, 0), "old DDNS change")

    ddns = b"0&&0&&Dyndns&&members.dyndns.org&&80&&cam.dyndns.org&&me&&******&&Dyndns&&600&&&&Default&&abc.example.net"
    expect_query(s, 140, 0, ddns, "DDNS list")
    expect_change(s, 140, 0, ddns.replace(b"&&0&&Dyndns", b"&&1&&Dyndns", 1), 0, "DDNS list change")
    # Nothing was stored.
    expect_query(s, 19, 0, ntp, "NTP text after the changes")
    expect_query(s, 140, 0, ddns, "DDNS list after the changes")


def decoder_query(s, text):
    """(result, reply text) of a type 247 query."""
    s.sendall(header(QUERY, ext=text, params={16: 247}))
    return read_query_reply(s, 247)


def decoder_change(s, text):
    """(result, reply text) of a type 247 change."""
    s.sendall(header(CHANGE, ext=text, params={16: 247}))
    h, ext = read_message(s)
    check(h[0] == CHANGE and h[16] == 247, "decoder change reply %s" % h.hex())
    check(int.from_bytes(h[4:8], "little") == len(ext), "decoder change length %s" % h.hex())
    return h[8], ext


def scenario_decoder():
    """Type 247 on a device of 2 local and 2 remote inputs whose
    "RemoteDevice" has members for channels 0 to 3."""
    s = logged_in()
    # No TV outputs: refused, as is a remote input beyond the two.
    for text in (b"PacketSequence:1\r\nProtocolType:CfgDigitalChn\r\nDisTV:0\r\n\r\n",
                 b"PacketSequence:1\r\nProtocolType:CfgDigitalChn\r\nDisChn:2\r\n\r\n"):
        result, reply = decoder_query(s, text)
        check(result == 2 and reply == b"", "refused decoder query: %d %r" % (result, reply))
    result, reply = decoder_query(s, b"PacketSequence:5\r\nProtocolType:CfgDigitalChn\r\nDisChn:1\r\n\r\n")
    lines = reply.split(b"\r\n")
    check(result == 0 and lines[:3] == [b"PacketSequence:5", b"ProtocolType:CfgDigitalChn", b"Result:OK"]
          and reply.endswith(b"\r\n\r\n") and any(x.startswith(b"PassWord:") for x in lines),
          "decoder query %r" % reply)

    result, reply = decoder_change(s, b"ProtocolType:CfgDigitalChn\r\nPacketSequence:6\r\nDisChn:1\r\n"
                                      b"IP:10.0.0.9\r\nPort:37777\r\n\r\n")
    check(result == 0 and reply == b"ProtocolType:CfgDigitalChn\r\nPacketSequence:6\r\nResult:OK\r\nDisChn:3\r\n\r\n",
          "decoder change %d %r" % (result, reply))
    result, reply = decoder_change(s, b"ProtocolType:CfgRtspUrl\r\nPacketSequence:7\r\nDisChn:0\r\n"
                                      b"MainStreamUrl:rtsp://camera.local/main\r\n\r\n")
    check(result == 0 and reply == b"ProtocolType:CfgRtspUrl\r\nPacketSequence:7\r\nResult:Error\r\nDisChn:2\r\n\r\n",
          "RTSP change without an address %d %r" % (result, reply))
    # No channel named: not valid, and no text.
    check(decoder_change(s, b"ProtocolType:CfgRtspUrl\r\n\r\n") == (2, b""), "change without a channel")


def scenario_forwarded():
    """One forwarded query of each record family over config1_records.json,
    the compact-served types and a JSON request served by the device's own
    configuration service."""
    s = logged_in()
    # Alarm centre: "ReportWeekDay" 3 is day code 5; "6:30:00" is hour 6.
    center = expect_query(s, 120, 0, rec.CENTER.pack(5, 6), "alarm centre")
    expect_change(s, 120, 0, center, 0, "alarm centre change")
    expect_change(s, 120, 0, rec.CENTER.pack(9, 6), 1, "alarm centre day code 9")
    # DNS servers of the default interface.
    expect_query(s, 40, 0, b"PrimaryIp=8.8.8.8::SecondaryIp=8.8.4.4", "DNS text")
    # Camera control: one record per channel; the first has the mirror off
    # and the white balance "Night" (6).
    s.sendall(query(38))
    result, cameras = read_query_reply(s, 38)
    check(result == 0 and len(cameras) == 128 * CHANNELS, "camera records: %d, %d bytes" % (result, len(cameras)))
    check(cameras[3] == 0 and cameras[6] == 6, "first camera record %s" % cameras[:8].hex())
    expect_change(s, 38, 0, cameras[:-128], 1, "camera change short of a channel")
    # Machine name and address.
    machine = expect_query(s, 46, 0, b"Vellicor".ljust(256, b"\0"), "machine record")
    expect_change(s, 46, 0, machine[:-1], 1, "short machine change")

    # The compact-served types have no component here.
    for cfg_type in (12, 30):
        s.sendall(query(cfg_type))
        result, record = read_query_reply(s, cfg_type)
        check(result == 2 and record == b"", "query of type %d: %d %r" % (cfg_type, result, record))
    expect_change(s, 12, 0, bytes(32), 2, "extra capture change")
    s.sendall(header(CHANGE, ext=b"\1\2", params={16: 30, 18: 1}))
    check(read_change_reply(s, 30) == (2, 0), "video matrix change")

    # 0xF5: the recording table of channel 1 from the configuration service,
    # with the request's own header bytes.
    request = {"Request": {"Name": "Record", "OperateType": "GetConfig", "Channel": 1}}
    s.sendall(header(0xF5, ext=json.dumps(request).encode(), params={8: 0x5A, 24: 0x42, 31: 0x31}))
    h, ext = read_message(s)
    check(h[0] == 0xF5 and h[12] == 0, "JSON request reply %s" % h.hex())
    check(h[8] == 0x5A and h[24] == 0x42 and h[31] == 0x31, "echoed header %s" % h.hex())
    check(int.from_bytes(h[4:8], "little") == len(ext) and ext.endswith(b"\n") and b"\n" not in ext[:-1],
          "JSON answer %r" % ext)
    answer = json.loads(ext)
    # Channel 1 is the first entry.
    check(answer["Record"]["Chn"] == 1 and answer["Record"]["PreRec"] == 4, "JSON answer %r" % answer)
    # A malformed request and a name the rights table lacks.
    s.sendall(header(0xF5, ext=b'{"Request": {"Name": 5}}'))
    h, ext = read_message(s)
    check(h[0] == 0xF5 and h[12] == 2 and ext == b"", "malformed JSON request %s" % h.hex())
    s.sendall(header(0xF5, ext=json.dumps({"Request": {"Name": "NoSuchTable"}}).encode()))
    h, ext = read_message(s)
    check(h[0] == 0xF5 and h[12] == 4 and ext == b"", "unknown JSON name %s" % h.hex())


def scenario_e2e():
    """The running program with config1_records.json and its DVRIP ports."""
    s = logged_in()
    expect_query(s, 0, 0, rec.EXPECTED_GENERAL, "general")
    expect_query(s, 2, 0, rec.expected_net(37777, 37778), "network")
    expect_change(s, 1, 0, rec.comm(22, 7, 2, 2, 9600), 0, "serial port")
    expect_query(s, 1, 0, rec.EXPECTED_COMM, "serial port after the change")


def time_reply(s, byte8, fields=(0, 0, 0, 0, 0, 0)):
    """(result, reply time) of a 0x24 whose bytes 16..21 are `fields`."""
    params = {8: byte8}
    params.update({16 + i: v for i, v in enumerate(fields)})
    s.sendall(header(0x24, params=params))
    h, ext = read_message(s)
    check(h[0] == 0x24 and h[3] == 0x68 and h[8] == byte8 and ext == b"", "time reply %s" % h.hex())
    return h[9], datetime.datetime(h[16] + 2000, h[17], h[18], h[19], h[20], h[21])


def expect_now(when, what):
    # The reply's clock is read on the device after the request.
    now = datetime.datetime.now()
    check(abs((now - when).total_seconds()) <= 2, "%s: %s, now %s" % (what, when, now))


def scenario_device_commands():
    """Time, local alarms, channel titles, MAC and the interface types on
    the device's own compacts; the C++ side reads the changes from its spy."""
    s = logged_in()
    result, when = time_reply(s, 0)
    check(result == 0, "time query result %d" % result)
    expect_now(when, "time query")
    # 2040 is out of the device's range; a time in range is refused too, as
    # the program does not set the PC's clock. Either way the reply carries
    # the clock as it is.
    for fields in ((40, 1, 1, 0, 0, 0), (24, 2, 29, 12, 30, 0)):
        result, when = time_reply(s, 1, fields)
        check(result == 1, "time set %r: result %d" % (fields, result))
        expect_now(when, "time set %r" % (fields,))
    result, when = time_reply(s, 2)
    check(result == 1, "time byte 8 = 2: result %d" % result)

    # No alarm component: every sub-command fails, no switch comes back.
    for sub in (0, 1, 2, 4):
        s.sendall(header(0x23, params={8: sub, 12: 1}))
        h, ext = read_message(s)
        check(h[0] == 0xE3 and h[8] == sub and h[9] == 1 and h[10:] == bytes(22), "alarm %d: %s" % (sub, h.hex()))

    s.sendall(header(0xA8))
    h, ext = read_message(s)
    check(h[0] == 0xB8 and h[8] == 1 and ext == b"Front&&Back&&Side&&Yard", "titles %s %r" % (h.hex(), ext))
    # The title and MAC changes are not answered: the next reply is the
    # probe's. Then the bad MAC texts.
    s.sendall(header(0xC6, ext=b"North&&South") + header(0xD0, ext=b"0a:1B:2c:3D:4e:5F") +
              header(0xD0, ext=b"0a1B2c3D4e5F") + header(0xD0, ext=b"0a:1B:2c:3D:4e:5g") + query(39, 1))
    result, text = read_query_reply(s, 39)
    check(result == 0 and text == b"&&eth0", "interface kinds %d %r" % (result, text))
    s.sendall(query(39, 0))
    result, text = read_query_reply(s, 39)
    check(result == 0 and text == b"", "interfaces %d %r" % (result, text))
    s.sendall(query(135, 0))
    result, text = read_query_reply(s, 135)
    check(result == 2 and text == b"", "wireless scan %d %r" % (result, text))
    expect_change(s, 39, 1, b"eth1", 2, "default interface eth1")
    expect_change(s, 39, 1, b"eth0", 0, "default interface eth0")


def main():
    global PORT, USER, PASSWORD, CHANNELS
    PORT = int(sys.argv[1])
    USER, PASSWORD = sys.argv[2], sys.argv[3]
    CHANNELS = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    try:
        globals()["scenario_" + sys.argv[4]]()
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
