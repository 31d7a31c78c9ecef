#!/usr/bin/env python3
"""Draws Orvisto's icons as 16x16 pixel art and writes them as PNG files
(16 and 32 pixels) into icons/, and the program's icon also as a scalable
SVG for the desktop menu. Run it again after changing a picture:
    python3 src/viewer/resources/draw_icons.py
"""
import os
import struct
import zlib

PALETTE = {
    '.': (0, 0, 0, 0),
    'k': (32, 32, 40, 255),       # outline
    'w': (255, 255, 255, 255),
    'b': (38, 102, 204, 255),     # blue
    'l': (150, 190, 240, 255),    # light blue
    'g': (120, 120, 130, 255),    # steel grey
    's': (190, 190, 200, 255),    # light grey
    'r': (204, 40, 40, 255),      # red
    'y': (240, 190, 40, 255),     # amber
    'n': (40, 150, 70, 255),      # green
}

PICTURES = {
    # A letter i in a blue disc.
    'info': """
.....kkkkkk.....
...kkbbbbbbkk...
..kbbbbwwbbbbk..
.kbbbbbwwbbbbbk.
.kbbbbbbbbbbbbk.
kbbbbbwwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbbk
kbbbbbbwwbbbbbbk
.kbbbbwwwwbbbbk.
.kbbbbbbbbbbbbk.
..kbbbbbbbbbbk..
...kkbbbbbbkk...
.....kkkkkk.....
""",
    # A wrench, head up right.
    'wrench': """
..........kkk...
.........kssk...
........ksgk..k.
........ksgk.kk.
........ksggkssk
.......kssggggsk
......kssggggsk.
.....kssgkkkkk..
....kssgk.......
...kssgk........
..kssgk.........
.kssgk..........
kssgk...........
ksgk............
kkk.............
................
""",
    # An eye.
    'eye': """
................
................
................
.....kkkkkk.....
...kkwwwwwwkk...
..kwwwwkkwwwwk..
.kwwwkbbbbkwwwk.
kwwwkbbkkbbkwwwk
kwwwkbbkkbbkwwwk
.kwwwkbbbbkwwwk.
..kwwwwkkwwwwk..
...kkwwwwwwkk...
.....kkkkkk.....
................
................
................
""",
    # A curve with two peaks over an axis.
    'peaks': """
................
................
...r............
..r.r.......r...
..r.r......r.r..
.r...r.....r.r..
.r...r....r...r.
.r....r...r...r.
r.....r..r.....r
r......rr......r
r...............
k...............
k...............
k...............
kkkkkkkkkkkkkkkk
................
""",
    # A film strip.
    'filmstrip': """
................
kkkkkkkkkkkkkkkk
kwkwkwkwkwkwkwkk
kkkkkkkkkkkkkkkk
kllllkllllkllllk
kllllkllllkllllk
kllbbkllbbkllbbk
klbbbklbbbklbbbk
kbbbbkbbbbkbbbbk
kbbbbkbbbbkbbbbk
kkkkkkkkkkkkkkkk
kwkwkwkwkwkwkwkk
kkkkkkkkkkkkkkkk
................
................
................
""",
    # A target.
    'target': """
.....kkkkkk.....
...kkrrrrrrkk...
..krrwwwwwwrrk..
.krwwrrrrrrwwrk.
.krwrrwwwwrrwrk.
krwrrwwrrwwrrwrk
krwrwwrrrrwwrwrk
krwrwrrkkrrwrwrk
krwrwrrkkrrwrwrk
krwrwwrrrrwwrwrk
krwrrwwrrwwrrwrk
.krwrrwwwwrrwrk.
.krwwrrrrrrwwrk.
..krrwwwwwwrrk..
...kkrrrrrrkk...
.....kkkkkk.....
""",
    # A disk with an arrow leaving it.
    'export': """
.........n......
.........nn.....
..nnnnnnnnnn....
..nnnnnnnnnnn...
.........nn.....
kkkkkkkkkn..k...
kbbkwwwwwwkbbk..
kbbkwwwwwwkbbbk.
kbbkwwwwwwkbbbk.
kbbbkkkkkkbbbbk.
kbbbbbbbbbbbbbk.
kbbbkkkkkkkbbbk.
kbbbksskkkkbbbk.
kbbbksskkkkbbbk.
kkkkkkkkkkkkkkk.
................
""",
    # The program: a small camera.
    'orvisto': """
................
................
.....kkkkk......
....kgggggk.....
kkkkkkkkkkkkkkkk
kgggggggggggyygk
kggggkkkkkgggggk
kgggkllllbkggggk
kggkllbbbbbkgggk
kggklbbkkbbkgggk
kggklbbkkbbkgggk
kggkbbbbbbbkgggk
kgggkbbbbbkggggk
kggggkkkkkgggggk
kkkkkkkkkkkkkkkk
................
""",
}


def rows_of(picture):
    rows = [r for r in picture.strip('\n').split('\n')]
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), picture
    return rows


def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def svg(rows):
    """One rectangle per run of equal pixels in a row, drawn with crisp edges."""
    rects = []
    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            end = x
            while end < len(row) and row[end] == row[x]:
                end += 1
            if row[x] != '.':
                r, g, b, _ = PALETTE[row[x]]
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>' %
                             (x, y, end - x, r, g, b))
            x = end
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 16 16" '
            'shape-rendering="crispEdges">\n' + '\n'.join(rects) + '\n</svg>\n')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, 'icons')
    os.makedirs(out, exist_ok=True)
    for name, picture in PICTURES.items():
        rows = rows_of(picture)
        for scale in (1, 2):
            size = 16 * scale
            data = png(size, size, lambda x, y: PALETTE[rows[y // scale][x // scale]])
            with open(os.path.join(out, '%s-%d.png' % (name, size)), 'wb') as f:
                f.write(data)
    with open(os.path.join(out, 'orvisto.svg'), 'w') as f:
        f.write(svg(rows_of(PICTURES['orvisto'])))


if __name__ == '__main__':
    main()
