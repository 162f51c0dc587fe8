#!/usr/bin/python3
"""The report template pages end to end against `orvanta -d` on a settings fixture. In
headless Chromium (the shared Browser) the administrator opens the report list, which names
the default template; stores a new template in colours of its own through its form; and opens
its information page, whose sample chart must load at its natural 747 x 120. Then curl, with
the browser's session, fetches the operator's chart file, which must pass pngcheck.
Screenshots go to the folder given third.

Usage: report_template_browser.py <folder of the built orvanta> <the built settings_fixture>
                                  <screenshot folder>"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

from orvanta_server import OrvantaServer
from page_run import logged_in, screenshot_folder
from web_checks import check, check_clean, failures

FIXTURE = {"networks": [{"name": "lan"}]}
NAME = "Ops <weekly>"


def store_template(browser, server, shots):
    """The new template through its form; returns its id from the list."""
    browser.open(server.url("report.template_prop.xsi?lasturl=report.list.xsi"))
    check(browser.evaluate("document.getElementById('txtGC1').value") == "d1e1ed",
          "a new template starts with the default colours")
    browser.evaluate(
        "document.getElementById('txtReportName').value = %s;"
        "document.getElementById('txtReportFooter').value = 'Network operations';"
        "document.getElementById('lstScheme').value = '99';"
        "document.getElementById('txtGC1').value = '204060';"
        % json.dumps(NAME))
    browser.screenshot(os.path.join(shots, "report-template-form.png"), 1280, 800)
    check_clean(browser, "template form")
    browser.evaluate("document.querySelector('input[name=btnStore]').click();")
    browser.wait_for("Page.loadEventFired")
    check(browser.evaluate("location.pathname") == "/report.list.xsi",
          "the store leads back to the list: %s" % browser.evaluate("location.href"))
    names = browser.texts("#templates tbody td.name a")
    check(NAME in names, "the list shows the new template: %s" % names)
    links = browser.evaluate("Array.from(document.querySelectorAll('#templates a'))"
                             ".filter(a => a.innerText.trim() == %s)"
                             ".map(a => a.getAttribute('href'))" % json.dumps(NAME)) or []
    found = re.search(r"templateid=(\d+)", links[0]) if links else None
    check(found is not None, "the new template is linked: %s" % links)
    return found.group(1) if found else "0"


def chart_size(browser):
    """The sample chart's natural size once it has loaded (0, 0 when it does not)."""
    deadline = time.time() + 15
    while time.time() < deadline:
        size = browser.evaluate(
            "(() => { const i = document.getElementById('sample-chart');"
            " return i && i.complete ? [i.naturalWidth, i.naturalHeight] : null; })()")
        if size is not None:
            return size
        time.sleep(0.1)
    return [0, 0]


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("report.list.xsi"))
            rows = browser.texts("#templates tbody tr")
            check(any("Default template" in row and "Default" in row.replace(
                "Default template", "") for row in rows),
                  "the list names the default template: %s" % rows)
            check(browser.texts("#no-reports") == ["No reports yet."], "no reports yet")
            browser.screenshot(os.path.join(shots, "report-list.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "report-list-phone.png"), 390, 844)
            check_clean(browser, "report list")

            template_id = store_template(browser, server, shots)
            browser.open(server.url("report.template_info.xsi?templateid=" + template_id))
            check(browser.texts("#title-templatename") == [NAME],
                  "the information page names the template literally: %s"
                  % browser.texts("#title-templatename"))
            check(chart_size(browser) == [747, 120],
                  "the sample chart loads at 747 x 120: %s" % chart_size(browser))
            browser.screenshot(os.path.join(shots, "report-template-info.png"), 1280, 800)
            check_clean(browser, "template information")

            cookies = browser.call("Network.getCookies", urls=[server.url()])["cookies"]
            session = "; ".join("%s=%s" % (c["name"], c["value"]) for c in cookies)

        with tempfile.TemporaryDirectory() as folder:
            png = os.path.join(folder, "graphsample.png")
            result = subprocess.run(["curl", "-sS", "--max-time", "15", "-H", "Cookie: " + session,
                                     "-o", png, "-w", "%{http_code}",
                                     server.url("usr/Admin/graphsample.png")],
                                    capture_output=True, text=True, check=True)
            check(result.stdout == "200", "the chart file is served: %s" % result.stdout)
            checked = subprocess.run(["pngcheck", png], capture_output=True, text=True)
            check(checked.returncode == 0 and "747x120" in checked.stdout,
                  "the chart passes pngcheck: %s" % checked.stdout.strip())
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("report template pages: all checks passed")


if __name__ == "__main__":
    main()
