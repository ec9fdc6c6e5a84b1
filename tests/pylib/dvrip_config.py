"""DVRIP configuration requests for the Python test clients.

Written from the message layouts: the binary query 0xA3 (reply 0xB3) and
change 0xC1 (reply 0xC1) name the configuration type in header byte 16 and
the sub-type in byte 24; the query reply carries "config" in bytes 8..13
and its result in byte 19, the change reply its result in byte 8 and the
restart flag in byte 9. 0xF4 carries "key:value\\r\\n" text, 0xF5 a JSON
request.
"""
import json

from dvrip_msg import check, header, read_message

QUERY, QUERY_REPLY, CHANGE = 0xA3, 0xB3, 0xC1


def query(cfg_type, sub_type=0, byte25=0):
    """byte25: the channel + 1 of the work sheets (type 125), 0 for all."""
    return header(QUERY, params={16: cfg_type, 24: sub_type, 25: byte25})


def change(cfg_type, record=b"", sub_type=0, byte25=0):
    return header(CHANGE, ext=record, params={16: cfg_type, 24: sub_type, 25: byte25})


def text_request(lines):
    """0xF4 from (key, value) pairs, each line ended by CR LF, then an empty line."""
    text = "".join("%s:%s\r\n" % (k, v) for k, v in lines) + "\r\n"
    return header(0xF4, ext=text.encode())


def text_item(s, method, name, lines=()):
    """One parameter's 0xF4 exchange (transaction 7): the reply text after
    its echoed TransactionID, Method and ParameterName lines, and header
    byte 8."""
    s.sendall(text_request([("TransactionID", 7), ("Method", method), ("ParameterName", name)] + list(lines)))
    h, ext = read_message(s)
    check(h[0] == 0xF4 and len(ext) == int.from_bytes(h[4:8], "little"), "0xF4 reply %s" % h.hex())
    text = ext.decode()
    head = "TransactionID:7\r\nMethod:%sResponse\r\nParameterName:%s\r\n" % (method, name)
    check(text.startswith(head), "%s %s: %r" % (method, name, text))
    return text[len(head):], h[8]


def json_request(request):
    return header(0xF5, ext=json.dumps(request).encode())


def read_query_reply(s, cfg_type):
    """(result, record) of the next query reply, after checking its frame."""
    h, ext = read_message(s)
    check(h[0] == QUERY_REPLY and h[8:14] == b"config" and h[16] == cfg_type,
          "query reply for type %d: %s" % (cfg_type, h.hex()))
    check(h[3] in (0x68, 0x58), "version byte %s" % h.hex())
    return h[19], ext


def read_change_reply(s, cfg_type):
    """(result, restart flag) of the next change reply."""
    h, ext = read_message(s)
    check(h[0] == CHANGE and h[16] == cfg_type and ext == b"", "change reply for type %d: %s" % (cfg_type, h.hex()))
    return h[8], h[9]
