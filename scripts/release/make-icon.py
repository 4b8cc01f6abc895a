#!/usr/bin/env python3
"""Writes the tool's icon file: a small antenna mast sending out arcs on both sides.

The file holds nine images in the order the executable's icon group keeps them: 48, 32 and
16 pixels at 4 bits per pixel, the same three at 8 bits, then at 24 bits. Each image is a
plain bottom-up device-independent bitmap with its AND mask, which every Windows from 95 on
reads. The output depends on nothing but this script, so running it again gives the same bytes.

    python3 scripts/release/make-icon.py [OUTPUT]   (default: the checkout's src/res/corvane.ico)
"""
import math
import os
import struct
import sys

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)

# Parts of the picture, painted back to front; 0 is the transparent background.
CLEAR, MAST, ARC, DOT = 0, 1, 2, 3

# The sixteen colours of the standard VGA palette, so the 4-bit images look alike everywhere.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# Colour of each part in the 4-bit images (VGA entries) and in the deeper ones.
PART_VGA = {MAST: 8, ARC: 12, DOT: 9}
PART_RGB = {MAST: (72, 80, 96), ARC: (24, 96, 216), DOT: (232, 64, 32)}

CX, CY = 0.5, 0.40            # centre of the emitter and of the arcs, in picture units
# Three arcs a side where there is room for them; at 16 pixels three would run together.
ARC_RADII = {48: (0.18, 0.30, 0.42), 32: (0.18, 0.30, 0.42), 16: (0.22, 0.41)}
ARC_HALF_WIDTH = {48: 0.045, 32: 0.045, 16: 0.055}
ARC_HALF_ANGLE = math.radians(42)
DOT_RADIUS = 0.085


def part_at(size, u, v):
    """Which part of the picture covers the point (u, v); both run 0..1, v downward."""
    dx, dy = u - CX, v - CY
    r = math.hypot(dx, dy)
    if r <= DOT_RADIUS:
        return DOT
    # The mast: a tower that widens from the emitter down to the bottom edge.
    if CY <= v <= 0.97:
        t = (v - CY) / (0.97 - CY)
        if abs(dx) <= 0.03 + 0.12 * t:
            return MAST
    # The arcs: ring pieces left and right of the emitter, within a cone around the horizontal.
    if abs(math.atan2(dy, abs(dx))) <= ARC_HALF_ANGLE:
        for radius in ARC_RADII[size]:
            if abs(r - radius) <= ARC_HALF_WIDTH[size]:
                return ARC
    return CLEAR


def render(size):
    """Per pixel: the part that covers most of it (or CLEAR when less than half is covered)
    and the average colour of the covered samples, top row first."""
    grid = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            counts = {}
            rgb = [0, 0, 0]
            covered = 0
            for sy in range(grid):
                for sx in range(grid):
                    p = part_at(size, (x + (sx + 0.5) / grid) / size, (y + (sy + 0.5) / grid) / size)
                    if p == CLEAR:
                        continue
                    counts[p] = counts.get(p, 0) + 1
                    covered += 1
                    for i in range(3):
                        rgb[i] += PART_RGB[p][i]
            if covered * 2 < grid * grid:
                row.append((CLEAR, (0, 0, 0)))
            else:
                main = max(sorted(counts), key=lambda k: counts[k])
                row.append((main, tuple(round(c / covered) for c in rgb)))
        rows.append(row)
    return rows


def palette_256():
    """A fixed 256-colour palette: the 6x6x6 colour cube, then 40 greys."""
    pal = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(round(i * 255 / 39),) * 3 for i in range(40)]
    return pal


def nearest(pal, rgb):
    best = 0
    best_d = None
    for i, c in enumerate(pal):
        d = sum((a - b) ** 2 for a, b in zip(c, rgb))
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def stride(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def image(size, bpp):
    """One icon image: BITMAPINFOHEADER (height doubled for the mask), palette, colour
    bits bottom-up, AND mask bottom-up (1 = transparent)."""
    rows = render(size)
    pal = VGA16 if bpp == 4 else palette_256() if bpp == 8 else []
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bpp == 4:
            idx = [PART_VGA[p] if p != CLEAR else 0 for p, _ in row]
            for i in range(0, size, 2):
                line.append(idx[i] << 4 | idx[i + 1])
        elif bpp == 8:
            line.extend(nearest(pal, rgb) if p != CLEAR else 0 for p, rgb in row)
        else:
            for p, (r, g, b) in row:
                line.extend((b, g, r) if p != CLEAR else (0, 0, 0))
        line.extend(b'\0' * (stride(size * bpp) - len(line)))
        xor += line
        bits = bytearray(stride(size))
        for x, (p, _) in enumerate(row):
            if p == CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in pal)
    return header + colours + bytes(xor) + bytes(mask)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'src', 'res', 'corvane.ico')
    entries = [(size, bpp, image(size, bpp)) for bpp in DEPTHS for size in SIZES]
    offset = 6 + 16 * len(entries)
    directory = struct.pack('<HHH', 0, 1, len(entries))
    body = b''
    for size, bpp, data in entries:
        colour_count = 1 << bpp if bpp < 8 else 0
        directory += struct.pack('<BBBBHHII', size, size, colour_count, 0, 1, bpp,
                                 len(data), offset + len(body))
        body += data
    with open(out, 'wb') as f:
        f.write(directory + body)


if __name__ == '__main__':
    main()
