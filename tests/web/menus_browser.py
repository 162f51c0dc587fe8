#!/usr/bin/python3
"""The page frame's menus in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture: each menu opened by keyboard (Tab to its title, the entries follow, Enter
opens one) and by pointer (hover, click an entry), with a screenshot of each open menu; the
menus of an operator who may only read networks; the frame on a phone (390 px), where the
agent list keeps its Host column in view; a page not found and an agent gone answered inside
the frame with their status and a way back, and the bare 404 without a session. Fails on a
console error. Screenshots go to the folder given third.

Usage: menus_browser.py <folder of the built orvanta> <the built settings_fixture>
                        <screenshot folder>"""

import json
import os
import sys

from browser import Browser
from login_browser import submit_login
from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from page_run import screenshot_folder
from web_checks import check, curl, document_status, failures

WATCHER = "watcher"
FIXTURE = {
    "networks": [{"name": "lan"}],
    "operators": [{"name": WATCHER, "password": "Watch-Pass1", "rights": 0x200,
                   "mail": "watch@example.org"}],
    "hosts": [{"name": "a-host-with-a-rather-long-name-for-a-phone", "address": "127.0.0.1",
               "network": "lan",
               "agents": [{"kind": "TSMTPPlugin", "name": "an-agent-with-a-long-name",
                           "active": False}]}],
}

# (menu id, its entries for the administrator as (text, page)); the default administrator
# has no task-list right, so the task lists are not among them.
MENUS = [
    ("menu-networks", [("Network list", "network.list.xsi"),
                       ("Agents by kind", "network.byagent.xsi"),
                       ("NOC view of networks", "network.noc.xsi"),
                       ("NOC view of hosts", "object.noc.xsi")]),
    ("menu-objects", [("Hosts", "object.list.xsi"), ("Agents", "agent.list.xsi"),
                      ("Status grid", "agent.minilist.xsi"),
                      ("Agents by type", "agent.typelist.xsi"),
                      ("Uptime list", "agent.uptimelist.xsi"),
                      ("Host import", "object.import.xsi"),
                      ("Log search", "index.logsearch.xsi")]),
    ("menu-settings", [("Program settings", "settings.tavrix.xsi"),
                       ("Action lists", "settings.actionlist.xsi"),
                       ("Dependency trees", "settings.depgroup2.xsi"),
                       ("Schedules", "settings.schedule_list.xsi"),
                       ("Scheduled events", "settings.schedule_newevent.xsi"),
                       ("Global change", "settings.globalchange.xsi"),
                       ("Log search by host", "settings.logsearch.xsi"),
                       ("Administration", "settings.admin.xsi"),
                       ("Command line", "settings.debug.xsi")]),
    ("menu-reports", [("Reports and templates", "report.list.xsi"),
                      ("Data extraction", "report.extract.xsi")]),
    ("menu-operators", [("Operator list", "operator.list.xsi"),
                        ("Operator groups", "group.list.xsi"),
                        ("My settings", "operator.mysettings.xsi"),
                        ("My home page", "user.home.xsi")]),
    ("menu-help", [("Search the documentation", "settings.search.xsi"),
                   ("Setup guide", "settings.wizard.xsi?s=0"),
                   ("Check for a new version", "settings.versioncheck.xsi"),
                   ("About", "settings.about.xsi")]),
]


def key(browser, name, code, text=None):
    params = {"key": name, "code": name, "windowsVirtualKeyCode": code}
    if text:
        params["text"] = text
    browser.call("Input.dispatchKeyEvent", type="keyDown", **params)
    browser.call("Input.dispatchKeyEvent", type="keyUp", **params)


def mouse(browser, kind, x, y):
    extra = {"button": "left", "clickCount": 1} if kind != "mouseMoved" else {}
    browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, **extra)


def centre(browser, selector):
    box = browser.evaluate("(() => { const r = document.querySelector(%s)"
                           ".getBoundingClientRect(); return [r.x + r.width / 2,"
                           " r.y + r.height / 2]; })()" % json.dumps(selector))
    return box[0], box[1]


def menu_open(browser, menu):
    """True while the menu's entries are shown."""
    return browser.evaluate("document.querySelector('#%s .menu-list').getClientRects().length"
                            % menu) > 0


def viewport(browser, width, height):
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=1, mobile=width < 600)


def console_errors(browser):
    return [e for e in browser.collect()
            if e.get("method") == "Runtime.consoleAPICalled" and e["params"].get("type") == "error"]


def by_keyboard(browser, server, shots, menu, entries):
    browser.open(server.url("index.xsi"))
    browser.evaluate("document.activeElement && document.activeElement.blur()")
    title = "#%s .menu-title" % menu
    # Every open menu's entries lie on the way: the last menu is many Tabs away.
    for _ in range(60):
        key(browser, "Tab", 9)
        if browser.evaluate("document.activeElement.matches(%s)" % json.dumps(title)):
            break
    check(browser.evaluate("document.activeElement.matches(%s)" % json.dumps(title)),
          "%s: Tab reaches the menu's title" % menu)
    check(menu_open(browser, menu), "%s opens on keyboard focus" % menu)
    texts = browser.texts("#%s .menu-list a" % menu)
    check(texts == [text for text, _ in entries], "%s entries: %s" % (menu, texts))
    key(browser, "Tab", 9)
    check(browser.evaluate("document.activeElement.textContent") == entries[0][0],
          "%s: the next Tab is on its first entry" % menu)
    check(menu_open(browser, menu), "%s stays open on its entries" % menu)
    browser.screenshot(os.path.join(shots, "%s-keyboard.png" % menu), 1280, 800)
    key(browser, "Enter", 13, "\r")
    browser.wait_for("Page.loadEventFired")
    check(browser.evaluate("location.pathname") == "/" + entries[0][1],
          "%s: Enter opens %s: %s" % (menu, entries[0][1], browser.evaluate("location.href")))


def by_pointer(browser, server, shots, menu, entries):
    browser.open(server.url("index.xsi"))
    mouse(browser, "mouseMoved", 1, 400)
    check(not menu_open(browser, menu), "%s is closed at first" % menu)
    x, y = centre(browser, "#%s .menu-title" % menu)
    mouse(browser, "mouseMoved", x, y)
    check(menu_open(browser, menu), "%s opens under the pointer" % menu)
    browser.screenshot(os.path.join(shots, "%s-pointer.png" % menu), 1280, 800)
    last_text, last_page = entries[-1]
    x, y = centre(browser, "#%s .menu-list li:last-child a" % menu)
    mouse(browser, "mouseMoved", x, y)
    mouse(browser, "mousePressed", x, y)
    mouse(browser, "mouseReleased", x, y)
    browser.wait_for("Page.loadEventFired")
    check(browser.evaluate("location.pathname") == "/" + last_page,
          "%s: a click on %s opens it: %s" % (menu, last_text, browser.evaluate("location.href")))


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        browser = Browser()
        try:
            browser.open(server.url())
            submit_login(browser, ADMIN, PASSWORD)
            viewport(browser, 1280, 800)
            for menu, entries in MENUS:
                by_keyboard(browser, server, shots, menu, entries)
                by_pointer(browser, server, shots, menu, entries)
            check(not console_errors(browser), "no console error on the menus")
            check(browser.evaluate("document.querySelector('.account a[href*=mysettings]')")
                  is None, "no link to the operator's settings page before it is built")

            # On a phone: the menus fold under "Menu", then each shows its entries.
            viewport(browser, 390, 844)
            browser.open(server.url("agent.list.xsi"))
            check(not menu_open(browser, "menu-objects"), "phone: the menus are folded")
            right = browser.evaluate("(() => { const th = Array.from(document.querySelectorAll("
                                     "'#agents th')).find(t => t.innerText.trim() == 'Host');"
                                     " return th.getBoundingClientRect().right; })()")
            check(right is not None and right <= 390,
                  "phone: the agent list's Host column is in view (right edge %s)" % right)
            browser.screenshot(os.path.join(shots, "agent-list-phone.png"), 390, 844)
            x, y = centre(browser, ".nav-toggle-label")
            mouse(browser, "mousePressed", x, y)
            mouse(browser, "mouseReleased", x, y)
            check(all(menu_open(browser, menu) for menu, _ in MENUS),
                  "phone: Menu shows every menu's entries")
            left = browser.evaluate("document.getElementById('menu-networks')"
                                    ".getBoundingClientRect().left")
            check(left is not None and left < 20, "phone: the menus start at the left (%s)" % left)
            width = browser.evaluate("document.documentElement.scrollWidth")
            check(width <= 390, "phone: the open menus fit the width (%s)" % width)
            browser.screenshot(os.path.join(shots, "menus-phone.png"), 390, 844)
            viewport(browser, 1280, 800)

            # Not found, and a record gone: inside the frame, with the status and a way back.
            for page, status in (("report.nothing.xsi", 404),
                                 ("settings.actionlist_edit.xsi?listid=0", 400)):
                browser.open(server.url("agent.list.xsi"))
                browser.collect()
                browser.evaluate("location.href = %s" % json.dumps(server.url(page)))
                browser.wait_for("Page.loadEventFired")
                check(document_status(browser.collect()) == status,
                      "%s keeps its %d" % (page, status))
                check(browser.evaluate("document.querySelectorAll('.menu').length") == len(MENUS),
                      "%s: shown inside the frame" % page)
                back = browser.evaluate("document.getElementById('error-back').href")
                check(back == server.url("agent.list.xsi"),
                      "%s: the way back leads to the page before: %s" % (page, back))
            browser.screenshot(os.path.join(shots, "page-error.png"), 1280, 800)

            # An operator who may only read networks sees only what he may open.
            browser.open(server.url("logout.xsi"))
            browser.open(server.url())
            submit_login(browser, WATCHER, "Watch-Pass1")
            shown = browser.evaluate("Array.from(document.querySelectorAll('.menu'))"
                                     ".filter(m => getComputedStyle(m).display != 'none')"
                                     ".map(m => m.id)")
            # His own settings and home page are every operator's, as are the log search and
            # the help.
            check(shown == ["menu-networks", "menu-settings", "menu-operators", "menu-help"],
                  "the watcher's menus: %s" % shown)
            texts = browser.texts("#menu-settings .menu-list a")
            check(texts == ["Log search by host"], "the watcher's settings entries: %s" % texts)
            texts = browser.texts("#menu-networks .menu-list a")
            check(texts == [text for text, _ in MENUS[0][1]],
                  "the watcher's network entries: %s" % texts)
            texts = browser.texts("#menu-operators .menu-list a")
            check(texts == ["My settings", "My home page"],
                  "the watcher's operator entries: %s" % texts)
        finally:
            browser.close()
        status, _, body = curl(server.url("report.list.xsi"))
        check(status == "HTTP/1.1 302 Moved", "no session: the login page first: " + status)
        status, _, body = curl(server.url("img/nothing.gif"))
        check(status == "HTTP/1.1 404 Not Found" and body == "",
              "a missing file stays a bare 404: %s %r" % (status, body[:80]))
        server.stop()
    if failures:
        sys.exit(1)
    print("menus: all checks passed")


if __name__ == "__main__":
    main()
