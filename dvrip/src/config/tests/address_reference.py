#!/usr/bin/env python3
"""Reference answers for the address checks, from Python's ipaddress.

Each input line is one question; each output line is 1 or 0:
  V4 <text>           is the text an IPv4 address
  V6 <text>           is the text an IPv6 address (an optional %scope)
  P <a> <b> <n>       do a and b share their first n bits ("-" is an empty text)
For P: two empty texts share any prefix; n outside 0..128 or an invalid
text answers 0.
"""
import ipaddress
import sys


def v4(text):
    try:
        ipaddress.IPv4Address(text)
        return True
    except ValueError:
        return False


def v6(text):
    try:
        return ipaddress.IPv6Address(text)
    except ValueError:
        return None


def same_prefix(a, b, n):
    if a == "" and b == "":
        return True
    x, y = v6(a), v6(b)
    if x is None or y is None or not 0 <= n <= 128:
        return False
    shift = 128 - n
    return (int(x) >> shift) == (int(y) >> shift)


for line in sys.stdin.read().splitlines():
    kind, _, rest = line.partition(" ")
    if kind == "V4":
        answer = v4(rest)
    elif kind == "V6":
        answer = v6(rest) is not None
    else:
        a, b, n = rest.split(" ")
        answer = same_prefix("" if a == "-" else a, "" if b == "-" else b, int(n))
    print(1 if answer else 0)
