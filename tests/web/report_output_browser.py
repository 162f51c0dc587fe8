#!/usr/bin/python3
"""A scheduled report's copy in a real browser: headless Chromium (Debian's chromium) driven
over its DevTools protocol opens the index.htm that the end-to-end case of the scheduled report
wrote into its output folder (a file URL, as someone opens the copy), and checks that every
chart, the image and the logo loaded (natural width above 0), that the legend names and the
comment are shown, and that no request failed. Keeps a 1280x800 screenshot.

Usage: report_output_browser.py <output folder of the report> <screenshot folder>"""

import os
import sys

from browser import Browser

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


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
