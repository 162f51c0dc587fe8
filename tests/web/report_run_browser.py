#!/usr/bin/python3
"""A report made at once, mailed and exported, in headless Chromium (the shared Browser)
against `orvanta -d` on a settings fixture whose TCP service agent has stored test times and a
report charting them. From the report list the operator starts the report (View), follows the
progress page until the finished report shows in the frame, and checks that its chart loaded
at its natural size, never stretched. The mail form refuses a list of addresses, and the Data
extraction menu entry leads to the form, which refuses a file name with a folder and then
exports the values to reports/export. Fails on a console error or a failed request.
Screenshots (1280x800) go to the folder given third.

Usage: report_run_browser.py <folder of the built orvanta> <the built settings_fixture>
                             <screenshot folder>"""

import json
import os
import sys
import time

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

REPORT = "Links <daily>"
WIDTH, HEIGHT = 600, 200
FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp", "active": False,
                           "testtimes": 600}]}],
    "reports": [{"name": REPORT, "graphs": [{"host": "web1", "agent": "smtp",
                                             "width": WIDTH, "height": HEIGHT}]}],
}


def path(browser):
    return browser.evaluate("location.pathname")


def click(browser, selector):
    """Follows a link of the page, as a click inside the interface does."""
    browser.evaluate("document.querySelector(%s).click()" % json.dumps(selector))
    browser.wait_for("Page.loadEventFired")


def fill(browser, fields, submit):
    script = "".join("document.getElementById(%s).value = %s;" % (json.dumps(k), json.dumps(v))
                     for k, v in fields.items())
    browser.evaluate(script + "document.querySelector('input[name=%s]').click();" % submit)
    browser.wait_for("Page.loadEventFired")


def text(browser):
    return browser.evaluate("document.body.innerText") or ""


def until(condition, seconds=20):
    """Polls the condition until it holds or the time is up; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("report.list.xsi"))
            click(browser, "#reports a[href^='report.viewinit.xsi']")
            # The progress page looks again by itself at the refresh delay; the test asks sooner.
            seen_status = path(browser) == "/report.status.xsi"
            if seen_status:
                check(browser.evaluate("document.querySelectorAll('#progress td').length") == 20,
                      "the progress bar has twenty cells")
                browser.screenshot(os.path.join(shots, "report-status.png"), 1280, 800)

            def at_view():
                if path(browser) != "/report.view.xsi":
                    browser.open(server.url("report.status.xsi"))
                return path(browser) == "/report.view.xsi"

            check(until(at_view), "the status page leads to the view: %s" % text(browser)[:300])
            check("Fixture report" in text(browser) and REPORT in text(browser),
                  "the view shows the report's header and name: %s" % text(browser)[:300])
            images = until(lambda: json.loads(browser.evaluate(
                "JSON.stringify(Array.from(document.querySelectorAll('#report-view img'))"
                ".filter(i => i.complete && i.naturalWidth > 0)"
                ".map(i => [i.naturalWidth, i.naturalHeight,"
                " Math.round(i.getBoundingClientRect().width),"
                " Math.round(i.getBoundingClientRect().height)]))") or "[]"), 10)
            check(images == [[WIDTH, HEIGHT, WIDTH, HEIGHT]],
                  "the chart shows at its natural size: %s" % images)
            browser.screenshot(os.path.join(shots, "report-view.png"), 1280, 800)
            check_clean(browser, "report view")

            # The mail form refuses more than one address and keeps what was typed.
            browser.open(server.url("report.list.xsi"))
            click(browser, "#reports a[href^='report.mail_1.xsi']")
            check(browser.evaluate("document.getElementById('title-reportname').textContent")
                  == REPORT, "the mail form names the report")
            fill(browser, {"txtRecipent": "a@example.org, b@example.org"}, "btnSend")
            check(browser.evaluate("document.getElementById('mail-error').textContent")
                  == "Recipient field is invalid", "a list of addresses is refused")
            check(browser.evaluate("document.getElementById('txtRecipent').value")
                  == "a@example.org, b@example.org", "the refused form keeps the address")
            browser.screenshot(os.path.join(shots, "report-mail.png"), 1280, 800)
            check_clean(browser, "mail form")

            # Data extraction from the Reports menu.
            click(browser, "#menu-reports a[href='report.extract.xsi']")
            check(path(browser) == "/report.extract.xsi", "the menu opens the extraction form")
            fill(browser, {"txtExpFile": "../values.csv", "txtODBCPass": "typed-secret"},
                 "btnStart")
            check(browser.evaluate("document.getElementById('extract-error').textContent")
                  == "Invalid outfile specified. No subdirectories are allowed",
                  "a file name with a folder is refused")
            check("typed-secret" not in browser.evaluate("document.documentElement.outerHTML"),
                  "the refused form does not carry the password back")
            browser.screenshot(os.path.join(shots, "report-extract.png"), 1280, 800)
            check_clean(browser, "extraction form")
            fill(browser, {"txtExpFile": "values.csv", "txtSeparator": "|"}, "btnStart")
            exported = os.path.join(server.root, "reports", "export", "values.csv")
            check(until(lambda: os.path.exists(exported) and os.path.getsize(exported) > 0),
                  "the values are exported to reports/export/values.csv")
            first = ""
            if os.path.exists(exported):
                with open(exported, encoding="utf-8", errors="replace") as f:
                    first = f.readline()
            check(first.count("|") >= 5, "the export separates its values with '|': %r" % first)
            check(path(browser) in ("/report.extract_status.xsi", "/report.list.xsi"),
                  "the start leads to the extraction's progress: %s" % path(browser))
            check_clean(browser, "extraction start")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
