#!/usr/bin/env python3
"""Loopback TCP recorder for the upload tests.

Listens on 127.0.0.1 (an ephemeral port, printed on the first line of
standard output), accepts connections one after another and appends, for
each, one line with the hex of every byte received until the peer closed.
Runs until killed.

Usage: tcp_recorder.py OUTFILE
"""
import socket
import sys


def main():
    out = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        conn.settimeout(60)
        data = b""
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        conn.close()
        with open(out, "a") as f:
            f.write(data.hex() + "\n")


if __name__ == "__main__":
    main()
