#!/usr/bin/env python3
"""Independent DVRIP wire client for the server-core tests.

Speaks the 32-byte message header (command, flags, channel high byte,
version, little-endian extension length, 24 parameter bytes) and the
in-band TLS upgrade, against the fake login (0xA0 -> 0xB0, sequence id in
bytes 16..19) and control handlers (0xF1 sub-connection, 0x10 media echo)
that the C++ test installs.

usage: dvrip_wire.py PORT SCENARIO [ARGS...]; exit status 0 on success.
"""
import os
import resource
import selectors
import socket
import ssl
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
import dvrip_msg  # noqa: E402
from dvrip_msg import le32_params, read_message, recv_exact  # noqa: E402

HOST = "127.0.0.1"
PORT = 0
WAIT = 30.0


def fail(text):
    print("FAIL:", text, flush=True)
    sys.exit(1)


def header(cmd, ext=b"", flags=0, params=None):
    # This client's requests carry version byte 0.
    return dvrip_msg.header(cmd, ext, flags=flags, params=params, version=0)


def connect(source=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if source:
        s.bind((source, 0))
    s.settimeout(WAIT)
    s.connect((HOST, PORT))
    return s


def expect_closed(s, what):
    """The device closes the connection within the wait (a time-out fails)."""
    s.settimeout(WAIT)
    try:
        while True:
            if not s.recv(4096):
                return
    except socket.timeout:
        fail(what + ": still open after %.0f s" % WAIT)
    except (ConnectionResetError, ssl.SSLError, OSError):
        return


def expect_open(s, what):
    """Nothing arrives and the connection stays open for a moment."""
    s.settimeout(0.5)
    try:
        data = s.recv(4096)
        if not data:
            fail(what + ": connection closed")
        fail(what + ": unexpected bytes %r" % data[:32])
    except socket.timeout:
        pass
    finally:
        s.settimeout(WAIT)


def login(s, flags=0):
    s.sendall(header(0xA0, flags=flags))
    h, _ = read_message(s)
    if h[0] != 0xB0:
        fail("login reply command 0x%02x" % h[0])
    if h[3] != 0x68:
        fail("login reply version byte 0x%02x" % h[3])
    return h


def login_seq(s):
    h = login(s)
    if h[8] != 0:
        fail("login refused")
    return struct.unpack_from("<I", h, 16)[0]


def sub_request(s, seq, link_type, channel):
    s.sendall(header(0xF1, params={**le32_params(seq), 12: link_type, 13: channel}))
    h, _ = read_message(s)
    if h[0] != 0xF1 or struct.unpack_from("<I", h, 8)[0] != seq or h[12] != link_type or h[13] != channel:
        fail("sub-connection reply %r" % h)
    return h[14]


def media_echo(main, payload):
    main.sendall(header(0x10, payload))


def expect_media(sub, payload):
    got = recv_exact(sub, len(payload))
    if got != payload:
        fail("media %r, expected %r" % (got, payload))


# Connections one address may hold before they log in.
PEER_BOUND = 64


def scenario_many(count):
    count = int(count)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    socks = []
    for i in range(count):
        # All connect before any logs in: spread over addresses, each
        # within what one address may hold without a login.
        s = connect(source="127.0.%d.%d" % (1 + i // (PEER_BOUND * 200), 1 + i // PEER_BOUND % 200))
        s.setblocking(False)
        socks.append(s)
    for s in socks:
        s.setblocking(True)
        s.sendall(header(0xA0))
        s.setblocking(False)
    sel = selectors.DefaultSelector()
    pending = {}
    for s in socks:
        sel.register(s, selectors.EVENT_READ)
        pending[s] = b""
    deadline = time.time() + 120
    done = 0
    while done < count:
        if time.time() > deadline:
            fail("%d of %d logins answered" % (done, count))
        for key, _ in sel.select(timeout=1.0):
            s = key.fileobj
            data = s.recv(64)
            if not data:
                fail("connection closed before its reply")
            pending[s] += data
            if len(pending[s]) >= 32:
                if pending[s][0] != 0xB0 or pending[s][8] != 0:
                    fail("bad reply %r" % pending[s][:32])
                sel.unregister(s)
                done += 1
    seqs = set()
    for s in socks:
        seqs.add(struct.unpack_from("<I", pending[s], 16)[0])
    if len(seqs) != count:
        fail("sequence ids repeat")
    for s in socks:
        s.close()


def scenario_gate():
    closing = [0x0A, 0x11, 0xC1, 0xF5, 0x1D, 0xA1, 0x60]
    for cmd in closing:
        s = connect()
        s.sendall(header(cmd))
        expect_closed(s, "command 0x%02x before login" % cmd)
        s.close()
    # Allowed before login, but nobody handles them: dropped, connection kept.
    for cmd in (0x64, 0xA9, 0xA4, 0x98):
        s = connect()
        s.sendall(header(cmd))
        expect_open(s, "command 0x%02x before login" % cmd)
        login_seq(s)
        s.close()
    # A JSON-RPC call naming a session that is no login of this address
    # closes the connection at once, also beside a login of the address:
    # a connection that guesses gets one guess.
    logged = connect()
    seq = login_seq(logged)
    for wrong in (0x12345678, seq + 1):
        s = connect()
        s.sendall(header(0xF6, b"{}", params=le32_params(wrong, 24)))
        expect_closed(s, "0xF6 of session 0x%08x before login" % wrong)
        s.close()
    # The login's own session is served on a further connection.
    link = connect()
    link.sendall(header(0xF6, b"{}", params=le32_params(seq, 24)))
    expect_open(link, "0xF6 of the login's session")
    link.close()
    # After login everything reaches the dispatcher; a second login is
    # answered by the same handler with the same session.
    if login_seq(logged) != seq:
        fail("second login changed the sequence id")
    logged.sendall(header(0x11))
    expect_open(logged, "0x11 after login")
    logged.close()


def scenario_limit(maximum):
    maximum = int(maximum)
    socks = [connect() for _ in range(maximum + 1)]
    for s in socks[:maximum]:
        login_seq(s)
    h = login(socks[maximum])
    if h[8] != 1:
        fail("login beyond MaxConnections accepted")
    socks[0].close()
    deadline = time.time() + WAIT
    while True:
        h = login(socks[maximum])
        if h[8] == 0:
            break
        if time.time() > deadline:
            fail("a closed login did not free its place")
        time.sleep(0.1)


def scenario_subconn(channels):
    channels = int(channels)
    main = connect()
    seq = login_seq(main)

    sub1 = connect()
    if sub_request(sub1, seq, 2, 0) != 0:
        fail("general link refused")
    time.sleep(0.2)
    media_echo(main, b"MEDIA-ONE")
    expect_media(sub1, b"MEDIA-ONE")

    # A second general link replaces the first, whose peer sees the end.
    sub2 = connect()
    if sub_request(sub2, seq, 2, 0) != 0:
        fail("second general link refused")
    expect_closed(sub1, "replaced general link")
    media_echo(main, b"MEDIA-TWO")
    expect_media(sub2, b"MEDIA-TWO")

    # Per-channel links: 1..N only.
    for channel, status in ((1, 0), (channels, 0), (0, 1), (channels + 1, 1)):
        s = connect()
        got = sub_request(s, seq, 1, channel)
        if got != status:
            fail("channel %d: status %d, expected %d" % (channel, got, status))
        if status != 0:
            expect_closed(s, "refused channel %d" % channel)
        s.close()

    # Unknown session.
    s = connect()
    if sub_request(s, seq + 7777, 2, 0) != 1:
        fail("unknown sequence id accepted")
    expect_closed(s, "unknown sequence id")

    # Another peer address may not take this session's media.
    s = connect(source="127.0.0.2")
    if sub_request(s, seq, 2, 0) != 1:
        fail("sub-connection from another address accepted")
    expect_closed(s, "other address")

    # Two requests on one connection: the second answers 2 and changes
    # nothing, the first binds (replacing the general link).
    s = connect()
    req = header(0xF1, params={**le32_params(seq), 12: 2, 13: 0})
    s.sendall(req + req)
    h1, _ = read_message(s)
    h2, _ = read_message(s)
    if h1[14] != 0 or h2[14] != 2:
        fail("double request answered %d, %d" % (h1[14], h2[14]))
    expect_closed(sub2, "general link replaced by the double request")
    media_echo(main, b"MEDIA-THREE")
    expect_media(s, b"MEDIA-THREE")

    # The main connection's end closes its links.
    main.close()
    expect_closed(s, "links of a closed main connection")


def open_descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def scenario_subrepeat(pid):
    # One channel bound again and again: each binding replaces the one
    # before, whose socket the device closes; its descriptor count stays.
    pid = int(pid)
    main = connect()
    seq = login_seq(main)
    prev = None
    counts = []
    for i in range(52):
        s = connect()
        if sub_request(s, seq, 1, 1) != 0:
            fail("binding %d refused" % i)
        if prev is not None:
            expect_closed(prev, "replaced link %d" % i)
            prev.close()
        prev = s
        counts.append(open_descriptors(pid))
    if counts[-1] > counts[1] + 3:
        fail("descriptors grew from %d to %d over 50 bindings" % (counts[1], counts[-1]))
    main.close()
    expect_closed(prev, "link of a closed main connection")


def tls_context():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    return ctx


def tls_offer(s):
    """Asks for TLS in a login; the offer must come back in plain."""
    s.sendall(header(0xA0, flags=2))
    h, _ = read_message(s)
    if h[0] != 0xB0 or h[8] != 1 or h[9] != 15:
        fail("no TLS offer: %r" % h)


def tls_login(s):
    tls_offer(s)
    t = tls_context().wrap_socket(s, server_hostname="device")
    return t, login_seq(t)


def still_open(s, what):
    """Nothing came and the device has not closed the connection."""
    s.setblocking(False)
    try:
        data = s.recv(1)
        fail(what + (": closed" if not data else ": unexpected bytes %r" % data))
    except BlockingIOError:
        pass
    except OSError as e:
        fail(what + ": %r" % e)
    finally:
        s.setblocking(True)
        s.settimeout(WAIT)


# The service's handshake limit.
HANDSHAKE_LIMIT = 5.0
# The start of a ClientHello record, whose body never follows.
RECORD_HEAD = b"\x16\x03\x01\x02\x00"


def service_cpu_seconds(pid):
    """CPU time so far of the process's thread "NetWorkService"."""
    for tid in os.listdir("/proc/%d/task" % pid):
        base = "/proc/%d/task/%s/" % (pid, tid)
        try:
            if open(base + "comm").read().strip() != "NetWorkService":
                continue
            fields = open(base + "stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    fail("no thread NetWorkService in process %d" % pid)


def scenario_tls():
    main, seq = tls_login(connect())
    if main.version() is None:
        fail("no TLS session")
    # The sub-connection of a TLS session asks in plain and then runs its
    # own handshake before it is bound.
    sub = connect()
    if sub_request(sub, seq, 2, 0) != 0:
        fail("TLS sub-connection refused")
    tsub = tls_context().wrap_socket(sub, server_hostname="device")
    time.sleep(0.3)
    media_echo(main, b"SECRET-MEDIA")
    expect_media(tsub, b"SECRET-MEDIA")
    # A dynamic sub-link of the TLS session likewise; its link greets it
    # over TLS once it holds the socket.
    dyn = connect()
    if sub_request_dynamic(dyn, seq, 4242) != 0:
        fail("dynamic TLS sub-link refused")
    tdyn = tls_context().wrap_socket(dyn, server_hostname="device")
    expect_media(tdyn, b"DYNAMIC-4242")
    main.close()


def sub_request_dynamic(s, seq, conn_id):
    s.sendall(header(0xF1, params={**le32_params(seq), 12: DYNAMIC_TLS_LINK, **le32_params(conn_id, 16)}))
    h, _ = read_message(s)
    if h[0] != 0xF1:
        fail("dynamic sub-link reply %r" % h)
    return h[14]


# The link type by which the test's control handler stands in for a
# dynamic sub-link request that asks for TLS.
DYNAMIC_TLS_LINK = 0xDD


def scenario_tlsstall(count, pid):
    """Handshakes stalled after the head of a record hold only themselves:
    another address logs in every 0.2 s while all of them are still open,
    the service thread does not spin meanwhile, and each is closed at the
    handshake limit."""
    count, pid = int(count), int(pid)
    stalled = []
    for i in range(count):
        s = connect(source="127.0.0.5")
        tls_offer(s)
        offered = time.time()
        s.sendall(RECORD_HEAD)
        stalled.append((s, offered))
    cpu = service_cpu_seconds(pid)
    window = time.time()
    for i in range(5):
        b = connect(source="127.0.0.6")
        started = time.time()
        login_seq(b)
        print("login %d answered after %.3f s" % (i, time.time() - started))
        b.close()
        for j, (s, _) in enumerate(stalled):
            still_open(s, "stalled handshake %d after login %d" % (j, i))
        time.sleep(0.2)
    used = service_cpu_seconds(pid) - cpu
    window = time.time() - window
    if used > window / 4:
        fail("the service thread used %.2f s of CPU in %.2f s of stalled handshakes" % (used, window))
    for j, (s, offered) in enumerate(stalled):
        expect_closed(s, "stalled handshake %d" % j)
        took = time.time() - offered
        if took < HANDSHAKE_LIMIT - 0.5:
            fail("stalled handshake %d closed after %.1f s, before its limit" % (j, took))
    # The address logs in over TLS afterwards: the context that the failed
    # handshakes dropped is built again.
    main, _ = tls_login(connect(source="127.0.0.5"))
    main.close()


class SteppedTls:
    """A TLS client over memory buffers on a connected socket: the socket is
    read only when the test asks for the next step, so where the handshake
    stands is the test's choice, not the scheduler's."""

    def __init__(self, sock):
        self.sock = sock
        self.incoming = ssl.MemoryBIO()
        self.outgoing = ssl.MemoryBIO()
        self.tls = tls_context().wrap_bio(self.incoming, self.outgoing, server_hostname="device")

    def _flush(self):
        data = self.outgoing.read()
        if data:
            self.sock.sendall(data)

    def _more(self):
        data = self.sock.recv(65536)
        if data:
            self.incoming.write(data)
        else:
            self.incoming.write_eof()
        return bool(data)

    def step(self):
        """Goes as far as what has arrived so far allows and sends what that
        gives; True once the handshake is done."""
        try:
            self.tls.do_handshake()
            done = True
        except ssl.SSLWantReadError:
            done = False
        self._flush()
        return done

    def handshake(self, what):
        while not self.step():
            if not self._more():
                fail(what + ": closed in its handshake")

    def sendall(self, data):
        self.tls.write(data)
        self._flush()

    def recv(self, n):
        while True:
            try:
                return self.tls.read(n)
            except ssl.SSLWantReadError:
                if not self._more():
                    return b""
            except (ssl.SSLEOFError, ssl.SSLZeroReturnError):
                return b""


def scenario_tlsbad():
    """A peer that goes away in its handshake and one that sends no TLS
    are closed; a real client in the middle of its own handshake, and a
    logged-in connection, go on."""
    logged = connect(source="127.0.0.7")
    login_seq(logged)
    pending = connect(source="127.0.0.7")
    tls_offer(pending)
    t = SteppedTls(pending)
    # Its hello goes out. Nothing of the device's answer is read until the
    # broken peers are closed: till then the device cannot finish this
    # handshake, whichever side ran first.
    if t.step():
        fail("handshake done before anything of the device's answer was read")

    gone = connect(source="127.0.0.8")
    tls_offer(gone)
    gone.sendall(RECORD_HEAD + b"\x01")
    gone.shutdown(socket.SHUT_WR)
    expect_closed(gone, "peer gone in its handshake")
    junk = connect(source="127.0.0.8")
    tls_offer(junk)
    junk.sendall(b"GET / HTTP/1.0\r\n\r\n" + bytes(range(256)) * 4)
    expect_closed(junk, "handshake with bytes that are no TLS")

    t.handshake("handshake in progress beside the broken ones")
    login_seq(t)
    login_seq(logged)
    pending.close()
    logged.close()


def scenario_peercap(channels):
    """One address floods with connections that never log in: for each
    beyond its bound its oldest waiting connection goes; its logged-in
    connection and other addresses keep theirs."""
    flood = "127.0.0.3"
    main = connect(source=flood)
    seq = login_seq(main)
    other = connect(source="127.0.0.4")
    # An address with a login may also open that login's media links
    # (one per channel and the general link) at once.
    bound = PEER_BOUND + int(channels) + 1
    waiting = [connect(source=flood) for _ in range(bound + 5)]
    for i, s in enumerate(waiting[:5]):
        expect_closed(s, "waiting connection %d of the flooding address" % i)
    for i, s in enumerate(waiting[5:]):
        s.setblocking(False)
        try:
            if s.recv(1) == b"":
                fail("waiting connection %d closed, only the oldest should" % (i + 5))
        except BlockingIOError:
            pass
        s.setblocking(True)
    if login_seq(main) != seq:
        fail("the logged-in connection of the flooding address changed")
    login_seq(other)
    # The newest, which logs in at once, is served.
    login_seq(waiting[-1])
    for s in waiting + [main, other]:
        s.close()


def scenario_logintimeout(seconds):
    """A connection that does not log in is closed after the time-out; one
    that logged in stays."""
    seconds = float(seconds)
    idle = connect()
    logged = connect()
    login_seq(logged)
    started = time.time()
    expect_closed(idle, "connection without login")
    took = time.time() - started
    if took < seconds - 0.5:
        fail("closed after %.1f s, before the time-out of %.1f s" % (took, seconds))
    login_seq(logged)
    logged.close()


def scenario_secondlink(seconds, channels):
    """A connection whose 0xF6 calls name a login of its address counts as
    logged in while that login lasts: past the login time-out, and through
    a burst of connections without login; once the login ends, its own
    time-out runs."""
    seconds = float(seconds)
    main = connect()
    seq = login_seq(main)
    link = connect()
    link.sendall(header(0xF6, b"{}", params=le32_params(seq, 24)))
    idle = connect()
    expect_closed(idle, "connection without login")
    expect_open(link, "second link past the login time-out")
    burst = [connect() for _ in range(PEER_BOUND + int(channels) + 2)]
    expect_closed(burst[0], "oldest of the burst")
    expect_open(link, "second link after a burst from its address")
    main.close()
    started = time.time()
    expect_closed(link, "second link of an ended login")
    took = time.time() - started
    if took < seconds - 0.5:
        fail("closed %.1f s after its login ended, before the time-out of %.1f s" % (took, seconds))
    for s in burst + [link, idle]:
        s.close()


def main():
    global PORT
    PORT = int(sys.argv[1])
    scenario = sys.argv[2]
    args = sys.argv[3:]
    try:
        {
            "many": scenario_many,
            "gate": scenario_gate,
            "limit": scenario_limit,
            "subconn": scenario_subconn,
            "subrepeat": scenario_subrepeat,
            "tls": scenario_tls,
            "tlsstall": scenario_tlsstall,
            "tlsbad": scenario_tlsbad,
            "peercap": scenario_peercap,
            "logintimeout": scenario_logintimeout,
            "secondlink": scenario_secondlink,
        }[scenario](*args)
    except dvrip_msg.Failure as e:
        fail(str(e))
    print("ok")


if __name__ == "__main__":
    main()
