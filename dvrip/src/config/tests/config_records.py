"""DVRIP configuration records built with struct from their layout tables.

Each builder packs one record field by field at the offsets of its layout
(little-endian; IPv4 words with the first octet in the lowest byte; texts
NUL-padded), independently of the program's own record code. EXPECTED_*
are the records that the tables of config1_records.json give, written out
by hand.
"""
import socket
import struct

GENERAL = struct.Struct("<8sHBBBBBBBBB3s")                   # 22 bytes
COMM = struct.Struct("<8sBBBBI")                             # 16
NET = struct.Struct("<8s16s4s4s4s4s4sHBB14sHHHHHH2s4sHBxB3s")  # 88
IPV6 = struct.Struct("<44s40sI40si40s40s256s")               # 468
BLOCK = struct.Struct("<BBBBBBH")                            # stream block, 8
ENCODE = struct.Struct("<8s48sBB2x4III4HBB2xII4HB3xBxBB4xBxBB52x")  # 180
SECTION = struct.Struct("<BBBBBBBxBBBBB3x")                  # 16
COLOUR = struct.Struct("<8s16s16s")                          # 40

assert (GENERAL.size, COMM.size, NET.size, IPV6.size, ENCODE.size, COLOUR.size) == (22, 16, 88, 468, 180, 40)


def ip(text):
    return socket.inet_aton(text)


def general(local_no, standard, language, overwrite, packet, logout, order, separator, clock, dst):
    return GENERAL.pack(b"", local_no, standard, language, overwrite, packet, logout, order, separator, clock, dst,
                        b"")


def comm(protocol, data_bits, stop_bits, parity, baud):
    return COMM.pack(b"", protocol, data_bits, stop_bits, parity, baud)


def net(host, address, mask, gateway, dns, alarm_address, alarm_port, flags47, web, https, tcp, connections, ssl,
        udp, mcast_address, mcast_port, mode, alarm_enable):
    return NET.pack(b"", host.encode(), ip(address), ip(mask), ip(gateway), ip(dns), ip(alarm_address), alarm_port,
                    0, flags47, b"", web, https, tcp, connections, ssl, udp, b"", ip(mcast_address), mcast_port, mode,
                    alarm_enable, b"")


def ipv6(link_local, address, prefix, gateway, dhcp, dns1, dns2):
    return IPV6.pack(link_local.encode(), address.encode(), prefix, gateway.encode(), dhcp, dns1.encode(),
                     dns2.encode(), b"")


def block(code, rate_control, quality, fps, flags, gop, bit_rate):
    return BLOCK.pack(code, rate_control, quality, fps, flags, gop, bit_rate)


def encode(blocks, compression, cover_blend, cover_rect, time_colours, time_rect, time_blend, show_week,
           title_colours, title_rect, title_blend, snap0, snap1):
    """blocks: six (main 0..2, extra 0..2); snaps: (size code, percent, rate)."""
    return ENCODE.pack(b"", b"".join(blocks), compression, cover_blend, *cover_rect, *time_colours, *time_rect,
                       time_blend, show_week, *title_colours, *title_rect, title_blend, *snap0, *snap1)


def section(start, end, flag, levels, gain):
    return SECTION.pack(*start, *end, flag, *levels, gain)


def colour(section0, section1):
    return COLOUR.pack(b"", section0, section1)


# --- the records of config1_records.json (4 channels) -------------------------

EXPECTED_GENERAL = general(8, 0, 0, 1, 1, 10, 0, 1, 0, 0)  # "-" separator, 24-hour clock, DST off
EXPECTED_COMM = comm(0, 8, 0, 0, 115200)


def expected_net(tcp=0, udp=0):
    """The network record of the tables with these DVRIP ports."""
    return net("vellicor", "192.168.1.108", "255.255.255.0", "192.168.1.1", "8.8.8.8", "0.0.0.0", 15002, 0, 80, 443,
               tcp, 10, 37776, udp, "239.255.42.42", 36666, 0, 0)


EXPECTED_NET = expected_net()
EXPECTED_IPV6 = ipv6("fe80::1", "2001:db8::108", 64, "2001:db8::1", 0, "2001:4860:4860::8888",
                     "2001:4860:4860::8844")

_SMALL = block(4, 0, 1, 5, 0, 10, 64)  # 176 x 144


def _encode0(cover_x, show_week):
    return encode([block(18, 1, 4, 25, 1, 50, 4096), block(17, 0, 3, 15, 2, 30, 2048),
                   block(0, 2, 6, 30, 3, 150, 1024), block(3, 0, 2, 10, 1, 20, 256), _SMALL, _SMALL],
                  7, 1, (cover_x, 2 * cover_x, 100, 100), (0x00FFFFFF, 0x80000000), (0, 0, 2048, 512), 1, show_week,
                  (0x40302010, 0), (6000, 7000, 8191, 8191), 0, (17, 100, 255), (5, 60, 254))


EXPECTED_ENCODE = [
    _encode0(0, 0),
    # 1366 x 768 has no code; 704 x 480 is NTSC's code 0; one picture every
    # 3 s is 253.
    encode([block(255, 0, 5, 20, 3, 40, 3072), block(5, 1, 2, 12, 1, 25, 512), block(6, 0, 1, 6, 0, 12, 128),
            block(0, 1, 3, 8, 3, 16, 384), _SMALL, _SMALL],
           5, 1, (1, 2, 100, 100), (0x00FFFFFF, 0x80000000), (0, 0, 2048, 512), 1, 1,
           (0x40302010, 0), (6000, 7000, 8191, 8191), 0, (0, 10, 253), (18, 50, 2)),
    _encode0(2, 0),
    bytes(180),  # "Encode" has no fourth channel
]


def _colour(n):
    return colour(section((0, 0, 0), (12, 0, 0), 2, (50 + n, 50, 50, 50), (30 + n) | (0x80 if n % 2 == 0 else 0)),
                  section((12, 0, 0), (23, 59, 59), 0, (40, 45, 55, 60 + n), 80 | 0x80))


EXPECTED_COLOUR = [_colour(n) for n in range(4)] + [bytes(40)] * 12


# --- event records (type 124) and work sheets (type 125) ----------------------

# The event-handler block, 248 bytes: six masks and two latches around 16 PTZ
# links, eleven enable words, the index word at 196, the matrix, log,
# de-jitter and message-to-network words, the extra alarm outputs, three
# bytes and 21 reserved.
HANDLER = struct.Struct("<IIIIII32I11IiIIIIIIBBB21x")
ENABLES = ("record", "tour", "snapshot", "alarm_out", "ptz", "tip", "mail", "message", "beep", "voice", "ftp")
ALARM = struct.Struct("<II248s")             # 256, alarm input and network alarm
DECODER = struct.Struct("<II8I2048s")        # 2088
MOTION = struct.Struct("<II32I248s")         # 384
BLIND = struct.Struct("<II248s")             # 256
EVENT = struct.Struct("<I248s")              # 252, video loss, storage, network abort, IP conflict
LOW_SPACE = struct.Struct("<II248s")         # 256
ALARM_IN = struct.Struct("<200sI64sII8s248s")  # 532
SHEET = struct.Struct("<i294i")              # 1180: number, 7 days x 6 sections x 7 words
CENTER = struct.Struct("<ii")                # 8

assert (HANDLER.size, DECODER.size, MOTION.size, EVENT.size, ALARM_IN.size, SHEET.size) == (248, 2088, 384, 252, 532,
                                                                                          1180)


def handler(record=0, record_latch=0, tour=0, snapshot=0, alarm_out=0, alarm_out_latch=0, ptz=(), index=0,
            matrix=0, matrix_enable=0, log=0, dejitter=0, to_net=0, ex_alarm_out=0, mms=0, times=0, period=0,
            enables=None):
    """ptz: up to 16 (type code, number); enables: {name of ENABLES: word}."""
    enables = enables or {}
    links = list(ptz) + [(0, 0)] * (16 - len(ptz))
    return HANDLER.pack(record, record_latch, tour, snapshot, alarm_out, alarm_out_latch,
                        *[w for link in links for w in link], *[enables.get(n, 0) for n in ENABLES], index,
                        matrix, matrix_enable, log, dejitter, to_net, ex_alarm_out, mms, times, period)


def alarm(enable, sensor, block):
    return ALARM.pack(enable, sensor, block)


def motion(enable, level, rows, block):
    return MOTION.pack(enable, level, *(list(rows) + [0] * (32 - len(rows))), block)


def loss(enable, block):
    return EVENT.pack(enable, block)


def alarm_in(address, sensor, name, enable, delay, block):
    return ALARM_IN.pack(address.encode(), sensor, name.encode(), enable, delay, b"", block)


def sheet(number, sections):
    """sections: {(day, section): (mask, h, m, s, h, m, s)}; the others zero."""
    words = []
    for d in range(7):
        for s in range(6):
            words += sections.get((d, s), (0,) * 7)
    return SHEET.pack(number, *words)


# --- the event records of config1_records.json (4 channels) -------------------

EXPECTED_MOTION = [
    motion(1, 3, [], handler(record=3, record_latch=10, ptz=[(1, 1)], times=1, dejitter=5,
                             enables={"record": 1, "message": 1})),
    motion(0, 5, [], handler(snapshot=2, index=1, enables={"snapshot": 1})),
    motion(1, 0, [], handler(index=2)),
    motion(0, 2, [], handler(index=3)),
] + [bytes(384)] * 12
EXPECTED_LOSS = [
    loss(1, handler(alarm_out=1, enables={"alarm_out": 1})),
    loss(0, handler(log=1, index=1, enables={"tip": 1})),
    loss(1, handler(tour=0b1100, index=2, enables={"tour": 1})),
    loss(0, handler(index=3)),
] + [bytes(252)] * 12
# Motion detection's schedule of channel 1; offset 0 is not written.
EXPECTED_MOTION_SHEET_1 = sheet(0, {(0, 0): (1, 8, 0, 0, 18, 0, 0), (1, 0): (3, 0, 0, 0, 24, 0, 0)})


# --- PTZ, recording, covers, camera control, sniffer, extended devices --------

PTZ = struct.Struct("<8sIBB1s1sH2s3sB1s7s")                   # 32
POLICY = struct.Struct("<IIIBB2s")                            # 16
STORAGE = struct.Struct("<I8sII4sB239sIIB71s")                # 344
COVER_HEAD = struct.Struct("<BB30s")                          # 32
COVER = struct.Struct("<4iIBBB29s")                           # 52
NIGHT = struct.Struct("<16B2f")                               # 24, from offset 20
CAMERA = struct.Struct("<8B2f4B24s16s4BsBH60s")               # 128
SNIFFER = struct.Struct("<IiIi28s" + "ii16s" * 6 + "iiii24s" * 24 + "iI")  # 1156
EX_DEVICE = struct.Struct("<64s64s32s")                       # 160
WHITE_BALANCE = struct.Struct("<ii36s")                       # 44

assert (PTZ.size, POLICY.size, STORAGE.size, COVER.size, NIGHT.size, CAMERA.size, SNIFFER.size) == (
    32, 16, 344, 52, 24, 128, 1156)


def _bytes(value, width, fill):
    """A field the converter may leave alone: `fill` when value is None."""
    return fill * width if value is None else value.to_bytes(width, "little")


def ptz(baud, data_bits, parity, stop, address, protocol, matrix, ptz_type, fill=b"\0"):
    return PTZ.pack(fill * 8, baud, data_bits, parity, _bytes(stop, 1, fill), fill, address,
                    _bytes(protocol, 2, fill), fill * 3, matrix, _bytes(ptz_type, 1, fill), fill * 7)


def policy(pre_record, redundancy, snapshot, channel, stream, fill=b"\0"):
    return POLICY.pack(pre_record, redundancy, snapshot, channel, stream, fill * 2)


def storage(local, remote, emergency, auto_sync, sync_range, shown=True):
    """A query shows byte 24 as 255 and bit 0 of word 264."""
    return STORAGE.pack(local, b"", remote, emergency, b"", 255 if shown else 0, b"", 1 if shown else 0,
                        auto_sync, sync_range, b"")


def covers(channel, items):
    """items: (rect, colour word, encode blend, preview blend)."""
    return COVER_HEAD.pack(channel, len(items), b"") + b"".join(
        COVER.pack(*rect, colour_word, 0, encode, preview, b"") for rect, colour_word, encode, preview in items)


def night(switch, sunrise, sunset, white_balance, gains, gain, gain_auto, threshold, level, exposure, values):
    return NIGHT.pack(switch, *sunrise, *sunset, white_balance, *gains, gain, gain_auto, threshold, level, exposure,
                      *values)


def camera(exposure, backlight, day_night, mirror, flip, iris, white_balance, signal, values, rotate, gains,
           night_block=bytes(24), flash=(0, 0, 0), level=0, sync=0, phase=0):
    return CAMERA.pack(exposure, backlight, day_night, mirror, flip, iris, white_balance, signal, *values, rotate,
                       *gains, night_block, b"", *flash, level, b"", sync, phase, b"")


def sniffer(source, source_port, destination, destination_port, frames, contents, position, channels):
    """frames: six (offset, length, key); contents: six lists of four
    (offset, offset1, length, length1, key)."""
    return SNIFFER.pack(struct.unpack("<I", ip(source))[0], source_port,
                        struct.unpack("<I", ip(destination))[0], destination_port, b"",
                        *[v for f in frames for v in (f[0], f[1], f[2].encode())],
                        *[v for frame in contents for c in frame for v in (*c[:4], c[4].encode())],
                        position, channels)


def ex_device(address, name):
    return EX_DEVICE.pack(address.encode(), name.encode(), b"")


# Channel 1 of config1_records.json: three covers, one of them off.
EXPECTED_COVERS_1 = covers(0, [((0, 0, 100, 100), 0, 1, 0), ((-1, 5, 640, 480), 0x80FF0000, 0, 0),
                               ((10, 20, 30, 40), 0x00000102, 0, 1)])


# --- network service records (types 13, 14, 19, 24, 37, 129, 131, 137, 141,
# 142, 156) -------------------------------------------------------------------

PPPOE = struct.Struct("<I32s32s")                       # 68: enable, user, password
OLD_DDNS = struct.Struct("<I32s32s32s32si")             # 136: enable, unread, user, password, address, port
FTP = struct.Struct("<I4sHBB240s64s64sii8192s")         # 8580
NTP = struct.Struct("<BxH256sIi")                       # 268: enable, port, address, period, time zone
WLAN = struct.Struct("<I36sIIIi128s16s")                # 200
FLUX = struct.Struct("<ii88s")                          # 96
SNMP = struct.Struct("<Ii64s64s64siBBB125s")            # 332
ISCSI = struct.Struct("<i32s4si32s32si240s256s")        # 608
SNAP = struct.Struct("<I252s")                          # 256
DSP = struct.Struct("<I28s")                            # 32
RTSP = struct.Struct("<H62s")                           # 64

assert (PPPOE.size, OLD_DDNS.size, FTP.size, NTP.size, WLAN.size, FLUX.size, SNMP.size, ISCSI.size, SNAP.size,
        DSP.size, RTSP.size) == (68, 136, 8580, 268, 200, 96, 332, 608, 256, 32, 64)


def pppoe(enable, user, password):
    return PPPOE.pack(enable, user.encode(), password.encode())


def old_ddns(enable, user, password, address, port):
    return OLD_DDNS.pack(enable, b"", user.encode(), password.encode(), address.encode(), port)


def ftp(enable, address, port, protocol, mark, directory, user, password, file_length, interval):
    return FTP.pack(enable, ip(address), port, protocol, mark, directory.encode(), user.encode(), password.encode(),
                    file_length, interval, b"")


def ntp(enable, port, address, period, zone):
    return NTP.pack(enable, port, address.encode(), period, zone)


def wlan(disabled, ssid, link_mode, encryption, key_type, key_id, keys):
    return WLAN.pack(disabled, ssid.encode(), link_mode, encryption, key_type, key_id, keys.encode(), b"")


def flux(tactic, upper):
    return FLUX.pack(tactic, upper, b"")


def snmp(enable, port, read, write, trap_server, trap_port, v1, v2, v3):
    return SNMP.pack(enable, port, read.encode(), write.encode(), trap_server.encode(), trap_port, v1, v2, v3, b"")


def iscsi(enable, name, address, port, user, password, anonymity, directory):
    return ISCSI.pack(enable, name.encode(), ip(address), port, user.encode(), password.encode(), anonymity,
                      directory.encode(), b"")
