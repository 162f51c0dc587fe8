#!/usr/bin/python3
"""The program settings page in a real browser: headless Chromium over the DevTools protocol
against `orvanta -d` in a private root folder. Logs in as the default administrator, opens the
form and finds the defaults (refresh 20 seconds, weekly backups on, e-mail paging, the Telnet
prompts, the open IP range, empty secret fields), then stores a SIM PIN, and posts a form
with an alarm delay below its minimum: the page comes back with the message, the values that
were typed, and "******" in the PIN field, never the PIN itself. No page logs a console error
or a failed request. Screenshots (1280x800 and 390x844) go to the folder given as the second
argument.

Usage: program_settings_browser.py <folder of the built orvanta> <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

PIN = "4711"

def value(browser, field):
    return browser.evaluate("document.getElementById(%s).value" % json.dumps(field))


def checked(browser, field):
    return browser.evaluate("document.getElementById(%s).checked" % json.dumps(field))


def fill_and_store(browser, values):
    """Sets the fields (text or selection values) and presses Store."""
    script = "".join("document.getElementById(%s).value = %s;" % (json.dumps(k), json.dumps(v))
                     for k, v in values.items())
    browser.evaluate(script + "document.querySelector('input[name=btnStore]').click();")
    browser.wait_for("Page.loadEventFired")


def main():
    shots = screenshot_folder(2)
    with OrvantaServer(sys.argv[1]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("settings.tavrix.xsi"))
            defaults = {
                "lstRefresh": "20", "lstTavrixBackupInterval": "2", "lstPGIntegration": "2",
                "txtTelnetLogin": "login", "txtTelnetPass": "password",
                "txtTelnetPrompt": ">,$", "txtIPRange": "0.0.0.0 - 255.255.255.255",
                "txtTestInterval": "60", "txtAlarmDelay": "600", "txtAlarmGeneration": "5",
                "txtXMLServerPort": "8081", "txtSyslogServerPort": "514",
                "txtSyslogServerPTTL": "600", "txtGSMPIN": "", "txtODBCPassword": "",
                "txtXMLServerKey": "",
            }
            for field, expected in defaults.items():
                check(value(browser, field) == expected,
                      "default %s: %r" % (field, value(browser, field)))
            check(checked(browser, "chkTavrixBackups"), "backups are on by default")
            for box in ("chkXMLServer", "chkSyslogServer", "chkWinEventLog", "chkODBCLog",
                        "chkSysLog"):
                check(not checked(browser, box), box + " is off by default")
            check(browser.evaluate("document.getElementById('settings-error')") is None,
                  "a fresh form shows no message")
            browser.screenshot(os.path.join(shots, "program-settings.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "program-settings-phone.png"), 390, 844)
            check_clean(browser, "fresh form")

            fill_and_store(browser, {"txtGSMPIN": PIN, "txtLoginNotice": "Welcome"})
            # A good store leads home, which is not built yet (404).
            check(browser.evaluate("location.pathname") != "/settings.tavrix_store.xsi",
                  "a good store does not show the form again")
            browser.collect()

            browser.open(server.url("settings.tavrix.xsi"))
            check(value(browser, "txtGSMPIN") == "******", "a stored PIN shows as the mask")
            check(value(browser, "txtLoginNotice") == "Welcome", "the stored notice is shown")
            fill_and_store(browser, {"txtAlarmDelay": "5", "txtTestInterval": "45",
                                     "txtDefaultSMTP": "<b>mail</b>", "lstRefresh": "60"})
            check(browser.evaluate("location.pathname") == "/settings.tavrix_store.xsi",
                  "a refused store shows the form again")
            message = browser.evaluate(
                "(document.getElementById('settings-error') || {}).textContent") or ""
            check(message == "Minimum value for default alarm delay is 30",
                  "the message: %r" % message)
            check(value(browser, "txtAlarmDelay") == "5", "the typed alarm delay stays")
            check(value(browser, "txtTestInterval") == "45", "the typed test interval stays")
            check(value(browser, "txtDefaultSMTP") == "<b>mail</b>",
                  "the typed server stays literally")
            check(value(browser, "lstRefresh") == "60", "the chosen refresh stays")
            check(value(browser, "txtGSMPIN") == "******", "the PIN field shows the mask")
            html = browser.evaluate("document.documentElement.outerHTML") or ""
            check(PIN not in html, "the PIN never enters the page")
            check(browser.evaluate("document.querySelectorAll('main b').length") == 0,
                  "the typed markup makes no element")
            browser.screenshot(os.path.join(shots, "program-settings-refused.png"), 1280, 800)
            check_clean(browser, "refused form")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
