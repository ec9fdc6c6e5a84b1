#!/usr/bin/env python3
"""Independent DVRIP live-view client for the end-to-end tests.

Written from the message layouts alone: the 32-byte header (command, flags,
channel high byte, version byte, little-endian extension length, 24
parameter bytes); the 0xA0 login with a "user&&password" text and its 0xB0
reply (result in byte 8, sequence id in bytes 16..19); the 0xF1 binding of
a media sub-connection (sequence id, link type 1, channel number) and its
result in byte 14; the 0x11 monitor request in its per-channel (header byte
8 + i = action), UDP (40-byte extension) and text layouts and its snapshot
form (header byte 28 = 10, 40-byte extension); the 0xBC media header; ZVAV
frames (24-byte header, extension length in byte 22, total length in bytes
12..15, 8-byte trailer); the 0x0A logout and its 0x0B reply.

usage:
  dvrip_live.py live  PORT USER PASSWORD SECONDS OUTDIR WIDTH HEIGHT RATE PID
  dvrip_live.py other PORT USER PASSWORD OUTDIR WIDTH HEIGHT PID
  dvrip_live.py many  PORT USER PASSWORD VIEWERS
exit status 0 when every check holds; failures are printed.
"""
import json
import os
import select
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from dvrip_msg import Failure, check, header, le32_params, read_message, text_login  # noqa: E402

HOST = "127.0.0.1"
WAIT = 60.0
ZVAV_I = 0xFD


def nothing_arrives(s, seconds=0.5):
    r, _, _ = select.select([s], [], [], seconds)
    return not r


def login(port, user, password):
    s = socket.create_connection((HOST, port), timeout=WAIT)
    return s, text_login(s, user, password)


def logout(s, seq):
    s.sendall(header(0x0A, params=le32_params(seq)))
    while True:
        h, _ = read_message(s)
        if h[0] == 0x0B:
            break
    check(h[8] == 0, "logout refused: %s" % h.hex())
    s.close()


def bind_media(port, seq, channel_number):
    m = socket.create_connection((HOST, port), timeout=WAIT)
    params = {**le32_params(seq), 12: 1, 13: channel_number & 0xFF}
    m.sendall(header(0xF1, params=params))
    h, _ = read_message(m)
    check(h[0] == 0xF1 and h[14] == 0, "sub-connection refused: %s" % h.hex())
    return m


class ZvavReader:
    """Cuts ZVAV frames out of a byte stream."""

    def __init__(self):
        self.buf = bytearray()
        self.frames = []  # (type, body)

    def feed(self, data):
        self.buf += data
        while True:
            at = self.buf.find(b"ZVAV")
            if at < 0:
                del self.buf[:max(0, len(self.buf) - 3)]
                return
            del self.buf[:at]
            if len(self.buf) < 24:
                return
            total = struct.unpack_from("<I", self.buf, 12)[0]
            ext = self.buf[22]
            check(32 + ext <= total < 16 * 1024 * 1024, "bad ZVAV length %d" % total)
            if len(self.buf) < total:
                return
            frame = bytes(self.buf[:total])
            del self.buf[:total]
            check(frame[-8:-4] == b"zvav", "ZVAV trailer missing")
            self.frames.append((frame[4], frame[24 + ext:-8]))


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-f", "h264", "-show_streams", "-show_frames",
                          "-of", "json", path], capture_output=True, text=True, check=False)
    check(out.returncode == 0, "ffprobe failed: %s" % out.stderr)
    return json.loads(out.stdout)


def last_picture_rgb(path, width, height):
    out = subprocess.run(["ffmpeg", "-v", "error", "-f", "h264", "-i", path, "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=False)
    check(out.returncode == 0, "ffmpeg failed: %s" % out.stderr.decode(errors="replace"))
    size = width * height * 3
    check(len(out.stdout) >= size, "no decoded picture")
    return out.stdout[len(out.stdout) - size:]


def check_picture(rgb, width, height, what):
    """The known picture: red left half, blue right half."""
    def pixel(x, y):
        i = (y * width + x) * 3
        return rgb[i], rgb[i + 1], rgb[i + 2]

    for x, want in ((width // 4, (255, 0, 0)), (3 * width // 4, (0, 0, 255))):
        for y in (height // 4, height // 2, 3 * height // 4):
            got = pixel(x, y)
            check(all(abs(a - b) <= 24 for a, b in zip(got, want)),
                  "%s: pixel (%d,%d) is %s, wanted %s" % (what, x, y, got, want))


def thread_names(pid):
    names = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


def wait_threads(pid, present, seconds=60):
    wanted = {"WinCapThread", "SoftVideoEncoder"}
    until = time.time() + seconds
    while time.time() < until:
        running = wanted & set(thread_names(pid))
        if (running == wanted) if present else not running:
            return
        time.sleep(0.05)
    raise Failure("capture threads %s: %s" % ("never started" if present else "still running",
                                               sorted(thread_names(pid))))


def write_stream(path, frames):
    with open(path, "wb") as f:
        for _, body in frames:
            f.write(body)


def run_live(port, user, password, seconds, outdir, width, height, rate, pid):
    main, seq = login(port, user, password)
    media = bind_media(port, seq, 1)
    wait_threads(pid, False, 5)
    main.sendall(header(0x11, params={8: 1}))
    asked = time.time()
    reader = ZvavReader()
    first = None
    media.settimeout(WAIT)
    deadline = None
    while deadline is None or time.time() < deadline:
        h, payload = read_message(media)
        check(h[0] == 0xBC and h[8] == 0, "media header %s" % h.hex())
        before = len(reader.frames)
        reader.feed(payload)
        if first is None and len(reader.frames) > before:
            first = time.time()
            deadline = first + seconds
    last = time.time()
    main.sendall(header(0x11, params={8: 0}))
    # A successful start and stop have no reply on the main connection.
    check(nothing_arrives(main), "reply to the monitor request")
    logout(main, seq)
    media.close()
    wait_threads(pid, False)

    frames = reader.frames
    check(frames, "no frames")
    check(frames[0][0] == ZVAV_I, "first frame type 0x%02x, not a key frame" % frames[0][0])
    # The stream runs from the request on; its first frames may come
    # together.
    elapsed = last - asked
    path = os.path.join(outdir, "live.h264")
    write_stream(path, frames)
    info = probe(path)
    stream = info["streams"][0]
    check(stream["codec_name"] == "h264", "codec %s" % stream["codec_name"])
    check((stream["width"], stream["height"]) == (width, height),
          "size %dx%d, wanted %dx%d" % (stream["width"], stream["height"], width, height))
    pictures = info["frames"]
    check(pictures and pictures[0].get("key_frame") == 1, "first decoded picture is not a key frame")
    expected = rate * elapsed
    # A running stream, never more than the task's rate allows; how many
    # fewer a loaded machine encodes is not this test's business.
    check(3 <= len(pictures) <= 1.3 * expected + 2,
          "%d pictures in %.1f s at %d per second" % (len(pictures), elapsed, rate))
    check(len(pictures) == len(frames), "%d ZVAV frames, %d pictures" % (len(frames), len(pictures)))
    check_picture(last_picture_rgb(path, width, height), width, height, "live stream")
    print("LIVE frames=%d seconds=%.2f" % (len(frames), elapsed), flush=True)


def run_other(port, user, password, outdir, width, height, pid):
    main, seq = login(port, user, password)

    # A refused start: a channel the device does not have.
    text = "Channel:5\r\nStream:0\r\nAction:1\r\nTransport:tcp\r\n"
    main.sendall(header(0x11, text.encode(), params={26: 8}))
    h, ext = read_message(main)
    check(h[0] == 0xBC and h[16] == 1 and not ext and h.count(0) == 30, "refusal header %s" % h.hex())

    # A snapshot: pieces behind 0xBC headers, then the end header; the feed
    # stops by itself after the picture.
    ext = bytearray(40)
    struct.pack_into("<iI", ext, 12, 0, 0)
    struct.pack_into("<h", ext, 20, 0x2345)
    ext[24] = 1
    main.sendall(header(0x11, bytes(ext), params={28: 10}))
    picture = bytearray()
    pieces = 0
    while True:
        h, body = read_message(main)
        check(h[0] == 0xBC and h[24] == 10, "snapshot header %s" % h.hex())
        if h[28] == 10:
            check(struct.unpack_from("<I", h, 9)[0] == pieces, "end header counts %s" % h.hex())
            check(struct.unpack_from("<H", h, 25)[0] == 0x2345, "serial not echoed")
            break
        check(struct.unpack_from("<I", h, 9)[0] == pieces and len(body) <= 32768, "piece %s" % h.hex())
        pieces += 1
        picture += body
    check(pieces >= 1 and picture[-8:-4] == b"zvav", "snapshot picture of %d bytes" % len(picture))
    path = os.path.join(outdir, "snapshot.h264")
    with open(path, "wb") as f:
        f.write(picture[:-8])
    stream = probe(path)["streams"][0]
    check((stream["width"], stream["height"]) == (width, height), "snapshot size")
    check_picture(last_picture_rgb(path, width, height), width, height, "snapshot")
    wait_threads(pid, False)
    check(nothing_arrives(main), "more than one picture")

    # UDP: datagrams of a 40-byte prefix and a piece to the client's port.
    media = bind_media(port, seq, 1)
    rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rx.bind((HOST, 0))
    rx.settimeout(WAIT)
    rport = rx.getsockname()[1]
    udp = bytearray(40)
    udp[0:4] = socket.inet_aton(HOST)
    struct.pack_into("<H", udp, 4, rport)
    udp[6], udp[7], udp[8] = 0, 1, 0
    main.sendall(header(0x11, bytes(udp), params={26: 1}))
    reader = ZvavReader()
    until = time.time() + 3
    datagrams = 0
    # The encoder of an earlier feed goes on with its picture group: the
    # stream is decodable from its next key frame.
    while time.time() < until or not any(t == ZVAV_I for t, _ in reader.frames):
        d = rx.recv(65536)
        datagrams += 1
        check(40 < len(d) <= 1040 and d[0] == 0 and d[1:8] == bytes(7), "datagram prefix %s" % d[:8].hex())
        check(d[8] == 0xBC and struct.unpack_from("<I", d, 12)[0] == len(d) - 40 and d[16] == 0 and d[34] == 1,
              "datagram header %s" % d[8:40].hex())
        reader.feed(d[40:])
    udp[7] = 2
    main.sendall(header(0x11, bytes(udp), params={26: 1}))
    check(nothing_arrives(main), "reply to the UDP requests")
    wait_threads(pid, False)
    first_key = next(i for i, (t, _) in enumerate(reader.frames) if t == ZVAV_I)
    path = os.path.join(outdir, "udp.h264")
    write_stream(path, reader.frames[first_key:])
    stream = probe(path)["streams"][0]
    check((stream["width"], stream["height"]) == (width, height), "UDP stream size")
    logout(main, seq)
    media.close()
    print("OTHER pieces=%d datagrams=%d frames=%d" % (pieces, datagrams, len(reader.frames)), flush=True)


def run_many(port, user, password, viewers):
    """`viewers` logins each watch channel 0 and all receive its frames; one
    more viewer of the channel (the first login asking for its sub stream)
    is refused with the refusal header."""
    links = []
    for _ in range(viewers):
        main, seq = login(port, user, password)
        links.append((main, seq, bind_media(port, seq, 1)))
    for main, _, _ in links:
        main.sendall(header(0x11, params={8: 1}))
    counts = [0] * viewers
    errors = []

    def watch(i, media):
        reader = ZvavReader()
        media.settimeout(WAIT)
        try:
            while len(reader.frames) < 5:
                h, payload = read_message(media)
                check(h[0] == 0xBC and h[8] == 0, "media header %s" % h.hex())
                reader.feed(payload)
        except (Failure, OSError) as e:
            errors.append("viewer %d: %s" % (i, e))
        counts[i] = len(reader.frames)

    threads = [threading.Thread(target=watch, args=(i, link[2])) for i, link in enumerate(links)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check(not errors, "; ".join(errors))
    check(min(counts) >= 5, "frames per viewer %s" % counts)

    main = links[0][0]
    main.sendall(header(0x11, b"\x01", params={8: 1}))
    h, ext = read_message(main)
    check(h[0] == 0xBC and h[16] == 1 and not ext and h.count(0) == 30, "refusal header %s" % h.hex())
    for main, seq, media in links:
        main.sendall(header(0x11, params={8: 0}))
        logout(main, seq)
        media.close()
    print("MANY viewers=%d frames=%s" % (viewers, counts), flush=True)


def main():
    try:
        mode, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
        if mode == "live":
            seconds, outdir = float(sys.argv[5]), sys.argv[6]
            width, height, rate, pid = (int(v) for v in sys.argv[7:11])
            run_live(port, user, password, seconds, outdir, width, height, rate, pid)
        elif mode == "many":
            run_many(port, user, password, int(sys.argv[5]))
        else:
            outdir = sys.argv[5]
            width, height, pid = (int(v) for v in sys.argv[6:9])
            run_other(port, user, password, outdir, width, height, pid)
    except (Failure, OSError, KeyError, IndexError, ValueError) as e:
        print("FAIL:", e, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
