#!/usr/bin/env python3
"""JSON-RPC client for the media settings services ("encode",
"devVideoOutput", "devAudioEncode", "devAudioInput", "devAudioOutput",
"speak", "LensManager", "VideoProcessManager", "OSDManager"), without
components and over the components of MediaSettingsServicesTest.cpp, which
checks what reached them. Command line in tests/pylib/rpc_session.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, code, expect, login, run_cases  # noqa: E402
from zvip import ERR_INVALID_PARAM, ERR_INVALID_REQUEST, ERR_METHOD_NOT_FOUND  # noqa: E402

ERR_NO_COMPONENT = 0x10030000

METHODS = {
    "encode": ["factory.instance", "destroy", "getConfigCaps", "getCaps", "saveMode", "setDefinitionMode",
               "getDefinitionMode", "updateOverlayPicture", "listMethod", "getEncodeType", "getSmartCaps",
               "getCropCaps", "getNAACaps"],
    "devVideoOutput": ["factory.instance", "destroy", "factory.getCollect", "enumModes", "getCaps", "setMargin",
                       "setColor", "setBackgroundColor", "setSize", "setAdapter", "getAdapter", "layout",
                       "setHotPlugMode", "enableLayer", "getBindType", "isMonitorConnected", "listMethod"],
    "devAudioEncode": ["factory.instance", "destroy", "getTypes", "getTemporaryFormat", "setTemporaryFormat",
                       "restorePresetFormat", "start", "stop", "getState", "getFormatCaps", "getStreamUri",
                       "getCaps", "listMethod"],
    "devAudioInput": ["factory.instance", "destroy", "factory.getCollect", "getCaps", "listMethod"],
    "devAudioOutput": ["factory.getCollect", "listMethod"],
    "speak": ["factory.instance", "destroy", "getCaps", "startPlay", "stopPlay", "selectPlay", "updateFiles",
              "listMethod", "startPlayEx", "stopPlayEx"],
    "LensManager": ["curveAdjust", "setLensParam", "getLensParam", "listMethod"],
    "VideoProcessManager": ["getCaps", "listMethod"],
    "OSDManager": ["getCaps", "getCustomCaps", "addPicture", "modifyPicture", "deletePicture", "getPicture",
                   "bindPicture", "unbindPicture", "listMethod"],
}


def made(conn, method, params=None):
    reply = conn.call(method, params)
    check(isinstance(reply.get("result"), int) and reply["result"] > 0 and "error" not in reply,
          "%s %r" % (method, reply))
    return reply["result"]


def rows(conn, table):
    """(method, params, result, error[, object])"""
    for row in table:
        method, params, result, err = row[:4]
        top = {"object": row[4]} if len(row) > 4 else {}
        expect(conn.call(method, params, **top), result, err, "%s %r %r" % (method, params, top))


def case_absent(a):
    conn = login(a)
    for service, names in METHODS.items():
        reply = conn.call(service + ".listMethod")
        expect(reply, True, what=service + ".listMethod")
        check(reply["params"]["method"] == [service + "." + m for m in names], "%s %r" % (service, reply))
    rows(conn, [
        ("encode.factory.instance", None, 0, ERR_NO_COMPONENT),
        ("speak.factory.instance", None, 0, ERR_NO_COMPONENT),
        ("devVideoOutput.factory.instance", {"channel": 0}, 0, ERR_NO_COMPONENT),
        ("devVideoOutput.factory.instance", None, 0, ERR_INVALID_PARAM),
        ("devAudioInput.factory.instance", {"channel": 0}, 0, ERR_NO_COMPONENT),
        ("devAudioInput.factory.instance", {"channel": -1}, 0, ERR_INVALID_PARAM),
        ("devAudioEncode.factory.instance", {"channel": 0, "stream": "Main"}, 0, ERR_NO_COMPONENT),
        ("devAudioEncode.factory.instance", {"channel": 0}, 0, ERR_INVALID_PARAM),
        ("devAudioEncode.factory.instance", {"channel": -1, "stream": "Main"}, 0, ERR_INVALID_PARAM),
        # Object-bound: no object, then an object nobody handed out.
        ("devVideoOutput.getCaps", None, False, ERR_INVALID_REQUEST),
        ("devVideoOutput.getBindType", None, False, ERR_INVALID_PARAM, 5),
        ("devVideoOutput.setMargin", {"Rect": [1]}, False, ERR_INVALID_PARAM, 5),
        ("devAudioInput.getCaps", None, False, ERR_INVALID_REQUEST, 0),
        ("devAudioInput.destroy", None, False, ERR_INVALID_PARAM, 5),
        ("devAudioEncode.getTypes", None, False, ERR_INVALID_REQUEST),
        ("devAudioEncode.setTemporaryFormat", {"format": {"a": 1}}, False, ERR_INVALID_PARAM, 5),
        ("devAudioEncode.start", None, False, ERR_INVALID_REQUEST),
        ("devAudioEncode.start", None, False, ERR_UNKNOWN, 7),
        ("devAudioEncode.stop", None, False, ERR_UNKNOWN, 7),
        ("devAudioOutput.factory.instance", {"channel": 0}, False, ERR_METHOD_NOT_FOUND),
        ("devAudioOutput.getCaps", None, False, ERR_METHOD_NOT_FOUND, 1),
        # Session-bound without an instance: refused before the parameters.
        ("encode.getConfigCaps", {"config": []}, False, ERR_INVALID_REQUEST),
        ("encode.destroy", None, False, ERR_INVALID_REQUEST),
        ("speak.startPlay", {}, False, ERR_INVALID_REQUEST),
        ("speak.destroy", None, False, ERR_INVALID_REQUEST, 3),
        ("LensManager.curveAdjust", {"channel": -1}, False, ERR_INVALID_REQUEST),
        ("VideoProcessManager.getCaps", None, False, ERR_INVALID_REQUEST),
        ("OSDManager.getPicture", {"count": -5}, False, ERR_INVALID_REQUEST),
        ("OSDManager.addPicture", None, False, ERR_INVALID_REQUEST),
    ])
    for service in ("devVideoOutput", "devAudioInput", "devAudioOutput"):
        reply = conn.call(service + ".factory.getCollect")
        check(reply.get("result") is False and reply.get("params") == {"channels": 0} and
              code(reply) == ERR_NO_COMPONENT, "%s.getCollect %r" % (service, reply))
    conn.close()


def case_videoout(a):
    conn = login(a)
    V = "devVideoOutput."
    obj = made(conn, V + "factory.instance", {"channel": 0})
    color = {"contrast": 50, "saturation": 50, "hue": 50}
    rows(conn, [
        (V + "setMargin", {"Rect": [0, 0, 10, 10]}, True, None, obj),
        (V + "setMargin", {"Rect": [0, 0, 10]}, False, ERR_INVALID_PARAM, obj),
        (V + "setMargin", {"Rect": [0, 0, 10.5, 10]}, False, ERR_INVALID_PARAM, obj),
        (V + "setMargin", None, False, ERR_INVALID_PARAM, obj),
        (V + "setColor", dict(color, brightness=50), True, None, obj),
        (V + "setColor", dict(color, birghtness=50), True, None, obj),
        (V + "setColor", dict(color, birghtness=50, hue=-1), False, ERR_INVALID_PARAM, obj),
        (V + "setBackgroundColor", {"color": [256, 255, -1, "x"]}, True, None, obj),
        (V + "setBackgroundColor", {"color": [1, 2, 3]}, False, ERR_INVALID_PARAM, obj),
        (V + "setSize", {"size": [-1, {}]}, True, None, obj),
        (V + "setSize", {"size": [1]}, False, ERR_INVALID_PARAM, obj),
        (V + "setAdapter", {"adapter": "HDMI"}, True, None, obj),
        (V + "setAdapter", {"adapter": "hdmi"}, True, None, obj),
        (V + "setAdapter", {"adapter": ""}, False, ERR_INVALID_PARAM, obj),
        (V + "layout", {"surface": 3, "enable": True, "src": [1, 2, 3, 4], "dest": [5, 6, 7, 8], "zorder": 9},
         True, None, obj),
        (V + "layout", {"src": [1, 2, 3, 4], "dest": [1, 2, 3]}, False, ERR_INVALID_PARAM, obj),
        (V + "setHotPlugMode", {"mode": ""}, False, ERR_INVALID_PARAM, obj),
    ])
    reply = conn.call(V + "getAdapter", object=obj)
    check(reply == dict(reply, result=True, adapter="HDMI") and "params" not in reply, "adapter 4 %r" % reply)
    reply = conn.call(V + "getAdapter", object=obj)
    check(reply.get("result") is True and "adapter" in reply and reply["adapter"] is None, "adapter 9 %r" % reply)
    reply = conn.call(V + "getBindType", object=obj)
    check(reply.get("result") is True and reply["params"] == {"type": "HDMI/VGA"}, "bind type %r" % reply)
    reply = conn.call(V + "isMonitorConnected", object=obj)
    check(reply.get("params") == {"isConnected": True}, "monitor %r" % reply)
    reply = conn.call(V + "getCaps", object=obj)
    check(reply.get("result") is False and reply["params"] == {"caps": {"Layers": 2}}, "caps %r" % reply)
    reply = conn.call(V + "factory.getCollect")
    check(reply.get("result") is True and reply["params"] == {"channels": 0}, "collect %r" % reply)
    expect(conn.call(V + "destroy", object=obj), True, what="destroy")
    expect(conn.call(V + "getBindType", object=obj), False, ERR_INVALID_PARAM, "destroyed")
    conn.close()


def case_encode(a):
    conn = login(a)
    E = "encode."
    obj = made(conn, E + "factory.instance")
    for params, caps in (({"config": [{}]}, "all"),
                         ({"config": [{}, {}], "channel": 1, "stream": "Talkback"}, "stream"),
                         ({"config": [{}], "channel": 1, "stream": "main"}, "stream"),
                         ({"config": [{}], "channel": 1}, "all")):
        reply = conn.call(E + "getConfigCaps", params)
        check(reply.get("result") is True and reply["params"] == {"caps": caps}, "config caps %r" % reply)
    rows(conn, [
        (E + "getConfigCaps", {"config": []}, False, ERR_INVALID_PARAM),
        (E + "getConfigCaps", {"config": {"a": 1}}, False, ERR_INVALID_PARAM),
        (E + "getDefinitionMode", {"channel": 1}, False, ERR_INVALID_PARAM),
        (E + "saveMode", {"mode": {}}, False, ERR_INVALID_PARAM),
        (E + "updateOverlayPicture", {"Pictures": {}}, False, ERR_INVALID_PARAM),
        (E + "getSmartCaps", {"channel": 0, "config": []}, False, ERR_INVALID_PARAM),
        (E + "getCaps", None, False, ERR_INVALID_REQUEST, obj + 1),
    ])
    reply = conn.call(E + "getDefinitionMode", {"Channel": 2})
    check(reply.get("result") is True and reply["params"] == {"info": {"Channel": 2}}, "definition %r" % reply)
    reply = conn.call(E + "getCropCaps", {"channel": 0})
    check(reply.get("result") is False and
          reply["params"] == {"caps": {"Extra1": {"Support": False}, "Extra2": {"Support": True}}},
          "crop %r" % reply)
    reply = conn.call(E + "getNAACaps", {"channel": 0})
    check(reply.get("result") is True and reply["params"] == {"caps": {
        "ExtraAdapt": [-1, 1, 2], "MainAdapt": [3], "MainIPSmooth": [-128], "ExtraIPSmooth": [5, 6, 127]}},
        "adaptation %r" % reply)
    reply = conn.call(E + "getNAACaps", {"channel": 1})
    check(reply.get("result") is False and "params" not in reply, "failed adaptation %r" % reply)
    expect(conn.call(E + "destroy", object=obj), True, what="destroy")
    reply = conn.call(E + "getConfigCaps", {"config": [{}]}, object=obj)
    check(reply.get("result") is True, "after destroy %r" % reply)
    conn.close()


def case_audioenc(a):
    conn = login(a)
    A = "devAudioEncode."
    obj = made(conn, A + "factory.instance", {"channel": 0, "stream": "Talkback"})
    made(conn, A + "factory.instance", {"channel": 0, "stream": "main"})
    made(conn, A + "factory.instance", {"channel": 2, "stream": "Extra3"})
    rows(conn, [
        (A + "setTemporaryFormat", {"format": {}}, False, ERR_INVALID_PARAM, obj),
        (A + "setTemporaryFormat", {"format": [1]}, False, ERR_INVALID_PARAM, obj),
        (A + "setTemporaryFormat", {"format": {"Frequency": 8000}}, True, None, obj),
        (A + "start", None, False, ERR_UNKNOWN, obj),
    ])
    reply = conn.call(A + "getStreamUri", object=obj)
    check(reply.get("result") is True and reply["params"] == {"uri": ""}, "uri %r" % reply)
    conn.close()


def case_audio(a):
    conn = login(a)
    reply = conn.call("devAudioInput.factory.getCollect")
    check(reply.get("result") is True and reply["params"] == {"channels": 2}, "inputs %r" % reply)
    reply = conn.call("devAudioOutput.factory.getCollect")
    check(reply.get("result") is True and reply["params"] == {"channels": 3}, "outputs %r" % reply)
    obj = made(conn, "devAudioInput.factory.instance", {"channel": 1})
    reply = conn.call("devAudioInput.getCaps", object=obj)
    check(reply.get("result") is True and reply["params"] == {"caps": {"Channels": 1}}, "caps %r" % reply)
    conn.close()


def case_speak(a):
    conn = login(a)
    S = "speak."
    obj = made(conn, S + "factory.instance")
    reply = conn.call(S + "startPlay", {"path": "/a.wav"})
    check(reply.get("result") is False and reply["params"] == {"Status": "Error"}, "startPlay %r" % reply)
    rows(conn, [
        (S + "startPlay", {"path": ""}, False, ERR_INVALID_PARAM),
        (S + "selectPlay", {"type": {}, "path": "/b.wav"}, False, ERR_INVALID_PARAM),
        (S + "selectPlay", {"type": [1], "path": ""}, False, ERR_INVALID_PARAM),
        (S + "selectPlay", {"type": [1, 2], "path": "/b.wav"}, True, None),
        (S + "updateFiles", {"info": []}, False, ERR_INVALID_PARAM),
        (S + "startPlayEx", {"info": []}, False, ERR_INVALID_PARAM),
        (S + "updateFiles", {"info": [{}]}, True, None, obj),
        (S + "destroy", None, True, None, obj),
        (S + "stopPlay", None, False, ERR_INVALID_REQUEST, obj + 8),
    ])
    conn.close()


def case_lens(a):
    conn = login(a)
    L = "LensManager."
    rows(conn, [
        (L + "curveAdjust", {"channel": -2, "mode": "Auto"}, True, None),
        (L + "curveAdjust", {"channel": -1, "mode": "Auto"}, False, ERR_INVALID_PARAM),
        (L + "curveAdjust", {"channel": 0}, False, ERR_INVALID_PARAM),
        (L + "setLensParam", {"channel": 0, "lensParam": {"LensID": 1, "LensIDSource": 0, "LensExtID": 7}},
         True, None),
        (L + "setLensParam", {"channel": 1, "lensParam": {"LensID": 1, "LensIDSource": 2, "LensExtID": 4000000000}},
         True, None),
        (L + "setLensParam", {"channel": -2, "lensParam": {"LensID": 1, "LensIDSource": 0, "LensExtID": 7}},
         False, ERR_INVALID_PARAM),
    ])
    for bad in (-1, 1.5, True, "1", None, 5000000000):
        lens = {"LensIDSource": 0, "LensExtID": 7}
        if bad is not None:
            lens["LensID"] = bad
        expect(conn.call(L + "setLensParam", {"channel": 0, "lensParam": lens}), False, ERR_INVALID_PARAM,
               "LensID %r" % bad)
    reply = conn.call(L + "getLensParam", {"channel": 0})
    check(reply.get("result") is False and
          reply["params"] == {"lensParam": {"LensID": 0, "LensIDSource": 0, "LensExtID": 0}}, "lens %r" % reply)
    P = "VideoProcessManager."
    reply = conn.call(P + "getCaps", {"channel": -3, "name": "Defog"})
    check(reply.get("result") is True and reply["params"] == {"caps": {"Defog": -3}}, "process %r" % reply)
    rows(conn, [(P + "getCaps", {"channel": 0}, False, ERR_INVALID_PARAM),
                (P + "getCaps", {"name": "Defog"}, False, ERR_INVALID_PARAM)])
    conn.close()


def case_osd(a):
    conn = login(a)
    O = "OSDManager."
    pic = {"fullFileName": "a.b", "rect": [0, 0, 100, 50]}
    reply = conn.call(O + "addPicture", {"picture": [pic, {"fullFileName": "n" * 200,
                                                           "rect": [-1, True, False, 2147483647]}]})
    check(reply.get("result") is True and reply["params"] == {"res": [{"id": 100, "returnCode": 0},
                                                                      {"id": 101, "returnCode": 1}]},
          "add %r" % reply)
    bad_pictures = [dict(pic, rect=[0, 0, 100]), dict(pic, rect=[0, 0, 100, "50"]), dict(pic, rect=[0, 0, 1.5, 2]),
                    {"rect": [0, 0, 1, 1]}, dict(pic, fullFileName=3), {}, 5]
    for bad in bad_pictures:
        expect(conn.call(O + "addPicture", {"picture": [pic, bad]}), False, ERR_INVALID_PARAM, "picture %r" % bad)
    rows(conn, [
        (O + "addPicture", {"picture": []}, False, ERR_INVALID_PARAM),
        (O + "addPicture", {"picture": [pic] * 1025}, False, ERR_INVALID_PARAM),
        (O + "modifyPicture", {"picture": [pic, pic], "id": [7]}, True, None),
        (O + "modifyPicture", {"picture": [pic, pic], "id": [-1, True, 3]}, True, None),
        (O + "modifyPicture", {"picture": [pic]}, False, ERR_INVALID_PARAM),
        (O + "deletePicture", {"id": ["x", 4]}, True, None),
        (O + "deletePicture", {"id": {}}, False, ERR_INVALID_PARAM),
        (O + "getPicture", {}, False, ERR_INVALID_PARAM),
        (O + "getPicture", {"count": -1}, False, ERR_INVALID_PARAM),
        (O + "getPicture", {"count": -2}, False, ERR_INVALID_PARAM),
        (O + "getPicture", {"count": 1 << 30}, False, ERR_INVALID_PARAM),
        (O + "bindPicture", {"info": [{"id": 1, "channel": 2.0}]}, False, ERR_INVALID_PARAM),
        (O + "bindPicture", {"info": [{"id": 3000000000, "channel": 2}]}, False, ERR_INVALID_PARAM),
        (O + "bindPicture", {"info": [{"id": 1}]}, False, ERR_INVALID_PARAM),
        (O + "bindPicture", {"info": [{"id": 1, "channel": 2}]}, True, None),
        (O + "getCaps", None, False, ERR_INVALID_REQUEST, 1),
    ])
    reply = conn.call(O + "modifyPicture", {"picture": [pic, pic], "id": [7]})
    check(reply["params"] == {"res": [{"returnCode": 7}, {"returnCode": 7}]}, "modify %r" % reply)
    reply = conn.call(O + "getPicture", {"count": 0})
    check(reply.get("result") is True and reply["params"] == {"res": []}, "no pictures %r" % reply)
    listed = {"rect": [0, 0, -3, 0], "id": 5, "fullFileName": "a" * 640, "height": 4000000000, "width": 2}
    reply = conn.call(O + "getPicture", {"count": 1})
    check(reply.get("result") is True and reply["params"] == {"res": [dict(listed, channel=[0, -1])]},
          "one picture %r" % reply)
    # The component claims 2^20 records and 1000 channels: the arrays' room.
    reply = conn.call(O + "getPicture", {"count": 3})
    res = reply["params"]["res"]
    check(reply.get("result") is True and len(res) == 3 and res[0] == dict(listed, channel=[0] * 64) and
          res[1]["channel"] == [] and res[2]["fullFileName"] == "", "over-reported %r" % reply)
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
