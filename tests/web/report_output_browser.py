#!/usr/bin/python3
"""A scheduled report's copy in a real browser: headless Chromium (Debian's chromium) driven
over its DevTools protocol opens the index.htm that the end-to-end case of the scheduled report
wrote into its output folder (a file URL, as someone opens the copy), and checks that every
chart, the image and the logo loaded (natural width above 0), that the legend names and the
comment are shown, that each input's line is drawn in its legend colour across the chart, and
that no request failed. Keeps a 1280x800 screenshot.

Usage: report_output_browser.py <output folder of the report> <screenshot folder>"""

import os
import re
import struct
import sys
import zlib

from browser import Browser

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def png_rows(path):
    """The RGB rows of an 8-bit truecolour PNG whose rows carry filter 0 (as the charts do)."""
    with open(path, "rb") as f:
        data = f.read()
    at, width, height, idat = 8, 0, 0, b""
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    return [raw[y * stride + 1:(y + 1) * stride] for y in range(height)], width


def drawn_columns(path, rgb):
    rows, width = png_rows(path)
    wanted = bytes.fromhex(rgb)
    columns = set()
    for row in rows:
        for x in range(width):
            if row[3 * x:3 * x + 3] == wanted:
                columns.add(x)
    return len(columns)


def main():
    folder, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    page = os.path.join(folder, "index.htm")
    if not os.path.exists(page):
        print("FAIL: no report page at " + page)
        return 1
    browser = Browser()
    try:
        browser.call("Page.navigate", url="file://" + page)
        browser.wait_for("Page.loadEventFired")
        images = browser.evaluate(
            "JSON.stringify(Array.from(document.images).map("
            "i => [i.getAttribute('src'), i.complete ? i.naturalWidth : 0]))") or "[]"
        import json
        loaded = json.loads(images)
        sources = [src for src, _ in loaded]
        for src, width in loaded:
            check(width > 0, "image %s loaded (natural width %d)" % (src, width))
        for wanted in ("graph_0.png", "ping.gif", "logo.gif"):
            check(wanted in sources, "the page shows %s: %s" % (wanted, sources))
        text = browser.evaluate("document.body.innerText") or ""
        for wanted in ("peers - gateway - ", "peers - relay - ",
                       "All links were checked every two minutes.", "Daily report"):
            check(wanted in text, "the page shows %r" % wanted)
        with open(page, encoding="utf-8") as f:
            colours = re.findall(r'class="swatch" style="background:#([0-9a-f]{6})"', f.read())
        check(len(colours) == 2, "two legend colours: %s" % colours)
        for rgb in colours:
            columns = drawn_columns(os.path.join(folder, "graph_0.png"), rgb)
            check(columns > 500, "the line in #%s spans the chart (%d columns)" % (rgb, columns))
        browser.screenshot(os.path.join(shots, "report-output.png"), 1280, 800)
        for event in browser.collect():
            method, params = event.get("method"), event.get("params", {})
            if method == "Network.loadingFailed":
                check(False, "failed request: %s" % params.get("errorText"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                check(False, "console error: %s" % params.get("args"))
    finally:
        browser.close()
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
