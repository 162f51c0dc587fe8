#!/usr/bin/python3
"""The administration, log search, task list, setup guide, command line, documentation search
and information pages in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture with one host. Switches testing off and on again, finds those switches'
messages in the log search, makes a task list through its form, runs a command line, searches
the documentation, reads the version on the about page, follows setup guide 0 from the home
page to its step on the program settings page (the guide highlighted there), and last shuts
the server down with both confirmations: it ends by itself with 0, its settings written and
the shutdown logged. Fails on a console error or a failed request. Screenshots (1280x800) go
to the folder given third.

Usage: admin_browser.py <folder of the built orvanta> <the built settings_fixture>
                        <screenshot folder>"""

import json
import os
import subprocess
import sys
import time

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

TASK_LIST = "Night <checks>"
# Every right but the own-objects limit: the default administrator has no task-list right.
BOSS, BOSS_PASSWORD = "Boss", "Boss-Pass1"
FIXTURE = {
    "operators": [{"name": BOSS, "password": BOSS_PASSWORD, "rights": 0xFFFFF & ~0x80}],
    "groups": [{"name": "bosses", "operators": [BOSS]}],
    "networks": [{"name": "lan"}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TPingPlugin", "name": "ping", "active": False}]}],
}


def fill(browser, fields, button):
    """Sets the form's fields by id and presses the button (by id); waits for the next page."""
    script = "".join("document.getElementById(%s).value = %s;" % (json.dumps(k), json.dumps(v))
                     for k, v in fields.items())
    browser.evaluate(script + "document.getElementById(%s).click();" % json.dumps(button))
    browser.wait_for("Page.loadEventFired")


def click(browser, selector):
    """Follows a link of the page, as a click inside the interface does."""
    browser.evaluate("document.querySelector(%s).click()" % json.dumps(selector))
    browser.wait_for("Page.loadEventFired")


def tick(browser, *boxes):
    browser.evaluate("".join("document.getElementById(%s).checked = true;" % json.dumps(box)
                             for box in boxes))


def text_of(browser, selector):
    return browser.evaluate("(document.querySelector(%s) || {}).innerText || ''"
                            % json.dumps(selector)) or ""


def path(browser):
    return browser.evaluate("location.pathname")


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server, BOSS, BOSS_PASSWORD) as browser:
            # Administration: testing off, then on again; each state shows.
            click(browser, "#menu-settings a[href='settings.admin.xsi']")
            check(path(browser) == "/settings.admin.xsi", "the menu opens the administration")
            check(text_of(browser, "#status-tests") == "Enabled", "testing starts enabled")
            tick(browser, "chkToggleTests")
            fill(browser, {}, "btnSwitches")
            check(text_of(browser, "#status-tests") == "Disabled",
                  "testing switched off: %r" % text_of(browser, "#status-tests"))
            browser.screenshot(os.path.join(shots, "admin.png"), 1280, 800)
            tick(browser, "chkToggleTests")
            fill(browser, {}, "btnSwitches")
            check(text_of(browser, "#status-tests") == "Enabled", "testing switched on again")
            check(text_of(browser, "#status-actions") == "Enabled"
                  and text_of(browser, "#status-stat") == "Enabled",
                  "actions and storage untouched")
            check_clean(browser, "administration")

            # The log search finds the two switches' messages, newest first.
            click(browser, "#menu-settings a[href='settings.logsearch.xsi']")
            fill(browser, {"txtSearch": "all testing"}, "btnSearch")
            rows = browser.texts("#results tbody td:last-child")
            check(rows == ["System administrator has enabled all testing",
                           "System administrator has disabled all testing"],
                  "the log search's rows: %s" % rows)
            check(browser.texts("#result-pages a") == ["\u00bb1\u00ab"],
                  "one marked page link: %s" % browser.texts("#result-pages a"))
            browser.screenshot(os.path.join(shots, "logsearch.png"), 1280, 800)
            check_clean(browser, "log search")

            # A task list made through its form; a refused form first keeps what was typed.
            click(browser, "#menu-settings a[href='settings.tasklist.xsi']")
            click(browser, "a[href^='settings.tasklist_new.xsi']")
            browser.evaluate("document.querySelector('input[name=btnStore]').id = 'btnStore'")
            fill(browser, {"txtName": TASK_LIST, "txtTimeLimit": "150"}, "btnStore")
            check(text_of(browser, "#settings-error") == "Invalid time limit specified",
                  "a time limit above 99 is refused: %r" % text_of(browser, "#settings-error"))
            check(browser.evaluate("document.getElementById('txtName').value") == TASK_LIST,
                  "the refused form keeps the name")
            browser.evaluate("document.querySelector('input[name=btnStore]').id = 'btnStore'")
            fill(browser, {"txtTimeLimit": "12"}, "btnStore")
            names = browser.texts("#tasklists tbody td.name")
            check(names == [TASK_LIST], "the task list shows: %s" % names)
            browser.screenshot(os.path.join(shots, "tasklists.png"), 1280, 800)
            check_clean(browser, "task lists")

            # The command line.
            click(browser, "#menu-settings a[href='settings.debug.xsi']")
            fill(browser, {"txtCmd": "help"}, "btnRun")
            result = text_of(browser, "#debug-result")
            check("dump-syslog" in result and "Orvanta CLI 1.0 ok" in result,
                  "the command line's help: %r" % result[:200])
            browser.screenshot(os.path.join(shots, "debug.png"), 1280, 800)
            check_clean(browser, "command line")

            # The documentation search refuses one letter; the about page names the version.
            click(browser, "#menu-help a[href='settings.search.xsi']")
            fill(browser, {"txtKeywords": "a"}, "btnDocSearch")
            check(text_of(browser, "#search-error") != "", "one letter is too short")
            check_clean(browser, "documentation search")
            click(browser, "#menu-help a[href='settings.about.xsi']")
            check(text_of(browser, "#program-version") == "2.1",
                  "the about page's version: %r" % text_of(browser, "#program-version"))
            browser.screenshot(os.path.join(shots, "about.png"), 1280, 800)
            click(browser, "a[href='settings.credits.xsi']")
            check("libcurl" in text_of(browser, "#credits"), "the credits page")
            check_clean(browser, "about and credits")

            # Setup guide 0 from the home page: its start, then its first step's link to the
            # program settings, where the guide's next step highlights the fields.
            browser.open(server.url("index.xsi"))
            click(browser, "#menu-help a[href='settings.wizard.xsi?s=0']")
            check(path(browser) == "/index.xsi", "the guide's choice leads home")
            click(browser, "#setup-guide a[href='settings.wizard.xsi?s=0']")
            info = text_of(browser, "#setup-guide .guide-info")
            check("Program settings" in info, "guide 0 introduces itself: %r" % info)
            click(browser, "#setup-guide .guide-info a[href^='settings.wizard.xsi?s=0']")
            click(browser, "#setup-guide .guide-info a[href='settings.tavrix.xsi']")
            check(path(browser) == "/settings.tavrix.xsi", "step 0 opens the program settings")
            check(browser.evaluate("document.getElementById('setup-guide')"
                                   ".classList.contains('guide-highlight')"),
                  "step 1 highlights the fields it names")
            info = text_of(browser, "#setup-guide .guide-info")
            check("highlighted fields" in info, "step 1's text: %r" % info)
            browser.screenshot(os.path.join(shots, "setup-guide-step1.png"), 1280, 800)
            check_clean(browser, "setup guide")

            # Last: the shutdown with both confirmations. The server ends by itself.
            settings = os.path.join(server.root, "settings.kvd")
            before = os.stat(settings).st_mtime_ns if os.path.exists(settings) else 0
            click(browser, "#menu-settings a[href='settings.admin.xsi']")
            tick(browser, "chkShutdown1", "chkShutdown2")
            browser.evaluate("document.getElementById('btnShutdown').click()")
            try:
                server.exit_code = server.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                server.exit_code = None
            check(server.exit_code == 0, "the server ends by itself with 0: %s"
                  % server.exit_code)
            after = os.stat(settings).st_mtime_ns if os.path.exists(settings) else 0
            check(after > before, "settings.kvd is written at the shutdown")
            check("System administrator initiated shutdown" in server.system_log(),
                  "the shutdown is in the system log")
        stop_server(server)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
