#!/usr/bin/env python3
"""Records of the display, maintenance, device-information, event and
work-sheet types, packed by hand from their layout tables (not from the
converter): one line per fixture, "name hex". Bytes the converter must leave
alone are 0xAA."""
import struct

import config_records as rec

KEPT = b"\xaa"


def colour(r, g, b, a):
    return r | g << 8 | b << 16 | a << 24


def fixtures():
    out = {}
    # GUI record, 96 bytes: "WindowAlpha" 300 reads as its low byte 44.
    masks = [1 << k for k in range(16)]
    out["gui"] = struct.pack(
        "<9sBBB4BBBsBB3sII16I",
        KEPT * 9, 44, 1, 0, 1, 2, 3, 250, 50, 60, KEPT, 1, 10, KEPT * 3,
        1, 70000, *masks)
    # Auto maintenance, 24 bytes: day 7 -> code 1, hour 3, hold time 30
    # limited to the storage group's 7.
    out["maintain"] = struct.pack("<8sBBB13s", KEPT * 8, 1, 3, 7, KEPT * 13)
    # Custom titles, 960 bytes per channel: 192 kept bytes, then 8 titles.
    titles = b""
    for i in range(8):
        front = colour(255, 0, 0, 128) if i == 0 else colour(i, 2 * i, 3 * i, 4 * i)
        titles += struct.pack("<II4III64s", front, colour(1, 2, 3, 4),
                              i, 20 + i, 300 + i, 0xFFFFFFFF if i == 7 else 400 + i,
                              i % 2, 1 if i % 3 == 0 else 0,
                              ("Title %d" % i).encode())
    out["osd"] = KEPT * 192 + titles
    # Machine, 256 bytes: a 70-character address keeps 63 and its NUL.
    out["machine"] = struct.pack("<64s63sx128s", b"Cam-1", b"A" * 63, KEPT * 128)
    # Sync chip, 8 bytes: capacity 4194304 x 64, four encoders, the flag.
    out["syncchip"] = struct.pack("<IHH", 268435456, 4, 1)
    out.update(event_fixtures())
    out.update(sheet_fixtures())
    out.update(device_fixtures())
    out.update(service_fixtures())
    return out


def event_fixtures():
    """The records of the event tables of EventRecordsTest.cpp."""
    out = {}
    # The query block: 33 and -1 select no channel, a text no channel at all;
    # "preset" and an empty link are no PTZ type; 300 snapshots are 44.
    out["handler_query"] = rec.handler(
        record=5, record_latch=10, tour=0b1010, snapshot=0, alarm_out=16, alarm_out_latch=30,
        ptz=[(1, 5), (0, 0), (3, 7), (0, 0), (0, 9), (2, 0xFFFFFFFF)], matrix=1 << 31, log=1, dejitter=5,
        to_net=2, ex_alarm_out=3, mms=1, times=44, period=7,
        enables={"record": 1, "tour": 1, "snapshot": 1, "ptz": 1, "tip": 1, "message": 1, "beep": 3, "ftp": 1})
    # The block a change writes: masks 5 (record) and 6 (extra outputs), the
    # alarm outputs on, PTZ entry 1 of type 9 and entry 2 "None".
    out["handler_change"] = rec.handler(
        record=5, record_latch=0xFFFFFFFE, tour=1, alarm_out=2, ex_alarm_out=6, matrix=8,
        ptz=[(2, 3), (9, 9), (0, 4)], index=77, log=1, dejitter=0x80000000, mms=2, times=255, period=1,
        enables={"alarm_out": 5, "beep": 2, "voice": 1})
    # Alarm input 1 of the "Alarm" table (sensor "NO").
    out["alarm1"] = rec.alarm(1, 1, rec.handler(record=2, ptz=[(1, 2)], index=1, enables={"record": 1}))
    # Motion channel 1: 32 of the 40 rows the capabilities report.
    out["motion1"] = rec.motion(1, 3, range(1, 33), rec.handler(times=44, dejitter=0xFFFFFFFF, index=1))
    # The alarm decoder: slot 0's sensor "no" is unknown (its enable word and
    # slot number only), slots 2..7 have no sensor type at all.
    slots = rec.alarm(1, 0, rec.handler(index=0)) + rec.alarm(0, 0, rec.handler(index=1, enables={"tip": 1}))
    slots += b"".join(rec.alarm(0, 0, rec.handler(index=i)) for i in range(2, 8))
    out["decoder"] = rec.DECODER.pack(7, 1, 1, 2, 3, 0, 0, 0, 0, 0, slots)
    # Alarm-in input 0: a 70-character name shows 63.
    out["alarm_in0"] = rec.alarm_in("10.0.0.1", 0, "N" * 63, 1, 15, rec.handler(index=0, enables={"mail": 1}))
    # Low space: "Enable" 2 as a number, the block's index word 0.
    out["low_space"] = rec.LOW_SPACE.pack(2, 10, rec.handler(enables={"voice": 1}))
    return out


def sheet_fixtures():
    """The work sheets of WorkSheetsTest.cpp."""
    out = {}
    # Recording, channel 1: text mask 5 (bits 0 and 2) is record mask 6, 8
    # has no record bit, 131072 (bit 17) is 65536; a text that does not
    # parse is an all-zero section; hour 24 passes.
    out["sheet_recording"] = rec.sheet(1, {
        (0, 0): (6, 8, 0, 0, 12, 0, 0),
        (0, 1): (0, 1, 2, 3, 4, 5, 6),
        (0, 2): (65536, 0, 0, 0, 24, 0, 0),
        (6, 5): (262148, 23, 59, 59, 23, 59, 59),
    })
    # Motion, channel 1: the same texts, masks as they are; offset 0 is
    # left as the caller gave it.
    out["sheet_motion"] = rec.sheet(0, {
        (0, 0): (5, 8, 0, 0, 12, 0, 0),
        (0, 1): (8, 1, 2, 3, 4, 5, 6),
        (0, 2): (131072, 0, 0, 0, 24, 0, 0),
        (6, 5): (65537, 23, 59, 59, 23, 59, 59),
    })
    return out


def device_fixtures():
    """The PTZ, recording, cover, camera-control and sniffer records of
    PtzRecordsTest.cpp, RecordingRecordsTest.cpp, CoverRecordsTest.cpp,
    CameraRecordsTest.cpp and SnifferRecordsTest.cpp."""
    out = {}
    # PTZ channel 0: "PELCOP" is index 1 of the head's list, "Even" parity
    # 2, "1.5" stop bits 1, address 70000 as its low 16 bits.
    out["ptz0"] = rec.ptz(9600, 8, 2, 1, 70000 & 0xFFFF, 1, 2, 5, KEPT)
    # Channel 1: a name the list lacks, stop bits "3" and a type given as a
    # text leave their bytes.
    out["ptz1"] = rec.ptz(115200, 7, 0, None, 3, None, 1, None, KEPT)
    # Record policy of channel 2: the snapshot word shows no state.
    out["policy2"] = rec.policy(0xFFFFFFFB, 1, 0xFFFFFFFF, 2, 1, KEPT)
    # Storage points of channel 0: timed recording local, to emergency and
    # synced (range 200); alarm recording and alarm snapshots local, alarm
    # snapshots also remote; the manual kinds have no bits.
    out["storage0"] = rec.storage(0x2 | 0x8 | 0x80000, 0x80000, 0x2, 0x2 | 0x40000, 200)
    # Storage points of a channel whose element holds none: nothing but the
    # fixed bytes.
    out["storage_empty"] = rec.storage(0, 0, 0, 0, 0)
    # Covers of channel 3 (index 2): four covers, the second off; -1 in a
    # rectangle, a colour of four bytes.
    out["covers2"] = rec.covers(2, [((0, 0, 100, 100), colour(255, 0, 0, 128), 1, 0),
                                    ((-1, 2, 3, 4), colour(1, 2, 3, 4), 0, 0),
                                    ((5, 6, 7, 8), 0, 0, 1),
                                    ((9, 10, 11, 12), 0, 1, 1)])
    # Camera control of two channels: "Office" 5, "1080p" 4, 0.5 and 2.25,
    # the night profile with "Night" 6; the second without a night profile,
    # "1080i" 3, a white balance the table lacks (byte 6 stays 0), a phase
    # of 70000 as 4464.
    out["camera"] = (
        rec.camera(3, 2, 255, 1, 0, 0, 5, 4, (0.5, 2.25), 2, (10, 20, 30),
                   rec.night(1, (6, 30, 0), (18, 45, 59), 6, (40, 50, 60), 70, 1, 80, 90, 100, (0.125, -1.5)),
                   (1, 2, 3), 4, 5, 6)
        + rec.camera(0, 0, 0, 0, 1, 0, 0, 3, (0.0, 0.0), 0, (0, 0, 0), phase=4464))
    # Sniffer: link 0 whole, its first frame and content keys cut to 15
    # and 23 characters; link 1 with members of other kinds (all stay
    # zero) and content fields that are no array of four; link 2 with a
    # position the table lacks (the channels stay zero); link 3 empty.
    frames = [(k, 10 + k, "K" * 15 if k == 0 else "f%d" % k) for k in range(6)]
    contents = [[(k, j, 100 + j, 200 + k, "C" * 23 if (k, j) == (0, 0) else "c%d%d" % (k, j)) for j in range(4)]
                for k in range(6)]
    nothing = [(0, 0, "")] * 6
    no_contents = [[(0, 0, 0, 0, "")] * 4] * 6
    out["sniffer"] = (
        rec.sniffer("192.168.1.10", 8000, "10.0.0.1", -1, frames, contents, 7, (1 << 0) | (1 << 3) | (1 << 31))
        + rec.sniffer("0.0.0.0", 0, "0.0.0.0", 0, [(0, 0, "")] + [(1, 2, "x")] * 5, no_contents, 0, 0)
        + rec.sniffer("1.2.3.4", 0, "0.0.0.0", 0, nothing, no_contents, 0, 0)
        + rec.sniffer("0.0.0.0", 0, "0.0.0.0", 0, nothing, no_contents, 0, 0))
    return out


def service_fixtures():
    """The network service records of NetServiceRecordsTest.cpp: "<name>"
    is what a query of its tables answers from a zeroed record, "<name>_in"
    what a change sends. Passwords and keys are shown as the mask."""
    mask = "******"
    out = {}
    out["pppoe"] = rec.pppoe(1, "u" * 31, mask)
    out["pppoe_in"] = rec.pppoe(7, "dsl-user", mask)
    out["old_ddns"] = rec.old_ddns(1, "ddns-user", mask, "members.example.net", 80)
    out["old_ddns_in"] = rec.old_ddns(0, "new-user", "fresh", "ddns.example.org", -1)
    # 192.168.1.20 is C0 A8 01 14; port 70000 is 4464; "SMB" is 1 and byte 11
    # is 1; a text interval leaves its word.
    out["ftp"] = rec.ftp(1, "192.168.1.20", 4464, 1, 1, "/rec", "nas", mask, 512, 0)
    # Protocol code 2 leaves "SMB"; the mask keeps the password.
    out["ftp_in"] = rec.ftp(0, "10.0.0.2", 2121, 2, 0, "/cam", "nas2", mask, 7, 9)
    # Time zone -5 is the two's complement of 5.
    out["ntp"] = rec.ntp(1, 123, "pool.ntp.org", 60, -5)
    out["ntp_in"] = rec.ntp(9, 4123, "time.example.org", 3600, -5)
    # Wi-Fi on is 0; the keys "a", "", "c", "" each followed by "&&", masked.
    out["wlan"] = rec.wlan(0, "cafe", 2, 5, 1, 1, "%s&&&&%s&&&&" % (mask, mask))
    out["wlan_in"] = rec.wlan(3, "shop", 1, 3, 0, 2, "%s&&new&&&&%s&&" % (mask, mask))
    # A text upper limit leaves its word.
    out["flux"] = rec.flux(2, 0)
    out["flux_in"] = rec.flux(-1, 4096)
    # A text port and a numeric V3 switch leave their bytes.
    out["snmp"] = rec.snmp(1, 0, mask, "", "10.0.0.9", 162, 0, 1, 0)
    out["snmp_in"] = rec.snmp(2, 1161, mask, "private", "10.0.0.10", 1162, 1, 2, 1)
    # The second "NAS" entry; a 300-character directory shows 239.
    out["iscsi"] = rec.iscsi(1, "disk1", "10.0.0.7", 3260, "target", mask, 0, "d" * 239)
    out["iscsi_in"] = rec.iscsi(-1, "disk2", "10.0.0.8", 3261, "t2", mask, 5, "/lun1")
    out["snap"] = rec.SNAP.pack(5, b"")
    out["snap_in"] = rec.SNAP.pack(30, b"\xff" * 252)
    out["dsp"] = rec.DSP.pack(2048, b"")
    out["dsp_in"] = rec.DSP.pack(4096, b"\xff" * 28)
    out["rtsp"] = rec.RTSP.pack(4464, b"")
    out["rtsp_in"] = rec.RTSP.pack(554, b"\xff" * 62)
    return out


if __name__ == "__main__":
    for name, data in fixtures().items():
        print(name, data.hex())
