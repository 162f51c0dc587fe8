#!/usr/bin/python3
"""The scheduled-event pages in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture with two hosts and their agents. Opens the kind choice from the menu and the
form of each kind, makes a trigger event through both steps of its object and agent choice,
shows a repeating mail event again after a failed check with the posted values kept, and finds
the events in the list's events table. With a schedule and a maintenance window made too, the
list with all three tables filled is shot at 1280x800 and 390x844 into the folder given third.
Fails on a console error or a failed request.

Usage: scheduled_event_browser.py <folder of the built orvanta> <the built settings_fixture>
                                  <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from schedule_browser import click, fill, text
from web_checks import check, check_clean

FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TPingPlugin", "name": "ping", "active": False},
                          {"kind": "THTTPPlugin", "name": "http", "active": False}]},
              {"name": "db1", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TPingPlugin", "name": "db ping", "active": False}]}],
}

# Each kind's word and a field only its form shows.
KINDS = [("mail", "txtMailContent"), ("sms", "txtSMSContent"), ("pagegate", "txtPGContent"),
         ("report", "txtFTPHost"), ("trigger", "btnChooseObject"),
         ("calcuptimestat", "btnType"), ("httpgetpost", "txtProxyPort"),
         ("execssh", "chkTelnet"), ("execwin", "txtParams"), ("wakeon", "txtMAC"),
         ("netsend", "txtNetSendContent"), ("service_start", "txtService"),
         ("service_stop", "txtService"), ("service_pause", "txtService"),
         ("service_continue", "txtService"), ("service_restart", "txtService"),
         ("cleareventlog", "txtLogname")]


def press(browser, selector):
    """Presses a button of the form; waits for the next page."""
    browser.evaluate("document.querySelector(%s).click()" % json.dumps(selector))
    browser.wait_for("Page.loadEventFired")


def choose(browser, select, option):
    """Selects the option of that text in the select with the id."""
    browser.evaluate("const s = document.getElementById(%s);"
                     "Array.from(s.options).forEach(o => o.selected = o.text == %s);"
                     % (json.dumps(select), json.dumps(option)))


def value(browser, field):
    return browser.evaluate("document.getElementById(%s).value" % json.dumps(field))


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            # The menu leads to the kind choice, which offers every kind.
            click(browser, "#menu-settings a[href='settings.schedule_newevent.xsi']")
            words = browser.evaluate("Array.from(document.getElementById('lstEventType')"
                                     ".options).map(o => o.value)")
            check(sorted(words) == sorted(k for k, _ in KINDS),
                  "the choice offers the kinds: %s" % words)
            choose(browser, "lstEventType", "Send mail")
            fill(browser, {}, "btnNext")
            check(browser.evaluate("document.getElementById('txtMailContent') != null"),
                  "the choice leads to the mail form")
            for word, field in KINDS:
                browser.open(server.url("settings.schedule_eventproperties.xsi?lstEventType="
                                        + word))
                check(browser.evaluate("document.getElementById(%s) != null"
                                       " || document.querySelector('[name=%s]') != null"
                                       % (json.dumps(field), field)),
                      "the %s form shows %s" % (word, field))
            check_clean(browser, "the forms")

            # A trigger event: the object, then its agent, then the store.
            browser.open(server.url("settings.schedule_eventproperties.xsi?lstEventType=trigger"))
            press(browser, "#btnChooseObject")
            objects = browser.evaluate("Array.from(document.getElementById('param1').options)"
                                       ".map(o => o.text)")
            check(objects == ["web1", "db1"], "the first step lists the hosts: %s" % objects)
            choose(browser, "param1", "web1")
            press(browser, "#btnShowAgents")
            agents = browser.evaluate("Array.from(document.getElementById('param2').options)"
                                      ".map(o => o.text)")
            check(sorted(agents) == ["http", "ping"], "the second step lists its agents: %s"
                  % agents)
            choose(browser, "param2", "ping")
            fill(browser, {"txtEventDate": "2030-03-01", "txtEventTime": "06:30"})
            check(browser.evaluate("location.pathname") == "/settings.schedule_list.xsi",
                  "the trigger event is stored: %s" % text(browser)[:300])
            click(browser, "#events a[href^='settings.schedule_editevent.xsi']")
            check(browser.evaluate("document.getElementById('target-name').innerText.trim()")
                  == "web1 \u00b7 ping", "the event names its agent: %s"
                  % browser.evaluate("document.getElementById('target-name').innerText"))

            # A repeating mail event refused, then stored.
            browser.open(server.url("settings.schedule_eventproperties.xsi?lstEventType=mail"))
            browser.evaluate("document.querySelector('input[name=chkDay][value=\"2\"]')"
                             ".checked = true;")
            fill(browser, {"txtRecipent": "ops@example.com", "txtHours": "8:00",
                           "txtMailContent": "Weekly <check>"})
            check("Invalid time in day entered (HH:MM), separate entries with comma"
                  in text(browser), "a bad hour is refused")
            check(value(browser, "txtRecipent") == "ops@example.com"
                  and value(browser, "txtHours") == "8:00"
                  and value(browser, "txtMailContent") == "Weekly <check>"
                  and browser.evaluate("document.querySelector('input[name=chkDay]"
                                       "[value=\"2\"]').checked"),
                  "the refused form keeps what was entered")
            fill(browser, {"txtHours": "08:00"})
            check(browser.evaluate("location.pathname") == "/settings.schedule_list.xsi",
                  "the mail event is stored: %s" % text(browser)[:300])
            kinds = browser.texts("#events tbody td:first-child")
            check(sorted(k.split(" ")[0] for k in kinds) == ["Send", "Trigger"],
                  "the events table lists both events: %s" % kinds)
            check("Mon" in " ".join(browser.texts("#events tbody td:nth-child(2)")),
                  "the events table shows the weekday")
            check_clean(browser, "events")

            # A schedule and a window, so that all three tables show.
            click(browser, "a[href^='settings.schedule_new.xsi']")
            fill(browser, {"txtName": "night", "txtActiveStart1": "2030-01-07"})
            browser.open(server.url("settings.maint_new.xsi"))
            fill(browser, {"txtMainTime": "22:00", "txtDowntimeH": "1",
                           "txtMainDate": "2030-02-01"})
            counts = [browser.evaluate("document.querySelectorAll('#%s tbody tr').length" % t)
                      for t in ("schedules", "maintenance", "events")]
            check(counts == [1, 1, 2], "the three tables are filled: %s" % counts)
            browser.screenshot(os.path.join(shots, "schedule-list-events.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "schedule-list-events-phone.png"), 390, 844)
            check_clean(browser, "the schedule list")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
