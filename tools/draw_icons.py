#!/usr/bin/env python3
"""Draws the web interface's status icons, the agent kinds' symbols and text icons, the popup
button and the logo as small GIF files.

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


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def frame(x0, y0, x1, y1, w):
    """The outline of a rectangle, w thick."""
    return minus(rect(x0, y0, x1, y1), rect(x0 + w, y0 + w, x1 - w, y1 - w))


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


def symbol_icons():
    """The agent kinds' symbols: a glyph in ink on the page background, with one accent."""
    def envelope(accent):
        return [
            (rect(1.5, 4.0, 14.5, 12.5), WHITE),
            (frame(1.5, 4.0, 14.5, 12.5, 1.1), NAVY),
            (segment(2.2, 4.7, 8.0, 9.0, 0.6), accent),
            (segment(13.8, 4.7, 8.0, 9.0, 0.6), accent),
        ]

    def monitor(screen):
        return [
            (rect(1.5, 2.5, 14.5, 11.5), NAVY),
            (rect(2.7, 3.7, 13.3, 10.3), screen),
            (rect(7.0, 11.5, 9.0, 13.2), NAVY),
            (rect(4.5, 13.0, 11.5, 14.2), NAVY),
        ]

    def document(mark):
        return [
            (rect(3.0, 1.5, 13.0, 14.5), WHITE),
            (frame(3.0, 1.5, 13.0, 14.5, 1.0), NAVY),
            (rect(5.0, 4.5, 11.0, 5.4), GREY),
            (rect(5.0, 7.0, 11.0, 7.9), GREY),
            (rect(5.0, 9.5, 9.0, 10.4), GREY),
        ] + mark

    def cylinder(colour, bands):
        layers = [(union(rect(3.0, 3.5, 13.0, 12.5), ellipse(8.0, 12.5, 5.0, 2.0)), colour),
                  (ellipse(8.0, 3.5, 5.0, 2.0), WHITE),
                  (minus(ellipse(8.0, 3.5, 5.0, 2.0), ellipse(8.0, 3.5, 3.9, 1.1)), colour)]
        for y in bands:
            layers.append((minus(ellipse(8.0, y, 5.0, 2.0), union(ellipse(8.0, y - 0.8, 5.2, 2.0),
                                                                   rect(0, 0, 16, y - 0.5))),
                           WHITE))
        return layers

    def gear(colour, centre):
        teeth = [rect(7.0, 0.8, 9.0, 15.2), rect(0.8, 7.0, 15.2, 9.0),
                 segment(3.2, 3.2, 12.8, 12.8, 1.1), segment(12.8, 3.2, 3.2, 12.8, 1.1)]
        return [(union(circle(8.0, 8.0, 5.4), *teeth), colour), (circle(8.0, 8.0, 2.2), centre)]

    def arrow_right(y, x0, x1, colour):
        return [(segment(x0, y, x1 - 1.0, y, 0.8), colour),
                (triangle(x1, y, x1 - 3.2, y - 2.4, x1 - 3.2, y + 2.4), colour)]

    def arrow_left(y, x0, x1, colour):
        return [(segment(x0 + 1.0, y, x1, y, 0.8), colour),
                (triangle(x0, y, x0 + 3.2, y - 2.4, x0 + 3.2, y + 2.4), colour)]

    globe = [
        (circle(8.0, 8.0, 6.8), BLUE),
        (minus(ellipse(8.0, 8.0, 2.8, 6.8), ellipse(8.0, 8.0, 1.9, 6.0)), WHITE),
        (rect(1.2, 7.5, 14.8, 8.5), WHITE),
        (rect(2.5, 4.3, 13.5, 5.0), WHITE),
        (rect(2.5, 11.0, 13.5, 11.7), WHITE),
    ]
    return {
        # Server: a tower with two drive slots and a light.
        "sym_server.gif": [(rect(4.0, 1.0, 12.0, 15.0), NAVY), (rect(5.5, 3.0, 10.5, 4.0), WHITE),
                           (rect(5.5, 5.5, 10.5, 6.5), WHITE), (circle(8.0, 12.0, 1.2), GREEN)],
        # Bandwidth: traffic both ways.
        "sym_bandwidth.gif": arrow_right(5.0, 1.5, 14.5, NAVY) + arrow_left(11.0, 1.5, 14.5, BLUE),
        # CPU load: a chip with its pins and a load bar.
        "sym_cpuload.gif": [(union(*[rect(4.5 + 2.5 * i, 1.0, 5.5 + 2.5 * i, 15.0) for i in range(3)],
                                   *[rect(1.0, 4.5 + 2.5 * i, 15.0, 5.5 + 2.5 * i) for i in range(3)]),
                             GREY),
                            (rect(3.0, 3.0, 13.0, 13.0), NAVY), (rect(5.0, 9.0, 11.0, 11.0), AMBER),
                            (rect(5.0, 5.0, 8.0, 8.0), GREEN)],
        # DHCP: one host handing addresses to two others.
        "sym_dhcp.gif": [(segment(8.0, 4.0, 3.5, 12.0, 0.7), GREY), (segment(8.0, 4.0, 12.5, 12.0, 0.7), GREY),
                         (rect(5.5, 1.5, 10.5, 6.0), NAVY), (rect(1.0, 10.5, 6.0, 14.5), BLUE),
                         (rect(10.0, 10.5, 15.0, 14.5), BLUE)],
        # Disk size: a disk drive with a half-full bar.
        "sym_discsize.gif": [(rect(1.5, 4.0, 14.5, 12.0), NAVY), (rect(3.0, 8.5, 9.0, 10.0), GREEN),
                             (rect(9.0, 8.5, 13.0, 10.0), WHITE), (circle(12.0, 6.0, 0.9), GREEN)],
        # DNS: a name list pointing at an address.
        "sym_dns.gif": [(rect(1.5, 2.0, 9.0, 4.0), NAVY), (rect(1.5, 7.0, 9.0, 9.0), NAVY),
                        (rect(1.5, 12.0, 9.0, 14.0), NAVY)] + arrow_right(8.0, 9.5, 15.0, BLUE),
        # Event log: a log page with a flag.
        "sym_event.gif": document([(rect(10.0, 9.0, 14.5, 14.5), RED), (rect(11.7, 10.0, 12.8, 12.2), WHITE),
                                   (rect(11.7, 12.8, 12.8, 13.7), WHITE)]),
        # FTP: a folder.
        "sym_ftp.gif": [(rect(1.0, 3.0, 7.0, 6.0), AMBER), (rect(1.0, 5.0, 15.0, 13.5), AMBER),
                        (rect(1.0, 6.5, 15.0, 7.3), WHITE)] + arrow_right(10.5, 4.0, 12.5, NAVY),
        # HTTP: the web's globe.
        "sym_http.gif": globe,
        # ICA: a screen showing a published window.
        "sym_ica.gif": monitor(WHITE) + [(rect(4.0, 5.0, 12.0, 9.5), BLUE), (rect(4.0, 5.0, 12.0, 6.0), NAVY)],
        # LDAP: a directory tree.
        "sym_ldap.gif": [(segment(8.0, 3.0, 8.0, 8.0, 0.6), GREY), (segment(3.5, 8.0, 12.5, 8.0, 0.6), GREY),
                         (segment(3.5, 8.0, 3.5, 12.0, 0.6), GREY), (segment(12.5, 8.0, 12.5, 12.0, 0.6), GREY),
                         (circle(8.0, 3.0, 2.2), NAVY), (circle(3.5, 12.5, 2.2), BLUE),
                         (circle(12.5, 12.5, 2.2), BLUE)],
        # Memory size: a memory module.
        "sym_memorysize.gif": [(rect(0.5, 4.0, 15.5, 11.0), GREEN), (rect(2.0, 5.5, 4.5, 8.5), NAVY),
                               (rect(5.5, 5.5, 8.0, 8.5), NAVY), (rect(9.0, 5.5, 11.5, 8.5), NAVY),
                               (rect(12.5, 5.5, 14.5, 8.5), NAVY),
                               (union(*[rect(1.5 + 1.6 * i, 11.0, 2.3 + 1.6 * i, 13.0) for i in range(9)]),
                                AMBER)],
        # ODBC: a database.
        "sym_odbc.gif": cylinder(NAVY, [7.0, 10.5]),
        # Ping: an echo spreading from a point.
        "sym_ping.gif": [(circle(3.0, 13.0, 1.8), NAVY), (minus(ring(3.0, 13.0, 6.5, 5.0), union(rect(0, 13.5, 16, 16), rect(0, 0, 2.5, 16))), BLUE),
                         (minus(ring(3.0, 13.0, 11.0, 9.5), union(rect(0, 13.5, 16, 16), rect(0, 0, 2.5, 16))), BLUE)],
        # POP3: a letter being fetched.
        "sym_pop3.gif": envelope(BLUE),
        # Process: a gear.
        "sym_process.gif": gear(NAVY, WHITE),
        # RDP: a remote desktop.
        "sym_rdp.gif": monitor(BLUE) + [(rect(3.5, 8.5, 12.5, 9.5), WHITE)],
        # Service: a gear with a running mark.
        "sym_service.gif": gear(GREY, WHITE) + [(triangle(6.8, 6.0, 6.8, 10.0, 10.2, 8.0), GREEN)],
        # SMTP: a letter being sent.
        "sym_smtp.gif": envelope(NAVY) + [(circle(12.5, 12.5, 3.0), WHITE)] + arrow_right(12.5, 9.5, 15.5, GREEN),
        # SSH: a padlock.
        "sym_ssh.gif": [(minus(union(ring(8.0, 6.0, 4.2, 2.7), rect(0, 0, 0, 0)), rect(0, 6.5, 16, 16)), GREY),
                        (rect(3.8, 5.5, 5.3, 8.0), GREY), (rect(10.7, 5.5, 12.2, 8.0), GREY),
                        (rect(2.5, 7.5, 13.5, 15.0), NAVY), (circle(8.0, 10.5, 1.3), WHITE),
                        (rect(7.4, 10.5, 8.6, 13.0), WHITE)],
        # Swap size: memory moved to and from the disk.
        "sym_swapsize.gif": arrow_right(4.5, 1.0, 15.0, GREEN) + arrow_left(11.5, 1.0, 15.0, NAVY),
        # Syslog: a log page receiving a message.
        "sym_syslog.gif": document([(circle(12.0, 12.0, 3.2), BLUE), (rect(11.4, 10.0, 12.6, 12.4), WHITE),
                                    (rect(11.4, 13.0, 12.6, 14.0), WHITE)]),
        # Telnet: a terminal with a prompt.
        "sym_telnet.gif": [(rect(1.0, 2.0, 15.0, 14.0), INK), (segment(3.5, 5.5, 6.0, 8.0, 0.6), GREEN),
                           (segment(6.0, 8.0, 3.5, 10.5, 0.6), GREEN), (rect(7.5, 10.0, 11.5, 11.0), GREEN)],
    }


def popup_button():
    # A small button that opens a menu: a frame with a triangle pointing down.
    return render(16, 16, [
        (rect(0.5, 0.5, 15.5, 15.5), GREY),
        (rect(1.5, 1.5, 14.5, 14.5), WHITE),
        (triangle(4.0, 6.0, 12.0, 6.0, 8.0, 11.0), NAVY),
    ])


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


# A 5x7 pixel font for the kinds' text icons: each glyph is seven rows of five columns.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    " ": ["000", "000", "000", "000", "000", "000", "000"],
}

# The column heads of the NOC view: each agent kind's text icon, named as the kind's
# GetTextIcon names it. The text reads upwards so that a column stays one icon wide.
TEXT_ICONS = {
    "txt_bandwidth.gif": "BANDWIDTH",
    "txt_cpu.gif": "CPU",
    "txt_dhcp.gif": "DHCP",
    "txt_disksize.gif": "DISK",
    "txt_dns.gif": "DNS",
    "txt_eventlog.gif": "EVENTLOG",
    "txt_file.gif": "FILE",
    "txt_ftp.gif": "FTP",
    "txt_http.gif": "HTTP",
    "txt_ica.gif": "ICA",
    "txt_imap4.gif": "IMAP4",
    "txt_ldap.gif": "LDAP",
    "txt_mailqos.gif": "MAIL QOS",
    "txt_memorysize.gif": "MEMORY",
    "txt_nicload.gif": "NIC LOAD",
    "txt_nntp.gif": "NNTP",
    "txt_odbc.gif": "ODBC",
    "txt_ping.gif": "PING",
    "txt_pop3.gif": "POP3",
    "txt_process.gif": "PROCESS",
    "txt_rdp.gif": "RDP",
    "txt_service.gif": "SERVICE",
    "txt_smtp.gif": "SMTP",
    "txt_snmp.gif": "SNMP",
    "txt_snmptrap.gif": "SNMP TRAP",
    "txt_ssh2.gif": "SSH2",
    "txt_ssh2script.gif": "SSH2 SCR",
    "txt_swapsize.gif": "SWAP",
    "txt_syslog.gif": "SYSLOG",
    "txt_tavrix.gif": "PEER SRV",
    "txt_tcpportscan.gif": "PORTSCAN",
    "txt_telnet.gif": "TELNET",
    "txt_temptrax.gif": "TEMPTRAX",
    "txt_textfilescan.gif": "TEXTSCAN",
    "txt_tftp.gif": "TFTP",
    "txt_winperf.gif": "WINPERF",
}
TEXT_ICON_HEIGHT = 60  # every head the same height, so the header row lines up
TEXT_ICON_WIDTH = 11


def text_icon(text):
    """The text in NAVY, 5x7 glyphs one pixel apart, turned to read upwards."""
    columns = []
    for ch in text:
        glyph = FONT[ch]
        for x in range(len(glyph[0])):
            columns.append([glyph[y][x] == "1" for y in range(7)])
        columns.append([False] * 7)
    columns.pop()
    if len(columns) > TEXT_ICON_HEIGHT - 4:
        raise SystemExit(f"text icon '{text}' is too long")
    top = (TEXT_ICON_HEIGHT - len(columns)) // 2
    left = (TEXT_ICON_WIDTH - 7) // 2
    rows = [[BACKGROUND] * TEXT_ICON_WIDTH for _ in range(TEXT_ICON_HEIGHT)]
    # Turned a quarter to the left: the text's first column becomes the bottom row.
    for i, column in enumerate(columns):
        y = TEXT_ICON_HEIGHT - 1 - top - i
        for j, on in enumerate(column):
            if on:
                rows[y][left + j] = NAVY
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "www/baseimg"
    os.makedirs(out, exist_ok=True)
    for name, layers in status_icons().items():
        write_gif(os.path.join(out, name), render(16, 16, layers))
    for name, layers in symbol_icons().items():
        write_gif(os.path.join(out, name), render(16, 16, layers))
    for name, text in TEXT_ICONS.items():
        write_gif(os.path.join(out, name), text_icon(text))
    write_gif(os.path.join(out, "bu_popup.gif"), popup_button())
    write_gif(os.path.join(out, "logo_top.gif"), logo())


if __name__ == "__main__":
    main()
