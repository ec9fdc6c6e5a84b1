#!/usr/bin/env python3
"""Independent DVRIP client for the emergency-record, SIP and backup tests.

Logs in with the text login (login_wire.py), then runs one scenario against
the real DVRIP service.

usage: pull_sip_wire.py PORT USER PASSWORD SCENARIO
exit status 0 on success.
"""
import os
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "auth", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "pylib"))
import login_wire  # noqa: E402
from dvrip_config import change, read_change_reply, read_query_reply  # noqa: E402
from dvrip_msg import Failure, check, header, read_message  # noqa: E402

WAIT = 30.0
SIP_CFG = "Zolva.Device.StreamMedia.SIP.Cfg"
SIP_STATE = "Zolva.Device.StreamMedia.SIP.State"


def logged_in():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=WAIT)
    h, _ = login_wire.login_text(s, (USER + "&&" + PASSWORD).encode())
    check(h[0] == 0xB0 and h[8] == 0, "login %s" % h.hex())
    return s


def f4(s, text):
    """The text of the 0xF4 reply to a request text."""
    s.sendall(header(0xF4, ext=text.encode()))
    h, ext = read_message(s)
    check(h[0] == 0xF4 and h[8] == 0, "0xF4 reply %s" % h.hex())
    return ext.decode()


def expect_f4(s, text, want, what):
    got = f4(s, text)
    check(got == want, "%s:\n got  %r\n want %r" % (what, got, want))


def scenario_pull():
    """Type 158: the prepared client's settings, a change acknowledged."""
    s = logged_in()
    s.sendall(header(0xA3, ext=b"ClientMac:00:1a:2b:3c:4d:5e\r\n", params={16: 158}))
    result, text = read_query_reply(s, 158)
    check(result == 0 and text == b"Enable:1\r\nMaxRecordTime:90\r\nClientMac:00:1a:2b:3c:4d:5e\r\n\r\n",
          "query of the prepared client: %d %r" % (result, text))
    s.sendall(header(0xA3, ext=b"ClientMac:00:00:00:00:00:01\r\n", params={16: 158}))
    check(read_query_reply(s, 158) == (2, b""), "query of an unknown client")
    s.sendall(change(158, b"ClientMac:00:1a:2b:3c:4d:5e\r\nEnable:0\r\nMaxRecordTime:10\r\n"))
    check(read_change_reply(s, 158) == (0, 0), "change of the client")
    s.sendall(change(158, b"ClientMac:00:1a:2b:3c:4d:5e\r\nEnable:0\r\n"))
    check(read_change_reply(s, 158) == (1, 0), "change without MaxRecordTime")


def scenario_sip():
    s = logged_in()
    name = "ParameterName:%s\r\n" % SIP_STATE
    expect_f4(s, "TransactionID:7\r\nMethod:GetParameterValues\r\n" + name + "\r\n",
              "TransactionID:7\r\nMethod:GetParameterValuesResponse\r\n" + name +
              "FaultCode:OK\r\nRegisteredState:online\r\n\r\n", "SIP state")
    name = "ParameterName:%s\r\n" % SIP_CFG
    lines = ("UnregisterOnReboot:0\r\nAccoutName:lobby\r\nSIPServer:192.168.7.1\r\nProxy:192.168.7.2\r\n"
             "UserID:2001\r\nAuthID:lobby\r\nAuthPassword:******\r\nSTUNServer:stun.example.org\r\n"
             "RegExpiration:600\r\nLocalSIPPort:5060\r\nLocalRTPPort:40000\r\n")
    expect_f4(s, "TransactionID:8\r\nMethod:GetParameterValues\r\n" + name + "\r\n",
              "TransactionID:8\r\nMethod:GetParameterValuesResponse\r\n" + name + "FaultCode:OK\r\n" + lines +
              "\r\n", "SIP configuration")
    expect_f4(s, "TransactionID:9\r\nMethod:SetParameterValues\r\n" + name + "SIPServer:10.9.9.9:5070\r\n\r\n",
              "TransactionID:9\r\nMethod:SetParameterValuesResponse\r\n" + name + "FaultCode:OK\r\n\r\n",
              "SIP change")
    # Peers' changes are acknowledged, not stored.
    expect_f4(s, "TransactionID:10\r\nMethod:GetParameterValues\r\n" + name + "\r\n",
              "TransactionID:10\r\nMethod:GetParameterValuesResponse\r\n" + name + "FaultCode:OK\r\n" + lines +
              "\r\n", "SIP configuration after the change")


def scenario_backup():
    """This device has no backup work group, manager or device."""
    s = logged_in()
    for item, lines in (("General", ""), ("Device", "DeviceName:sdb1\r\n"), ("Control.Start", "DeviceName:sdb1\r\n"),
                        ("Control.Stop", ""), ("Control.Progress", ""), ("FormatDevice", "Name:sdb1\r\n")):
        name = "ParameterName:Zolva.Device.Record.Backup.%s\r\n" % item
        expect_f4(s, "TransactionID:1\r\nMethod:GetParameterValues\r\n" + name + lines + "\r\n",
                  "TransactionID:1\r\nMethod:GetParameterValuesResponse\r\n" + name + "FaultCode:Error\r\n\r\n",
                  "backup item " + item)
    # The type 136 format record.
    s.sendall(header(0xA3, params={16: 136}))
    result, record = read_query_reply(s, 136)
    check(result == 0 and record == b"\x02" + bytes(511), "backup format: %d %r" % (result, record[:8]))


def main():
    global PORT, USER, PASSWORD
    PORT = int(sys.argv[1])
    USER, PASSWORD = sys.argv[2], sys.argv[3]
    try:
        globals()["scenario_" + sys.argv[4]]()
    except (Failure, OSError) as e:
        print("FAIL:", e, flush=True)
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
