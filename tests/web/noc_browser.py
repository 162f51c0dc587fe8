#!/usr/bin/python3
"""The NOC views in headless Chromium (the shared Browser) against `orvanta -d` on a settings
fixture: a host whose RDP agent tests a closed loopback port every 2 s and reaches alarm at its
first failure, a switched-off agent beside it, a switched-off host and a host in a switched-off
network. The network view (polled until the alarm colours the page), then the host view: the
page colour and its word, the grey cells, the counts, the log rows and every kind's text icon
loaded; the host view through quick login page 3 with the operator's printed key (403 with a
wrong one), and the router's login page for a request without a session. Fails on a console
error or a failed request. Screenshots (1280x800) go to the folder given third.

Usage: noc_browser.py <folder of the built orvanta> <the built settings_fixture>
                      <screenshot folder>"""

import json
import os
import sys
import time

from orvanta_server import OrvantaServer, free_port
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean, curl

WALL = "wall"
ALARM_RED = "rgb(192, 53, 73)"


def fixture(closed_port):
    return {
        "networks": [{"name": "lan"}, {"name": "old", "active": False}],
        "operators": [{"name": WALL, "password": "Wall-Pass1", "rights": 0x100,
                       "mail": "wall@example.org", "quicklogin": True}],
        "groups": [{"name": "watch", "operators": [WALL]}],
        "hosts": [
            {"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "watch",
             "agents": [{"kind": "TRDPPlugin", "name": "rdp", "port": closed_port,
                         "interval": 2, "alarmgeneration": 1},
                        {"kind": "TICAPlugin", "name": "ica-off", "active": False}]},
            {"name": "dark", "address": "127.0.0.1", "network": "lan", "group": "watch",
             "active": False, "agents": [{"kind": "TICAPlugin", "name": "ica-dark"}]},
            {"name": "db1", "address": "127.0.0.1", "network": "old", "group": "watch",
             "agents": [{"kind": "TSMTPPlugin", "name": "smtp-old"}]}],
    }


def cell(browser, row, kind):
    """The icon file and its word in a row's cell of a kind (by the column head's title)."""
    return browser.evaluate(
        "(() => { const heads = Array.from(document.querySelectorAll('#noc-matrix thead th'));"
        " const at = heads.findIndex(h => h.title == %s);"
        " const tr = Array.from(document.querySelectorAll('#noc-matrix tbody tr'))"
        ".find(r => r.querySelector('th').innerText.trim() == %s);"
        " const img = tr && at > 0 && tr.children[at].querySelector('img');"
        " return img ? img.getAttribute('src').split('/').pop() + ' ' + img.alt : ''; })()"
        % (json.dumps(kind), json.dumps(row)))


def page_colour(browser):
    return browser.evaluate("getComputedStyle(document.body).backgroundColor")


def check_heads(browser, what):
    broken = browser.evaluate(
        "Array.from(document.querySelectorAll('#noc-matrix thead img'))"
        ".filter(i => !i.complete || i.naturalHeight == 0).map(i => i.alt)")
    heads = browser.evaluate("document.querySelectorAll('#noc-matrix thead img').length")
    check(heads >= 3 and broken == [], "%s: every kind's text icon loads (%s heads, broken %s)"
          % (what, heads, broken))


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(fixture(free_port())), sys.argv[2]) as server:
        run(server, shots)
        stop_server(server)
    return outcome(shots)


def run(server, shots):
    key = server.keys.get(WALL, "")
    # Without a session the router sends the browser to its login page.
    status, headers, _ = curl(server.url("object.noc.xsi"))
    check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "login.htm",
          "no session: the login page (%s)" % status)
    with logged_in(server) as browser:
        deadline = time.time() + 60
        while time.time() < deadline:
            browser.open(server.url("network.noc.xsi"))
            if page_colour(browser) == ALARM_RED:
                break
            time.sleep(1)
        check(page_colour(browser) == ALARM_RED, "the alarm colours the page: %s"
              % page_colour(browser))
        check(browser.texts("#noc-state") == ["Alarm"], "and says so: %s"
              % browser.texts("#noc-state"))
        rows = browser.texts("#noc-matrix tbody th")
        check(rows == ["lan", "old"], "one row per network, alarm first: %s" % rows)
        check(cell(browser, "lan", "RDP 5.0") == "sym_off.gif Alarm",
              "lan's RDP cell: %s" % cell(browser, "lan", "RDP 5.0"))
        check(cell(browser, "old", "SMTP") == "sym_grey.gif Deactivated",
              "the switched-off network's cell is grey: %s" % cell(browser, "old", "SMTP"))
        check(browser.texts("#noc-deactivated") == ["1/1/1"],
              "switched off: %s" % browser.texts("#noc-deactivated"))
        check(browser.texts("#noc-active") == ["1"], "the admin is logged in: %s"
              % browser.texts("#noc-active"))
        check(browser.texts("#noc-duty") == ["0"], "nobody on duty")
        log = browser.texts("#noc-log tbody tr")
        check(1 <= len(log) <= 5, "the newest log rows: %s" % log)
        check_heads(browser, "network view")
        browser.screenshot(os.path.join(shots, "noc-networks.png"), 1280, 800)
        check_clean(browser, "network view")

        browser.open(server.url("object.noc.xsi"))
        rows = browser.texts("#noc-matrix tbody th")
        check(rows[:1] == ["web1"] and sorted(rows) == ["dark", "db1", "web1"],
              "one row per host, alarm first: %s" % rows)
        check(cell(browser, "web1", "ICA") == "sym_grey.gif Deactivated",
              "every ICA agent of web1 off: %s" % cell(browser, "web1", "ICA"))
        check(cell(browser, "dark", "ICA") == "sym_grey.gif Deactivated",
              "the switched-off host's cell: %s" % cell(browser, "dark", "ICA"))
        check(cell(browser, "web1", "SMTP") == "", "no SMTP agent on web1: no icon")
        check(page_colour(browser) == ALARM_RED, "the host view is red too")
        check_heads(browser, "host view")
        browser.screenshot(os.path.join(shots, "noc-hosts.png"), 1280, 800)
        check_clean(browser, "host view")

        browser.open(server.url("autologin.xsi?user=%s&key=%s&page=3" % (WALL, key)))
        rows = browser.texts("#noc-matrix tbody th")
        check(sorted(rows) == ["dark", "db1", "web1"], "quick login: the host view: %s" % rows)
        check(browser.evaluate("document.querySelectorAll('#noc a').length") == 0,
              "a wall screen without links")
        browser.screenshot(os.path.join(shots, "noc-quick-login.png"), 1280, 800)
        check_clean(browser, "quick login")
    status, _, _ = curl(server.url("autologin.xsi?user=%s&key=wrong&page=3" % WALL))
    check(status == "HTTP/1.1 403 Forbidden", "quick login with a wrong key: " + status)


if __name__ == "__main__":
    sys.exit(main())
