#!/usr/bin/env python3
"""Writes the starting corpus of one fuzz target into a folder.

usage: seeds.py TARGET FOLDER

Protocol messages come from the Python clients of tests/pylib, media
streams from ffmpeg; each seed begins with the control bytes its target
reads first (chunk size, stream type, way in).
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pylib"))
import dvrip_config  # noqa: E402
import dvrip_msg  # noqa: E402
import zvip  # noqa: E402


def rpc_messages():
    login1 = {"method": "global.login", "id": 1, "session": 0,
              "params": {"clientType": "Web", "userName": "admin", "password": "", "loginType": "Direct"}}
    login2 = {"method": "global.login", "id": 2, "session": 0,
              "params": {"clientType": "Web", "userName": "admin", "password": "0123456789abcdef",
                         "passwordType": "Default", "authorityType": "Default", "random": "1"}}
    keep = {"method": "global.keepAlive", "id": 3, "session": 0, "params": {"timeout": 30}}
    listing = {"method": "system.listMethod", "id": 4, "session": 0}
    multi = {"method": "system.multicall", "id": 5, "session": 0,
             "params": [{"method": "configManager.getConfig", "id": 6, "params": {"name": "DVRIP"}}]}
    config = {"method": "configManager.getConfig", "id": 7, "session": 0, "params": {"name": "Service"}}
    odd = {"method": 5, "id": "x", "session": 0}
    return [
        zvip.frame(login1),
        zvip.frame(login1) + zvip.frame(login2),
        zvip.frame(login1) + zvip.frame(login2) + zvip.frame(keep) + zvip.frame(listing),
        zvip.frame(multi) + zvip.frame(config),
        zvip.frame(odd),
        zvip.frame(listing, binary=b"\x00" * 40000),
        zvip.frame(None, text=b"{not json\n"),
    ]


def f6_params(reqid, words, index, json_len, bin_len, session):
    p = dvrip_msg.le32_params(reqid, 8) | {14: words, 15: index}
    return p | dvrip_msg.le32_params(json_len, 16) | dvrip_msg.le32_params(bin_len, 20) | dvrip_msg.le32_params(session, 24)


def f6_pieces():
    """((request id, words, index, JSON length, binary length, session), extension) of 0xF6 pieces."""
    call = json.dumps({"method": "configManager.getConfig", "id": 3, "session": 7, "params": {"name": "DVRIP"}}).encode()
    attach = json.dumps({"method": "snapManager.attachFileProc", "id": 4, "session": 7,
                         "params": {"proc": 9, "filter": {"OfflineParam": {"ClientID": "c1"}}}}).encode()
    reader = json.dumps({"method": "mediaFileReader.factory.create", "id": 5, "session": 7, "params": None}).encode()
    whole = struct.pack("<I", 12) + attach + b"BIN"
    return [((1, 0, 0, len(call), 0, 7), call),
            ((2, 1, 0, len(attach), 3, 7), whole[:20]), ((2, 0, 1, 0, 0, 7), whole[20:40]),
            ((2, 0, 2, 0, 0, 7), whole[40:]),
            ((3, 0, 0, len(reader), 0, 7), reader),
            ((4, 255, 0, 0xFFFFFFF0, 0xFFFFFFF0, 7), b"{"), ((5, 0, 3, 0, 0, 7), b"x"),
            ((6, 2, 0, 10, 0, 7), b"\x01\x00\x00\x00{}")]


def dvrip_messages():
    h = dvrip_msg.header
    login = h(0xA0, ext=b"admin&&admin")
    wrong = h(0xA0, ext=b"admin&&nimda")
    binary = h(0xA0, params={8 + i: c for i, c in enumerate(b"admin")} | {16 + i: c for i, c in enumerate(b"admin")})
    twostep = h(0xA0, ext=b"admin&&admin", flags=1, params={27: 1})
    tls = h(0xA0, ext=b"admin&&admin", flags=2)
    logout = h(0x0A, params=dvrip_msg.le32_params(1))
    control = h(0x60, params={8: 1})
    keep = h(0xA1)
    sub = h(0xF1, params=dvrip_msg.le32_params(1) | {12: 1, 13: 0})
    config = (dvrip_config.query(3) + dvrip_config.query(0, 1) + dvrip_config.change(2, b"\x00" * 88) +
              dvrip_config.query(0) + dvrip_config.query(2) + dvrip_config.query(2, 1) + dvrip_config.query(126) +
              dvrip_config.query(127) + dvrip_config.change(0, bytes(range(22))) +
              dvrip_config.change(0, b"1&&2024,3,5,0,2", sub_type=1) + dvrip_config.change(1, bytes(range(16))) +
              dvrip_config.change(2, bytes(468), sub_type=1) + dvrip_config.change(126, bytes(range(40)) * 16) +
              dvrip_config.change(127, bytes(range(180)) * 4) +
              dvrip_config.change(124, b"\x01" * 300, sub_type=4) + dvrip_config.query(124, 4) +
              dvrip_config.query(124, 12) + dvrip_config.query(125, 1, 2) + dvrip_config.query(125, 7) +
              dvrip_config.change(125, bytes(1180), 4) + dvrip_config.change(125, bytes(1180), 1, 3) + h(0xA7) + h(0x81) + h(0xD0, ext=b"00:11:22:33:44:55") +
              dvrip_config.text_request([("TransactionID", 1), ("Method", "GetParameterValues")]) +
              dvrip_config.json_request({"Request": {"Name": "Record", "OperateType": "GetConfig"}}) +
              h(0x24, params={8: 1, 16: 40}) + h(0x23, params={8: 4}) + h(0xA8) + h(0xC6, ext=b"a&&b") +
              h(0x24) + h(0x24, params={8: 1, 16: 24, 17: 13, 18: 40, 19: 99}) + h(0x23, params={8: 1}) +
              h(0x23, params={8: 6, 12: 2, 31: 1}) + h(0xC6, ext=b"t" * 300 + b"&&u") + h(0xC6, ext=b"&&") +
              h(0xD0, ext=b"0a:1B:2c:3D:4e:5F") + h(0xD0, ext=b"0a:1B:2c:3D:4e:5F:77", params={8: 0}) +
              dvrip_config.query(39) + dvrip_config.query(39, 1) + dvrip_config.query(135) +
              dvrip_config.query(135, 1) + dvrip_config.change(39, b"eth0::1.1.1.1::::") +
              dvrip_config.change(39, b"eth0", 1) + dvrip_config.change(39, b"", 1) +
              dvrip_config.json_request({"Request": {"Name": "Record", "OperateType": "GetConfig", "Channel": 1}}) +
              dvrip_config.json_request({"Request": {"Name": "Encode", "OperateType": "SetConfig", "Channel": 1},
                                         "Encode": {"Chn": 1}}) +
              dvrip_config.json_request({"Request": {"Name": 5}}) + h(0xF5, ext=b'{"Request":{"Name":"x"') +
              b"".join(dvrip_config.query(t) for t in (5, 13, 16, 24, 37, 38, 41, 44, 123, 131, 190)) +
              dvrip_config.change(20, bytes([0, 0, 0x20, 0, 1])) + dvrip_config.change(13, b"u&&******") +
              dvrip_config.change(44, bytes(960), sub_type=1) + dvrip_config.change(12, bytes(32)))
    # Device commands after a login: PTZ on a device channel and past it,
    # screen split, network alarm inputs, a forced I-frame.
    devices = (login + h(0x12, params={9: 0, 10: 0, 12: 5}) + h(0x12, params={8: 1, 9: 0, 10: 0}) +
               h(0x12, chnhi=0xFF, params={9: 0xFF, 10: 0x33}) + h(0x17, params={24: 8, 25: 1}) +
               h(0x1A, params={12: 1, 13: 0, 14: 7}) + h(0x80, params={8: 0, 12: 0}))
    # Administration after a login: users and groups (plain and enciphered
    # in pieces), an upgrade, list files, device tests.
    def account(op, text=b"", **kw):
        return h(0xA6, ext=text, params={8: op} | kw.get("params", {}))
    envelope = b"FLIP\r\n\x01\x00p" + bytes(range(40))
    split = {9: 1, 16: len(envelope), 20: 7}
    admin = (login + account(1) + account(9) + account(9, b"admin") + account(5) +
             account(8, b"admin:1:admin:x:1:1, 2:memo:1") + account(10, b"admin:admin:n:n") +
             account(6, b"5:bob:pw:1:1,2,3:m") + account(2, b"3:g:1, 2:m") +
             h(0xA6, ext=envelope[:10], params={8: 9, 15: 0} | split) +
             h(0xA6, ext=envelope[10:], params={8: 9, 15: 1} | split))
    upgrade = (login + h(0xC7, params={8: 1, 10: 0x73, 11: 0x74, 12: 0x61, 13: 0x72, 14: 0x74}) +
               h(0xC7, ext=b"package") + h(0xC7, params={10: 0x45, 11: 0x6E, 12: 0x64}))
    files = (login + h(0xD1, ext=b"Type:WhiteListFuzz\r\nAction:Cover\r\nFileLength:4\r\n\r\n", params={9: 1}) +
             h(0xD1, ext=b"0123", params={8: 1, 9: 1}) + h(0xD1, params={8: 2, 9: 1}) +
             h(0xD2, ext=b"Type:BlackListFuzz\r\n\r\n", params={9: 1}) + h(0xD2, params={8: 1, 9: 1}))
    tests = (login + h(0x62, params={8: 1}) + h(0x62, params={8: 2}) + h(0x62, ext=bytes(120), params={8: 3}) +
             h(0x62, ext=b"Protocol:RURIDU\r\nPort:80\r\nHostName:h\r\n", params={8: 4}))
    # Talk after a login: audio before and after a start, device audio on
    # and off, a stop.
    talk = (login + h(0x1D, ext=b"\x01" * 320, params={8: 2}) + h(0x1D, params={8: 2, 13: 4}) +
            h(0xC0, params={12: 1}) + h(0x1D, ext=b"\x02" * 80, params={8: 2}) + h(0xC0, params={12: 0}) +
            h(0x1D, params={8: 3}) + h(0x1D, params={8: 9}))
    # Keyboard frames (PTZ, mode, channel, key, login, logout), titles and
    # serial ports after a login; keyboard frames before one.
    def kbd(code, press=0, a1=0, a2=0):
        k = [0x90, 0xFF, code, press, a1, a2, 0]
        k.append(sum(k) % 256)
        return h(0x98, params={15 + i: b for i, b in enumerate(k)})
    keyboard = (login + kbd(10, 1, 24) + kbd(0x36, 0, 2) + kbd(41, 1, 5, 0x37) + kbd(0x21, 0, 0) + kbd(5, 1) +
                kbd(73, 0, 2) + kbd(0xFE, 0, 0x33) + kbd(0xFE, 0, 0xFF) + kbd(6, 1))
    titles = (login + h(0x61, ext=b"Gate", params={8: 1, 12: 2, 16: 7}) + h(0x61, ext=b"B" * 2000, params={8: 2}) +
              h(0x61, params={8: 3}))
    ports = (login + h(0x20, params={8: 1, 9: 1, 10: 4, 11: 8, 12: 1, 13: 3}) + h(0x20, ext=b"data", params={9: 2}) +
             h(0x20, params={8: 2, 9: 3, 14: 1}) + h(0x20, params={8: 2, 9: 5}) + h(0x20, params={8: 2, 9: 3}) +
             h(0x20, params={9: 4}))
    # Device information after a login: every system-information sub-type,
    # work states with their texts, encode options; the queries that pass
    # before a login.
    info = login + b"".join(h(0xA4, params={8: sub, 12: sub & 1}) for sub in list(range(41)) + [104])
    info += (h(0xA4, ext=b"IPAddress:10.0.0.9\r\nPort:7000\r\nRetry:3\r\n", params={8: 104}) +
             h(0xA1, ext=b"iEthIndex:2\r\n", params={8: 13}) + h(0xA1, ext=b"DisChn:5\r\n", params={8: 18}) +
             b"".join(h(0xA1, params={8: kind}) for kind in (0, 1, 3, 4, 6, 14, 17, 99)) +
             b"".join(h(0x83, params={8: ch, 9: kind}) for ch in (0, 3, 255) for kind in (0, 1, 2)) +
             h(0xA2, params={8: 2}) + h(0xA5, chnhi=1, params={8: 255}) + h(0xCD) + h(0x68) + h(0x82))
    # Recordings and logs after a login: log queries with their texts, record
    # searches of every type with end times, cards and custom fields, the
    # month form, the disk and storage sub-types, record transfers.
    log_text = (b"Type:1\r\nUsername:admin\r\nStartTime:2017/1/5/8/3/9\r\nEndTime:2017/2/1/0/0/0\r\n"
                b"StRecordNum:-5\r\nEdRecordNum:99999999999\r\n")
    start = {9: 0xE1, 10: 0x07, 11: 3, 12: 5, 13: 14, 14: 7, 15: 9}
    end = struct.pack("<HBBBBB", 2017, 3, 6, 1, 2, 3)
    records = (login + h(0xA2, params={9: 1, 16: 7}) + h(0xA2, ext=log_text, params={9: 2}) +
               h(0xA2, ext=b"Type:999\r\nStRecordNum:1", params={9: 2}) + h(0xA2, params={9: 2}) +
               b"".join(h(0xA5, ext=end, params=start | {8: 1, 16: kind, 17: 2, 25: 0x10})
                        for kind in (0, 1, 2, 3, 6, 18)) +
               h(0xA5, ext=b"6222020200112233445566", params=start | {16: 4}) +
               h(0xA5, ext=b"a&&&&bb&& c &&d&&e" + b"x" * 40, params=start | {16: 10}) +
               h(0xA5, params={8: 3, 9: 0xE1, 10: 0x07, 11: 2, 16: 1, 20: 1}) +
               h(0xA5, chnhi=1, params=start | {8: 2, 16: 0, 19: 1}) +
               b"".join(h(0xA4, params={8: sub, 12: 0}) for sub in (2, 6, 8, 34)) +
               h(0xC2, params=start | {8: 1, 16: 1, 17: 77, 21: 1, 27: 1, 28: 0xC9, 29: 0xE1, 30: 0xCA, 31: 0x44}) +
               h(0xCB, chnhi=1, params=start | {8: 2}) + h(0xCC, params={8: 1}) + h(0xCC, params={8: 1}, flags=1) +
               h(0xCA, params={8: 1} | dvrip_msg.le32_params(0xFFFFFFFF, 9) | dvrip_msg.le32_params(3, 16)) +
               h(0xCE, params={8: 1, 10: 0, 11: 2, 12: 1, 13: 1, 14: 0}) + h(0xCE, params={8: 0, 10: 4}) +
               h(0xC9, params={8: 1}) + h(0xC5, params={8: 1}))
    # Event subscriptions of every operation, alarm and video-loss states,
    # PTZ and serial-port protocols.
    events = login + b"".join(h(0x68, params={8: op, 12: code, 20: ch}) for op, code, ch in (
        (1, 3, 0), (2, 3, 0), (2, 190, 0), (2, 12, 0), (4, 1, 0), (4, 38, 3), (5, 38, 0), (6, 1, 0), (2, 29, 0),
        (3, 29, 0), (2, 23, 0), (1, 26, 0), (2, 43, 0), (3, 3, 0), (7, 3, 0), (1, 200, 0)))
    events += (b"".join(h(0x82, params={8: form, 9: ch}) for form, ch in ((1, 255), (1, 2), (1, 200), (0, 0), (2, 0))) +
               b"".join(h(0xCD, params={8: form, 9: 3}) for form in (0, 1, 2, 3)))
    # Text parameters (0xF4): the sub-connection items after a login, and a
    # sub-connection acknowledgement and other items before one.
    def f4(method, name, *more):
        return dvrip_config.text_request([("TransactionID", 1), ("Method", method), ("ParameterName", name)] +
                                         list(more))
    net = "Zolva.Device.Network."
    params = (login + f4("AddObject", net + "ControlConnection.Passive", ("ConnectProtocol", 0)) +
              f4("AddObject", net + "ControlConnection.Passive", ("ConnectProtocol", 2)) +
              f4("GetParameterNames", net + "Monitor.General", ("ConnectionID", 5), ("channel", 1)) +
              f4("GetParameterValues", net + "Talk.General", ("State", 1), ("ConnectionID", 5)) +
              f4("GetParameterNames", "Zolva.Device.PlaybackCompress.Control", ("ConnectionID", 5)) +
              f4("AddObject", net + "RegSubLink.Port", ("IP", "10.0.0.9"), ("Port", 9), ("Use", 3)) +
              f4("DeleteObject", net + "ControlConnection.Port", ("ConnectionID", 5)) +
              f4("SetParameterValues", net + "IPFilter", ("Type", 0), ("TrustIp", "10.0.0.1")) +
              f4("GetParameterValues", net + "IPFilter") +
              f4("SetParameterValues", net + "IPMacFilter", ("TrustIPMac", "10.0.0.1&&00-11-22-33-44-55")) +
              f4("GetParameterValues", net + "IPMacFilter") +
              f4("GetParameterNames", "Zolva.Device.VideoOut.General") +
              f4("SetParameterNames", "Zolva.Device.VideoOut.General", ("DefaultItem", 1), ("DefaultResolution", 0)) +
              f4("GetParameterValues", "Zolva.Device.Record.General") +
              f4("GetParameterNames", "Zolva.Device.StreamMedia.Info") +
              f4("GetParameterNames", "Zolva.Device.SysInfo.Query.SubModules") +
              f4("GetParameterValues", "Zolva.Device.IDEInfo.Query.ExtInfo") +
              f4("GetParameterValues", "Zolva.Device.Decode.Cfg") +
              f4("SetParameterValues", "Zolva.Device.Decode.TourCfg", ("DisChn", 0), ("IP", "10.0.0.2")) +
              f4("GetParameterValues", "Zolva.Device.VideoOut.TV.CfgTv") +
              f4("AddObject", "Zolva.Device.VideoOut.TV.MultiCombin", ("TV", 0), ("DisMode", 4), ("DisChn", 1)) +
              f4("GetParameterValues", "Zolva.Device.ATM.Overlap.General") +
              f4("GetParameterValues", "Zolva.Device.ATM.Overlap.Config") +
              f4("SetParameterValues", "Zolva.Device.ATM.Overlap.Config", ("DataSource", "COM"), ("Channel", 3),
                 ("Channel", 3), ("Mode", "Preview"), ("Location", "a:b")) +
              f4("GetParameterValues", "Zolva.Device.ATM.General") +
              h(0xA3, ext=b"PacketSequence:3\r\nProtocolType:CfgDigitalChn\r\nDisChn:0\r\n\r\n",
                params={16: 247}) +
              h(0xC1, ext=b"ProtocolType:CfgRtspUrl\r\nPacketSequence:3\r\nDisChn:0\r\n"
                          b"MainStreamUrl:rtsp://10.0.0.2/main\r\n\r\n", params={16: 247}))
    # SIP and backup items, and the emergency-record and backup-format types.
    backup = "Zolva.Device.Record.Backup."
    pull = b"ClientMac:00:11:22:33:44:55\r\nEnable:1\r\nMaxRecordTime:30\r\n"
    params += (f4("GetParameterValues", "Zolva.Device.StreamMedia.SIP.Cfg") +
               f4("SetParameterValues", "Zolva.Device.StreamMedia.SIP.Cfg", ("Proxy", "10.0.0.3:5060"),
                  ("AuthPassword", "******"), ("LocalSIPPort", "x"), ("UnregisterOnReboot", 0)) +
               f4("GetParameterValues", "Zolva.Device.StreamMedia.SIP.State") +
               f4("GetParameterValues", backup + "General") + f4("GetParameterValues", backup + "Device",
                                                                  ("DeviceName", "sdb1")) +
               f4("SetParameterValues", backup + "Control.Start", ("DeviceName", "sdb 1"), ("Record.Hint", 1),
                  ("Record.Channel", 1), ("Record.Alarm", 3), ("Record.StartTime", "2020-1-2-3-4-5"),
                  ("Record.Channel", 2), ("Record.Type", 2)) +
               f4("GetParameterValues", backup + "Control.Stop") + f4("GetParameterValues", backup + "Control.Progress") +
               f4("GetParameterValues", backup + "FormatDevice", ("Name", "sdb1")) +
               h(0xA3, ext=pull, params={16: 158}) + h(0xC1, ext=pull, params={16: 158}) +
               dvrip_config.query(136) + dvrip_config.change(136, b"\x02" + bytes(511)))
    # Talkback, mobile-message, vehicle and Wi-Fi items.
    params += (f4("GetParameterValues", "Zolva.Device.Audio.Talkback.Cfg") +
               f4("SetParameterValues", "Zolva.Device.Audio.Talkback.Cfg", ("Compression", 3), ("Mode", 8)) +
               f4("SetParameterValues", net + "Mobile.EventMessageSending.Cfg", ("Receivers", "1"), ("Enable", 1),
                  ("Type", 1), ("Title", "t")) +
               f4("GetParameterValues", net + "Mobile.DialInActivation.Cfg") +
               f4("GetParameterValues", "Zolva.Device.OnVehicle.General") +
               f4("SetParameterValues", "Zolva.Device.OnVehicle.General", ("AutoBoot.Enable", 1),
                  ("AutoBoot.Day", 30600), ("Event.NoDisk", "Ignore")) +
               f4("GetParameterNames", "Zolva.Device.OnVehicle.Wifi.State") +
               f4("GetParameterValues", "Zolva.Device.OnVehicle.Wifi.List"))
    params_before = (f4("GetParameterNames", net + "ControlConnection.AckSubChannel", ("SessionID", 1),
                        ("ConnectionID", 2), ("Encrypt", 1)) +
                     f4("GetParameterValues", "Zolva.Device.StreamMedia.SIP.Cfg") + login)
    f6 = login + b"".join(h(0xF6, ext=ext, params=f6_params(*args)) for args, ext in f6_pieces())
    before = h(0xA4, params={8: 39}) + h(0xA4, params={8: 26}) + h(0xA4, ext=b"Port:1\r\n", params={8: 104}) + login
    return [login, wrong, binary, twostep, tls, login + keep + control + logout, login + sub, wrong * 3 + login,
            h(0x11, ext=b"\x00" * 64), login + config, config, devices, admin, upgrade, files, tests, talk, keyboard,
            kbd(0x21, 0, 0) + kbd(0xFE, 0, 1) + login, titles, ports, info, before, records, events, f6,
            b"".join(h(0xF6, ext=ext, params=f6_params(*args)) for args, ext in f6_pieces()[:2]), params,
            params_before]


# Encoders pick their thread count from the cores, and x264 and the MPEG
# encoders make another stream for another count: one thread, so every
# machine seeds the same corpus.
ONE_THREAD = ["-threads", "1"]


def media_streams(work):
    made = []
    base = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "6"]
    for name, args in [("h264", ["-c:v", "libx264", "-bf", "0", "-f", "h264"]),
                       ("hevc", ["-c:v", "libx265", "-x265-params", "log-level=none", "-f", "hevc"]),
                       ("m2v", ["-c:v", "mpeg2video", "-f", "mpeg2video"]),
                       ("m4v", ["-c:v", "mpeg4", "-f", "m4v"]),
                       ("ts", ["-c:v", "libx264", "-f", "mpegts"]),
                       ("ps", ["-c:v", "mpeg2video", "-f", "vob"]),
                       ("rtp", ["-c:v", "libx264", "-f", "rtp", "-sdp_file", os.path.join(work, "sdp")])]:
        out = os.path.join(work, name)
        target = out if name != "rtp" else "rtp://127.0.0.1:9"
        try:
            if name == "rtp":
                continue
            subprocess.run(base + args + ONE_THREAD + [target], check=True, timeout=60)
            with open(out, "rb") as f:
                made.append((name, f.read()))
        except (OSError, subprocess.SubprocessError):
            pass
    # Containers with video and audio.
    return made + av_files(work, [("flv", ["-c:v", "libx264", "-bf", "0", "-c:a", "aac", "-f", "flv"]),
                                  ("flv1", ["-c:v", "flv1", "-c:a", "pcm_alaw", "-f", "flv"]),
                                  ("avi", ["-c:v", "libx264", "-bf", "0", "-c:a", "aac", "-f", "avi"]),
                                  ("avi_mjpeg", ["-c:v", "mjpeg", "-c:a", "pcm_s16le", "-f", "avi"]),
                                  ("ts_av", ["-c:v", "libx264", "-bf", "2", "-c:a", "aac", "-f", "mpegts"]),
                                  ("vob_av", ["-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"]),
                                  ("rm", ["-c:v", "rv10", "-c:a", "ac3", "-ar", "48000", "-f", "rm"]),
                                  ("wav", ["-vn", "-c:a", "adpcm_ima_wav", "-f", "wav"])])


def av_files(work, variants):
    """(name, bytes) of 0.6 s of small video with sine audio in each of the
    (file name, ffmpeg output arguments) variants that ffmpeg can make."""
    made = []
    av = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-f", "lavfi",
          "-i", "sine=sample_rate=8000", "-t", "0.6"]
    for name, args in variants:
        out = os.path.join(work, name)
        try:
            subprocess.run(av + args + ONE_THREAD + [out], check=True, timeout=60)
            with open(out, "rb") as f:
                made.append((name, f.read()))
        except (OSError, subprocess.SubprocessError):
            pass
    return made


def access_units(h264):
    """(start, end, key) of every access unit of an H.264 stream."""
    nals = []  # (start with its zero bytes, NAL type)
    i = h264.find(b"\x00\x00\x01")
    while 0 <= i and i + 3 < len(h264):
        nals.append((i - 1 if i > 0 and h264[i - 1] == 0 else i, h264[i + 3] & 0x1F))
        i = h264.find(b"\x00\x00\x01", i + 3)
    # A unit starts at a parameter set or SEI after a slice, or at a slice
    # after a slice.
    starts = [start for k, (start, kind) in enumerate(nals)
              if k == 0 or (nals[k - 1][1] in (1, 5) and kind in (1, 5, 6, 7))]
    starts.append(len(h264))
    return [(a, b, any(kind == 5 for start, kind in nals if a <= start < b)) for a, b in zip(starts, starts[1:])]


def rtp_packets(h264):
    """2-byte length + RTP packet of each piece of an H.264 stream and a few AAC frames."""
    out = []
    seq = 0

    def packet(pt, marker, ts, payload):
        nonlocal seq
        seq += 1
        p = bytes([0x80, (0x80 if marker else 0) | pt, (seq >> 8) & 0xFF, seq & 0xFF]) + ts.to_bytes(4, "big")
        p += b"\0\0\x12\x34" + payload
        return len(p).to_bytes(2, "big") + p

    for k, (a, b, key) in enumerate(access_units(h264)):
        units = [u.lstrip(b"\0") for u in h264[a:b].split(b"\x00\x00\x01") if u.strip(b"\0")]
        small = [u for u in units if len(u) < 200]
        if len(small) > 1:
            stap = b"\x18" + b"".join(len(u).to_bytes(2, "big") + u for u in small)
            units = [stap] + [u for u in units if len(u) >= 200]
        for i, u in enumerate(units):
            last = i + 1 == len(units)
            if len(u) <= 1000:
                out.append(packet(96, last, k * 3600, u))
                continue
            body = u[1:]
            pieces = [body[j:j + 1000] for j in range(0, len(body), 1000)]
            for j, piece in enumerate(pieces):
                fu = (u[0] & 0x1F) | (0x80 if j == 0 else 0) | (0x40 if j + 1 == len(pieces) else 0)
                out.append(packet(96, last and j + 1 == len(pieces), k * 3600, bytes([(u[0] & 0xE0) | 28, fu]) + piece))
        if k % 5 == 0:
            out.append(packet(97, True, k * 1920, bytes([0, 0x10, 0x06, 0x40]) + b"\x21" * 200))
    return b"".join(out)


def svac_stream():
    """Raw SVAC: sequence headers, pictures of several slices, field pairs,
    lone fields and other units; a few pictures longer than 2 KiB."""
    class Bits:
        def __init__(self):
            self.v, self.n = 0, 0

        def put(self, value, n):
            self.v, self.n = (self.v << n) | value, self.n + n

        def ue(self, value):
            x = value + 1
            self.put(0, x.bit_length() - 1)
            self.put(x, x.bit_length())

        def done(self):
            self.put(1, 1)
            self.put(0, -self.n % 8)
            return self.v.to_bytes(self.n // 8, "big")

    def unit(kind, payload, short=False):
        out, zeros = bytearray(b"\0\0\1" if short else b"\0\0\0\1") + bytes([kind << 2]), 0
        for c in payload:
            if zeros >= 2 and c <= 3:
                out.append(3)
                zeros = 0
            out.append(c)
            zeros = zeros + 1 if c == 0 else 0
        return bytes(out)

    def sequence(progressive):
        b = Bits()
        for value, n in ((0x20, 8), (0x40, 8)):
            b.put(value, n)
        b.ue(0); b.put(1, 2); b.ue(0); b.ue(0); b.ue(352 // 16 - 1); b.ue(288 // 16 - 1)
        b.put(progressive, 1); b.put(0, 2); b.put(3, 2); b.put(1, 32); b.put(25, 32); b.put(1, 1)
        return unit(7, b.done())

    def slice(kind, field, first_mb, body, frame_num, progressive, short=False):
        b = Bits()
        b.ue(0); b.put(frame_num & 0xFF, 8)
        if kind == 2:
            b.ue(0)
        if not progressive:
            b.put(1 if field else 0, 1)
            if field:
                b.put(1 if field == 2 else 0, 1)
        b.ue(first_mb); b.ue(2 if kind == 2 else 0)
        return unit(kind, b.done() + b"\x5a" * body, short)

    out, n = [sequence(0)], 0
    # (unit type, field: 0 frame, 1 top, 2 bottom, first_mb, body)
    layout = [(2, 0, 0, 300), (2, 0, 20, 600), (1, 1, 0, 200), (1, 1, 10, 300), (1, 2, 0, 200), (0, 6, 0, 30),
              (1, 0, 0, 400), (1, 0, 30, 900), (1, 0, 60, 900), (1, 0, 90, 900), (1, 1, 0, 300), (1, 1, 0, 300),
              (1, 2, 0, 300), (1, 1, 0, 900), (1, 1, 9, 900), (1, 1, 18, 900), (1, 2, 0, 500), (1, 0, 0, 3000),
              (1, 0, 0, 200), (0, 9, 0, 2500), (2, 0, 0, 300), (1, 0, 0, 200)]
    for k in range(3):
        for kind, field, first_mb, body in layout:
            if kind == 0:
                out.append(unit(field, b"\x33" * body))
                continue
            out.append(slice(kind, field, first_mb, body, n, False, short=(n % 3 == k)))
            n += 1
        out.append(sequence(1))
        out += [slice(2, 0, 0, 300, n, True), slice(1, 0, 0, 250, n + 1, True), slice(1, 0, 8, 260, n + 2, True)]
        out.append(sequence(0))
    return b"".join(out)


def vendor_streams(h264):
    """The other vendors' private streams around the access units: the
    private group stream (17 HIKPRIV) and Liyuan frames (25 LIYUAN), in
    kind 0x40 (layout A) and kind 0x62."""
    import struct
    hik = b"4HKH" + bytes(14) + struct.pack("<HHHI", 0x1002, 0x1001, 16, 8000) + struct.pack("<IH", 0, 0x7111)
    hik = hik.ljust(40, b"\0")
    liyuan = b""
    for k, (a, b, key) in enumerate(access_units(h264)[:12]):
        unit = h264[a:b]
        group = struct.pack("<IIIIIIII", 1, 0, 0, 0x1000, 0x1002, 64 | (48 << 16), 0x1003, 0x1019).ljust(48, b"\0")
        video = struct.pack("<H6xI4xI", 0x1003 if key else 0x1004, 0, len(unit)) + unit
        audio = struct.pack("<H6xI4xI", 0x1001, 0, 160) + b"\xd5" * 160
        hik += group + video + audio
        body = b"\xff\xff\xff\xff" + bytes(4)
        i = unit.find(b"\x00\x00\x01")
        starts = []
        while i >= 0:
            starts.append(i + 3)
            i = unit.find(b"\x00\x00\x01", i + 3)
        for n, st in enumerate(starts):
            end = starts[n + 1] - 3 if n + 1 < len(starts) else len(unit)
            nal = unit[st:end].rstrip(b"\0") if n + 1 < len(starts) else unit[st:end]
            body += struct.pack("<I", len(nal) + 4) + b"\0\0\0\x01" + nal
        kind = 0x40 if k % 2 == 0 else 0x62
        payload = body if kind == 0x40 else unit
        liyuan += b"NWJK" + struct.pack("<IBBBBI", len(payload), 0, 25, 0, kind, 25) + payload + b"nwjk"
    return [(17, hik), (25, liyuan)]


def zvav_file(h264):
    """Wraps the access units of an H.264 stream in ZVAV frames."""
    import struct
    out = b""
    for seq, (a, b, key) in enumerate(access_units(h264)):
        body = h264[a:b]
        ext = bytes([0x80, 1, 8, 6, 0x81, 0, 8, 10])
        total = 24 + len(ext) + len(body) + 8
        head = b"ZVAV" + bytes([0xFD if key else 0xFC, 0, 1, 0])
        head += struct.pack("<IIIH", seq, total, 0, seq * 100) + bytes([len(ext)])
        out += head + bytes([sum(head) & 0xFF]) + ext + body + b"zvav" + struct.pack("<I", total)
    return out


def older_streams(h264, m4v):
    """The device family's older private streams around ffmpeg's pictures:
    NEW (variant 4, H.264), ZVPT and HB (MPEG-4), each with audio frames."""
    import struct

    def units(data, starts_unit):
        # Frames from the start codes at which starts_unit(previous, code) holds.
        codes = []
        i = data.find(b"\x00\x00\x01")
        while 0 <= i and i + 3 < len(data):
            codes.append((i - 1 if i > 0 and data[i - 1] == 0 else i, data[i + 3]))
            i = data.find(b"\x00\x00\x01", i + 3)
        starts = [p for k, (p, c) in enumerate(codes) if k == 0 or starts_unit(codes[k - 1][1], c)]
        return [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]

    def audio(header, n):
        return b"\x00\x00\x01\xf0" + bytes([14, 1]) + struct.pack("<H", n) + b"\xee" * (header - 8) + b"\x33" * n

    avc = units(h264, lambda prev, code: (prev & 0x1F) in (1, 5) and (code & 0x1F) in (1, 5, 6, 7))
    mp4 = units(m4v, lambda prev, code: code == 0xB0 or (code == 0xB6 and prev == 0xB6))
    new = audio(8, 40)
    for k, f in enumerate(avc):
        key = any((f[j + 3] & 0x1F) == 5 for j in range(len(f) - 3) if f[j:j + 3] == b"\x00\x00\x01")
        if key:
            new += b"\x00\x00\x01\xfd" + bytes([0, 25, 8, 6]) + struct.pack("<I", 0x48C4A000)
            new += struct.pack("<I", len(f))[:3] + b"\xee"
        else:
            new += b"\x00\x00\x01\xfc" + struct.pack("<I", len(f))[:3] + b"\xee"
        new += f + (audio(8, 32) if k % 2 else b"")
    zvpt = audio(8, 40)
    for k, f in enumerate(mp4):
        zvpt += b"ZVPT" + struct.pack("<I", len(f)) + f + (audio(8, 20) if k % 2 else b"")
    joined = b"".join(mp4) + b"\x00\x00\x01\xb0"
    joined += b"\x00" * (-len(joined) % 1024)
    hb = audio(16, 40)
    for b in range(len(joined) // 1024):
        hb += b"\x00\x00\x01\xf2\xee" + bytes([25 << 3]) + struct.pack("<H", 4 << 3 | 3 << 9)
        hb += struct.pack(">I", 1520000000) + struct.pack("<I", b + 1) + joined[b * 1024:(b + 1) * 1024]
        hb += audio(16, 24) if b % 3 == 2 else b""
    return [("NEW", new + audio(8, 4)), ("ZVPT", zvpt + audio(8, 4)), ("HB", hb + audio(16, 4))]


def iso_files(work):
    """Small MP4, MOV and 3GP files: moov at the end or in front, B-frames,
    H.265, MPEG-4, Motion JPEG and H.263 video, AAC, MP3 and A-law audio."""
    return av_files(work, [("a.mp4", ["-c:v", "libx264", "-bf", "0", "-c:a", "aac"]),
                           ("f.mp4", ["-c:v", "libx264", "-bf", "2", "-c:a", "aac", "-movflags", "+faststart"]),
                           ("h.mp4", ["-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none", "-an"]),
                           ("m.mp4", ["-c:v", "mpeg4", "-c:a", "libmp3lame", "-ar", "22050"]),
                           ("j.mov", ["-c:v", "mjpeg", "-c:a", "pcm_alaw"]),
                           ("h.3gp", ["-s", "176x144", "-c:v", "h263", "-c:a", "aac"])])


def matroska_files(work):
    """Small Matroska files of ffmpeg (H.264 with AAC, MPEG-4 with MP3,
    H.264 with PCM) and mkvmerge's Xiph-laced copy of the first."""
    made = av_files(work, [("a.mkv", ["-c:v", "libx264", "-bf", "0", "-c:a", "aac"]),
                           ("m.mkv", ["-c:v", "mpeg4", "-c:a", "libmp3lame"]),
                           ("p.mkv", ["-c:v", "libx264", "-c:a", "pcm_s16le"])])
    if made and made[0][0] == "a.mkv":
        out = os.path.join(work, "laced.mkv")
        try:
            subprocess.run(["mkvmerge", "-q", "--compression", "-1:none", "-o", out, os.path.join(work, "a.mkv")],
                           check=True, timeout=60)
            with open(out, "rb") as f:
                made.append(("laced.mkv", f.read()))
        except (OSError, subprocess.SubprocessError):
            pass
    return made


def ifv_file(h264):
    """The header and index objects of an IFV recording in front of the
    access units of an H.264 stream."""
    import struct

    def guid(text):
        import uuid
        return uuid.UUID(text).bytes_le
    units = [(a, b - a, key) for a, b, key in access_units(h264)]
    header = 200
    index = 48 + 28 * len(units)
    media = header + index
    file_object = guid("ABD3D211-A9BA-11CF-8EE6-00C00C205365") + struct.pack("<I", 68) + bytes(40) + \
        struct.pack("<I", header) + bytes(4)
    video = guid("86D15241-311D-11D0-A3A4-00A0C90348F6") + struct.pack("<II", 56, 10) + bytes(12) + b"H264" + \
        bytes(16)
    audio = guid("4B1ACBE3-100B-11D0-A39B-00A0C90348F6") + struct.pack("<I", 48) + bytes(12) + b"PCMA" + bytes(12)
    fourth = guid("4CFEDB20-75F6-11CF-9C0F-00A0C90349CB") + struct.pack("<I", 28) + bytes(8)
    entries = b"".join(struct.pack("<IIIQII", media + a, n, k * 400, 0, 3 if key else 1, 0)
                       for k, (a, n, key) in enumerate(units))
    idx = guid("1806D474-CADF-4509-A4BA-9AABCB96AAE8") + struct.pack("<I", index) + bytes(8) + \
        struct.pack("<I", len(units)) + bytes(16) + entries
    return file_object + video + audio + fourth + idx + h264


def vendor_ps():
    """Packs with frame numbers, a stream map with the vendor's descriptors
    and video, audio and private packets carrying frame markers."""
    def pes(sid, priority, pts, marker, payload):
        header = bytes([0x21 | ((pts >> 29) & 0x0E), (pts >> 22) & 0xFF, ((pts >> 14) & 0xFE) | 1,
                        (pts >> 7) & 0xFF, ((pts << 1) & 0xFE) | 1, 0xFC | marker])
        length = 3 + len(header) + len(payload)
        return bytes([0, 0, 1, sid, length >> 8, length & 0xFF, 0x80 | (8 if priority else 0), 0x80,
                      len(header)]) + header + payload

    def pack(number):
        return bytes([0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xFE, 0xFF, 0xFF]) + number.to_bytes(4, "big")

    time = bytes([0x40, 10, ord("H"), ord("K"), 0, 0, 24, 0x63, 0xF7, 0xBE, 0xCC, 0x2D])
    video = bytes([0x42, 14, 0, 1, 0, 0, 2, 0xC0, 2, 0x40, 0x40, 0, 0, 0, 0x1C, 0x20])
    audio = bytes([0x43, 9, 0, 1, 1, 0, 0xFA, 0, 1, 0xF4, 0])
    entries = bytes([0x1B, 0xE0, 0, len(video)]) + video + bytes([0x0F, 0xC0, 0, len(audio)]) + audio
    body = bytes([0x80, 1, 0, len(time)]) + time + bytes([0, len(entries)]) + entries + b"\x12\x34\x56\x78"
    psm = bytes([0, 0, 1, 0xBC, 0, len(body)]) + body
    sps = bytes([0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0xF4, 0x0B, 0x04, 0xB2])
    out = pack(1) + psm + pes(0xE0, True, 90000, 1, sps + bytes(200)) + pes(0xE0, True, 90000, 2, bytes(100))
    out += pes(0xC0, True, 90000, 0, bytes(64)) + pes(0xBD, True, 90000, 0, bytes(16))
    for n in range(2, 6):
        out += pack(n) + pes(0xE0, n % 3 != 0, 90000 + 3600 * n, 0, bytes([n]) * 120)
    return out


def dated_program_streams(h264):
    """Program streams whose maps carry the other vendor's time and video
    descriptor, so that every frame is dated: H.264 access units a pack
    each with PTS and DTS (or the PTS on the slice's packet), audio every
    40 ms muxed a little behind (every third without a PTS), data now and
    then; the PTS starting again at a key frame with and without its map,
    the clock set, one key frame's PTS glitched, the 33-bit wrap."""
    def ts(prefix, t):
        t %= 1 << 33
        return bytes([(prefix << 4) | ((t >> 29) & 0x0E) | 1, (t >> 22) & 0xFF, ((t >> 14) & 0xFE) | 1,
                      (t >> 7) & 0xFF, ((t << 1) & 0xFE) | 1])

    def pes(sid, payload, pts=None, dts=None):
        header = b"" if pts is None else (ts(3, pts) + ts(1, dts) if dts is not None else ts(2, pts))
        flags = 0 if pts is None else (0xC0 if dts is not None else 0x80)
        length = 3 + len(header) + len(payload)
        return bytes([0, 0, 1, sid, length >> 8, length & 0xFF, 0x84, flags, len(header)]) + header + payload

    pack = bytes([0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8])
    video = bytes([0x42, 14, 0, 0, 0, 0, 1, 0x40, 0, 0xF0, 0x80, 0, 0, 0, 0x1C, 0x20])

    def psm(second, ms):
        time = bytes([0x40, 10, ord("H"), ord("K"), 0, 0, 24, 0x57, 0xA9, 0xE0 | (second >> 2),
                      ((second & 3) << 6) | (ms >> 5), ((ms & 31) << 3) | 5])
        entries = bytes([0x1B, 0xE0, 0, len(video)]) + video + bytes([0x0F, 0xC0, 0, 0])
        body = bytes([0x80, 1, 0, len(time)]) + time + bytes([0, len(entries)]) + entries + bytes(4)
        return bytes([0, 0, 1, 0xBC, 0, len(body)]) + body

    units = access_units(h264)[:60]
    streams = []
    for habit in ("steady", "restart", "restart_nomap", "set", "glitch", "wrap", "slice"):
        out = b""
        base = (1 << 33) - 90000 if habit == "wrap" else 3600 * 90000
        audio = 0
        for n, (a, b, key) in enumerate(units):
            au = h264[a:b][:60000]
            pts = base + n * 3600
            if habit in ("restart", "restart_nomap") and n >= 25:
                pts -= 180000
            if habit == "glitch" and key and n == 25:
                pts += 900000
            second = (n // 25) % 60 + (30 if habit == "set" and n >= 25 else 0)
            out += pack
            if key and not (habit == "restart_nomap" and n == 25):
                out += psm(second % 60, (n % 25) * 40)
            if habit == "slice":
                parts = [p for p in au.split(b"\x00\x00\x01") if p]
                for k, p in enumerate(parts):
                    out += pes(0xE0, b"\x00\x00\x01" + p, pts if k == len(parts) - 1 else None)
            else:
                out += pes(0xE0, au, pts, pts)
            audio += 1
            out += pack + pes(0xC0, bytes([0xFF, 0xF1, n & 0xFF]), None if audio % 3 == 0 else pts - 900)
            if n % 10 == 0:
                out += pes(0xBD, bytes([n & 0xFF]), pts + 1800 if n % 20 == 0 else None)
        streams.append(out[:60000])
    return streams


def kaer_frames():
    """Stored Kaer frames of 195 bytes: sub-packets with a frame number,
    the marker bit and a data length, some of them broken."""
    def sub(number, marker, data, length=None):
        n = len(data) if length is None else length
        return struct.pack("<H7xBH", number, 0x80 if marker else 0, n) + data

    frame = sub(7, False, bytes(range(40))) + sub(7, True, bytes(range(60))) + sub(8, False, bytes(20))
    frame = frame[:195].ljust(195, b"\0")
    broken = sub(3, True, bytes(2), 2) + sub(3, False, bytes(10), 900)
    return (frame + broken.ljust(195, b"\1")) * 3


def kaer_file(h264):
    """A Kaer recording: its head, then the first access units, each in
    sub-packets of its frame number (the first 0x05, the rest 0x85 behind a
    start code)."""
    out = b"KAER\x12\x34\x56"
    for n, (a, b, key) in enumerate(access_units(h264)[:6]):
        au = h264[a:b]
        out += struct.pack("<H7xBH", 100 + n, 0x05, len(au[:40])) + au[:40]
        for off in range(40, len(au), 36):
            part = b"\0\0\0\1" + au[off:off + 36]
            out += struct.pack("<H7xBH", 100 + n, 0x85, len(part)) + part
    return out


def star_file(h264, vob):
    """Star blocks around the access units: plain H.264 entries, audio, a
    ZVAV frame, a program-stream frame, Liyuan units and an empty entry."""
    units = [h264[a:b] for a, b, key in access_units(h264)]
    zvav = zvav_file(h264[:access_units(h264)[0][1]]) if units else b""
    pack = vob.find(b"\x00\x00\x01\xba", 1)
    ps = vob[:pack if pack > 0 else 3000]
    liyuan = struct.pack("<HH", 4, 0) + b"\x00\x00\x00\x01\x68\xce\x38\x80"
    out = b"\x01\x02"
    for n in range(0, len(units), 4):
        entries = [(u, 40 * k, b"H264", 3 if k == 0 else 2) for k, u in enumerate(units[n:n + 4])]
        entries += [(b"\xd5" * 160, 0, b"G711", 1), (zvav, 0, b"ZVH4", 3), (ps, 0, b"HKH4", 3),
                    (liyuan, 0, b"svh4", 2), (b"", 0, b"H264", 2)]
        out += b"FGGF" + struct.pack("<IIIhH", 0, 1000 * n, 0, len(entries), 0)
        for data, offset, tag, kind in entries:
            out += struct.pack("<II4sHHHH", len(data), offset, tag, 0, 64, 48, kind)
        out += b"".join(data for data, offset, tag, kind in entries)
    return out


def config_row_selector(cfg_type, change=False):
    """The config_record selector of a configuration type's row, in the order
    of the type table (ConfigTypeTable.cpp); its first row when there are
    several sub-types."""
    path = os.path.join(HERE, "..", "dvrip", "src", "config", "ConfigTypeTable.cpp")
    with open(path) as f:
        code = "".join(line for line in f if not line.lstrip().startswith("//"))
    types = [int(t) for t in re.findall(r"\{\.type = (\d+)", code)][:-1]
    return 0x80 + 2 * types.index(cfg_type) + (1 if change else 0)


def device_record_seeds(tables):
    """config_record seeds of the PTZ, recording, cover, camera-control,
    sniffer and extended-device records and texts, and of the cover, white
    balance and extended-device rows (types 34, 200, 134)."""
    devices = json.loads(tables)
    handler_tables = json.dumps(devices, separators=(",", ":")).encode()
    link = {"SourceIP": "10.0.0.1", "SourcePort": 80, "DestinationIP": "1.2.3.400", "DestinationPort": -1,
            "DisplayPostion": "Center", "RecordChannels": [0, 31, 32, -1, "x"],
            "ParseFrame": [{"Frame": {"Offset": 1, "Length": 2, "Key": "k" * 20},
                            "Content": [{"Offset": 1, "Key": "c" * 30}] * 4}, {"Content": [1]}, 5]}
    devices.update({
        "PtzProtocols": ["PELCOD", "PELCOP", 7],
        "Ptz": [{"Attribute": [9600, 8, "Even", "1.5"], "Address": 70000, "ProtocolName": "PELCOP",
                 "NumberInMatrixs": 2, "PTZType": 5}, {"Attribute": "x", "ProtocolName": 3}],
        "Record": [{"PreRecord": -5, "Stream": 1, "SnapShot": True}, 4],
        "RecordStoragePoint": [{"TimingRecord": {"Local": True, "AutoSyncRange": 300, "Redundancy": 1},
                                "AlarmSnapShot": {"Remote": True}}, {"TimingRecord": 3}],
        "RecordMode": [{"Mode": 1, "ModeExtra1": "x"}, 5],
        "MediaFileReaderGlobal": {"DefaultBitrateLevel": "High"},
        "VideoWaterMark": [{"Enable": True, "Key": "k", "String": "CAM"}, 3],
        "ATMSniffer": [link, {"ParseFrame": 1}, {}, link],
        "ExAlarmOut": [{"Address": "a" * 70, "Name": "n"}, 1],
        "ExRemoteCtrl": "x",
    })
    devices["VideoInOptions"][0].update({"WhiteBalance": "Night", "SignalFormat": "1080p", "Rotate90": 7,
                                         "ExposureValue1": 1e40, "NightOptions": {"WhiteBalance": "x"}})
    stored = json.dumps(devices, separators=(",", ":")).encode()
    pattern = bytes(range(256)) * 20
    out = []
    bodies = [pattern[:32], pattern[:16] + b"\xff" * 4, pattern[:344], pattern[:512], pattern[:4624], b"\x00\x01\x02",
              b"11,128,8000,16::15,128,44100,8&&11", b"1::0::1::k::CAM&&9::0::0::::&&::", b"1", b"01"]
    for k in range(64):
        out.append(bytes([k, 0xFF if k % 3 == 0 else k % 5]) + bodies[k % len(bodies)] + b"\x00TABLES" + stored)
    covers = bytes([1, 2]) + bytes(30) + (struct.pack("<4iI", -1, 2, 3, 4, 0x80FF0000) + bytes([0, 1, 2]) +
                                           bytes(29)) * 2
    rows = [(34, False, 0, b"\x01"), (34, True, 0, covers), (34, True, 0, covers[:-1]), (200, False, 0, b""),
            (134, False, 1, bytes([0, 0, 0, 2])), (134, False, 2, bytes([0, 0, 0, 0xC1])),
            (134, True, 1, bytes([0, 0, 0, 2]) + pattern[:316]), (134, True, 2, bytes([0, 0, 0, 0x81]))]
    for cfg_type, change, sub_type, body in rows:
        out.append(bytes([config_row_selector(cfg_type, change), sub_type]) + body + b"\x00TABLES" + stored)
        out.append(bytes([config_row_selector(cfg_type, change), sub_type]) + body + b"\x00TABLES" +
                   handler_tables)
    return out


def interface_seeds():
    """config_record seeds of the network interface (39/0, 39/1) and
    wireless scan (135/0, 135/1) rows, over interface lists, a default
    interface and scans of every shape."""
    network = {"DefaultInterface": "eth0", "eth0": {"IPAddress": "10.0.0.2", "PhysicalAddress": "00:11:22:33:44:55",
                                                   "Mode": "BalanceRR"},
               "eth10": {"Mode": 5}, "bond0": {"Mode": "ActiveBackup", "Bonding": True}, "x": "text"}
    scan = [{"SSID": "s" * 50, "BSSID": "b" * 30, "LinkMode": "Ad-hoc", "Encryption": "WEP64Bits",
             "RSSIQuality": -2 ** 40, "ApMaxBitRate": 1e30, "AuthMode": "x"}, 7, None, {"SSID": 5}]
    stored = [
        {"Network": network, "DefaultEth": {"Name": "bond0"}, "WLanScan": scan, "WLanScanCount": 3,
         "NetInterfaces": [{"Name": "eth10", "Type": "Normal", "Valid": True}, {"Name": "3G"}, {"Name": "bond0"},
                           {"Name": "eth0", "Type": "Wireless"}, None, 5, {"Name": ["eth"]}, {"Name": "x"}]},
        {"Network": [1], "DefaultEth": "eth0", "WLanScan": {"SSID": "a"}, "WLanScanCount": 2 ** 31,
         "NetInterfaces": {"Name": "eth0"}},
        {"Network": "x", "WLanScan": scan * 50, "WLanScanCount": -7},
    ]
    selector = {(t, sub): config_row_selector(t) + 2 * sub for t in (39, 135) for sub in (0, 1)}
    bodies = [b"eth0::1.2.3.4::255.0.0.0::1.2.3.1::mac::balance::Auto::Auto&&bond0::a::b::c::d::fault-toerant",
              b"eth0&&&&::::&&x::1", b"bond0::::::::::multi", b"eth0", b"", b"DefaultInterface", b"eth7\0eth0"]
    out = []
    for k, tables in enumerate(stored):
        encoded = json.dumps(tables, separators=(",", ":")).encode()
        for (cfg_type, sub), row in selector.items():
            out.append(bytes([row, sub]) + b"\x00TABLES" + encoded)
            if cfg_type == 39:
                for body in bodies[k::2]:
                    out.append(bytes([row + 1, sub]) + body + b"\x00TABLES" + encoded)
    return out


def decoder_seeds():
    """config_record seeds of the decoder text messages (type 247): queries
    and changes of both protocol types over remote devices and channel
    configurations of every shape."""
    device = {"ProtocolType": "General", "Address": "10.0.0.1", "Port": "x", "Password": "pw",
              "VideoInputs": [{"MainStreamUrl": "rtsp://10.0.0.1/m", "ExtraStreamUrl": 5, "ServiceType": "TCP"}]}
    remote = {"uuid:System_CONFIG_NETCAMERA_INFO_%d" % c: device for c in range(4)}
    remote["uuid:System_CONFIG_NETCAMERA_INFO_3"] = "text"
    configs = {"2": {"ProtocolType": "General", "Channel": 1, "UniqueChannel": "u", "VideoStream": "Extra1",
                     "Enable": True, "DeviceInfo": device},
               "3": {"DeviceInfo": [1], "Name": {"a": 1}}}
    tables = json.dumps({"RemoteDevice": remote, "ChannelConfig": configs}, separators=(",", ":")).encode()
    texts = [b"PacketSequence:7\r\nProtocolType:CfgDigitalChn\r\nDisChn:0\r\n\r\n",
             b"PacketSequence:7\r\nProtocolType:CfgRtspUrl\r\nDisChn:1\r\n\r\n",
             b"ProtocolType:CfgDigitalChn\r\nPacketSequence:1\r\nDisChn:1\r\nIP:1.2.3.4\r\nPort:80\r\n"
             b"PassWord:******\r\nVideoIn_Type:HD\r\nEnable:True\r\n\r\n",
             b"ProtocolType:CfgRtspUrl\r\nPacketSequence:1\r\nDisChn:0\r\n"
             b"MainStreamUrl:rtsp://1.2.3.4.5:554/x 1\r\nExtraStreamUrl:rtsp://300.1.1.1/9.9.9.9\r\n",
             b"CfgRtspUrl\r\nDisTV:4294967295\r\n", b"DisChn:" + b"9" * 40 + b"\r\n"]
    out = []
    for text in texts:
        for change in (False, True):
            out.append(bytes([config_row_selector(247, change), 0]) + text + b"\x00TABLES" + tables)
    return out


def forwarding_seeds():
    """config_record seeds of the forwarding rows: each type queried, and
    changed with a record of its size (one short for the sized ones) or a
    text, over tables that let the records convert."""
    tables = json.dumps({
        "GUISet": [{"WindowAlpha": 200}], "MonitorTour": [{"Enable": True}], "VideoOut": [{"Mode": {}}],
        "ATMSniffer": [{}, {"SourceIP": "1.2.3.4"}, 5, {}], "AutoMaintain": {"AutoRebootDay": "Tuesday"},
        "StorageGlobal": {"FileHoldTime": 30}, "General": {"MachineName": "m" * 70},
        "NAS": [{"Protocol": "FTP", "Password": "p"}, {"Protocol": "ISCSI", "Password": "q"}],
        "RemoteStorageLimit": [{"SnapInterval": 5}], "AlarmServer": {"ReportWeekDay": -1, "ReportTime": "x"},
        "Wireless": {"3G": {"3GFluxTactic": 1}}, "RTSP": {"Port": 554}, "SNMP": {"ReadCommon": "public"},
        "DSPBitRateLimit": {"BitRateLimit": -1}, "Record": [{}, 3], "RecordStoragePoint": [{}, {}],
        "PtzProtocols": ["PELCOD"], "Ptz": [{"Attribute": [9600, 8, "Even", "1"], "ProtocolName": "PELCOD"}],
        "WLan": {"eth2": {"Enable": True, "SSID": "s" * 40, "Keys": ["k", 5]}},
        "Email": {"Address": "smtp", "Password": "p"}, "VideoWaterMark": [{"Enable": True, "String": "w"}],
        "Network": {"DefaultInterface": "eth0" * 10, "eth0": {"DnsServers": ["1.1.1.1"]}},
        "PPPoE": {"Enable": 1, "UserName": "u" * 40, "Password": "p"},
        "VideoWidget": [{"CustomTitle": [{"Text": "t"}] * 9}, 4], "VideoInOptions": [{"WhiteBalance": "Night"}],
        "Alarm": [{"Name": "a", "Pole": 1}], "DVRIP": {"StreamPolicy": "Fluency"},
    }, separators=(",", ":")).encode()
    pattern = bytes(range(256)) * 40
    sizes = {5: 512, 8: 96, 12: 32, 15: 4624, 18: 24, 20: 8, 24: 32, 30: 3, 37: 8580, 38: 512, 41: 4 * 344,
             44: 4 * 960, 46: 256, 120: 8, 123: 256, 129: 96, 131: 200, 137: 64, 141: 332, 142: 608, 156: 256,
             190: 4}
    texts = {11: b"s:25&&a&&b&&c&&d&&u&&******", 13: b"user&&******", 29: b"1::0::1::k::w&&2::0::0::k::",
             35: b"eth0::0", 40: b"PrimaryIp=1.1.1.1", 42: b"1", 43: b"11::1::8000::16&&", 60: b"a&&b",
             61: b"1&0", 133: b"1::Auto", 241: b"a::1||1|dev"}
    out = []
    for cfg_type in sorted(set(sizes) | set(texts) | {16}):
        out.append(bytes([config_row_selector(cfg_type), 0]) + b"\x00TABLES" + tables)
        bodies = [texts[cfg_type]] if cfg_type in texts else []
        if cfg_type in sizes:
            bodies += [bytes([1]) + pattern[1:sizes[cfg_type]], pattern[:sizes[cfg_type] - 1]]
        for k, body in enumerate(bodies):
            sub_type = 2 if cfg_type in (41, 44) and k == 0 else 0
            out.append(bytes([config_row_selector(cfg_type, True), sub_type]) + body + b"\x00TABLES" + tables)
    return out


def seeds(target, work):
    if target == "zvip_reassembly":
        return [bytes([k, k & 1]) + m for k, m in enumerate(rpc_messages())]
    if target == "event_texts":
        traffic = {"Lane": 2, "UTC": 1700000000, "CongestionLevel": 3, "DevID": [4], "CarInfo": {"PlateNumber": "P"},
                   "Error": 5}
        gps = {"Latitude": [30, 30, 0.5], "Longitude": [-120, 5, 1e300], "Speed": -1e20, "Altitude": "x",
               "Time": [2024, 1, 2, 3, 4, 5], "SatelliteCount": 9}
        ptz = {"Postion": [-0.5, 0.25, 1e12], "MoveStatus": "Idle", "Action": "Tour", "ActionID": 2,
               "IsEffectiveInTimeSection": True}
        found = [{"MachineName": "m", "Port": 37777, "IPv4Address": {"IPAddress": "1.2.3.4", "SubnetMask": "x"}},
                 None, 5, {"IPv6Address": {"DefaultGateway": "fe80::1"}}]
        return [bytes([k]) + json.dumps(x).encode() for k, x in enumerate((traffic, gps, ptz, found, None, [1]))]
    if target == "json_reader":
        return [json.dumps(x).encode() for x in (
            {"method": "global.login", "id": 1, "params": {"userName": "admin", "channel": [1, 2, {"a": None}]}},
            [1, -2, 3.5e300, "x", True, None, {"": {}}],
            {"id": 18446744073709551615, "session": -9223372036854775808, "params": {"ipAddr": 7}},
        )] + [b'{"a":' * 40 + b"1" + b"}" * 40, b"\"\\ud800\"", b"{\"a\":1,}"]
    if target == "rpc_session":
        out = []
        for k, m in enumerate(rpc_messages()):
            out.append(b"\x00" + m)
            out.append(bytes([1, (k * 9) % 256]) + m)
            out.append(bytes([2 * (k + 1) * 7 % 256]) + m)
        return out
    if target == "dvrip_conn":
        return [bytes([0]) + m for m in dvrip_messages()] + [bytes([7]) + m for m in dvrip_messages()[:3]]
    if target == "stream_parser":
        out = []
        made = media_streams(work)
        for k, (name, data) in enumerate(made):
            out.append(bytes([0, 8]) + data[:60000])
            out.append(bytes([k + 1, 1]) + data[:20000])
            # Streams under their own names (3 PS, 2 ZVPS, 4 TS, 20 WAV,
            # 21 VOB, 22 RM) in pieces of 129 and 2 bytes.
            kinds = {"ps": (3, 2, 21), "vob_av": (3, 2, 21), "ts": (4,), "ts_av": (4,), "rm": (22,), "wav": (20,)}
            for kind in kinds.get(name, ()):
                out.append(bytes([kind, 2]) + data[:40000])
                out.append(bytes([kind, 0]) + data[:3000])
        # The older private streams under their names (12 NEW, 13 HB,
        # 14 ZVPT) and through detection.
        streams = dict(made)
        if "h264" in streams and "m4v" in streams:
            for name, data in older_streams(streams["h264"], streams["m4v"]):
                kind = {"NEW": 12, "HB": 13, "ZVPT": 14}[name]
                out += [bytes([kind, 3]) + data, bytes([kind, 0]) + data[:4000], bytes([0, 1]) + data]
        # Dated program streams (3 PS) whole, in pieces of 129 bytes and
        # through detection.
        if "h264" in streams:
            for data in dated_program_streams(streams["h264"]):
                out += [bytes([3, 0]) + data, bytes([3, 2]) + data, bytes([0, 8]) + data]
        # An IFV recording under its name (23).
        if "h264" in streams:
            out.append(bytes([23, 8]) + ifv_file(streams["h264"]))
        # RTP (5): H.264 on 96 as single units, FU-A and a STAP-A, AAC on 97.
        if "h264" in streams:
            out += [bytes([5, 0]) + cfg + rtp_packets(streams["h264"][:30000]) for cfg in
                    (bytes([3, 8, 96, 97, 0x12, 0]), bytes([3, 8, 96, 97, 0x12, 1]), bytes([0, 6, 96, 96, 0x11, 50]))]


            for kind, data in vendor_streams(streams["h264"]):
                out += [bytes([kind, 2]) + data, bytes([kind, 0]) + data, bytes([0, 1]) + data]
        # The other vendor's program stream (24 HIKPS), behind its header.
        if "vob_av" in streams:
            header = b"IMKH" + bytes([0, 0, 0, 0, 2, 0]) + bytes(30)
            out += [bytes([24, 3]) + header + streams["vob_av"][:40000], bytes([0, 2]) + header + streams["vob_av"][:40000]]
            # The same inside SSAV packets, announced by a stream header.
            def ssav(kind, payload):
                return b"SSAV" + bytes([kind]) + bytes(16) + struct.pack("<I", len(payload)) + payload
            vob = streams["vob_av"][:30000]
            packed = ssav(1, header) + b"".join(ssav(2, vob[i:i + 2000]) for i in range(0, len(vob), 2000))
            out += [bytes([0, 3]) + packed, bytes([0, 1]) + ssav(2, b"payload") + ssav(0, b"x") + ssav(3, b"more")]
        # Star's second form: length-prefixed units behind FF heads.
        if "h264" in streams:
            units = [u for u in streams["h264"][:20000].split(b"\x00\x00\x00\x01") if u]
            star = b""
            for k, u in enumerate(units):
                if u[0] & 0x1F in (5, 1) or k == 0:
                    star += b"\xff\xff\xff\xff" + struct.pack("<I", 1 if k == 0 else 3)
                star += struct.pack("<i", len(u) + 4) + b"\x00\x00\x00\x01" + u
            out += [bytes([0, 2]) + star, bytes([0, 0]) + star[:3000]]
            # Crearo frames around pieces of the elementary stream, and
            # DongYang units behind their length heads.
            es = streams["h264"][:20000]
            crearo = b"".join(b"####" + struct.pack(">I", len(es[i:i + 900]) + 17) + bytes(5) + es[i:i + 900] + b"@@@@"
                              for i in range(0, len(es), 900))
            dongyang = b"".join(struct.pack("<H", len(u) + 4) + b"\x00\x00\x00\x00\x00\x01" + u for u in units)
            out += [bytes([0, 2]) + crearo, bytes([0, 0]) + crearo[:3000], bytes([0, 2]) + dongyang]
        # Raw SVAC (11) in pieces of 1, 129 and 1,921 bytes, and through
        # detection.
        svac = svac_stream()
        out += [bytes([11, 0]) + svac, bytes([11, 2]) + svac, bytes([11, 30]) + svac, bytes([0, 2]) + svac]
        return out
    if target == "file_parser":
        out = []
        for name, data in media_streams(work):
            if name == "h264":
                z = zvav_file(data)
                out += [bytes([0, 1]) + z, bytes([1, 3]) + z, bytes([0, 1]) + z[: len(z) // 2]]
                ifv = ifv_file(data)
                out += [bytes([0, 1]) + ifv, bytes([7, 3]) + ifv]
            out.append(bytes([0, 5]) + data[:30000])
            if name in ("flv", "flv1"):
                out.append(bytes([6, 1]) + data[:60000])
        # Type 5 names MP4, 6 FLV, 7 IFV, 8 MKV, 9 ASF.
        for name, data in iso_files(work):
            out += [bytes([0, 1]) + data, bytes([5, 3]) + data]
        for name, data in av_files(work, [("asf", ["-c:v", "libx264", "-bf", "0", "-c:a", "aac", "-ac", "1", "-f", "asf"]),
                                          ("asf_m4v", ["-c:v", "mpeg4", "-c:a", "pcm_alaw", "-f", "asf"])]):
            out += [bytes([0, 1]) + data, bytes([9, 3]) + data]
        for name, data in matroska_files(work):
            out += [bytes([0, 1]) + data, bytes([8, 3]) + data]
        # Type 10 names AVI, 11 ZVPS, 12 STAR, 13 KAER; the older private
        # formats are found by detection.
        streams = dict(media_streams(work))
        if "avi" in streams:
            out += [bytes([10, 1]) + streams["avi"], bytes([0, 3]) + streams["avi"]]
        if "vob_av" in streams:
            out.append(bytes([11, 1]) + streams["vob_av"][:60000])
        if "h264" in streams and "m4v" in streams:
            for name, data in older_streams(streams["h264"], streams["m4v"]):
                out.append(bytes([0, 1]) + data)
        if "h264" in streams and "vob_av" in streams:
            star = star_file(streams["h264"], streams["vob_av"])
            out += [bytes([12, 1]) + star, bytes([0, 3]) + star]
        if "h264" in streams:
            out.append(bytes([13, 1]) + kaer_file(streams["h264"]))
        return out
    if target == "stream_package":
        # Writer, mode, then frames: kinds, code, time step, rate, sample
        # rate, bits, channels, sequence step, two length bytes, the bytes.
        def frame(kinds, code, body, step=4, rate=25, rate_index=4):
            n = (len(body) + 3) // 4
            body = body + b"\0" * (4 * n - len(body))
            return bytes([kinds, code, step, rate, rate_index, 16, 1, 1, (n >> 8) & 0x3F, n & 0xFF]) + body
        streams = dict(media_streams(work))
        h264 = streams.get("h264", b"\0\0\0\x01\x67" + b"\x11" * 200)
        adts = bytes([0xFF, 0xF1, 0x4C, 0x80, 0x20, 0x1F, 0xFC]) + b"\x21" * 249
        mp2 = bytes([0xFF, 0xFD, 0xA4, 0x00]) + b"\x55" * 572
        alaw = b"\xd5" * 320
        out = []
        pcm = b"\x10\x20" * 440
        for writer in range(8):
            for mode in (0, 1, 4, 8 | 1):
                video = frame(1 | (0 << 2), 3, h264[:4000]) + frame(1 | (1 << 2), 3, h264[4000:6000])
                audio = frame(2, 13, adts) + frame(2, 14, mp2) + frame(2, 9, alaw, rate_index=1)
                audio += frame(2, 10, pcm, rate_index=7)
                param = bytes([3, 25, 13, 5]) if mode & 1 else b""
                # RTP: options, maximum length / 16, sample rate, prefix
                # length, extension length.
                rtp = bytes([4 | (mode & 2), 90 if mode & 4 else 62, 4, mode * 3, 6]) if writer == 7 else b""
                out.append(bytes([writer, mode]) + param + rtp + video + audio + video)
        return out
    if target == "file_package":
        # Mode (bit 0 Matroska, bit 1 no begin, bit 2 end twice), RIFF limit
        # step, then frames: kinds, code, rates, bits, channels, size, two
        # length bytes, the bytes.
        def frame(kinds, code, body, rates=0x40):
            n = len(body)
            return bytes([kinds, code, rates, 16, 1, 20, (n >> 8) & 0x7F, n & 0xFF]) + body
        streams = dict(media_streams(work))
        h264 = streams.get("h264", b"\0\0\0\x01\x67" + b"\x11" * 200)
        adts = bytes([0xFF, 0xF1, 0x4C, 0x80, 0x20, 0x1F, 0xFC]) + b"\x21" * 249
        out = []
        for mode in (0, 1, 4, 5):
            for limit in (0, 8, 255):
                video = frame(1, 3, h264[:4000]) + frame(1 | (1 << 2), 3, h264[4000:6000])
                video += frame(1 | (2 << 2), 1, h264[6000:7000])
                audio = frame(2, 9, adts) + frame(2, 7, b"\xd5" * 320) + frame(2, 9, adts[:5])
                again = bytes([1, 3, 0, 0, 0, 0, 0xFF, 0xFF])
                out.append(bytes([mode, limit]) + video + audio + video + again + video + audio)
        # MP4 (mode bit 3): each type with H.264, H.265 or MPEG-4 and AAC or
        # MPEG audio, with a reserve, near 4 GiB, seek data in between.
        seek = bytes([1, 3, 0, 0, 0, 0, 0xFF, 0xFE])
        mp2 = bytes([0xFF, 0xFD, 0xA4, 0x00]) + b"\x55" * 572
        for name, code in (("h264", 3), ("hevc", 5), ("m4v", 0)):
            data = streams.get(name, b"\0\0\x01" + b"\x11" * 200)
            for kind in range(6):
                mode = 8 | (0x30 if kind == 1 else 0) | (0x80 if kind == 4 else 0)
                video = frame(1, code, data[:4000]) + frame(1 | (1 << 2), code, data[4000:6000])
                audio = frame(2, 9, adts) + frame(2, 10, mp2) + frame(3, 0, b"data")
                out.append(bytes([mode, kind]) + video + audio + seek + video + audio)
        # ASF, FLV and WAV (mode bits 0 and 3, the option byte picks): H.264
        # or MPEG-4 with AAC, PCM at 11 kHz or A-law; WAV also near 4 GiB.
        pcm = b"\x10\x20" * 440
        for option in (0, 1, 2, 0x82, 3):
            data = streams.get("m4v" if option == 3 else "h264", b"\0\0\x01" + b"\x11" * 200)
            code = 0 if option == 3 else 1
            video = frame(1, code, data[:4000]) + frame(1 | (1 << 2), code, data[4000:6000])
            audio = frame(2, 9, adts) + frame(2, 7, pcm, rates=0x70) + frame(2, 6, b"\xd5" * 320, rates=0x10)
            again = bytes([1, 3, 0, 0, 0, 0, 0xFF, 0xFF])
            out.append(bytes([9, option]) + video + audio + video + again + audio + video + audio)
        return out
    if target == "elementary_stream":
        out = []
        for k, (name, data) in enumerate(media_streams(work)):
            if name in ("ts", "ps", "rtp"):
                out.append(bytes([3, 2]) + data[:30000])
                continue
            out.append(bytes([0, 0]) + data[:4000])
            out.append(bytes([1, k * 5]) + data[:40000])
            out.append(bytes([1, 0xC0 | k]) + data[:40000])
        out += [bytes([2, control]) + vendor_ps() for control in (0, 0x13, 0x80, 0xC5)]
        out += [bytes([4, control]) + kaer_frames() for control in (0x02, 0x82)]
        return out
    if target == "config_load":
        return [json.dumps(x, indent=2).encode() for x in (
            {"Service": {"Name": "admin", "Password": "admin"}, "DVRIP": {"TCPPort": 37777, "MaxConnections": 10}},
            {"Service": {"Name": 5, "Password": ["x"]}, "General": {"MachineName": "x" * 300}},
            [], "text", None,
        )] + [b"\xef\xbb\xbf{}", b"{\"Service\":"]
    if target == "f6_request":
        def piece(args, ext):
            return dvrip_msg.header(0xF6, params=f6_params(*args)) + struct.pack("<H", len(ext)) + ext
        pieces = f6_pieces()
        return [b"".join(piece(*p) for p in pieces), b"".join(piece(*p) for p in pieces[1:4]),
                b"".join(piece(*p) for p in pieces[5:])]
    if target == "f5_request":
        def req(op, name, channel=1, table=None):
            r = {"Request": {"OperateType": op, "Name": name, "Channel": channel}}
            if table is not None:
                r[name] = table
            return json.dumps(r).encode()
        handler = {"RecordEnable": True, "RecordChannels": [0, 1, 7], "PtzLink": [["Preset", 3, 0, 0, 1]],
                   "MonitorTour": [{"Enable": True, "Channels": [1]}, {"Enable": False, "Channels": []}]}
        stored = json.dumps({
            "Record": [{"PreRecord": 4, "Redundancy": False, "Stream": 0, "TimeSection": [["x"]]}, "bad"],
            "Alarm": [{"Enable": True, "Name": "door", "EventHandler": handler}, {}],
            "MotionDetect": [{"Enable": True, "Region": [1, 4294967295],
                              "MotionDetectWindow": [{"Region": [2097152]}], "EventHandler": handler}],
            "BlindDetect": {"0": {}},
            "StorageLowSpace": {"Enable": True, "LowerLimit": 10, "EventHandler": handler},
            "DetectCaps": {"DetectVersion": ["V3.0"], "MotionColumns": 16},
            "Encode": [{"MainFormat": [{"AudioEnable": True, "Audio": {"Compression": "G.711Mu"},
                                        "VideoEnable": True, "Video": {"FPS": 0.5, "Width": 704}}],
                        "ExtraFormat": [{"Video": {"FPS": 25.0}}], "SnapFormat": [{"Video": {"FPS": 1.0}}]}, {}],
            "VideoIn": [{"Name": "a", "Address": "x"}, {"Name": "b"}],
            "VideoWidget": [{"ChannelTitle": {"FrontColor": [1, 2, 3, 4], "Rect": [0, 0, 9, 9]},
                             "Covers": [{"PreviewBlend": True, "FrontColor": [1, 2, 3, 4], "Rect": [1, 2, 3]}]}],
            "VideoColor": [[{"Brightness": 50, "Hue": 1}]],
            "Holiday": [{"Enable": True, "BeginDay": {"Year": 2017, "Month": 2, "Week": 0, "Day": 27},
                         "EndDay": {"Year": 2017, "Month": 3, "Week": -1, "Day": 1}}],
            "Ptz": [{"Port": 1, "ProtocolName": "PELCOD", "Attribute": [9600, 8, "None", "1"]}],
            "VideoWaterMark": [{"Enable": True, "String": "w"}],
            "NAS": [{"Protocol": "FTP", "Password": "p", "Address": "nas"}],
            "RemoteStorageLimit": [{"FileLength": 1, "Interval": 2,
                                    "Channels": [[["1 00:00:00-24:00:00", "0 00:00:00-01:00:00"]]]}],
            "Email": {"HealthReport": {"Enable": True, "Interval": 3600}},
            "StorageGroup": [{"GroupName": "g"}],
            "EncodeCaps": [{"MainFormat": [{"Video": {"ResolutionTypes": ["D1", "WVGA"], "CompressionTypes": ["H.264"],
                                                      "ResolutionFPSMax": [25, 30], "FPSMax": 25}}],
                            "ExtraFormat": [{"Video": {"ResolutionTypes": ["CIF"], "FPSMax": 15}}], "SnapFormat": []}],
            "PtzProtocols": ["PELCOP", "PELCOD"],
            "LocalesCaps": {"HolidayType": "2nd"},
            "Cameras": [{"Name": "c", "DeviceInfo": {"Address": "h"}}, {"Name": "d"}],
            "Recording": [True],
        }).encode()
        f5_handler = {"RecordEn": 1, "Record": [{"En": 1}, {"En": 0}], "PtzLink": [{"Type": "Preset", "Value": 2}],
                      "Tour": [{"En": 1}], "TourEn": 1}
        requests = [
            req("GetConfig", "Record"), req("GetConfig", "Record", 2),
            req("SetConfig", "Record", 1, {"Chn": 2, "PreRec": 5, "RedundancyEn": True}),
            req("GetConfig", "Alarm", 2), req("SetConfig", "Alarm", 1, {"En": 1, "EventHandler": f5_handler}),
            req("GetConfig", "MotionDetect"),
            req("SetConfig", "MotionDetect", 1, {"En": 1, "Region": [{"En": "0101"}], "EventHandler": f5_handler}),
            req("SetConfig", "BlindDetect", 2, {"En": 1}), req("GetConfig", "StorageLowSpace", 0),
            req("SetConfig", "StorageNotExist", 1, {}), req("GetConfig", "SplitTour"),
            req("GetConfig", "Record", 4294967297), req("getconfig", "Record"),
            req("GetConfig", "Encode"), req("SetConfig", "Encode", 1, [{"Chn": 2, "Name": "n", "Audio": {"Format": "G711A"},
                "MainFormat": [{"AudioEn": True, "Video": {"FPS": -4}}], "VideoColor": {"Hue": 2},
                "Covers": {"TotalBlocks": 1, "CoverBlock": [{"Color": {"Red": 1}}]}, "ChnTitle": {"Rect": {"Left": 1}}}]),
            req("GetConfig", "HolidaySchedule"), req("GetConfig", "DspEncodeCap", 2), req("GetConfig", "SnapInfo"),
            req("GetConfig", "Ptz"), req("SetConfig", "Ptz", 1, [{"BaudBase": 7, "ProName": 0,
                                                                  "DecProName": [{"name": "X"}]}]),
            req("GetConfig", "WaterMark"), req("SetConfig", "WaterMark", 1, [{"En": False}]),
            req("GetConfig", "NAS"), req("SetConfig", "NAS", 1, {"Password": "******", "ChnTime": [[{"En0": True,
                                                                 "Time0": "00:00:00-24:00:00"}]]}),
            req("GetConfig", "HealthMail"), req("SetConfig", "HealthMail", 1, {"Interval": 35791395}),
            req("GetConfig", "DevRecordGroup"), req("SetConfig", "DevRecordGroup", 1, []),
        ]
        return requests + [r + b"\x00" + stored for r in requests]
    if target == "config_record":
        stored = json.dumps({
            "T": {"u8": 300, "flag": "x", "text": "abcdefghijkl", "ip": "1.2.3.400", "name": "B",
                  "channels": [0, 33, -1, "x"], "colour": [1, 2, 3], "list": [1, {"a": 2}], "a": "mail",
                  "n": -5, "on": False},
            "U": [{"Password": "s3cret", "row": 2.5}, "bad"],
        }).encode()
        record = bytes(range(60)) * 5
        texts = [b"mail::25&&1&&2&&false&&1&&&&******&&X=7", b"Name: x\r\nNumber:12\r\n", b"Port: 80\r\n",
                 b"fe80::1%eth0", b"2001:db8::1"]
        out = []
        for k in range(6):
            out.append(bytes([k, 0xFF]) + record[:60 + 37 * k])
            out.append(bytes([k, k]) + record[:58] + b"\x00TABLES" + stored)
        for k, t in enumerate(texts):
            out.append(bytes([2 + k % 3, 0]) + t + b"\x00TABLES" + stored)
        # The rows of the configuration types (their selectors follow the
        # records, texts and helpers) over the tables of the record tests.
        tables_file = os.path.join(HERE, "..", "dvrip", "src", "config", "tests", "config1_records.json")
        with open(tables_file, "rb") as f:
            tables = json.dumps(json.load(f), separators=(",", ":")).encode()
        bodies = [record[:22], b"1&&2024,3,5,0,2,0::2024,10,5,0,3,0", record[:16], record[:88],
                  (b"fe80::1".ljust(44, b"\0") + b"2001:db8::2".ljust(40, b"\0") + bytes([64, 0, 0, 0]) +
                   b"2001:db8::1".ljust(40, b"\0") + bytes(4) + b"2001:db8::53".ljust(40, b"\0") * 2 +
                   bytes(256)),
                  record[:300] + record[:300] + record[:40], record[:300] * 3]
        for k in range(40):
            out.append(bytes([0x80 + k % 40, 0xFF]) + bodies[k % len(bodies)] + b"\x00TABLES" + tables)
        # Event settings (type 124) and work sheets (125), rows 5 and 6: each
        # kind queried and changed with records of its size; the received
        # bytes begin with byte 25 (channel 1), two alarm inputs and 50
        # motion rows.
        with open(tables_file, "rb") as f:
            events = json.load(f)
        handler = {"RecordChannels": [1, 40], "PtzLink": [["Tour", 3], "x"], "MonitorTour": [{"Channels": [2]}],
                   "TimeSection": [["1 08:00:00-18:00:00", 5], "x"], "BeepEnable": 3}
        events.update({
            "Alarm": [{"Enable": True, "SensorType": "NO", "EventHandler": handler}, {"SensorType": "nc"}],
            "ExAlarm": [{"Name": "n" * 80, "SensorType": "NC", "EventHandler": handler}, 3],
            "AlarmDecoder": [{"InSlots": [{"SensorType": "NO", "EventHandler": handler}, 5]}],
            "StorageLowSpace": {"Enable": 2, "LowerLimit": -1, "EventHandler": handler},
            "Record": [{"TimeSection": [["65537 01:02:03-04:05:06"]]}, {"TimeSection": "x"}],
        })
        events = json.dumps(events, separators=(",", ":")).encode()
        sizes = {1: 256, 2: 256, 3: 2088, 4: 384, 5: 256, 6: 252, 7: 252, 8: 252, 9: 256, 10: 252, 12: 532,
                 13: 1180, 17: 252}
        rows = [config_row_selector(t, c) for t in (124, 125) for c in (False, True)]
        for kind, size in sizes.items():
            body = bytes([2, 3, 30]) + (bytes(range(256)) * 20)[3:2 * size]
            for k, row in enumerate(rows):
                out.append(bytes([row, kind]) + body[:size * (1 + k % 2)] + b"\x00TABLES" + events)
        # The DDNS (14, 140), NTP (19) and UPnP (49) rows, and the network
        # service texts under every text selector.
        ntp = b"Enable:true\r\nHost:pool.ntp.org\r\nPort:123\r\nUpdateInterval:60\r\nTimeZone:-5\r\n\r\n"
        ddns = b"0&&1&&Dyndns&&members.dyndns.org&&80&&h&&me&&******&&Dyndns&&600&&&&Default&&x::1&&0"
        changes = {14: [b"me&&******&&ddns.example&&8080", b"&&"], 19: [ntp, ntp[:40], ntp.ljust(256, b"x")],
                   49: [b'{"Enable": true, "MapTable": [1]}', b"[1]", b'{"a": '], 140: [ddns, b"::::&&&&"]}
        for cfg_type, bodies in changes.items():
            out.append(bytes([config_row_selector(cfg_type), 0]) + b"\x00TABLES" + tables)
            for body in bodies:
                out.append(bytes([config_row_selector(cfg_type, True), 0]) + body + b"\x00TABLES" + tables)
        texts = [b"PrimaryIp=1.1.1.1::SecondaryIp=8.8.8.8", ddns.split(b"::")[0],
                 b"s:25&&a&&b&&c&&d&&u&&******&&t&&&&&&&&false&&2&&60&&False&&true",
                 b"a::1&&b::2||1|dev", b"1::Auto", b"0"]
        for k in range(64):
            out.append(bytes([k, 0]) + texts[k % len(texts)] + b"\x00TABLES" + tables)
        out += device_record_seeds(tables)
        out += forwarding_seeds()
        out += interface_seeds()
        out += decoder_seeds()
        # The backup-format (136) and emergency-record (158) rows.
        pulls = json.dumps({"BackupCompact": {"Format": "avi"}, "EmergencyRecordForPull": {
            "00:11:22:33:44:55": {"Enable": True, "MaxTime": 30}, "AB": 5}}, separators=(",", ":")).encode()
        for change in (False, True):
            out.append(bytes([config_row_selector(136, change), 0]) + b"\x03" + bytes(511) + b"\x00TABLES" + pulls)
            for body in (b"ClientMac:00:11:22:33:44:55\r\nEnable:7\r\nMaxRecordTime:99999999999\r\n",
                         b"ClientMac:AB\r\nEnable:1\r\nMaxRecordTime:1\r\n", b"ClientMac:" + b"m" * 300 + b"\r\n"):
                out.append(bytes([config_row_selector(158, change), 0]) + body + b"\x00TABLES" + pulls)
        return out
    if target == "config_converters":
        titles = [{"FrontColor": [255, 0, 0, 128], "BackColor": [1, -2, 300, "x"], "Rect": [1, 2, 3, -1],
                   "PreviewBlend": True, "EncodeBlend": 2, "Text": "T" * 70}] * 10
        stored = json.dumps({
            "VideoIn": [{"Name": "A", "RemoteName": "R"}, {"Name": 5}, {}, 7],
            "ChannelTitle": [{"Name": "T"}],
            "VideoWidget": [{"CustomTitle": titles}, {"CustomTitle": "x"}, 5],
            "AutoMaintain": {"AutoRebootDay": 7, "AutoRebootHour": 300},
            "StorageGlobal": {"FileHoldTime": 30},
            "StorageGroup": [{}, {"FileHoldTime": 7}, {"FileHoldTime": 2.5}, {"FileHoldTime": True}],
            "GUISet": [{"WindowAlpha": 300}], "MonitorTour": [{"Mask": [1, 2]}], "VideoOut": "x",
            "General": {"MachineName": "m" * 80},
            "DeviceNames": ["sda", 5, "sdb", ""],
            "Disks": {"sda": {"PhysicNo": 2.0}, "sdb": {"PhysicNo": 1, "Name": "sdb"}},
            "Capacity": 67108864, "Caps": {"SyncChipChannels": 1},
            "Words": {"Data": "Type", "Name": "", "camera": "Name Name", "Account.LogIn": "Login"},
            "Items": [
                {"Type": "Account.LogIn", "User": "u", "Time": "2018-03-02 10:05:07",
                 "Detail": {"Data": {"Name": "Name of camera"}, "CfgIndex": [1, 2.5, True, None], "Type": 1,
                            "Big": 18446744073709551615, "Neg": -9223372036854775808, "Deep": {"a": [{"b": "c"}]}}},
                None, {"Type": "EventStart", "Detail": {"Code": "VideoMotion"}},
                {"Type": 5, "Time": "9999999999-1-1 1:1:1", "Operation": 1, "Detail": "x\n" * 3000},
                {"Type": True}, "text", 7,
            ],
        }).encode()
        record = bytes(range(256)) * 12
        out = []
        for k in range(9):
            out.append(bytes([k, 0xFF, 64]) + record[:960 * 4] + b"\x00TABLES" + stored)
            out.append(bytes([k, 1, 7]) + record[:300] + b"\x00TABLES" + stored)
        # The network services (selectors 9..12): DHCP, the DDNS list, the 3G
        # lines and the iSCSI disk over tables and answers of their own.
        services = json.dumps({
            "Network": {"DefaultInterface": "eth0", "eth0": {"DhcpEnable": True}, "eth2": 5},
            "Interfaces": [{"Name": "eth0"}, {"Name": "3G", "Type": "WCDMA,EVDO,,CDMA1x"}, {"Name": "eth2"}, 7],
            "Status": {"Connected": True, "IPAddress": "10.0.0.3"}, "UPnP": {"Working": True},
            "DDNS": [{"Enable": True, "Password": "pw", "KeepAlive": 10, "DefaultHostName": {"Enable": True}}, 3],
            "Wireless": {"3G": {"WorkMode": "EVDO", "Password": "pw", "TimeSection": [["1 00:00:00-24:00:00"], 5]}},
            "NAS": [{"Protocol": "FTP"}, {"Protocol": "ISCSI", "Password": "pw", "Enable": True, "Port": 3260}],
        }).encode()
        lines = b"iEnable:1\r\niNetType:2\r\nszPWD:a:b\r\niKeepLive:70\r\n" + \
            b"TimeSection:1 08:00:00-18:00:00\r\n" * 43 + b"Activate:True\r\n"
        for k, body in ((9, b"eth0::0&&eth2::1&&3G::0"), (10, b"0&&1&&p&&a&&80&&h&&u&&******&&p&&600&&&&Default::1"),
                        (11, lines), (12, record[:608])):
            out.append(bytes([k, 0, 0]) + body + b"\x00TABLES" + services)
        return out
    if target == "rpc_services":
        # Services in the target's order; flags: 2 make an object, 4 name it
        # in ".params.this", 8 send the text as the binary part too (bits 1,
        # 2 and 4 of the byte's quotient by the number of services).
        services = ["devVideoInput", "mediaFileFind", "userManager", "magicBox", "upgrader", "DockUser", "locales",
                    "eventManager", "log", "printLog", "console", "IntervideoManager", "recordManager",
                    "devVideoEncode", "MonitorTransSender", "PlayTransSender", "ptz", "storage",
                    "workDirectory", "mediaFile", "devStorage", "FtpTest", "deviceDiscovery", "netApp",
                    "CertManager", "ddnsClient", "mobile", "Nat", "UPnPPortmap", "encode",
                    "devVideoOutput", "devAudioEncode", "devAudioInput", "devAudioOutput", "speak",
                    "LensManager", "VideoProcessManager", "OSDManager", "devVideoDetect",
                    "devAudioDetect", "videoStatServer", "devVideoAnalyse", "intelli", "HeatMap", "VideoInAnalyse",
                    "alarm", "GpsControl", "Gyro", "VehicleKeyConfig", "PositionManager", "PasswdFind",
                    "configManager"]

        def pick(service, flags):
            index = services.index(service)
            # None when no first byte carries these flags for this service
            # (the byte's quotient gets smaller as services are added).
            return next((b for b in range(256)
                         if b % len(services) == index and (b // len(services)) & 7 == flags >> 1), None)
        # (service, flags, method index, request)
        osd_pic = {"fullFileName": "f" * 200, "rect": [0, True, -1, 4294967295]}
        requests = [
            ("devVideoInput", 2, 3, {}), ("devVideoInput", 2, 4, {"params": {"channel": 0}}),
            ("devVideoInput", 0, 4, {"params": {"channel": 2}, "object": 0}),
            ("devVideoInput", 2, 17, {"params": {"brightness": 100, "contrast": 0, "saturation": 50, "hue": 100}}),
            ("devVideoInput", 2, 21, {"params": {"index": 0, "enable": True, "rect": [0, 0, 1, 1],
                                                 "color": [1, 2, 3, 4]}}),
            ("devVideoInput", 2, 23, {"params": {"pan": 1, "tilte": 2, "zoom": 1e300}}),
            ("devVideoInput", 6, 15, {"params": {"focus": -1.0, "zoom": 1.0}}),
            ("devVideoInput", 2, 35, {"params": {"a": 1}}),
            ("mediaFileFind", 2, 2, {"params": {"condition": {"Channel": 0}}}),
            ("mediaFileFind", 2, 3, {"params": {"count": 4294967295}}),
            ("mediaFileFind", 2, 1, {}), ("mediaFileFind", 0, 0, {"subClassID": "Archive"}),
            ("mediaFileFind", 2, 6, {"object": -1}),
            ("userManager", 2, 12, {"params": {"name": "admin"}}),
            ("userManager", 0, 9, {"params": {"user": {"Name": "a", "Password": "******"}}}),
            ("userManager", 0, 11, {"params": {"name": "admin", "user": {"Name": "admin", "Password": "******"}}}),
            ("userManager", 0, 14, {"params": {"name": "admin", "pwd": "n", "pwdOld": "admin"}}),
            ("magicBox", 2, 18, {"params": {"name": "MaxRemoteInputChannels"}}),
            ("magicBox", 0, 32, {"target": "dev1"}), ("magicBox", 0, 3, {"params": [1]}),
            ("magicBox", 0, 39, {}),
            ("upgrader", 10, 3, {"params": {"totalLength": 100000}}),
            ("upgrader", 2, 5, {"params": {"autoReboot": False}}), ("upgrader", 2, 6, {}),
            ("upgrader", 0, 12, {"params": {"url": "u", "param": {"checkSum": "a" * 50, "checkType": 257}}}),
            ("upgrader", 0, 14, {}),
            ("DockUser", 0, 0, {"params": {"salt": "00", "cipher": "ROAE-256", "content": "x"}}),
            ("DockUser", 0, 4, {}),
            ("locales", 0, 5, {"params": "x"}), ("locales", 0, 2, {"params": {}}),
            ("eventManager", 2, 4, {"params": {"code": "VideoMotion", "action": "Stop", "index": 0,
                                               "data": {"UTC": "x", "a": [1]}}}),
            ("eventManager", 2, 4, {"params": {"code": "A", "action": "Pulse", "index": 3, "data": [1, {}]}}),
            ("eventManager", 2, 13, {"params": {"code": ["VideoMotion", "x" * 40, ""]}}),
            ("eventManager", 2, 3, {"params": {"codes": ["*"], "SID": 513, "proc": 4294967295}}),
            ("eventManager", 0, 7, {"params": {"password": "p", "index": -5}}),
            ("log", 2, 10, {"params": {"token": -1, "offset": -2147483648, "count": 2147483647}}),
            ("log", 0, 7, {"params": {"type": "System", "detail": {"a": None}, "user": ""}}),
            ("printLog", 2, 4, {"params": {"token": 1, "count": 4294967295}}),
            ("printLog", 2, 3, {"params": {"condition": {"a": [1]}}}),
            ("console", 2, 4, {"params": {"command": "help\u0000x"}}),
            ("console", 2, 3, {"params": {"proc": 0}}),
            ("IntervideoManager", 0, 0, {"params": {"Name": "a.b[0]"}}),
            ("recordManager", 2, 2, {}), ("recordManager", 2, 12, {"params": {"Channel": 7, "StreamType": "Main"}}),
            ("recordManager", 2, 8, {"params": {"filter": {"Channels": [-1], "Flags": {"Event": 1},
                                                           "Events": ["*", 5]}}}),
            ("ptz", 2, 10, {"params": {"speed": [1, "x", {}], "timeout": 3}, "seq": 0x1FE}),
            ("ptz", 2, 11, {"seq": 0x102}), ("ptz", 2, 45, {"params": {"code": "Up", "arg1": 2}, "seq": 255}),
            ("ptz", 2, 46, {"params": {"code": ""}, "seq": 0}), ("ptz", 2, 6, {}),
            ("ptz", 2, 64, {"params": {"proc": 3}, "id": 9}),
            ("ptz", 0, 66, {"params": {"channel": 0, "proc": 1}, "id": 1}),
            ("ptz", 0, 24, {"params": {"channel": 0, "index": 3, "speed": {"a": 1, "b": [], "c": "x"}}}),
            ("ptz", 2, 51, {"params": {"steps": [True, 4294967295, -1], "speed": [1e300, -1e300, 0]}}),
            ("ptz", 2, 52, {"params": {"screenDetail": {"index": 0, "timeInterval": 0}, "screen": [1, 2, 3]}}),
            ("ptz", 2, 3, {}), ("ptz", 2, 1, {}), ("ptz", 2, 75, {}),
            ("devVideoEncode", 0, 0, {"params": {"channel": 0, "group": 0, "stream": "Extra1"}}),
            ("devVideoEncode", 6, 12, {"params": {"connFlag": True, "mediaInfoType": "binary"}, "session": 9}),
            ("devVideoEncode", 2, 25, {"params": {"authInfo": "fuzz"}, "session": 9}),
            ("devVideoEncode", 6, 25, {"params": {"authInfo": "xfuzz"}}),
            ("devVideoEncode", 6, 25, {"params": {"authInfo": "fuzz"}, "session": -1}),
            ("devVideoEncode", 2, 9, {"params": {"format": {"a": 1}}}),
            ("MonitorTransSender", 0, 0, {"params": {"transport": 0, "dst": {"addr": "a" * 128},
                                                     "stream": {"videoStream": "Main", "streamPackage": "p" * 56}}}),
            ("MonitorTransSender", 0, 1, {"params": {"token": -1}}),
            ("PlayTransSender", 2, 0, {"params": {"transport": 1, "dst": "x", "info": {"startTime": "t" * 20,
                                                                                       "streamPackage": "p" * 88}}}),
            ("PlayTransSender", 2, 1, {"params": {"token": 3}}),
            ("PlayTransSender", 2, 4, {"params": {"token": 3, "speed": -0.0}}),
            ("PlayTransSender", 2, 8, {"params": {"proc": 1}}),
            ("storage", 0, 14, {"params": {"startTime": "2024-1-1", "endTime": "2024-01-01 24:60:60",
                                           "channelList": [1, "x", True, 1e20], "accuracy": "5Minutes"}}),
            ("storage", 2, 8, {"params": {"fileName": "f"}}), ("storage", 0, 20, {"params": {"proc": 1}}),
            ("storage", 0, 19, {"params": {"proc": 0}, "id": 9}),
            ("storage", 0, 25, {"params": {"DiskList": [1, True, 2.5, "x", -1e300]}}),
            ("storage", 0, 26, {"params": {"condition": {"Year": 2024, "Month": 2}}}),
            ("storage", 0, 27, {}),
            ("storage", 0, 23, {"params": {"salt": "00", "cipher": "AES-128", "content": "x"}}),
            ("workDirectory", 2, 4, {"params": {"type": "dav", "startTime": "2024-02-31", "endTime": "1-1-1 24"}}),
            ("workDirectory", 2, 3, {}), ("workDirectory", 2, 12, {}),
            ("workDirectory", 0, 0, {"params": {"name": "/a"}, "subClassID": "Sub"}),
            ("mediaFile", 2, 5, {"params": {"info": {"StartTime": "2024-1-1", "EndTime": "2024-1-2", "WorkDir": "/w",
                                                     "Events": ["AlarmLocal"] * 12}}}),
            ("mediaFile", 2, 8, {}), ("mediaFile", 10, 18, {"params": {"count": 5}}), ("mediaFile", 2, 17, {}),
            ("mediaFile", 2, 19, {"params": {"offset": -2.9e12, "from": 1}}),
            ("mediaFile", 0, 0, {"params": {"path": "/p", "type": ""}}),
            ("devStorage", 2, 4, {"params": {"part": -2147483648}}),
            ("devStorage", 2, 16, {"params": {"partInfo": [{"fs": 4, "percent": 100}, {"fs": 0, "percent": 1}]}}),
            ("devStorage", 0, 0, {"params": {"pointer": -1}}),
            ("FtpTest", 0, 0, {"params": {"name": "\u0003"}}), ("FtpTest", 0, 1, {}),
            ("deviceDiscovery", 2, 6, {"params": {"device": [{"Protocol": "Zolva", "N": "<a href='x'>&amp;",
                                                              "L": [["\"", {"k": "'"}]]}]}}),
            ("deviceDiscovery", 2, 6, {"params": {"device": [{"Protocol": "Onvif"}]}}),
            ("deviceDiscovery", 2, 3, {"params": {"proc": 1}}), ("deviceDiscovery", 2, 1, {}),
            ("deviceDiscovery", 0, 0, {"params": {"subClassID": "Onvif"}}),
            ("deviceDiscovery", 2, 9, {"params": {"mac": "m", "username": "u", "password": "p",
                                                  "devConfig": {"Port": 1}}}),
            ("netApp", 2, 12, {"params": {"Address": "a", "Port": -1, "Password": "p"}}),
            ("netApp", 2, 24, {"params": {"info": {"Address": 5}}}),
            ("netApp", 2, 2, {"params": {"Name": "wlan0", "SSID": "*"}}),
            ("CertManager", 0, 4, {}), ("CertManager", 0, 0, {"params": {"salt": "00", "cipher": "AES-128",
                                                                         "content": "x"}}),
            ("ddnsClient", 2, 2, {"params": {"Protocol": "p", "Address": "a", "HostName": "h", "Port": 0}}),
            ("ddnsClient", 2, 5, {"params": {"ddnsInfo": {"a": [1]}}}),
            ("mobile", 0, 5, {"params": {"name": "3G2"}}), ("mobile", 0, 5, {"params": {"name": "3G1"}}),
            ("mobile", 2, 2, {"params": {"name": "3G"}}),
            ("Nat", 2, 5, {}), ("UPnPPortmap", 0, 1, {}),
            ("encode", 2, 2, {"params": {"config": [{}], "channel": 1, "stream": "Talkback"}}),
            ("encode", 2, 11, {"params": {"channel": 3}}), ("encode", 2, 12, {"params": {"channel": 255}}),
            ("encode", 2, 6, {"params": {"Channel": 0}}), ("encode", 2, 7, {"params": {"Pictures": [1]}}),
            ("devVideoOutput", 2, 5, {"params": {"Rect": [0, 0, 10, True]}}),
            ("devVideoOutput", 2, 7, {"params": {"color": [256, 255, -1, "x"]}}),
            ("devVideoOutput", 2, 8, {"params": {"size": [1e300, {}]}}),
            ("devVideoOutput", 2, 11, {"params": {"src": [1, 2, 3, 4], "dest": [5, 6, 7, 8], "surface": 4294967295}}),
            ("devVideoOutput", 2, 10, {}), ("devVideoOutput", 2, 14, {}),
            ("devAudioEncode", 0, 0, {"params": {"channel": 0, "stream": "Talkback"}}),
            ("devAudioEncode", 2, 4, {"params": {"format": {"a": 1}}}), ("devAudioEncode", 2, 10, {}),
            ("devAudioEncode", 2, 6, {"object": 7}),
            ("devAudioInput", 2, 3, {}), ("devAudioInput", 0, 2, {}), ("devAudioOutput", 0, 0, {}),
            ("speak", 2, 3, {"params": {"path": "/a" * 50}}),
            ("speak", 2, 5, {"params": {"type": [1], "path": "p"}}), ("speak", 0, 6, {"params": {"info": [{}]}}),
            ("LensManager", 2, 2, {"params": {"channel": 0}}), ("LensManager", 2, 2, {"params": {"channel": 1}}),
            ("LensManager", 0, 1, {"params": {"channel": 0, "lensParam": {"LensID": 4294967295, "LensIDSource": 0,
                                                                          "LensExtID": 2147483648}}}),
            ("LensManager", 0, 0, {"params": {"channel": -2, "mode": "m"}}),
            ("VideoProcessManager", 0, 0, {"params": {"channel": 0, "name": "Defog"}}),
            ("OSDManager", 0, 2, {"params": {"picture": [osd_pic, osd_pic]}}),
            ("OSDManager", 0, 3, {"params": {"picture": [osd_pic], "id": [-1, 2.5]}}),
            ("OSDManager", 0, 4, {"params": {"id": ["x", True, -7]}}),
            ("OSDManager", 0, 5, {"params": {"count": 3}}), ("OSDManager", 0, 5, {"params": {"count": 1024}}),
            ("OSDManager", 0, 6, {"params": {"info": [{"id": 1, "channel": -2}, {"id": 2147483647, "channel": 0}]}}),
            ("OSDManager", 0, 7, {"params": {"info": [{"id": 1, "channel": 2}]}}),
            ("devVideoDetect", 2, 2, {}), ("devVideoDetect", 2, 4, {"params": {"proc": 2}}),
            ("devVideoDetect", 2, 3, {"params": {"proc": 0}, "id": -1}),
            ("devAudioDetect", 2, 2, {}), ("devAudioDetect", 2, 4, {"params": {"proc": 7}}),
            ("videoStatServer", 2, 2, {}), ("videoStatServer", 2, 5, {"params": {"condition": {"a": [1]}}}),
            ("videoStatServer", 2, 6, {"params": {"token": 0, "beginNumber": 4294967294, "count": 0}}),
            ("videoStatServer", 2, 10, {"params": {"proc": 9}}), ("videoStatServer", 2, 1, {}),
            ("devVideoAnalyse", 2, 7, {"params": {"type": "Cross", "start": [10.7, "a"], "end": [1e300, -1e300]}}),
            ("devVideoAnalyse", 0, 14, {"params": {"object": [1, {}], "channel": 0}}),
            ("devVideoAnalyse", 2, 13, {"params": {"options": [1, 2]}}), ("devVideoAnalyse", 0, 0, {}),
            ("devVideoAnalyse", 2, 10, {"params": {"rule": "CrossLine"}}),
            ("intelli", 2, 2, {}), ("intelli", 0, 2, {"object": 0}),
            ("HeatMap", 2, 2, {"params": {"info": {"begin": 1, "end": [2]}}}),
            ("VideoInAnalyse", 0, 0, {"params": {"channel": -1}}), ("VideoInAnalyse", 0, 3, {}),
            ("VideoInAnalyse", 0, 5, {"params": {"channel": 0, "class": "Crowd"}}),
            ("alarm", 2, 12, {"params": {"pwd": "p", "mode": "Arm", "profile": "Home"}}),
            ("alarm", 2, 23, {"params": {"channel": 2147483647}}),
            ("alarm", 2, 24, {"params": {"inCount": 0, "outCount": 2147483647}}),
            ("alarm", 0, 15, {"params": {"channels": {"a": [1]}}, "object": 0}),
            ("GpsControl", 0, 3, {"params": {"condition": {"a": 1}}}),
            ("GpsControl", 0, 6, {"params": {"enable": True, "status": {"a": 1}}}),
            ("PositionManager", 2, 2, {"params": {"channel": 0, "status": {
                "Time": [2018, 3, 2, 10, 20, 30], "Longitude": [359, 59, 3599.9], "Latitude": [180, 0, 0],
                "Speed": 4294967.295, "Bearing": 1e300, "Altitude": 214748364.7, "HDOP": 1e18,
                "WorkStatus": 300, "SatelliteCount": 2147483647}}}),
            ("PositionManager", 2, 4, {"params": {"channel": 0}}),
            ("PositionManager", 2, 4, {"params": {"channel": 1}}),
            ("PasswdFind", 0, 0, {"params": {"salt": "00", "cipher": "AES-128", "content": "x"}}),
            ("PasswdFind", 0, 1, {}),
            ("configManager", 2, 2, {"params": {"name": "VideoInOptions.Color", "channel": 2, "onlyLocal": False}}),
            ("configManager", 0, 2, {"params": {"name": "Encode"}, "target": "dev1"}),
            ("configManager", 2, 3, {"params": {"name": "Service", "table": {"Password": "******"},
                                                "options": ["DelaySave", "ForceNotify", 5]}}),
            ("configManager", 2, 5, {"params": {"name": "Encode[1].MainFormat", "channel": 5}}),
            ("configManager", 2, 9, {"params": {"names": ["Encode"]}}),
            ("configManager", 2, 10, {"params": {"name": "Encode", "proc": 1}, "id": 3}),
            ("configManager", 2, 13, {"params": {"channel": 0, "name": ["A"], "destinations": [1, 2]}}),
            ("configManager", 2, 17, {"params": {"length": 1e300}}),
            ("configManager", 2, 18, {"params": {"name": "A", "table": [{}], "channels": [0, 1]}}),
            ("configManager", 2, 25, {"params": {"salt": "00", "cipher": "AES-128", "content": "x"}}),
        ]
        return [bytes([pick(s, f), m]) + json.dumps(r).encode() for s, f, m, r in requests
                if pick(s, f) is not None] + \
            [bytes([pick("devVideoInput", 2), 0]) + b"[1,{\"a\":[]}]"]
    if target == "decoder_items":
        tables = {
            "DecodeBufferPolicy": {"MinBufferTimes": 40, "MaxBufferTimes": 400,
                                   "Channels": [{"BufferTime": 80}, {"BufferTime": "x"}, 5]},
            "VideoInputGroup": {"0": {"Inputs": [{"Channel": 2, "DeviceInfo": {
                "Address": "10.0.0.5", "Port": 37777, "Password": "p", "VideoInputs": [{"ServiceType": "TCP"}]}},
                7]}, "5": {"Inputs": "x"}},
            "VideoWidget": [{"TipLayout": {"PreviewBlend": True}}, 3, {"TipLayout": 1}],
            "MonitorTour": [{"Enable": True, "Interval": 10, "CombinationTour": {
                "Split4": [{"Enable": True, "Combination": [0, 1, 2, 3]}, 9],
                "Split1": [{"Combination": [7]}, {"Combination": "x"}], "Split12": 3, "Other": [{}]}},
                {"Enable": False}, "x"],
            "VideoOut": [{"Margin": [1, 2, 3, 4]}, {"Margin": "x"}, 5],
            "VideoInfo": [{"Netflow": 1, "Resolution": "D1", "State": "Play"}, "x"],
            "Channels": 16, "DeviceClass": "NVD",
        }
        marker = b"\0TABLES" + json.dumps(tables).encode()
        requests = [
            "DisChn:1\r\nBufTime:200\r\nOperateType:Tour\r\nAction:Stop\r\nLayoutEnable:True\r\n",
            "DisChn:0\r\nIP:a\r\nIP:b\r\nPort:1\r\nPassWord:******\r\nPassWord:n\r\nServiceType:s\r\n",
            "DisChn:-1\r\n\r\nDisChn:1\r\n",
            "TV:0\r\nCombinID:3\r\nDisMode:4\r\nDisChn:9\r\nDisChn:8\r\nInterval:5\r\nComBinID:0\r\n"
            "ComBinID:4\r\nCombinState:True\r\nTVEnable:True\r\nTVEnable:False\r\nTVNo:1\r\nLeft:4\r\n",
            "TV:1\r\nCombinID:0\r\nDisMode:1\r\nDisChn:1\r\nTVNo:2000000000\r\n",
            "TV:2000000000\r\nDisMode:64\r\n" + "DisChn:1\r\n" * 70 + "TVEnable:True\r\n" * 10,
        ]
        return [r.encode() + marker for r in requests] + [requests[0].encode(), b"DisChn:0\r\n\0TABLES[1]"]
    if target == "talk_link":
        def msg(cmd, payload=b"", kind=0):
            return bytes([cmd, 0, 0, 0]) + struct.pack("<I", len(payload)) + bytes([kind]) + bytes(23) + payload
        audio = msg(0x1D, bytes(range(200)))
        return [bytes([0]) + audio, bytes([1]) + b"\x00\x00" + audio + msg(0xA1, kind=1) + audio[:40],
                bytes([3]) + msg(0x1D)[:4] + struct.pack("<I", 5000) + bytes(24) + audio,
                bytes([2]) + msg(0xA1)[:4] + struct.pack("<I", 0xFFFFFFF8) + bytes(60),
                bytes([200]) + audio * 60]
    if target == "dynamic_requests":
        def req(code, mode, *pairs):
            return bytes([code, mode]) + b"".join(p.encode() + b"\r\n" for p in pairs)
        times = ("StartTime:2017&3&5&14&0&0", "EndTime:2017&3&5&15&0&0")
        return [req(1, 0, "channel:0", "state:1", "stream:0", "fetch:1"),
                req(1, 2, "channel:1", "state:1", "stream:1"),
                req(1, 1, "channel:0", "state:1", "IP:127.0.0.1", "Port:37778"),
                req(2, 0, "channel:1", "IsTime:1", "Direction:1", "Type:SynopsisRecord", *times),
                req(6, 0, "channel:2", "Type:4", "DriveNo:1", "ClusterNo:3", "Hint:2", *times),
                req(3, 0, "channel:1", "Pause:1"),
                req(4, 0, "channel:1", "OffsetType:0", "Length:10"),
                req(9, 0, "channel:1", "speed:0", "speedMode:1", "position:2"),
                req(7, 0, "Channel:0", "EncodeFormat:4", "State:1", "TalkMode:1", "Type:1"),
                req(8, 0, "SplitType:36", "Channel:1"),
                req(10, 0) + b"1.5",
                req(11, 0, "SubChannels:1&3&&4", "Resolution:2CIF", "BitRate:512", "FPS:25", "Type:0", *times),
                req(12, 0, "Method:Set", "SubChannels:2&5"),
                req(14, 0, "policy:2"),
                req(1, 0, "EncodeType:3", " channel : 5 ", "state")]
    if target == "device_compacts":
        def le32(v):
            return bytes((v >> (8 * i)) & 0xFF for i in range(4))

        def ptz(channel, stop, opcode, p1=0, p2=0, p3=0):
            return bytes([0, channel]) + le32(stop) + le32(opcode) + le32(p1) + le32(p2) + le32(p3)
        held = ptz(1, 0, 0, 0, 5) + ptz(1, 0, 0, 0, 5) + bytes([1, 0, 1, 1]) + ptz(1, 1, 0)
        ops = [
            held,
            ptz(0, 0, 0x41, 3, 4) + ptz(2, 0, 15, 1, 0, 76) + ptz(3, 0, 0x70, 2) + ptz(200, 0, 4, 0, 0),
            bytes([2, 0, 20]) + bytes(20) + bytes([2, 3, 20]) + bytes([1, 0, 1, 2]) + bytes(16) +
            bytes([2, 5, 20]) + bytes([0, 1, 2, 3]) + bytes(16),
            bytes([3, 128, 0, 3, 0, 2, 3, 0, 3, 3, 0, 4, 3, 0, 5, 3]),
            bytes([4, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 4, 8, 2, 5, 4, 1, 1, 0x83, 0, 0, 0, 0, 4, 1, 1, 1, 0, 0, 0, 0]),
            bytes([5, 3, 3]) + b"one" + bytes([2]) + b"tw" + bytes([0]),
            bytes([6]) + le32(1) + le32(0) + bytes(24) + bytes([0]) + bytes([6]) + le32(8) + le32(1) + bytes(24) +
            bytes([1]) + bytes([6, 37, 12, 31, 23, 59, 59]) + bytes(26) + bytes([2]),
            bytes([7, 0, 0, 7, 0xFF, 3, 7, 0, 1, 7, 0x7F]),
            # Device control: restores, disk operations, NTP, split, address
            # change, manual snapshot.
            bytes([8, 0, 0, 31, 8, 0, 1, 4, 8, 0, 0, 0, 8, 1, 0, 3, 8, 1, 1, 3, 8, 1, 7, 3, 8, 1, 4, 3, 8, 4, 0,
                   8, 5, 8, 6, 4, 8]),
            bytes([8, 7]) + b"10.0.0.5".ljust(64, b"\0") + b"255.0.0.0".ljust(32, b"\0") + b"10.0.0.1".ljust(32, b"\0") +
            b"aa:bb".ljust(64, b"\0") + b"IPC".ljust(320, b"\0") + bytes([8, 8]) + le32(2) + b"S" * 124,
        ]
        stored = json.dumps({
            "PtzCaps": {"Type": 2, "Internal": 100},
            "AlarmCounts": [3, 4],
            "Alarm": [{"Enable": True}, 5, {}], "AlarmOut": [{"Mode": 0}, {"Mode": 7}],
            "RecordMode": [{"Mode": 0}, {"Mode": 1, "ModeExtra1": 3}, "x"],
            "RemoteDevice": {"dev": {"Name": "n" * 80, "PoE": True, "PoEPort": 2}},
            "Cameras": [{"DeviceID": "dev", "State": 2}, {"DeviceID": 5}],
            "Mobile": {"WCDMA": 300, "Network": "N" * 20}, "Targets": [{"Name": "t"}, 5],
            "Ports": [{"Bus": "RS-232"}, {"Bus": "RS-485"}], "ShareComConfig": {"multiCom": {"Enable": True}},
            "Comm": [{"Attribute": [9600, 8, "None", "1"]}, {"Attribute": "x"}], "Ptz": [{"Attribute": [2400]}],
            "Talkback": [{"Depth": 8, "Compression": "AMR", "Mode": 3}],
            "VideoIn": [{"Name": "a"}, 7],
            "Defaults": {"VideoStandard": "NTSC", "DVRIP": {"TCPPort": 1}, "Web": {"Port": "x"}, "Comm": []},
            "DVRIP": {"TCPPort": 37777, "DiscoveryUserName": "u"}, "VideoStandard": "PAL", "Web": {"Port": 80},
            "NTP": {"Address": "ntp", "Port": 123, "TimeZone": 13},
            "Disks": {"sda": {"Name": "sda", "PhysicNo": 3, "Media": "FLASH",
                              "Partitions": [{"Name": "p", "FileSystem": "ext4", "MountOn": "/m"}, 5]}},
            "RemoteDevices": {"aa:bbIPC": {"UserName": "u", "Password": "p", "Port": 1, "HttpPort": 2.5}},
        }).encode()
        return ops + [o + b"\x00" + stored for o in ops]
    if target == "media_file_transmit":
        def req(control, method, obj=None, params=None, rid=1, session=1):
            r = {"id": rid, "session": session, "method": "mediaFileReader." + method}
            if obj is not None:
                r["object"] = obj
            if params is not None:
                r["params"] = params
            return bytes([control]) + json.dumps(r).encode() + b"\n"
        flow = (req(0, "factory.create") + req(0, "attach", 1, {"connFlag": True}) + req(1, "auth", 1) +
                req(0, "startEx", 1, {"filePaths": ["/a.dav"], "options": {}}) + b"\x80\"progress\"\n" +
                b"\x80" + b"x" * 200 + b"\n" + req(0, "stop", 1) + req(0, "detach", 1) + req(0, "destroy", 1))
        return [
            flow,
            flow.replace(b"\x01{", b"\x03{"),  # auth from the other session
            req(0, "factory.create") + req(0, "factory.create") + req(1, "auth", 1) + req(1, "auth", 2) +
            b"\x80{}\n\x81{}\n" + req(0, "destroy", 2) + b"\x41\n\x81{}\n",
            req(0, "listMethod") + req(0, "pause", 1) + req(0, "attach", "1") + req(0, "auth", True) +
            b"\x00{not json\n",
        ]
    if target == "talk_vehicle_items":
        # Selectors in the target's order (bit 7: the change method): the
        # talkback and mobile items, the vehicle and Wi-Fi items, then the
        # access-filter items.
        stored = json.dumps({
            "Talkback": [{"Compression": "AMR", "Mode": 9}, 5],
            "Mobile": {"EventMessageSending": {"Enable": True, "Type": "SMS", "Receivers": ["1", None, 7]},
                       "SMSActivation": [], "DialInActivation": {"Callers": "x"}},
            "AutoMaintain": {"AutoStartUpDay": -1, "AutoStartUpHour": 2147483647, "AutoShutdownMinute": "x",
                             "AutoShutDelay": 99999999},
            "StorageNotExist": {"EventHandler": 5},
            "WLan": [{"Enable": True, "SSID": "s", "Keys": ["k"], "KeyID": 0, "Network": {"IPAddress": "1.2.3.4"}}],
            "Types": ["AMR", "G.711A", 3, None, "PCM"],
            "Scan": [{"SSID": "s", "AuthMode": 5, "EncrAlgr": 3}, {"AuthMode": 7}, "x", {"SSID": "t" * 1100}],
            "Count": 2000000000, "State": {"ApSSID": "s" * 1500, "LinkQuality": "x"},
            "AccessFilter": {"Enable": True, "Type": "BannedList", "TrustList": ["1.2.3.4&&00-11-22-33-44-55", 7],
                             "BannedList": "10.0.0.1"},
        }).encode()
        lines = {
            1: b"Compression:3\r\nMode:8\r\nCompression:-2147483648\r\nMode:-2147483648\r\n",
            3: b"Receivers:a\r\nEnable:yes\r\nReceivers:\r\nReceivers:b\r\nType:2\r\nTitle:t:u\r\n",
            5: b"Enable:0\r\n" + b"Senders:1\r\n" * 50,
            7: b"Callers:1\r\nEnable:1\r\n",
            9: b"AutoBoot.Enable:1\r\nAutoBoot.Day:-2147483648\r\nAutoShutDown.Enable:2\r\n"
               b"AutoShutDown.DelayTime:99999999999\r\nEvent.NoDisk:Reboot\r\n\r\nAutoBoot.Enable:0\r\n",
            13: b"Enable:1\r\nType:0\r\nTrustIp:1.1.1.1\r\nBannedIp:2.2.2.2\r\nTrustIp:fe80::1\r\n",
            15: b"Enable:0\r\nTrustIPMac:1.2.3.4&&00-11-22-33-44-66\r\nBannedIPMac:x\r\n",
        }
        out = []
        for k in range(16):
            body = lines.get(k, b"Method:GetParameterValues\r\n")
            out.append(bytes([k | (0x80 if k in lines else 0)]) + body + b"\x00TABLES" + stored)
        return out
    raise SystemExit("unknown target " + target)


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for k, data in enumerate(seeds(target, work)):
            with open(os.path.join(folder, "seed-%02d" % k), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
