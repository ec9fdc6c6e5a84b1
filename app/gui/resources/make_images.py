#!/usr/bin/env python3
"""Draws the GUI's pictures (tiles, title-bar buttons, logo, tray icon).

The pictures are plain shapes rasterised with 4x4 supersampling and written
as RGBA PNG files next to this script, in images/. Run it again after a
change and commit the PNG files; the build only compiles them in.
"""
import math
import os
import struct
import zlib

SS = 4  # samples per pixel side

GREY = (121, 121, 121)
ORANGE = (242, 115, 0)
BAR = (170, 170, 170)
BLUE = (85, 170, 255)
RED = (232, 17, 35)
WHITE = (255, 255, 255)
GREEN = (33, 234, 53)
DARK = (80, 80, 80)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied

    def draw(self, inside, colour, alpha=1.0):
        r, g, b = (c / 255.0 for c in colour)
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    a = alpha * hits / (SS * SS)
                    p = self.px[y * self.w + x]
                    p[0] = r * a + p[0] * (1 - a)
                    p[1] = g * a + p[1] * (1 - a)
                    p[2] = b * a + p[2] * (1 - a)
                    p[3] = a + p[3] * (1 - a)

    def png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                raw += bytes(int(round(min(1.0, v) * 255)) for v in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        data = b"\x89PNG\r\n\x1a\n"
        data += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        data += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


# Shapes: predicates over a point.
def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, t):
    outer, inner = rect(x0, y0, x1, y1), rect(x0 + t, y0 + t, x1 - t, y1 - t)
    return lambda x, y: outer(x, y) and not inner(x, y)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, t, start=None, end=None):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r - t / 2 <= d <= r + t / 2:
            return False
        if start is None:
            return True
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return inside


def line(x0, y0, x1, y1, t):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        k = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + k * dx), y - (y0 + k * dy)) <= t / 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        for i in range(len(points)):
            (ax, ay), (bx, by) = points[i], points[i - 1]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# The pictures.
def tile_add(c):
    return [(union(ring(20, 20, 16, 2.5), rect(18.5, 10, 21.5, 30), rect(10, 18.5, 30, 21.5)), c)]


def tile_none(c):
    return [(union(frame(6, 8, 34, 32, 2.5), rect(14, 18.5, 26, 21.5)), c)]


def tile_screen(c):
    return [(union(frame(4, 6, 36, 28, 3), rect(17, 28, 23, 33), rect(11, 33, 29, 36)), c)]


def tile_window(c):
    return [(union(frame(4, 6, 36, 34, 2.5), rect(4, 6, 36, 13)), c),
            (union(circle(28, 9.5, 1.5), circle(32, 9.5, 1.5)), (41, 40, 46))]


def tile_alarm():
    return [(polygon([(20, 2.5), (38, 36), (2, 36)]), (220, 30, 30)),
            (union(rect(18.5, 13, 21.5, 26), rect(18.5, 28.5, 21.5, 31.5)), WHITE)]


def close_task(c):
    return [(circle(12, 12, 10), c),
            (union(line(8, 8, 16, 16, 2), line(16, 8, 8, 16, 2)), WHITE)]


def bar_help(c):
    return [(union(ring(10, 10, 8.5, 1.5), ring(10, 8, 3, 1.6, 180, 90), rect(9.2, 10.5, 10.8, 12.8),
                   circle(10, 15, 1.1)), c)]


def bar_version(c):
    return [(union(ring(10, 10, 8.5, 1.5), rect(9.2, 8.5, 10.8, 15), circle(10, 5.8, 1.1)), c)]


def bar_setting(c):
    teeth = []
    for k in range(8):
        a = math.radians(k * 45)
        ca, sa = math.cos(a), math.sin(a)
        pts = []
        for u, v in ((5.5, -1.6), (9, -1.6), (9, 1.6), (5.5, 1.6)):
            pts.append((10 + u * ca - v * sa, 10 + u * sa + v * ca))
        teeth.append(polygon(pts))
    return [(union(ring(10, 10, 4.8, 2.6), *teeth), c)]


def bar_min(c):
    return [(rect(4, 13, 16, 15), c)]


def bar_max(c):
    return [(frame(4, 4, 16, 16, 1.6), c)]


def bar_revert(c):
    return [(union(frame(4, 7, 13, 16, 1.6), frame(7, 4, 16, 13, 1.6)), c)]


def bar_close(c):
    return [(union(line(5, 5, 15, 15, 1.8), line(15, 5, 5, 15, 1.8)), c)]


def logo(back):
    return [(polygon([(3, 1), (29, 1), (31, 3), (31, 29), (29, 31), (3, 31), (1, 29), (1, 3)]), back),
            (union(frame(6, 8, 26, 22, 2.2), rect(13, 22, 19, 25), rect(10, 25, 22, 27)), WHITE),
            (polygon([(13, 11), (13, 19), (20, 15)]), WHITE)]


def select_rect():
    return [(frame(0, 0, 16, 16, 2), GREEN)]


PICTURES = {
    "addTaskNormal.png": (40, 40, tile_add(GREY)),
    "addTaskFocus.png": (40, 40, tile_add(ORANGE)),
    "noTask.png": (40, 40, tile_none(GREY)),
    "noTaskFocus.png": (40, 40, tile_none(ORANGE)),
    "screenTaskNormal.png": (40, 40, tile_screen(GREY)),
    "screenTaskFocus.png": (40, 40, tile_screen(ORANGE)),
    "winTaskNormal.png": (40, 40, tile_window(GREY)),
    "winTaskFocus.png": (40, 40, tile_window(ORANGE)),
    "taskAlarm.png": (40, 40, tile_alarm()),
    "closeTaskNormal.png": (24, 24, close_task(DARK)),
    "closeTaskFocus.png": (24, 24, close_task(RED)),
    "helpNormal.png": (20, 20, bar_help(BAR)),
    "helpFocus.png": (20, 20, bar_help(BLUE)),
    "versionNormal.png": (20, 20, bar_version(BAR)),
    "versionFocus.png": (20, 20, bar_version(BLUE)),
    "settingNormal.png": (20, 20, bar_setting(BAR)),
    "settingFocus.png": (20, 20, bar_setting(BLUE)),
    "winMinNormal.png": (20, 20, bar_min(BAR)),
    "winMinFocus.png": (20, 20, bar_min(BLUE)),
    "winMaxNormal.png": (20, 20, bar_max(BAR)),
    "winMaxFocus.png": (20, 20, bar_max(BLUE)),
    "winRevertNormal.png": (20, 20, bar_revert(BAR)),
    "winRevertFocus.png": (20, 20, bar_revert(BLUE)),
    "winCloseNormal.png": (20, 20, bar_close(BAR)),
    "winCloseFocus.png": (20, 20, bar_close(RED)),
    "winLog.png": (32, 32, logo(BLUE)),
    "floatNormal.png": (32, 32, logo(ORANGE)),
    "selectRect.png": (16, 16, select_rect()),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, ops) in sorted(PICTURES.items()):
        canvas = Canvas(w, h)
        for shape, colour in ops:
            canvas.draw(shape, colour)
        canvas.png(os.path.join(out, name))


if __name__ == "__main__":
    main()
