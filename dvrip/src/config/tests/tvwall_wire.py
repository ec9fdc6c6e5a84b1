#!/usr/bin/env python3
"""Independent DVRIP client for the decoder and TV-wall items of the text
parameter command 0xF4 on the real DVRIP service: logs in, sends "key:value"
requests (tests/pylib/dvrip_config.py) and compares the replies' texts.

usage: tvwall_wire.py PORT USER PASSWORD
exit status 0 on success.
"""
import os
import re
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "pylib"))
from dvrip_config import text_item  # noqa: E402
from dvrip_msg import Failure, check, text_login  # noqa: E402

WAIT = 30.0


def ask(s, method, name, lines=()):
    """The reply text of one request, after checking its frame."""
    text, byte8 = text_item(s, method, name, lines)
    check(byte8 == 0, "0xF4 reply byte 8: %d" % byte8)
    return text


def expect(s, method, name, lines, want, what):
    got = ask(s, method, name, lines)
    check(got == want, "%s: %r, wanted %r" % (what, got, want))


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    error = "FaultCode:Error\r\n\r\n"
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        text_login(s, user, password)
        # The device's class is "DVR": the capability has no TV lines.
        got = ask(s, "GetParameterValues", "Zolva.Device.Decode.Cfg")
        check(re.fullmatch(r"FaultCode:OK\r\nnChannelNum:\d+\r\nHDAbility:0\r\nRemotePTZControl:True\r\n"
                           r"FaultCode:OK\r\n\r\n", got) is not None, "decoding capability %r" % got)
        # No decoder components on this device.
        expect(s, "GetParameterValues", "Zolva.Device.Decode.ChannelState", [("DisChn", "0")], error,
               "channel state")
        expect(s, "SetParameterValues", "Zolva.Device.Decode.Control",
               [("DisChn", "0"), ("OperateType", "Tour"), ("Action", "Start")], error, "decode control")

        expect(s, "GetParameterValues", "Zolva.Device.VideoOut.TV.CfgTv", [],
               "FaultCode:OK\r\nTvNum:2\r\nTVEnable:True\r\nTVEnable:False\r\n"
               "TvSplitMode:1\r\nTvSplitMode:4\r\nTvSplitMode:9\r\nTvSplitMode:16\r\n\r\n", "TV outputs")
        expect(s, "GetParameterValues", "Zolva.Device.VideoOut.TV.MultiCombin", [("TV", "0"), ("CombinID", "1")],
               "FaultCode:OK\r\nTV:0\r\nCombinID:1\r\nDisMode:4\r\nDisChn:0\r\nDisChn:1\r\nDisChn:2\r\nDisChn:3\r\n\r\n",
               "combination 1")
        expect(s, "GetParameterValues", "Zolva.Device.VideoOut.TV.Scout.CfgScout", [("TV", "0")],
               "FaultCode:OK\r\nTV:0\r\nInterval:15\r\nComBinID:0\r\nComBinID:1\r\n"
               "CombinState:True\r\nCombinState:False\r\n\r\n", "tour")
        expect(s, "AddObject", "Zolva.Device.VideoOut.TV.MultiCombin",
               [("TV", "0"), ("DisMode", "1"), ("DisChn", "2")], "FaultCode:OK\r\nTV:0\r\nCombinID:1\r\n\r\n",
               "added combination")
        expect(s, "SetParameterValues", "Zolva.Device.VideoOut.TV.Cfg.Adjust",
               [("TVNo", "2000000000"), ("Left", "5")], error, "margins of a TV that is not there")
        # The store acknowledged the addition without keeping it.
        expect(s, "GetParameterValues", "Zolva.Device.VideoOut.TV.MultiCombin", [("TV", "0"), ("CombinID", "2")],
               error, "combination 2 after the addition")
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
