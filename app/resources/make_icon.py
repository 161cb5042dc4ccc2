#!/usr/bin/env python3
"""Draws the window icon (a small PLC with its lamps) as PNG files, standard library only.

Run from this folder: python3 make_icon.py  -> fp0panel-16.png ... fp0panel-64.png
The PNGs are committed; the build does not run this script.
"""
import struct
import zlib

SIZES = (16, 32, 48, 64)
SUPER = 4  # samples per pixel edge, for smooth edges

BODY = (60, 84, 120)
BODY_EDGE = (30, 40, 60)
PANEL = (192, 192, 255)
LIT = (192, 0, 0)
UNLIT = (224, 224, 224)
PLUG = (225, 225, 225)
PIN = (60, 60, 60)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


# Painted in order; the last shape that covers a point gives its colour.
SHAPES = [
    (rounded_rect(0.04, 0.12, 0.96, 0.88, 0.10), BODY_EDGE),
    (rounded_rect(0.07, 0.15, 0.93, 0.85, 0.08), BODY),
    (rect(0.13, 0.24, 0.87, 0.52), PANEL),
    (circle(0.25, 0.38, 0.075), LIT),
    (circle(0.42, 0.38, 0.075), UNLIT),
    (circle(0.58, 0.38, 0.075), LIT),
    (circle(0.75, 0.38, 0.075), UNLIT),
    (rounded_rect(0.28, 0.60, 0.72, 0.78, 0.04), PLUG),
] + [(circle(0.36 + 0.093 * i, 0.66, 0.025), PIN) for i in range(4)] + [
    (circle(0.405 + 0.093 * i, 0.725, 0.025), PIN) for i in range(3)
]


def pixel(px, py, size):
    acc = [0, 0, 0, 0]
    for sy in range(SUPER):
        for sx in range(SUPER):
            x = (px + (sx + 0.5) / SUPER) / size
            y = (py + (sy + 0.5) / SUPER) / size
            colour = None
            for inside, c in SHAPES:
                if inside(x, y):
                    colour = c
            if colour is not None:
                acc[0] += colour[0]
                acc[1] += colour[1]
                acc[2] += colour[2]
                acc[3] += 255
    n = SUPER * SUPER
    alpha = acc[3] // n
    if alpha == 0:
        return (0, 0, 0, 0)
    covered = acc[3] // 255
    return (acc[0] // covered, acc[1] // covered, acc[2] // covered, alpha)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size):
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # no filter
        for px in range(size):
            rows.extend(pixel(px, py, size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    for s in SIZES:
        with open(f"fp0panel-{s}.png", "wb") as f:
            f.write(png(s))
