"""A logged-in JSON-RPC session of the device for the Python test clients.

Conn frames requests (zvip.py), matches replies by id, keeps the
notifications that arrive in between, and fails the test when any message
carries one of the given secrets. login() runs the two-step digest login
(digests from hashlib). secure_params() makes the {"salt", "cipher",
"content"} form of the secure methods with the openssl tool: the salt is a
random AES key encrypted to the device's certificate (openssl pkeyutl), the
content the JSON text, zero-padded, under AES-ECB (openssl enc); open_content()
reads an encrypted reply back.

run_cases() is the command line of every client script:
  --port N --case NAME --user U --password P [--secret TEXT]... [--cert PEM]
  [--expect FILE] [--go FILE]
and the exit status is 0 when the case passed.
"""
import argparse
import binascii
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zvip  # noqa: E402
from checks import Failure, check  # noqa: E402
from login_digest import digest  # noqa: E402
from zvip import ERR_LOGIN_CHALLENGE  # noqa: E402

ERR_UNKNOWN = 0x1007FFFF
ERR_CLASS_NOT_FOUND = 0x10030001


class Message(dict):
    """A received message; .binary is its binary part (b"" when none)."""
    binary = b""


class Conn(zvip.Reader):
    def __init__(self, port, secrets=()):
        super().__init__(zvip.connect(port, 60))
        self.session = 0
        self.next_id = 1
        self.secrets = [s.encode() for s in secrets if s]
        self.pending = []  # notifications read while waiting for a reply

    def send(self, method, params=None, binary=b"", **top):
        msg = {"method": method, "id": self.next_id, "session": self.session}
        self.next_id += 1
        if params is not None:
            msg["params"] = params
        msg.update(top)
        self.sock.sendall(zvip.frame(msg, self.session, msg["id"] if isinstance(msg["id"], int) else 0, binary))
        return msg["id"]

    def read_message(self):
        text, binary = self.read_parts()
        for s in self.secrets:
            check(s not in text and s not in binary, "a secret left the device: %r" % text[:300])
        msg = json.loads(text)
        if isinstance(msg, dict):
            msg = Message(msg)
            msg.binary = binary
        return msg

    def call(self, method, params=None, binary=b"", **top):
        """The reply to `method`; `binary` is the request's binary part."""
        rid = self.send(method, params, binary, **top)
        while True:
            msg = self.read_message()
            if "id" in msg and msg.get("id") == rid and "method" not in msg:
                return msg
            self.pending.append(msg)

    def notification(self):
        if self.pending:
            return self.pending.pop(0)
        return self.read_message()

    def close(self):
        self.sock.close()


def try_login(a, password=None, port=None):
    """(connection, reply to the second login request) of a login with the
    account of the arguments, or another password; conn.realm is the
    challenge's realm."""
    conn = Conn(port or a.port, a.secret)
    first = conn.call("global.login", {"clientType": "Python", "userName": a.user, "password": ""})
    check(first.get("result") is False and code(first) == ERR_LOGIN_CHALLENGE, "challenge %r" % first)
    conn.session = first["session"]
    conn.realm = first["params"]["realm"]
    random = first["params"]["random"]
    password = a.password if password is None else password
    second = conn.call("global.login", {"clientType": "Python", "userName": a.user,
                                        "password": digest(a.user, password, conn.realm, random),
                                        "passwordType": "Default", "random": random})
    return conn, second


def login(a, port=None, password=None):
    """A session logged in with the account of the arguments."""
    conn, second = try_login(a, password, port)
    check(second.get("result") is True, "login refused %r" % second)
    return conn


def code(reply):
    return reply.get("error", {}).get("code")


def message(reply):
    return reply.get("error", {}).get("message")


def expect(reply, result, err=None, what=""):
    """The reply answers `result` (compared by type as well) and, with `err`,
    that error code; without, no error at all."""
    got = reply.get("result")
    check(got == result and type(got) is type(result), "%s: result %r in %r" % (what, result, reply))
    if err is None:
        check("error" not in reply, "%s: unexpected error in %r" % (what, reply))
    else:
        check(code(reply) == err, "%s: error 0x%X expected in %r" % (what, err, reply))


def _openssl(args, data):
    run = subprocess.run(["openssl"] + args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         check=False)
    check(run.returncode == 0, "openssl %s: %s" % (" ".join(args), run.stderr.decode(errors="replace")))
    return run.stdout


def _aes(key):
    return "-aes-%d-ecb" % (len(key) * 8)


def secure_params(params, cert, key_bytes=16, cipher=None):
    """(wire "params", AES key) of a secure call carrying `params`."""
    key = os.urandom(key_bytes)
    salt = _openssl(["pkeyutl", "-encrypt", "-certin", "-inkey", cert, "-pkeyopt", "rsa_padding_mode:pkcs1"], key)
    text = json.dumps(params, separators=(",", ":")).encode()
    text += b"\0" * (-len(text) % 16)
    content = _openssl(["enc", _aes(key), "-nopad", "-K", key.hex(), "-base64", "-A"], text).strip()
    wire = {"salt": binascii.hexlify(salt).decode().upper(),
            "cipher": cipher or "AES-%d" % (key_bytes * 8),
            "content": content.decode()}
    return wire, key


def open_content(content, key):
    """The JSON value of an encrypted reply's "params"."content"."""
    plain = _openssl(["enc", "-d", _aes(key), "-nopad", "-K", key.hex(), "-base64", "-A"],
                     content.encode() + b"\n")
    return json.loads(plain.rstrip(b"\0"))


def run_cases(cases):
    """Runs case_<name>(args) of `cases` (a script's globals()) as the
    command line asks; the process's exit status."""
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--case", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--secret", action="append", default=[])
    p.add_argument("--cert")
    p.add_argument("--expect")
    p.add_argument("--go")
    a = p.parse_args()
    try:
        cases["case_" + a.case](a)
    except (Failure, EOFError, OSError, KeyError, ValueError, TypeError) as e:
        print("FAILED:", type(e).__name__, e)
        return 1
    print("passed")
    return 0
