#!/usr/bin/env python3
"""JSON-RPC calls over DVRIP (command 0xF6) on the running program: a DVRIP
login, then "configManager.getConfig" of "DVRIP" and "Service" through 0xF6;
each reply, parsed with Python's json, must carry the same "result" and
"params" as the same call made directly on the JSON-RPC port, and no
password in the clear.

usage: dvrip_f6.py DVRIP_PORT RPC_PORT USER PASSWORD
exit status 0 on success.
"""
import json
import os
import socket
import struct
import sys
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import rpc_session  # noqa: E402
from dvrip_msg import Failure, check, header, le32_params, read_message, text_login  # noqa: E402


def f6_call(s, reqid, session, request):
    text = json.dumps(request).encode()
    params = le32_params(reqid, 8) | le32_params(len(text), 16) | le32_params(0, 20) | le32_params(session, 24)
    s.sendall(header(0xF6, ext=text, params=params))
    data = b""
    while True:
        h, ext = read_message(s)
        check(h[0] == 0xF6 and struct.unpack_from("<I", h, 8)[0] == reqid, "reply header %s" % h[:32].hex())
        data += ext
        jlen, blen = struct.unpack_from("<II", h, 16)
        if len(data) >= jlen + blen:
            return json.loads(data[:jlen])


def main():
    dvrip_port, rpc_port = int(sys.argv[1]), int(sys.argv[2])
    user, password = sys.argv[3], sys.argv[4]
    try:
        s = socket.create_connection(("127.0.0.1", dvrip_port), timeout=60)
        seq = text_login(s, user, password)
        args = types.SimpleNamespace(port=rpc_port, user=user, password=password, secret=[])
        direct = rpc_session.login(args)
        for k, name in enumerate(("DVRIP", "Service")):
            over = f6_call(s, 40 + k, seq, {"method": "configManager.getConfig", "id": 7 + k, "session": seq,
                                            "params": {"name": name}})
            mine = direct.call("configManager.getConfig", {"name": name})
            check(over.get("id") == 7 + k and over.get("session") == seq, "ids of %r" % over)
            check(over.get("result") == mine.get("result") and over.get("params") == mine.get("params"),
                  "%s over 0xF6 %r, direct %r" % (name, over, mine))
            check(over.get("result") is True, "%s refused: %r" % (name, over))
            if name == "Service":
                check(over["params"]["table"]["Password"] == "******", "password shown: %r" % over)
        direct.close()
        s.close()
    except (Failure, OSError, ValueError, KeyError) as e:
        print("FAIL:", repr(e), flush=True)
        return 1
    print("ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
