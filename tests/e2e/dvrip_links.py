#!/usr/bin/env python3
"""Further connections of a logged-in DVRIP client on the running program:
a second link that carries the login's JSON-RPC calls (0xF6, session id in
header bytes 24..27), and dynamic sub-links opened in a burst.

Written from the message layouts: the 0xA0 login with a "user&&password"
text (sequence id in reply bytes 16..19); 0xF6 calls as in dvrip_f6.py;
0xF4 "key:value" texts: "AddObject" of
"Zolva.Device.Network.ControlConnection.Passive" with "ConnectProtocol:0"
answers "FaultCode:OK" and the link's "ConnectionID", and a new connection
joins that link with "GetParameterNames" of
"Zolva.Device.Network.ControlConnection.AckSubChannel" naming "SessionID"
and "ConnectionID".

usage:
  dvrip_links.py secondlink PORT USER PASSWORD SECONDS BURST
      calls on a second link once a second for SECONDS; after the first,
      BURST connections from the same address that never log in
  dvrip_links.py burst PORT USER PASSWORD LINKS
      LINKS dynamic links asked for, their connections opened at once, then
      each joins its link
  dvrip_links.py guess PORT USER PASSWORD CALLS
      a fresh connection beside a login sends up to CALLS calls naming
      sessions that are not that login's: the program closes it after the
      first; a second link naming the login's session is served
  dvrip_links.py unjoined PORT USER PASSWORD LINKS TIMEOUT BURST HELD
      LINKS dynamic links asked for and never joined; once the login
      time-out of TIMEOUT seconds has passed three times, BURST connections
      without login from the same address: HELD of them stay
  dvrip_links.py tlsjoin PORT USER PASSWORD TIMEOUT
      (TLS configured, login time-out TIMEOUT seconds, longer than the
      handshake limit) joins over TLS while another join of the same link
      stalls in its handshake: one whose handshake ends after the stalled
      one failed, one whose handshake ends before the device closed the
      stalled one at its handshake limit; a join after the only joiner
      failed at that limit; each carries a monitor stream. A link whose
      only joiner failed is gone once the login time-out has passed
exit status 0 when every check holds; failures are printed.
"""
import os
import select
import socket
import ssl
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import dvrip_config  # noqa: E402
from dvrip_f6 import f6_call  # noqa: E402
from dvrip_live import ZvavReader  # noqa: E402
from dvrip_msg import Failure, check, header, le32_params, read_message, text_login  # noqa: E402

HOST = "127.0.0.1"
WAIT = 60.0


def connect(port):
    return socket.create_connection((HOST, port), timeout=WAIT)


def closed_by_peer(s):
    """True once the program has closed the connection; never waits."""
    s.setblocking(False)
    try:
        return s.recv(1) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True
    finally:
        s.settimeout(WAIT)


def wait_all_closed(socks, what):
    deadline = time.time() + WAIT
    while True:
        left = sum(1 for s in socks if not closed_by_peer(s))
        if left == 0:
            return
        check(time.time() < deadline, "%d of %d %s still open" % (left, len(socks), what))
        time.sleep(0.1)


def scenario_secondlink(port, user, password, seconds, burst):
    seconds, burst = float(seconds), int(burst)
    main = connect(port)
    seq = text_login(main, user, password)
    link = connect(port)
    started = time.time()
    flood = []
    calls = 0
    while True:
        request = {"method": "configManager.getConfig", "id": calls + 1, "session": seq,
                   "params": {"name": "DVRIP"}}
        try:
            reply = f6_call(link, 100 + calls, seq, request)
        except (Failure, OSError) as e:
            raise Failure("call %d on the second link, %.1f s after it connected: %r" %
                          (calls + 1, time.time() - started, e))
        check(reply.get("id") == calls + 1 and reply.get("result") is True, "reply %r" % reply)
        calls += 1
        if calls == 1 and burst:
            flood = [connect(port) for _ in range(burst)]
        elapsed = time.time() - started
        if elapsed >= seconds:
            break
        time.sleep(min(1.0, seconds - elapsed))
    print("%d calls answered on the second link over %.1f s" % (calls, time.time() - started), flush=True)
    # The connections that never log in still end at their time-out.
    wait_all_closed(flood, "connections without login")
    for s in flood + [link, main]:
        s.close()


def text_reply(s):
    h, ext = read_message(s)
    check(h[0] == 0xF4, "0xF4 reply %s" % h.hex())
    return ext.decode(errors="replace")


def value_of(text, key):
    for line in text.split("\r\n"):
        if line.startswith(key + ":"):
            return line[len(key) + 1:]
    return None


def scenario_burst(port, user, password, count):
    count = int(count)
    main = connect(port)
    seq = text_login(main, user, password)
    ids = []
    for i in range(count):
        main.sendall(dvrip_config.text_request([
            ("TransactionID", i + 1), ("Method", "AddObject"),
            ("ParameterName", "Zolva.Device.Network.ControlConnection.Passive"), ("ConnectProtocol", 0)]))
        text = text_reply(main)
        check(value_of(text, "FaultCode") == "OK" and value_of(text, "ConnectionID"), "link %d: %r" % (i, text))
        ids.append(int(value_of(text, "ConnectionID")))
    # All connected before any names its link.
    links = [connect(port) for _ in range(count)]
    refused = []
    for i, (s, link_id) in enumerate(zip(links, ids)):
        try:
            s.sendall(dvrip_config.text_request([
                ("TransactionID", 1), ("Method", "GetParameterNames"),
                ("ParameterName", "Zolva.Device.Network.ControlConnection.AckSubChannel"),
                ("SessionID", seq), ("ConnectionID", link_id)]))
            text = text_reply(s)
            if value_of(text, "FaultCode") != "OK":
                refused.append(i)
        except (Failure, OSError):
            refused.append(i)
    check(not refused, "%d of %d links refused or closed before they joined (first %r)" %
          (len(refused), count, refused[:5]))
    # One exchange on the main connection: every join handled before it has
    # been bound.
    text, _ = dvrip_config.text_item(main, "DeleteObject", "Zolva.Device.Network.ControlConnection.Port",
                                     [("ConnectionID", 1)])
    check(value_of(text, "FaultCode") == "OK", "delete of no link: %r" % text)
    open_links = [s for s in links if not closed_by_peer(s)]
    check(len(open_links) == count, "%d of %d bound links closed" % (count - len(open_links), count))
    # The session's end takes its links with it.
    main.close()
    wait_all_closed(links, "links of the ended session")
    for s in links:
        s.close()
    print("%d links bound" % count, flush=True)


def scenario_guess(port, user, password, calls):
    calls = int(calls)
    main = connect(port)
    seq = text_login(main, user, password)
    guesser = connect(port)
    started = time.time()
    sent = 0
    for i in range(calls):
        wrong = (seq + 1 + i) & 0x7FFFFFFF or 1
        try:
            guesser.sendall(header(0xF6, b"{}", params=le32_params(wrong, 24)))
        except OSError:
            break
        sent += 1
        if sent == 1:
            # The first guess is its last: the program says so at once,
            # long before any login time-out.
            deadline = time.time() + 2.0
            while not closed_by_peer(guesser) and time.time() < deadline:
                time.sleep(0.02)
        if closed_by_peer(guesser):
            break
    closed = closed_by_peer(guesser)
    print("%d wrong-session calls sent in %.1f s, connection %s" %
          (sent, time.time() - started, "closed" if closed else "still open"), flush=True)
    check(closed and sent == 1, "%d calls sent, connection %s" % (sent, "closed" if closed else "open"))
    # The login's own session on a further connection of its address.
    link = connect(port)
    reply = f6_call(link, 1, seq, {"method": "configManager.getConfig", "id": 1, "session": seq,
                                   "params": {"name": "DVRIP"}})
    check(reply.get("id") == 1 and reply.get("result") is True, "second link reply %r" % reply)
    for s in (guesser, link, main):
        s.close()


def scenario_unjoined(port, user, password, links, timeout, burst, held):
    links, timeout, burst, held = int(links), float(timeout), int(burst), int(held)
    main = connect(port)
    seq = text_login(main, user, password)
    for i in range(links):
        main.sendall(dvrip_config.text_request([
            ("TransactionID", i + 1), ("Method", "AddObject"),
            ("ParameterName", "Zolva.Device.Network.ControlConnection.Passive"), ("ConnectProtocol", 0)]))
        text = text_reply(main)
        check(value_of(text, "FaultCode") == "OK", "link %d: %r" % (i, text))
    time.sleep(3 * timeout + 0.5)
    flood = [connect(port) for _ in range(burst)]
    # Counted while their own login time-out still runs, once the oldest
    # beyond the bound are gone.
    deadline = time.time() + timeout / 2
    while True:
        kept = sum(1 for s in flood if not closed_by_peer(s))
        if kept <= held or time.time() > deadline:
            break
        time.sleep(0.05)
    print("%d of %d connections without login held beside a login with %d unjoined links, %.0f s on" %
          (kept, burst, links, 3 * timeout), flush=True)
    check(kept == held, "%d connections held, %d expected" % (kept, held))
    # The login is served all along, its session (and seq) the same.
    text, _ = dvrip_config.text_item(main, "DeleteObject", "Zolva.Device.Network.ControlConnection.Port",
                                     [("ConnectionID", 1)])
    check(value_of(text, "FaultCode") == "OK", "delete of no link: %r" % text)
    for s in flood + [main]:
        s.close()


PASSIVE = "Zolva.Device.Network.ControlConnection.Passive"
MONITOR = "Zolva.Device.Network.Monitor.General"
# The start of a ClientHello record, whose body never follows.
RECORD_HEAD = b"\x16\x03\x01\x02\x00"


def add_link(main, transaction):
    main.sendall(dvrip_config.text_request([
        ("TransactionID", transaction), ("Method", "AddObject"), ("ParameterName", PASSIVE),
        ("ConnectProtocol", 0)]))
    text = text_reply(main)
    check(value_of(text, "FaultCode") == "OK" and value_of(text, "ConnectionID"), "link: %r" % text)
    return int(value_of(text, "ConnectionID"))


def tls_join(port, seq, link_id):
    """A new connection that joins the link asking for TLS: the connection
    and whether the device said it joined (a refusal, or a close instead
    of an answer, is not)."""
    s = connect(port)
    try:
        s.sendall(dvrip_config.text_request([
            ("TransactionID", 1), ("Method", "GetParameterNames"),
            ("ParameterName", "Zolva.Device.Network.ControlConnection.AckSubChannel"),
            ("SessionID", seq), ("ConnectionID", link_id), ("Encrypt", 1)]))
        return s, value_of(text_reply(s), "FaultCode") == "OK"
    except (Failure, OSError):
        return s, False


def handshake(s):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    t = ctx.wrap_socket(s, server_hostname="device")
    t.settimeout(WAIT)
    return t


def monitor(main, link_id, state):
    """The answer word of a monitor start (1) or stop (0) on the link."""
    text, _ = dvrip_config.text_item(main, "GetParameterNames", MONITOR,
                                     [("ConnectionID", link_id), ("channel", 0), ("state", state), ("stream", 0)])
    return value_of(text, "FaultCode")


def tls_closed(t):
    """True once the device has closed the TLS connection; never waits."""
    readable, _, _ = select.select([t], [], [], 0)
    if not readable and not t.pending():
        return False
    t.setblocking(False)
    try:
        return not t.recv(4096)
    except ssl.SSLWantReadError:
        return False
    except OSError:
        return True
    finally:
        t.settimeout(WAIT)


def start_monitor(main, link_id, t):
    """Starts the monitor on the link once the connection `t` that joined
    it has reached it (a start before finds no socket and changes
    nothing): "OK", or the last answer once the device closed `t`."""
    deadline = time.monotonic() + WAIT
    while True:
        answer = monitor(main, link_id, 1)
        if answer == "OK":
            return answer
        if tls_closed(t):
            return answer + ", joined connection closed"
        check(time.monotonic() < deadline, "link %d: no monitor start within %.0f s" % (link_id, WAIT))
        time.sleep(0.05)


def first_frame(s):
    """True once a whole media frame came on the link; False when the
    device closed it first."""
    reader = ZvavReader()
    try:
        while not reader.frames:
            data = s.recv(65536)
            if not data:
                return False
            reader.feed(data)
    except (OSError, ssl.SSLError):
        return False
    return True


def expect_closed(s, what):
    s.settimeout(WAIT)
    try:
        while s.recv(4096):
            pass
    except socket.timeout:
        raise Failure("%s still open after %.0f s" % (what, WAIT))
    except OSError:
        pass


def scenario_tlsjoin(port, user, password, timeout):
    timeout = float(timeout)
    main = connect(port)
    seq = text_login(main, user, password)
    late, early, after, lost = (add_link(main, i + 1) for i in range(4))
    asked = time.monotonic()
    # One join of each link stalls in its handshake: the head of a record,
    # then nothing.
    stalled = []
    for link_id in (late, early, after, lost):
        s, joined = tls_join(port, seq, link_id)
        check(joined, "stalled join of link %d refused" % link_id)
        s.sendall(RECORD_HEAD)
        stalled.append(s)
    results = {}
    # A second join of `early` ends its handshake while the first stalls.
    s, joined = tls_join(port, seq, early)
    check(joined, "second join of a link whose first join stalls refused")
    early_link = handshake(s)
    results["early"] = (start_monitor(main, early, early_link), first_frame(early_link))
    # A second join of `late`, answered while the first stalls, shakes
    # hands once the first has failed (its peer went away in the middle of
    # its handshake).
    late_link, joined = tls_join(port, seq, late)
    check(joined, "second join of a link whose first join stalls refused")
    stalled[0].shutdown(socket.SHUT_WR)
    expect_closed(stalled[0], "stalled handshake whose peer went away")
    try:
        late_link = handshake(late_link)
        results["late"] = (start_monitor(main, late, late_link), first_frame(late_link))
    except (OSError, ssl.SSLError) as e:
        results["late"] = ("handshake %r" % e, False)
    # The others end at the handshake limit.
    for i, s in enumerate(stalled[1:]):
        expect_closed(s, "stalled handshake %d" % (i + 1))
    # A join after the only joiner of `after` failed, well within the login
    # time-out since the link was asked for.
    s, joined = tls_join(port, seq, after)
    if joined:
        s = handshake(s)
        results["after"] = ("joined, monitor " + start_monitor(main, after, s), first_frame(s))
    else:
        results["after"] = ("refused", False)
    # The first join of `early` failed after the second had bound: the link
    # still serves (stopped and started again, frames still come).
    results["early after"] = (monitor(main, early, 0) + "/" + monitor(main, early, 1), first_frame(early_link))
    for what, (answer, media) in sorted(results.items()):
        print("link %s: %s, media %s" % (what, answer, "yes" if media else "no"), flush=True)
    for what, (answer, media) in results.items():
        check(media and answer.endswith("OK"), "link %s: %s, media %s" % (what, answer, media))
    # `lost` waits as a link nobody joined, and ends with the login time-out
    # from when it was asked for.
    time.sleep(max(0.0, asked + timeout + 1.0 - time.monotonic()))
    s, joined = tls_join(port, seq, lost)
    print("link whose only joiner failed, after the login time-out: join %s" %
          ("answered joined" if joined else "refused"), flush=True)
    check(not joined, "the link whose only joiner failed outlived the login time-out")
    s.close()
    main.close()


def main():
    scenario, args = sys.argv[1], sys.argv[2:]
    port = int(args[0])
    try:
        {"secondlink": scenario_secondlink, "burst": scenario_burst, "guess": scenario_guess,
         "unjoined": scenario_unjoined, "tlsjoin": scenario_tlsjoin}[scenario](port, *args[1:])
    except (Failure, OSError, ValueError, KeyError, ssl.SSLError) as e:
        print("FAIL:", repr(e), flush=True)
        return 1
    print("ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
