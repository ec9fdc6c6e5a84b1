"""JSON-RPC framing of the device for the Python test clients and servers.

Written from the message layout: every message is one or more fragments,
each a 32-byte little-endian header (header length 32, "ZVIP", session,
request id, payload length, fragment index, JSON length, binary length)
and at most 32768 payload bytes; the payloads in order are the JSON text
(ending in a newline), then the binary part.
"""
import json
import socket
import struct

MAGIC = b"ZVIP"
MAX_PAYLOAD = 32768
HEADER = struct.Struct("<I4sIIIIII")

# Error codes of the replies.
ERR_PARSE = 0x10070000
ERR_INVALID_REQUEST = 0x10070001
ERR_METHOD_NOT_FOUND = 0x10070002
ERR_INVALID_PARAM = 0x10070003
ERR_INTERNAL = 0x10070004
ERR_LOGIN_CHALLENGE = 0x1003000F
ERR_NOT_IMPLEMENTED = 0x10030010
ERR_BAD_USER_OR_PASSWORD = 0x10030015
ERR_LOGIN_LOCKED = 0x10030011


class ProtocolError(ValueError):
    """The peer sent bytes that are not a well-formed message."""


def pack_header(session, rid, payload_len, index, json_len, binary_len, header_len=32, magic=MAGIC):
    return HEADER.pack(header_len, magic, session, rid, payload_len, index, json_len, binary_len)


def frame(obj, session=0, rid=0, binary=b"", text=None):
    """The fragments of one message: `obj` as compact JSON (or the raw
    `text`), then `binary`. A message always has at least one fragment."""
    body = text if text is not None else (json.dumps(obj, separators=(",", ":")) + "\n").encode()
    data = body + binary
    out = b""
    index = 0
    pos = 0
    while pos < len(data) or index == 0:
        chunk = data[pos:pos + MAX_PAYLOAD]
        out += pack_header(session, rid, len(chunk), index, len(body), len(binary)) + chunk
        pos += len(chunk)
        index += 1
    return out


class Reader:
    """Cuts whole messages out of a socket's byte stream."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def read_exact(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def read_parts(self):
        """One whole message as (JSON text bytes, binary bytes); self.header
        is then its (session, request id) as the first fragment gives them."""
        text = b""
        binary = b""
        expect_index = 0
        while True:
            hdr = self.read_exact(HEADER.size)
            hlen, magic, sess, rid, plen, index, jlen, blen = HEADER.unpack(hdr)
            if hlen != HEADER.size or magic != MAGIC:
                raise ProtocolError("bad fragment header %r" % hdr)
            if index != expect_index:
                raise ProtocolError("fragment index %d, expected %d" % (index, expect_index))
            if index == 0:
                self.header = (sess, rid)
            expect_index += 1
            payload = self.read_exact(plen)
            need_text = jlen - len(text)
            text += payload[:need_text]
            binary += payload[need_text:]
            if len(text) == jlen and len(binary) == blen:
                return text, binary


def connect(port, timeout, source="127.0.0.1"):
    """A connection to the loopback port from the loopback address `source`
    (any of 127.0.0.0/8), so that a test can be two peers."""
    return socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0))
