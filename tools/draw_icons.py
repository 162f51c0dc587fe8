#!/usr/bin/env python3
"""Draws the web interface's status icons and logo as small GIF files.

The icons are drawn from simple shapes (4x4 supersampled, blended onto the page
background) so that they stay crisp at 16 pixels and share one palette. Each status has
its own shape as well as its colour, so it is never told by colour alone. The GIFs are
committed under www/baseimg/; run this again after changing a shape:

    python3 tools/draw_icons.py www/baseimg
"""
import math
import os
import struct
import sys

SS = 4  # supersampling factor per axis
BACKGROUND = (255, 255, 255)  # the page background the edges are blended onto

# One palette for every page: these colours are also in www/shared/ov.css.
GREEN = (31, 138, 76)
AMBER = (214, 140, 0)
RED = (200, 35, 45)
BLUE = (36, 104, 196)
GREY = (128, 134, 140)
WHITE = (255, 255, 255)
INK = (40, 44, 52)
NAVY = (28, 46, 74)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def segment(x0, y0, x1, y1, half_width):
    """A thick line with round caps."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    def inside(x, y):
        d1 = side(ax, ay, bx, by, x, y)
        d2 = side(bx, by, cx, cy, x, y)
        d3 = side(cx, cy, ax, ay, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
    return inside


def rounded_triangle(ax, ay, bx, by, cx, cy, r):
    tri = triangle(ax, ay, bx, by, cx, cy)
    edges = [segment(ax, ay, bx, by, r), segment(bx, by, cx, cy, r), segment(cx, cy, ax, ay, r)]
    return lambda x, y: tri(x, y) or any(e(x, y) for e in edges)


def render(width, height, layers):
    """layers: list of (shape, colour), painted in order. Returns rows of RGB tuples."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    colour = BACKGROUND
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    for i in range(3):
                        acc[i] += colour[i]
            n = SS * SS
            row.append(tuple(int(round(v / n)) for v in acc))
        rows.append(row)
    return rows


def lzw_encode(indices, min_code_size):
    """GIF LZW with a clear code often enough that codes stay min_code_size + 1 bits wide."""
    clear = 1 << min_code_size
    end = clear + 1
    width = min_code_size + 1
    codes = []
    # Each code after a clear adds one table entry; stay below the next code width.
    budget = max(1, (1 << width) - clear - 3)
    for start in range(0, len(indices), budget):
        codes.append(clear)
        codes.extend(indices[start:start + budget])
    codes.append(end)
    out = bytearray()
    bits = 0
    nbits = 0
    for code in codes:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, rows, transparent_background=True):
    height = len(rows)
    width = len(rows[0])
    palette = [BACKGROUND]
    index_of = {BACKGROUND: 0}
    indices = []
    for row in rows:
        for c in row:
            if c not in index_of:
                index_of[c] = len(palette)
                palette.append(c)
            indices.append(index_of[c])
    if len(palette) > 256:
        raise SystemExit(f"{path}: more than 256 colours")
    table_bits = max(1, math.ceil(math.log2(len(palette))))
    table_size = 1 << table_bits
    palette += [(0, 0, 0)] * (table_size - len(palette))
    min_code_size = max(2, table_bits)

    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | (table_bits - 1), 0, 0)
    for c in palette:
        data += bytes(c)
    if transparent_background:
        # Only pixels of exactly the background colour are transparent; blended edge
        # pixels keep their colour, so the icon also reads on the light grey rows.
        data += b"\x21\xF9\x04\x01\x00\x00\x00\x00"
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data.append(min_code_size)
    encoded = lzw_encode(indices, min_code_size)
    for start in range(0, len(encoded), 255):
        block = encoded[start:start + 255]
        data.append(len(block))
        data += block
    data += b"\x00\x3B"
    with open(path, "wb") as f:
        f.write(data)


def status_icons():
    c = 8.0  # centre of a 16x16 icon
    check = [segment(4.6, 8.3, 7.0, 10.8, 1.05), segment(7.0, 10.8, 11.5, 5.6, 1.05)]
    cross = [segment(5.4, 5.4, 10.6, 10.6, 1.1), segment(10.6, 5.4, 5.4, 10.6, 1.1)]
    return {
        # Ok: green disc with a check mark.
        "sym_on.gif": [(circle(c, c, 7.2), GREEN)] + [(s, WHITE) for s in check],
        # Failed: amber warning triangle with an exclamation mark.
        "sym_yellow.gif": [
            (rounded_triangle(8.0, 1.9, 14.3, 13.2, 1.7, 13.2, 0.9), AMBER),
            (segment(8.0, 5.8, 8.0, 8.8, 0.95), INK),
            (circle(8.0, 11.5, 0.9), INK),
        ],
        # Alarm: red disc with a cross.
        "sym_off.gif": [(circle(c, c, 7.2), RED)] + [(s, WHITE) for s in cross],
        # Deactivated: grey disc with a bar.
        "sym_grey.gif": [(circle(c, c, 7.2), GREY), (segment(4.8, 8.0, 11.2, 8.0, 1.1), WHITE)],
        # In maintenance: blue disc with a pause sign (tests are held).
        "sym_maint.gif": [
            (circle(c, c, 7.2), BLUE),
            (rect(5.3, 4.7, 7.0, 11.3), WHITE),
            (rect(9.0, 4.7, 10.7, 11.3), WHITE),
        ],
        # Acknowledged alarm: red ring, the alarm seen, with a red check inside.
        "sym_ack.gif": [(ring(c, c, 7.2, 5.6), RED)] + [(s, RED) for s in check],
    }


def logo():
    # A ring with a pulse line through it: a watched signal.
    layers = [
        (ring(12.0, 12.0, 10.6, 8.4), NAVY),
        (segment(2.5, 12.5, 7.5, 12.5, 1.0), GREEN),
        (segment(7.5, 12.5, 10.0, 6.5, 1.0), GREEN),
        (segment(10.0, 6.5, 13.5, 17.5, 1.0), GREEN),
        (segment(13.5, 17.5, 16.0, 12.5, 1.0), GREEN),
        (segment(16.0, 12.5, 21.5, 12.5, 1.0), GREEN),
    ]
    return render(24, 24, layers)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "www/baseimg"
    os.makedirs(out, exist_ok=True)
    for name, layers in status_icons().items():
        write_gif(os.path.join(out, name), render(16, 16, layers))
    write_gif(os.path.join(out, "logo_top.gif"), logo())


if __name__ == "__main__":
    main()
