#!/usr/bin/env python3
"""Records of the display, maintenance and device-information types, packed
by hand from their layout tables (not from the converter): one line per
fixture, "name hex". Bytes the converter must leave alone are 0xAA."""
import struct

KEPT = b"\xaa"


def colour(r, g, b, a):
    return r | g << 8 | b << 16 | a << 24


def fixtures():
    out = {}
    # GUI record, 96 bytes: "WindowAlpha" 300 reads as its low byte 44.
    masks = [1 << k for k in range(16)]
    out["gui"] = struct.pack(
        "<9sBBB4BBBsBB3sII16I",
        KEPT * 9, 44, 1, 0, 1, 2, 3, 250, 50, 60, KEPT, 1, 10, KEPT * 3,
        1, 70000, *masks)
    # Auto maintenance, 24 bytes: day 7 -> code 1, hour 3, hold time 30
    # limited to the storage group's 7.
    out["maintain"] = struct.pack("<8sBBB13s", KEPT * 8, 1, 3, 7, KEPT * 13)
    # Custom titles, 960 bytes per channel: 192 kept bytes, then 8 titles.
    titles = b""
    for i in range(8):
        front = colour(255, 0, 0, 128) if i == 0 else colour(i, 2 * i, 3 * i, 4 * i)
        titles += struct.pack("<II4III64s", front, colour(1, 2, 3, 4),
                              i, 20 + i, 300 + i, 0xFFFFFFFF if i == 7 else 400 + i,
                              i % 2, 1 if i % 3 == 0 else 0,
                              ("Title %d" % i).encode())
    out["osd"] = KEPT * 192 + titles
    # Machine, 256 bytes: a 70-character address keeps 63 and its NUL.
    out["machine"] = struct.pack("<64s63sx128s", b"Cam-1", b"A" * 63, KEPT * 128)
    # Sync chip, 8 bytes: capacity 4194304 x 64, four encoders, the flag.
    out["syncchip"] = struct.pack("<IHH", 268435456, 4, 1)
    return out


if __name__ == "__main__":
    for name, data in fixtures().items():
        print(name, data.hex())
