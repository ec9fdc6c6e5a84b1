#!/usr/bin/env python3
"""Checks a device web address with Python's own URL and Base64 code.

usage: web_address.py URL HOST PORT USER PASSWORD
The address must be http://HOST:PORT/config/index.htm? followed by the
Base64 form of the query username=USER&password=PASSWORD. Exit status 0
when it is.
"""
import base64
import sys
import urllib.parse


def main():
    url, host, port, user, password = sys.argv[1:6]
    parts = urllib.parse.urlsplit(url)
    problems = []
    if parts.scheme != "http" or parts.hostname != host or parts.port != int(port):
        problems.append("scheme, host or port of %r" % url)
    if parts.path != "/config/index.htm":
        problems.append("path %r" % parts.path)
    raw = base64.b64decode(parts.query, validate=True).decode()
    if base64.b64encode(raw.encode()).decode() != parts.query:
        problems.append("query %r is not canonical Base64" % parts.query)
    fields = urllib.parse.parse_qs(raw, keep_blank_values=True, strict_parsing=True)
    if fields != {"username": [user], "password": [password]}:
        problems.append("credentials %r" % fields)
    if not raw.endswith("&password=" + password):
        problems.append("query ends %r" % raw)
    if problems:
        print("FAIL:", "; ".join(problems))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
