#!/usr/bin/env python3
"""Draws the application icon (a label tape cassette printing a label) and
writes res/app.ico: 256, 48, 32 and 16 px, each at 32 and 8 bits per pixel.
Pure Python, no imaging library: shapes are sampled with 4x4 supersampling."""
import struct, sys, os

BODY = (40, 70, 120)      # cassette body, dark blue
BODY_EDGE = (20, 40, 80)
TAPE = (250, 250, 245)    # label tape
INK = (30, 30, 30)
ACCENT = (230, 90, 40)    # orange band on the label
HUB = (200, 205, 215)

def rrect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def sample(x, y):
    """Colour (r, g, b, a) at unit coordinates x, y in [0, 1)."""
    # the label coming out of the cassette, lower right
    if rrect(x, y, 0.30, 0.60, 0.97, 0.90, 0.04):
        if rrect(x, y, 0.33, 0.63, 0.42, 0.87, 0.02):
            return ACCENT + (255,)
        if 0.47 <= x <= 0.90 and (0.68 <= y <= 0.72 or 0.77 <= y <= 0.81):
            return INK + (255,)
        return TAPE + (255,)
    # cassette body
    if rrect(x, y, 0.05, 0.08, 0.78, 0.66, 0.08):
        if not rrect(x, y, 0.08, 0.11, 0.75, 0.63, 0.06):
            return BODY_EDGE + (255,)
        for cx in (0.27, 0.56):
            if circle(x, y, cx, 0.35, 0.05):
                return BODY_EDGE + (255,)
            if circle(x, y, cx, 0.35, 0.13):
                return HUB + (255,)
        return BODY + (255,)
    return (0, 0, 0, 0)

def render(size):
    ss = 4
    px = []
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(ss):
                for si in range(ss):
                    r, g, b, a = sample((i + (si + 0.5) / ss) / size, (j + (sj + 0.5) / ss) / size)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a)))
            else:
                row.append((0, 0, 0, 0))
        px.append(row)
    return px

def and_mask(px, size):
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(px):
        bits = bytearray(stride)
        for i, p in enumerate(row):
            if p[3] < 128:
                bits[i // 8] |= 0x80 >> (i % 8)
        out += bits
    return bytes(out)

def dib32(px, size):
    hdr = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = bytearray()
    for row in reversed(px):
        for r, g, b, a in row:
            data += bytes((b, g, r, a))
    return hdr + bytes(data) + and_mask(px, size)

def palette():
    # 6x6x6 colour cube plus a grey ramp: 256 entries
    pal = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(round(i * 255 / 39),) * 3 for i in range(40)]
    return pal[:256]

def dib8(px, size):
    pal = palette()
    def nearest(c):
        return min(range(len(pal)), key=lambda k: sum((pal[k][t] - c[t]) ** 2 for t in range(3)))
    cache = {}
    hdr = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    pdata = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
    stride = (size + 3) // 4 * 4
    data = bytearray()
    for row in reversed(px):
        line = bytearray(stride)
        for i, p in enumerate(row):
            if p[3] >= 128:
                key = p[:3]
                if key not in cache:
                    cache[key] = nearest(key)
                line[i] = cache[key]
        data += line
    return hdr + pdata + bytes(data) + and_mask(px, size)

def main(out):
    images = []
    for size in (256, 48, 32, 16):
        px = render(size)
        images.append((size, 8, dib8(px, size)))
        images.append((size, 32, dib32(px, size)))
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for size, bpp, blob in images:
        dim = 0 if size == 256 else size
        colors = 0
        entries += struct.pack('<BBBBHHII', dim, dim, colors, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
        blobs += blob
    with open(out, 'wb') as f:
        f.write(head + entries + blobs)

if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'app.ico'))
