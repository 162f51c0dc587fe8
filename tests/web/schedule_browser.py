#!/usr/bin/python3
"""The schedule pages in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture with one host. Makes an operator schedule through its form, gives it two
blocks and a rule through the block editor, and a maintenance window for the host, and checks
what each page shows: the schedule and the window in the list's tables, the blocks with their
dates, the rule's days, hours and operator, the window's object and downtime. Fails on a
console error or a failed request. Screenshots (1280x800, the list also at 390x844) go to the
folder given third.

Usage: schedule_browser.py <folder of the built orvanta> <the built settings_fixture>
                           <screenshot folder>"""

import json
import os
import sys

from login_end_to_end import ADMIN
from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

SCHEDULE = "Night <shift>"
HOST = "routers"
FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [{"name": HOST, "address": "127.0.0.1", "network": "lan", "agents": []}],
}


def fill(browser, fields, submit="btnStore"):
    """Sets the form's fields by id and presses its button; waits for the next page."""
    script = "".join("document.getElementById(%s).value = %s;" % (json.dumps(k), json.dumps(v))
                     for k, v in fields.items())
    browser.evaluate(script + "document.querySelector('input[name=%s]').click();" % submit)
    browser.wait_for("Page.loadEventFired")


def click(browser, selector):
    """Follows a link of the page, as a click inside the interface does."""
    browser.evaluate("document.querySelector(%s).click()" % json.dumps(selector))
    browser.wait_for("Page.loadEventFired")


def text(browser):
    return browser.evaluate("document.body.innerText") or ""


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            # The menu leads to the list; its button to the form.
            click(browser, "#menu-settings a[href='settings.schedule_list.xsi']")
            check(browser.evaluate("location.pathname") == "/settings.schedule_list.xsi",
                  "the menu opens the schedule list")
            click(browser, "a[href^='settings.schedule_new.xsi']")
            fill(browser, {"txtName": SCHEDULE, "txtActiveStart1": "2030-01-07",
                           "txtActiveStop1": "2030-01-06"})
            check("Active start date must be less then or equal to active stop date"
                  in text(browser), "a stop before the start is refused")
            check(browser.evaluate("document.getElementById('txtName').value") == SCHEDULE,
                  "the refused form keeps the name")
            fill(browser, {"txtActiveStop1": "2030-01-20"})
            check(browser.texts("#schedules tbody td.name") == [SCHEDULE],
                  "the list names the schedule: %s" % browser.texts("#schedules tbody td.name"))
            check("2030-01-07 -- 2030-01-20" in text(browser), "the list shows the period")
            check_clean(browser, "list with a schedule")

            click(browser, "#schedules td.name a")
            check(browser.evaluate("document.getElementById('schedulename').textContent")
                  == SCHEDULE, "the editor names the schedule")
            for length in ("2", "5"):
                click(browser, "a[href^='settings.schedule_addblock.xsi']")
                fill(browser, {"txtBlockLength": length})
            click(browser, "a[href^='settings.schedule_addblock.xsi']")
            fill(browser, {"txtBlockLength": "8"})
            check("Total block length can't exceed the length of the schedule (14 days)"
                  in text(browser), "a block past the period's end is refused")
            fill(browser, {}, "btnCancel")
            titles = browser.texts("#blocks tbody td.blocktitle")
            check(titles == ["Mon, 07 Jan - Tue, 08 Jan", "Wed, 09 Jan - Sun, 13 Jan"],
                  "the blocks show their dates: %s" % titles)
            click(browser, "#blocks tbody tr:first-child a[href^='settings.schedule_addrule.xsi']")
            browser.evaluate(
                "document.querySelectorAll('input[name=chkDay]').forEach(b => "
                "b.checked = b.value == '2' || b.value == '8');"
                "const list = document.getElementById('lstOperator');"
                "Array.from(list.options).forEach(o => o.selected = o.text == %s);"
                % json.dumps(ADMIN))
            fill(browser, {"txtTimeFrom": "08:00", "txtTimeTo": "17:00"})
            rules = browser.texts("#blocks tbody td.rules")
            check(len(rules) == 2 and "Days: Mon,Wed" in rules[0]
                  and "Hours: 08:00 to 17:00" in rules[0]
                  and "Operator(s): " + ADMIN in rules[0],
                  "the first block shows its rule: %s" % rules)
            browser.screenshot(os.path.join(shots, "schedule-editor.png"), 1280, 800)
            check_clean(browser, "block editor")

            browser.open(server.url("settings.schedule_list.xsi"))
            click(browser, "a[href^='settings.maint_new.xsi']")
            browser.evaluate(
                "const objects = document.getElementById('lstObjects');"
                "Array.from(objects.options).forEach(o => o.selected = o.text == %s);"
                % json.dumps(HOST))
            fill(browser, {"txtMainTime": "22:00", "txtDowntimeH": "1", "txtDowntimeM": "30",
                           "txtMainDate": "2030-02-01"})
            check(browser.evaluate("location.pathname") == "/settings.schedule_list.xsi",
                  "the window's store leads to the list: %s" % text(browser)[:300])
            check(browser.texts("#maintenance tbody td.objects") == [HOST],
                  "the list shows the window's object: %s"
                  % browser.texts("#maintenance tbody td.objects"))
            check(browser.texts("#maintenance tbody td.downtime") == ["1h 30m"],
                  "the list shows the downtime")
            browser.screenshot(os.path.join(shots, "schedule-list.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "schedule-list-phone.png"), 390, 844)
            check_clean(browser, "list with a window")
            click(browser, "a[href^='settings.maint_edit.xsi']")
            check(browser.evaluate("document.getElementById('txtMainDate').value")
                  == "2030-02-01", "the window's form shows its date")
            selected = browser.evaluate(
                "Array.from(document.getElementById('lstObjects').selectedOptions)"
                ".map(o => o.text).join(',')")
            check(selected == HOST, "the window's form marks its object: %r" % selected)
            check_clean(browser, "window form")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
