#!/usr/bin/python3
"""A report filled through its pages, in headless Chromium (the shared Browser) against
`orvanta -d` on a settings fixture of TCP service agents. The administrator stores a template
with line colours of its own and a report of that template; adds two graphs (one after a
refused form that keeps what was typed), gives the first four inputs through the input form
until the form is offered no more, adds a comment and an image placed in reports/images, and
moves the image up. The graph's page must show its inputs in the template's line colours, and
the report's page its items in their moved order. Fails on a console error or a failed
request. Screenshots (1280x800, and 390x844 for the report's page) go to the folder given
third.

Usage: report_items_browser.py <folder of the built orvanta> <the built settings_fixture>
                               <screenshot folder>"""

import json
import os
import re
import struct
import sys
import zlib

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from schedule_browser import click, fill
from web_checks import check, check_clean

AGENT = {"kind": "TRDPPlugin", "active": False}
FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [
        {"name": "web1", "address": "127.0.0.1", "network": "lan",
         "agents": [dict(AGENT, name="rdp-%d" % n) for n in range(1, 4)]},
        {"name": "db1", "address": "127.0.0.1", "network": "lan",
         "agents": [dict(AGENT, name="rdp-db"), {"kind": "TICAPlugin", "name": "ica-db",
                                                 "active": False}]}],
}
# The template's four line colours (form fields txtGC4 to txtGC7).
LINES = ["64bafa", "0e12be", "15b729", "bb114d"]


def png(width, height):
    """A small grey truecolour PNG."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\x80\x80\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def linked_id(browser, selector, name):
    """The number of parameter `name` in the href of the first link the selector finds."""
    href = browser.evaluate("(document.querySelector(%s) || {}).href || ''" % json.dumps(selector))
    found = re.search(r"[?&]%s=(\d+)" % name, href or "")
    return found.group(1) if found else "0"


def make_report(browser, server):
    """A template in colours of its own and a report of it; the report's id."""
    browser.open(server.url("report.template_prop.xsi?lasturl=report.list.xsi"))
    fields = {"txtReportName": "Lines", "lstScheme": "99"}
    fields.update({"txtGC%d" % (n + 4): colour for n, colour in enumerate(LINES)})
    fill(browser, fields)
    template = browser.evaluate(
        "new URL(Array.from(document.querySelectorAll('#templates a'))"
        ".find(a => a.innerText.trim() == 'Lines').href).searchParams.get('templateid')")
    browser.open(server.url("report.prop.xsi?lasturl=report.list.xsi"))
    fill(browser, {"txtReportName": "Weekly links", "lstTemplate": template})
    return linked_id(browser, "#reports td a[href*='reportid']", "reportid")


def add_graphs(browser, shots):
    """Two graphs from the report's page; the first form is refused once."""
    click(browser, "#add-graph")
    fill(browser, {"txtGraphHeader": "Agents %P", "txtGraphWidth": "1025"})
    check(browser.texts("#graph-error") == ["Max graph width is 1024"],
          "a refused width says why: %s" % browser.texts("#graph-error"))
    check(browser.evaluate("document.getElementById('txtGraphHeader').value") == "Agents %P",
          "the refused form keeps the typed header")
    browser.screenshot(os.path.join(shots, "report-graph-refused.png"), 1280, 800)
    check_clean(browser, "refused graph form")
    fill(browser, {"txtGraphWidth": "800"})
    check(browser.evaluate("location.pathname") == "/report.report_info.xsi",
          "the store goes back to the report: %s" % browser.evaluate("location.href"))
    click(browser, "#add-graph")
    fill(browser, {"lstDataType": "3", "lstPeriod": "8", "txtUserPeriod1": "7"})
    check_clean(browser, "graph forms")


def add_inputs(browser, shots):
    """Four inputs through the input form, each the first series it offers."""
    for n in range(4):
        click(browser, "#add-input")
        if n == 0:
            offered = browser.evaluate("document.getElementById('lstType').options.length")
            check(offered >= 7, "the form offers headings, series and spacers: %s" % offered)
            browser.screenshot(os.path.join(shots, "report-input-form.png"), 1280, 800)
        browser.evaluate(
            "(() => { const s = document.getElementById('lstType');"
            " s.value = Array.from(s.options).map(o => o.value)"
            ".find(v => !v.startsWith('0:')); })()")
        fill(browser, {})
    check(browser.texts("#add-input") == [], "a graph of four inputs offers no more")
    check_clean(browser, "input forms")


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        images = os.path.join(server.root, "reports", "images")
        os.makedirs(images, exist_ok=True)
        with open(os.path.join(images, "chart.png"), "wb") as f:
            f.write(png(40, 20))
        with logged_in(server) as browser:
            report = make_report(browser, server)
            check(report != "0", "the report list links the new report")
            browser.open(server.url("report.report_info.xsi?reportid=" + report))
            check(browser.texts("#no-items") == ["This report has no items yet."],
                  "a new report has no items")
            add_graphs(browser, shots)

            click(browser, "#items tbody tr:first-child td.name a")
            browser.screenshot(os.path.join(shots, "report-graph-empty.png"), 1280, 800)
            add_inputs(browser, shots)
            colours = browser.texts("#inputs td.input-color code")
            check(colours == ["#" + c for c in LINES],
                  "the inputs in the template's line colours: %s" % colours)
            painted = browser.evaluate(
                "Array.from(document.querySelectorAll('#inputs .swatch'))"
                ".map(s => getComputedStyle(s).backgroundColor)") or []
            check(painted == ["rgb(100, 186, 250)", "rgb(14, 18, 190)", "rgb(21, 183, 41)",
                              "rgb(187, 17, 77)"], "the chips are painted: %s" % painted)
            check(browser.texts("#inputs tbody td:nth-child(2)")[:2] == ["db1", "db1"],
                  "objects by name, db1 first: %s"
                  % browser.texts("#inputs tbody td:nth-child(2)"))
            check(browser.texts("#graph-header") == ["Agents %P"], "the graph's header")
            browser.screenshot(os.path.join(shots, "report-graph-info.png"), 1280, 800)
            check_clean(browser, "graph information")

            click(browser, "#title-reportname")
            click(browser, "#add-comment")
            fill(browser, {"txtComment": "All links were checked <hourly>.",
                           "lstFontAlignType": "1"})
            click(browser, "#add-image")
            check(browser.evaluate("Array.from(document.getElementById('lstImage').options)"
                                   ".map(o => o.value)") == ["", "chart.png"],
                  "the image folder's file is offered")
            browser.screenshot(os.path.join(shots, "report-image-form.png"), 1280, 800)
            fill(browser, {"lstImage": "chart.png", "lstPlacement": "3"})
            kinds = browser.texts("#items tbody td:first-child")
            check(kinds == ["Graph", "Graph", "Comment", "Image"], "the items as added: %s" % kinds)
            click(browser, "#items tbody tr:last-child a.item-up")
            kinds = browser.texts("#items tbody td:first-child")
            check(kinds == ["Graph", "Graph", "Image", "Comment"],
                  "the image moved above the comment: %s" % kinds)
            descriptions = browser.texts("#items tbody td.name")
            check(descriptions[2:3] == ["chart.png"] and len(descriptions) == 4
                  and descriptions[3].startswith("All links were checked <hourly"),
                  "the items' descriptions, the comment's text literal: %s" % descriptions)
            browser.screenshot(os.path.join(shots, "report-items.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "report-items-phone.png"), 390, 844)
            check_clean(browser, "report information")

            click(browser, "#items tbody tr:last-child a.item-edit")
            check(browser.evaluate("document.getElementById('txtComment').value")
                  == "All links were checked <hourly>.", "the comment form shows the text")
            check(browser.evaluate("document.getElementById('lstFontAlignType').value") == "1",
                  "the comment form shows its alignment")
            browser.screenshot(os.path.join(shots, "report-comment-form.png"), 1280, 800)
            check_clean(browser, "comment form")
        stop_server(server)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
