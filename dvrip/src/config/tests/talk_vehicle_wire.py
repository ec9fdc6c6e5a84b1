#!/usr/bin/env python3
"""Independent DVRIP client for the talkback, mobile-message and vehicle
text parameters (0xF4): logs in with the text login and checks one exchange
per item family against the real DVRIP service.

usage: talk_vehicle_wire.py PORT USER PASSWORD SCENARIO
exit status 0 on success.
"""
import os
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "auth", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "pylib"))
import login_wire  # noqa: E402
from dvrip_config import text_request  # noqa: E402
from dvrip_msg import Failure, check, read_message  # noqa: E402

WAIT = 30.0


def logged_in():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=WAIT)
    h, _ = login_wire.login_text(s, (USER + "&&" + PASSWORD).encode())
    check(h[0] == 0xB0 and h[8] == 0, "login %s" % h.hex())
    return s


def item(s, method, name, lines=()):
    """The reply text after the FaultCode line's key, and header byte 8."""
    s.sendall(text_request([("TransactionID", 7), ("Method", method), ("ParameterName", name)] + list(lines)))
    h, ext = read_message(s)
    check(h[0] == 0xF4 and len(ext) == int.from_bytes(h[4:8], "little"), "0xF4 reply %s" % h.hex())
    text = ext.decode()
    head = "TransactionID:7\r\nMethod:%sResponse\r\nParameterName:%s\r\nFaultCode:" % (method, name)
    check(text.startswith(head), "%s %s: %r" % (method, name, text))
    return text[len(head):], h[8]


def expect(s, method, name, want, lines=()):
    got, byte8 = item(s, method, name, lines)
    check(got == want and byte8 == 0, "%s %s: %r (byte 8 = %d), want %r" % (method, name, got, byte8, want))


def scenario_vehicle():
    """The tables "AutoMaintain" and "StorageNotExist" the test prepared."""
    s = logged_in()
    general = "Zolva.Device.OnVehicle.General"
    want = ("OK\r\nAutoBoot.Enable:1\r\nAutoBoot.Day:30600\r\nAutoShutDown.Enable:0\r\nAutoShutDown.Day:84600\r\n"
            "AutoShutDown.DelayTime:300\r\nEvent.NoDisk:Ignore\r\nWifi.Enable:0\r\n\r\n")
    expect(s, "GetParameterValues", general, want)
    expect(s, "SetParameterValues", general, "OK\r\n\r\n",
           [("AutoBoot.Enable", 0), ("AutoShutDown.DelayTime", 60), ("Event.NoDisk", "Reboot")])
    # A peer's change is acknowledged, not stored.
    expect(s, "GetParameterValues", general, want)


def scenario_talk():
    """No audio encoder and no Wi-Fi: their items fail; the stored talkback
    format and the mobile settings read."""
    s = logged_in()
    talkback = "Zolva.Device.Audio.Talkback.Cfg"
    expect(s, "GetParameterValues", talkback, "OK\r\nCompression:3\r\nMode:5\r\n\r\n")
    expect(s, "SetParameterValues", talkback, "Error\r\n\r\n", [("Compression", 2)])
    expect(s, "GetParameterValues", "Zolva.Device.Network.Mobile.SMSActivation.Cfg",
           "OK\r\nEnable:1\r\nSenders:+4930123\r\n\r\n")
    expect(s, "GetParameterValues", "Zolva.Device.OnVehicle.Wifi.List", "Error\r\n\r\n")
    expect(s, "GetParameterNames", "Zolva.Device.OnVehicle.Wifi.State", "Error\r\n\r\n")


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
