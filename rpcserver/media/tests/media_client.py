#!/usr/bin/env python3
"""JSON-RPC client for the services of the group "media", over
tests/pylib/rpc_session.py (command line there)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, Conn, code, expect, login, message, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_NOT_IMPLEMENTED  # noqa: E402

VIDEO_INPUT_METHODS = [
    "factory.instance", "destroy", "factory.getCollect", "getMaxSize", "getCaps", "autoFocus", "getFocusStatus",
    "adjustFocus", "getCoverType", "getCapsEx", "resetEQ", "autoSetMargin", "getVideoInStatus",
    "testSyncPhaseBright", "cancelTestSyncPhaseBright", "adjustFocusContinuously", "listMethod", "setColor",
    "getMaxFrameRate", "getCoverCount", "getTitleCount", "setCover", "setBackgroundColor", "ptz",
    "getCurrentWindow", "setCurrentWindow", "enableAutoIris", "adjustIris", "generateStrobe",
    "setTempVideoInOptions", "getTempVideoInOptions", "restoreVideoInOptions", "focusRegion", "stopAutoFocus",
    "getSyncPhaseInfo", "setFishEyeEPtz", "getFishEyeWinInfo", "setVideoSource", "getVideoSource",
    "getDenoiseInfo", "getExternalSyncState", "setFishEyeOverlay", "resetFocusOptions",
]

COLOR = {"brightness": 100, "contrast": 0, "saturation": 50, "hue": 100}
COVER = {"index": 0, "enable": True, "rect": [0, 0, 10, 10], "color": [255, 0, 0, 0]}

# (method, params, error): the parameter checks in front of the device's
# video input, which answers every operation but two with 0x10030010.
RANGE_ROWS = [
    ("setColor", COLOR, ERR_NOT_IMPLEMENTED),
    ("setColor", dict(COLOR, hue=101), ERR_INVALID_PARAM),
    ("setColor", dict(COLOR, brightness=-1), ERR_INVALID_PARAM),
    ("setColor", {k: v for k, v in COLOR.items() if k != "saturation"}, ERR_INVALID_PARAM),
    ("setColor", dict(COLOR, hue=50.0), ERR_INVALID_PARAM),
    ("adjustFocusContinuously", {"focus": -1.0, "zoom": 1.0}, ERR_NOT_IMPLEMENTED),
    ("adjustFocusContinuously", {"focus": 1.01}, ERR_INVALID_PARAM),
    ("adjustFocusContinuously", {"zoom": -1.5}, ERR_INVALID_PARAM),
    ("adjustFocusContinuously", {}, ERR_NOT_IMPLEMENTED),
    ("adjustFocus", {"focus": 1e300, "zoom": -1e300}, ERR_NOT_IMPLEMENTED),
    ("ptz", {"pan": 1, "tilte": 2, "zoom": 0}, ERR_INVALID_PARAM),
    ("ptz", {"pan": 1, "tilt": 2}, ERR_INVALID_PARAM),
    ("ptz", {"zoom": 1e300}, ERR_NOT_IMPLEMENTED),
    ("setCover", COVER, ERR_NOT_IMPLEMENTED),
    ("setCover", dict(COVER, color=[255, 0, 0, 256]), ERR_INVALID_PARAM),
    ("setCover", dict(COVER, color=[255, 0, 0]), ERR_INVALID_PARAM),
    ("setCover", dict(COVER, rect=[0, 0, 10]), ERR_INVALID_PARAM),
    ("setCover", dict(COVER, rect=None), ERR_INVALID_PARAM),
    ("setCover", dict(COVER, index=-1), ERR_INVALID_PARAM),
    ("setCover", {k: v for k, v in COVER.items() if k != "index"}, ERR_INVALID_PARAM),
    ("setCover", dict(COVER, rect=[True, 0, 4294967295, -2147483648]), ERR_NOT_IMPLEMENTED),
    ("setCover", dict(COVER, rect=[0, 0, 10, 4294967296]), ERR_INVALID_PARAM),
    ("setBackgroundColor", {"color": [1, 2, 3, 4]}, ERR_NOT_IMPLEMENTED),
    ("setBackgroundColor", {"color": [1, 2, 3, "4"]}, ERR_INVALID_PARAM),
    ("adjustIris", {"open": 4096}, ERR_NOT_IMPLEMENTED),
    ("adjustIris", {"open": -4097}, ERR_INVALID_PARAM),
    ("getMaxFrameRate", {"width": 1920, "height": 1080}, ERR_NOT_IMPLEMENTED),
    ("getMaxFrameRate", {"width": 1920}, ERR_INVALID_PARAM),
    ("setCurrentWindow", {"rect": [1, 2, 3, 4]}, ERR_NOT_IMPLEMENTED),
    ("setCurrentWindow", {"rect": "1,2,3,4"}, ERR_INVALID_PARAM),
    ("getFishEyeWinInfo", {"winIdSet": [1]}, ERR_NOT_IMPLEMENTED),
    ("getFishEyeWinInfo", {"winIdSet": []}, ERR_INVALID_PARAM),
    ("getDenoiseInfo", {"condition": {"a": 1}}, ERR_NOT_IMPLEMENTED),
    ("getDenoiseInfo", {"condition": {}}, ERR_INVALID_PARAM),
    ("setFishEyeEPtz", {"a": 1}, ERR_NOT_IMPLEMENTED),
    ("setFishEyeEPtz", {}, ERR_INVALID_PARAM),
]


def case_videoin(a):
    conn = login(a)
    # A channel needs no object: the call works on that channel's input.
    reply = conn.call("devVideoInput.getCaps", {"channel": 0})
    expect(reply, True, what="getCaps by channel")
    check(reply["params"] == {"caps": {"MaxWidth": 1920, "MaxHeight": 1080}}, "caps %r" % reply)
    expect(conn.call("devVideoInput.getCaps", {"channel": 0}, object=0), False, ERR_INVALID_REQUEST,
           "getCaps naming object 0")
    expect(conn.call("devVideoInput.getMaxSize"), False, ERR_INVALID_PARAM, "getMaxSize without an object")
    expect(conn.call("devVideoInput.factory.instance"), 0, ERR_INVALID_PARAM, "factory.instance without channel")

    obj = conn.call("devVideoInput.factory.instance", {"channel": 0})["result"]
    second = conn.call("devVideoInput.factory.instance", {"channel": 0})["result"]
    check(isinstance(obj, int) and obj > 0 and second not in (0, obj), "instances %r %r" % (obj, second))
    reply = conn.call("devVideoInput.getMaxSize", object=obj)
    expect(reply, True, what="getMaxSize")
    check(reply["params"] == {"width": 1920, "hight": 1080}, "getMaxSize %r" % reply)
    reply = conn.call("devVideoInput.getCoverCount", object=obj)
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getCoverCount")
    check(reply["params"] == {"count": 0} and message(reply) == "", "getCoverCount %r" % reply)
    reply = conn.call("devVideoInput.getCaps", {"channel": 3}, object=second)
    check(reply["params"] == {"caps": {"MaxWidth": 1920, "MaxHeight": 1080}}, "caps by channel %r" % reply)

    for method, params, err in RANGE_ROWS:
        expect(conn.call("devVideoInput." + method, params, object=obj), False, err, "%s %r" % (method, params))

    # Methods without an operation behind them answer the error current
    # before the call.
    for method in ("setTempVideoInOptions", "getTempVideoInOptions", "restoreVideoInOptions", "getSyncPhaseInfo"):
        reply = conn.call("devVideoInput." + method, object=obj)
        expect(reply, False, ERR_UNKNOWN, method)
        check(message(reply) == "Unknown error! error code was not set in service!", "%s %r" % (method, reply))
    expect(conn.call("devVideoInput.setTempVideoInOptions", object=obj + second), False, ERR_INVALID_PARAM,
           "unknown object")

    reply = conn.call("devVideoInput.factory.getCollect")
    expect(reply, True, what="getCollect")
    check(reply["params"] == {"channels": 0}, "getCollect %r" % reply)
    reply = conn.call("devVideoInput.listMethod")
    expect(reply, True, what="listMethod")
    check(reply["params"]["method"] == ["devVideoInput." + m for m in VIDEO_INPUT_METHODS],
          "listMethod %r" % reply["params"])

    expect(conn.call("devVideoInput.destroy", object=obj), True, what="first destroy")
    expect(conn.call("devVideoInput.destroy", object=obj), False, ERR_INVALID_PARAM, "second destroy")
    expect(conn.call("devVideoInput.getMaxSize", object=second), True, what="the other instance")
    conn.close()

E = "devVideoEncode."
ENCODE_METHODS = [
    "factory.instance", "destroy", "getChipId", "getCLB", "getCompTypes", "getCoverCount", "getTitleCount",
    "getMaxSnapFps", "getTempFmt", "setTempFmt", "resPreFmt", "setIFrame", "start", "stop", "getState",
    "getBitrate", "getChipType", "getCaps", "listMethod", "getChipsLadenBitrate", "getCompressionTypes",
    "getTemporaryFormat", "setTemporaryFormat", "restorePresetFormat", "isAlive",
]


def encoder(conn, stream="Main", **params):
    p = {"channel": 0, "group": 0, "stream": stream}
    p.update(params)
    reply = conn.call(E + "factory.instance", p)
    obj = reply["result"]
    check(isinstance(obj, int) and obj > 0 and "error" not in reply, "factory.instance %r: %r" % (p, reply))
    return obj


def auth(conn, params, **top):
    """Sends "auth" and answers the reply, which may come without an "id"."""
    conn.send(E + "auth", params, **top)
    while True:
        msg = conn.read_message()
        if "result" in msg:
            return msg


def auth_once(conn, params, **top):
    """The first message after "auth": its reply, or what a port bound by
    it pushed instead."""
    conn.send(E + "auth", params, **top)
    return conn.read_message()


def case_encode(a):
    # auth runs before a login, and is answered also without an "id".
    early = Conn(a.port)
    expect(auth(early, {"this": 1, "authInfo": "x"}), False, ERR_INVALID_PARAM, "auth before login")
    reply = auth(early, {"this": 1, "authInfo": "x"}, id=None)
    check(reply.get("id") is None and code(reply) == ERR_INVALID_PARAM, "auth without id %r" % reply)
    early.close()

    conn = login(a)
    obj = encoder(conn)
    other = encoder(conn, "main")  # an unknown name is the main stream
    check(other != obj, "two encoders %r %r" % (obj, other))
    for params in ({"channel": 0, "group": 0}, {"channel": 0, "group": -1, "stream": "Main"},
                   {"channel": -1, "group": 0, "stream": "Main"}, {"channel": 0, "group": 0, "stream": ""}):
        expect(conn.call(E + "factory.instance", params), 0, ERR_INVALID_PARAM, "factory.instance %r" % params)

    types = {"types": ["MPEG4", "H.264"]}
    for what, params, top in (("this", {"this": obj}, {}), ("object", None, {"object": obj}),
                              ("this not held", {"this": obj + other}, {"object": obj})):
        reply = conn.call(E + "getCompTypes", params, **top)
        expect(reply, True, what=what)
        check(reply["params"] == types, "%s: %r" % (what, reply))
    for params, top in ((None, {}), ({"this": obj + other}, {"object": obj + other}), ({"this": 0}, {"object": 0})):
        expect(conn.call(E + "getCompTypes", params, **top), False, ERR_INVALID_PARAM, "no encoder %r" % top)

    reply = conn.call(E + "getChipsLadenBitrate", {"this": obj})
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getChipsLadenBitrate")
    check(reply.get("params") == {"bitrate": 0}, "getChipsLadenBitrate %r" % reply)
    reply = conn.call(E + "getCLB", {"this": obj})
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getCLB")
    check("params" not in reply, "getCLB %r" % reply)
    for name in ("setTempFmt", "setTemporaryFormat"):
        for fmt in ({}, [], None):
            expect(conn.call(E + name, {"this": obj, "format": fmt}), False, ERR_INVALID_PARAM, "%s %r" % (name, fmt))
        expect(conn.call(E + name, {"this": obj, "format": 5}), False, ERR_NOT_IMPLEMENTED, name + " 5")
    reply = conn.call(E + "getCaps", {"this": obj})
    expect(reply, False, ERR_NOT_IMPLEMENTED, "getCaps")
    check(reply["params"] == {"caps": None}, "getCaps %r" % reply)

    # No stream port on this device.
    expect(conn.call(E + "start", {"this": obj, "connFlag": True}), False, ERR_UNKNOWN, "start")
    expect(conn.call(E + "stop", {"this": obj}), False, ERR_UNKNOWN, "stop")
    expect(auth(conn, {"this": obj, "authInfo": "x"}), False, ERR_INVALID_PARAM, "auth, nothing pending")

    reply = conn.call(E + "listMethod")
    check(reply["params"]["method"] == [E + m for m in ENCODE_METHODS], "listMethod %r" % reply)
    expect(conn.call(E + "destroy", {"this": obj}), True, what="destroy")
    expect(conn.call(E + "destroy", {"this": obj}), False, ERR_INVALID_PARAM, "destroy again")
    expect(conn.call(E + "isAlive", object=other), False, ERR_NOT_IMPLEMENTED, "the other encoder")
    conn.close()


def read_push(conn):
    """(header session, request id, JSON text, binary part) of a pushed message."""
    text, binary = conn.read_parts()
    return conn.header[0], conn.header[1], text, binary


def case_stream(a):
    """Over the test's stream port (DevVideoEncodeServiceTest.cpp): start
    answers port 7000 and the authInfo "auth-<session>", media type
    "binary"; a bound port pushes three units and then more until stopSub."""
    control = login(a)
    obj = encoder(control)
    second = encoder(control, "Extra1")
    encoder(control, "main")
    wanted = "auth-%d" % control.session
    reply = control.call(E + "start", {"this": obj, "connFlag": True, "mediaInfoType": "binary"})
    expect(reply, True, what="start")
    check(reply["params"] == {"port": 7000, "authInfo": wanted, "mediaInfoType": "binary"}, "start %r" % reply)
    reply = control.call(E + "start", {"mediaInfoType": "json"}, object=second)
    expect(reply, True, what="second start")
    check(reply["params"] == {"port": 7000, "authInfo": wanted}, "second start %r" % reply)
    expect(control.call(E + "stop", object=second), True, what="stop")

    # A connection that never logs in walks the small object ids with a
    # guessed text, also through "object": the parked binding stays.
    guesser = Conn(a.port)
    for guess in range(max(1, obj - 4), obj + 5):
        tries = (({"this": guess, "authInfo": "auth-guess"}, {}),
                 ({"authInfo": wanted + "x"}, {"object": guess}))
        for params, top in tries:
            expect(auth_once(guesser, params, **top), False, ERR_INVALID_PARAM, "guess %r %r" % (params, top))
    guesser.close()

    data = Conn(a.port)
    data.session = control.session
    for params in ({"this": obj}, {"this": obj, "authInfo": ""}, {"this": second, "authInfo": wanted}):
        expect(auth(data, params), False, ERR_INVALID_PARAM, "auth %r" % params)
    # Named by "object" alone; no reply once bound.
    data.send(E + "auth", {"authInfo": wanted}, object=obj)
    for n in range(3):
        sess, rid, text, binary = read_push(data)
        check(sess == control.session and rid == 0, "header %r" % ((sess, rid),))
        unit = '{"unit":%d,"session":%d,"authInfo":"%s","object":%d}' % (n, control.session, wanted, obj)
        check(text == unit.encode(), "unit %d: %r" % (n, text))
        check(binary == b"extra-%d" % n, "extra %d: %r" % (n, binary))
    # Consumed: again here, and on a third connection.
    expect(auth(data, {"this": obj, "authInfo": wanted}), False, ERR_INVALID_PARAM, "auth again")
    third = Conn(a.port)
    expect(auth(third, {"this": obj, "authInfo": wanted}), False, ERR_INVALID_PARAM, "auth on a third")
    # A bound session takes no second binding; the entry stays parked.
    expect(control.call(E + "start", {"this": obj, "connFlag": True}), True, what="start again")
    expect(auth(data, {"this": obj, "authInfo": wanted}), False, ERR_UNKNOWN, "auth when bound")
    third.close()
    data.close()
    control.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
