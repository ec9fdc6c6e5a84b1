#!/usr/bin/env python3
"""Independent DVRIP client for the recording and log queries and the
record transfer commands: record files (0xA5, reply 0xB6), the log (0xA2,
reply 0xB2), the disks (0xA4 sub-type 2, reply 0xB4) and a download start
(0xC2, no reply).

Written from the message layouts: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes); a search's end time as a 7-byte extension (year
little-endian, month, day, hour, minute, second); the disk summary of 288
bytes whose third word is 255.

usage: record_wire.py PORT USER PASSWORD DIR SCENARIO [ARG...]
(the scenario frame of tests/pylib/scenario_client.py).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests",
                                "pylib"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "query", "tests"))
import scenario_client  # noqa: E402
from checks import check  # noqa: E402
from dvrip_msg import header, read_message  # noqa: E402
from query_wire import expect, nothing_arrives, reply  # noqa: E402
from scenario_client import login  # noqa: E402


START = {9: 0xE1, 10: 0x07, 11: 3, 12: 5, 13: 14, 14: 7, 15: 9}  # 2017-03-05 14:07:09
END = struct.pack("<HBBBBB", 2017, 3, 6, 1, 2, 3)


def record_query(query_type, ext=b"", chnhi=0, **more):
    params = dict(START)
    params[16] = query_type
    params[17] = 1
    params.update({int(k[1:]): v for k, v in more.items()})
    return header(0xA5, ext, params=params, chnhi=chnhi)


def disks():
    summary = bytearray(288)
    struct.pack_into("<I", summary, 8, 255)
    return reply(0xB4, bytes(summary), b8=2, b18=1)


def scenario_records(channels):
    """A device that records nothing: every search answers without files,
    byte 16 telling the record size (15: 80-byte records)."""
    large = int(channels) > 16
    s, _ = login()
    for query_type in (0, 1, 2, 3, 6, 18):
        expect(s, record_query(query_type, END, b8=1), reply(0xB6, b16=15 if large else query_type),
               "type %d" % query_type)
    # A 6-byte extension is no end time; types without a search.
    expect(s, record_query(0, END[:6], b8=1), reply(0xB6, b16=15 if large else 0), "6-byte extension")
    for query_type in (4, 5, 10, 7):
        expect(s, record_query(query_type, b"1234", b8=1), reply(0xB6, b16=15 if large else query_type),
               "type %d" % query_type)
    # The month form has no storage to ask: no reply; the link goes on.
    s.sendall(record_query(0, b8=1, b20=1))
    expect(s, header(0xA2, params={9: 1, 16: 7}), reply(0xB2, b16=7, b17=2), "after the month form")
    check(nothing_arrives(s), "bytes after the month form")


def scenario_channels(chnhi, low):
    """One type-1 search of the channel the test then looks for."""
    s, _ = login()
    s.sendall(record_query(1, END, chnhi=int(chnhi), b8=int(low)))
    h, ext = read_message(s)
    check(h[0] == 0xB6 and len(ext) == 0, "search reply %s" % (h + ext).hex())


def scenario_logs():
    s, _ = login()
    expect(s, header(0xA2, params={9: 1, 16: 7}), reply(0xB2, b16=7, b17=2), "old log")
    s.sendall(header(0xA2, params={9: 3}))
    s.sendall(header(0xA2, b"Type:0\r\nStartTime:2017/1/5/8/3/9\r\nEndTime:2017/2/1/0/0/0\r\n"
                     b"StRecordNum:10\r\nEdRecordNum:30\r\n", params={9: 2}))
    expect(s, header(0xA2, params={9: 1}), reply(0xB2, b17=2), "old log after two unanswered")
    check(nothing_arrives(s), "bytes after the log queries")


def scenario_e2e():
    s, _ = login()
    expect(s, record_query(1, END, b8=1), reply(0xB6, b16=1), "record files")
    expect(s, header(0xA4, params={8: 2}), disks(), "disks")
    expect(s, header(0xA4, params={8: 8}), reply(0xB4, disks()[32:], b8=8, b18=1), "storage")
    expect(s, header(0xA4, params={8: 6}), reply(0xB4, b8=6, b16=2), "backup devices")
    expect(s, header(0xA2, params={9: 1, 16: 7}), reply(0xB2, b16=7, b17=2), "old log")
    # A download start finds nothing and answers nothing; the link goes on.
    s.sendall(header(0xC2, params={**START, 8: 1}))
    s.sendall(header(0xCC, params={8: 1}))
    expect(s, record_query(2, END, b8=1), reply(0xB6, b16=2), "record files after the download start")
    check(nothing_arrives(s), "bytes after the download start")


if __name__ == "__main__":
    scenario_client.main(globals())
