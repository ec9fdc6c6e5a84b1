"""DVRIP message framing for the Python test clients.

Written from the message layout: a 32-byte header (command, flags, channel
high byte, version byte, little-endian extension length, then 24 parameter
bytes at header offsets 8..31) followed by the extension.
"""
import struct

from checks import Failure, check  # noqa: F401  (the clients take them from here)

HEADER_SIZE = 32


def header(cmd, ext=b"", flags=0, params=None, chnhi=0, version=0x60):
    """One message; `params` maps header offsets (8..31) to byte values."""
    p = bytearray(24)
    for offset, value in (params or {}).items():
        p[offset - 8] = value
    return struct.pack("<BBBBI", cmd, flags, chnhi, version, len(ext)) + bytes(p) + ext


def le32_params(value, at=8):
    """Header parameters that put `value` little-endian at offset `at`."""
    return {at + i: (value >> (8 * i)) & 0xFF for i in range(4)}


def recv_exact(s, n):
    data = bytearray()
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise Failure("connection closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return bytes(data)


def read_message(s):
    """(header, extension) of the next message."""
    h = recv_exact(s, HEADER_SIZE)
    n = struct.unpack_from("<I", h, 4)[0]
    return h, recv_exact(s, n) if n else b""


def text_login(s, user, password):
    """The 0xA0 login with a "user&&password" text on the connection `s`:
    the session's sequence id (reply bytes 16..19); a refusal fails."""
    s.sendall(header(0xA0, (user + "&&" + password).encode()))
    h, _ = read_message(s)
    check(h[0] == 0xB0 and h[8] == 0, "login refused: %s" % h.hex())
    return struct.unpack_from("<I", h, 16)[0]
