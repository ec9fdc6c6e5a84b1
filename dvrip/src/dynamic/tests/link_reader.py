#!/usr/bin/env python3
"""Reads the bytes a dynamic transmit link carried (file argv[1]) as DVRIP
messages: prints one line per message (command byte in hex, the length of
bytes 4..7, the counter byte 15) and writes the payloads, joined, to
argv[2]."""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    joined = bytearray()
    at = 0
    while at < len(data):
        if len(data) - at < 32:
            print("short header")
            return 1
        header = data[at:at + 32]
        length = struct.unpack_from("<I", header, 4)[0]
        payload = data[at + 32:at + 32 + length]
        if len(payload) != length:
            print("short payload")
            return 1
        print("%02x %d %d" % (header[0], length, header[15]))
        joined += payload
        at += 32 + length
    open(sys.argv[2], "wb").write(joined)
    return 0


if __name__ == "__main__":
    sys.exit(main())
