#!/usr/bin/env python3
"""Remakes the embedded pictures that are ours to draw: the vendor logo, the two
chassis grain tiles and the icons that no control shows yet.

Needs only the Python standard library. Every output is deterministic, so
running it again gives byte-identical files:

    python3 scripts/make_images.py            # writes into resources/
    python3 scripts/make_images.py OUT_DIR
"""
import math
import os
import random
import struct
import sys
import zlib

ICON_COLOUR = "#EAF2FA"


def write_png(path, width, height, rgba_rows):
    """8-bit RGBA PNG, no filtering (the grain is noise, filters would not help)."""
    raw = bytearray()
    for row in rgba_rows:
        raw.append(0)
        raw.extend(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) \
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def hexagon(cx, cy, r):
    return [(cx + r * math.cos(math.radians(90 + 60 * k)), cy + r * math.sin(math.radians(90 + 60 * k)))
            for k in range(6)]


def make_logo(path, size=112):
    """A hexagonal nut in steel with a teal lightning bolt through it."""
    c = size / 2
    outer = hexagon(c, c, size * 0.47)
    rim = hexagon(c, c, size * 0.40)
    s = size / 112.0
    bolt = [(x * s, y * s) for x, y in
            [(62, 14), (34, 62), (52, 62), (44, 98), (78, 48), (60, 48), (70, 14)]]
    samples = 4
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    if inside_polygon(x, y, bolt):
                        col = (31, 191, 170, 255)
                    elif inside_polygon(x, y, rim):
                        shade = 0.75 + 0.25 * (1.0 - y / size)
                        col = (int(24 * shade), int(31 * shade), int(40 * shade), 255)
                    elif inside_polygon(x, y, outer):
                        shade = 0.55 + 0.45 * (1.0 - y / size)
                        col = (int(150 * shade), int(170 * shade), int(190 * shade), 255)
                    else:
                        col = (0, 0, 0, 0)
                    a = col[3] / 255.0
                    acc[0] += col[0] * a
                    acc[1] += col[1] * a
                    acc[2] += col[2] * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                row.extend((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(alpha * 255)))
            else:
                row.extend((0, 0, 0, 0))
        rows.append(row)
    write_png(path, size, size, rows)


def make_grain(path, size, seed):
    """Faint light and dark specks on transparency, tileable."""
    rnd = random.Random(seed)
    rows = []
    for _ in range(size):
        row = bytearray()
        for _ in range(size):
            v = rnd.random()
            if v < 0.5:
                row.extend((255, 255, 255, rnd.randint(0, 14)))
            else:
                row.extend((0, 0, 0, rnd.randint(0, 22)))
        rows.append(row)
    write_png(path, size, size, rows)


def svg(body, stroke=True):
    paint = 'fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"' % ICON_COLOUR \
        if stroke else 'fill="%s"' % ICON_COLOUR
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n'
            '  <g %s>\n    %s\n  </g>\n</svg>\n') % (paint, body)


SPARE_ICONS = {
    "check.svg": svg('<path d="M5 12.5l4.5 4.5L19 7.5"/>'),
    "chevron.svg": svg('<path d="M8 10l4 4 4-4"/>'),
    "close.svg": svg('<path d="M6 6l12 12M18 6L6 18"/>'),
    "icon_chaos.svg": svg('<path d="M4 16c3-8 5 4 8-4s5 4 8-4"/>'),
    "icon_destroy.svg": svg('<path d="M12 3l2 6 6 1-5 4 2 7-5-4-5 4 2-7-5-4 6-1z"/>'),
    "icon_dice.svg": svg('<rect x="4" y="4" width="16" height="16" rx="3"/>'
                         '<circle cx="9" cy="9" r="0.6"/><circle cx="15" cy="15" r="0.6"/>'
                         '<circle cx="15" cy="9" r="0.6"/><circle cx="9" cy="15" r="0.6"/>'),
    "icon_motion.svg": svg('<path d="M3 12h4l3-7 4 14 3-7h4"/>'),
    "icon_simple.svg": svg('<circle cx="12" cy="12" r="7"/><path d="M9 12h6"/>'),
    "info.svg": svg('<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.01"/>'),
    "power.svg": svg('<path d="M12 3v8M7.5 6.5a7 7 0 1 0 9 0"/>'),
    "reset.svg": svg('<path d="M4 4v5h5M4.5 9A8 8 0 1 1 5 15"/>'),
    "settings.svg": svg('<circle cx="12" cy="12" r="3"/>'
                        '<path d="M12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1'
                        'M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1"/>'),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out, exist_ok=True)
    make_logo(os.path.join(out, "ulvak-hex-bolt.png"))
    make_grain(os.path.join(out, "chassis_grain.png"), 64, seed=64)
    make_grain(os.path.join(out, "chassis_grain@2x.png"), 128, seed=128)
    for name, text in SPARE_ICONS.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
