#!/usr/bin/python3
"""The home page against `orvanta -d` on a settings fixture with a TCP service agent in alarm
against a closed loopback port. First twelve failed logins through curl, each from an address
of its own on the loopback network (so none waits or is folded), the last with the name
"<b>x</b>"; then curl logs in as the administrator and gets the page. Headless Chromium (the
shared Browser) then shows index.xsi: the uptime text, the agent in alarm in the first alarm
row (polled until it is there), ten log rows, the last failed login's row marked as an alarm
line with "<b>x</b>" as text and no b element, and a tip of the day. Fails on a console error
or a failed request. The screenshot goes to the folder given third.

Usage: home_browser.py <folder of the built orvanta> <the built settings_fixture>
                       <screenshot folder>"""

import json
import os
import sys
import time

from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer, free_port
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean, curl

ODD_NAME = "<b>x</b>"


def fixture(closed_port):
    return {
        "networks": [{"name": "lan"}],
        "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan",
                   "agents": [{"kind": "TRDPPlugin", "name": "rdp-alarm", "port": closed_port,
                               "interval": 2, "alarmgeneration": 2}]}],
    }


def failed_logins(server):
    names = ["guess%d" % n for n in range(11)] + [ODD_NAME]
    for n, name in enumerate(names):
        status, _, _ = curl("--interface", "127.0.0.%d" % (n + 2), "--data-urlencode",
                            "txtUsername=" + name, "--data-urlencode", "txtPassword=wrong",
                            server.url("login.xsi"))
        check(status == "HTTP/1.1 200 OK", "a refused login shows the login page: " + status)


def run(server, shots):
    failed_logins(server)
    status, headers, _ = curl("-d", "txtUsername=%s&txtPassword=%s" % (ADMIN, PASSWORD),
                              server.url("login.xsi"))
    check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "index.xsi",
          "the administrator logs in: " + status)
    session = headers.get("set-cookie", "").partition(";")[0]
    status, _, body = curl("-H", "Cookie: " + session, server.url("index.xsi"))
    check(status == "HTTP/1.1 200 OK" and "Uptime " in body, "curl gets the home page: " + status)

    with logged_in(server) as browser:
        # The alarm comes at the second failed test, a tick or two after the start.
        first = []
        deadline = time.time() + 60
        while time.time() < deadline:
            browser.open(server.url("index.xsi"))
            first = browser.texts("#alarms tbody tr:first-child td")
            if len(first) == 3 and first[2].strip() == "rdp-alarm":
                break
            time.sleep(1)
        check(len(first) == 3 and first[2].strip() == "rdp-alarm",
              "the first alarm row names the agent in alarm: %s" % first)
        uptime = browser.evaluate("document.getElementById('uptime').innerText")
        check(str(uptime).startswith("Uptime "), "the uptime text: %s" % uptime)
        rows = browser.evaluate("document.querySelectorAll('#log tbody tr').length")
        check(rows == 10, "ten log rows: %s" % rows)
        row = browser.evaluate(
            "(() => { const row = Array.from(document.querySelectorAll('#log tbody tr'))"
            ".find(r => r.innerText.includes(%s));"
            " return row ? [row.className, row.cells[2].innerText,"
            " row.querySelectorAll('b').length] : null; })()" % json.dumps(ODD_NAME))
        check(row is not None and row[0] == "row-alarm" and ODD_NAME in row[1] and row[2] == 0,
              "the last failed login is an alarm line with the name as text: %s" % row)
        tip = browser.evaluate("(document.getElementById('tip') || {}).innerText || ''")
        check(str(tip).startswith("Tip of the day") and len(str(tip)) > 20,
              "a tip of the day is shown: %s" % tip)
        browser.screenshot(os.path.join(shots, "home.png"), 1280, 800)
        check_clean(browser, "home page")


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(fixture(free_port())), sys.argv[2]) as server:
        run(server, shots)
        stop_server(server)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
