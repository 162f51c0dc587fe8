#!/usr/bin/python3
"""The single-action pages in a real browser: headless Chromium over the DevTools protocol
against `orvanta -d` in a private root folder. On a new list it opens the kind chooser, adds a
mail action with only "operator group" ticked at alarm 1, mail actions at 2 and 4 and a list
reset at 3, and reads the list view: the kind and recipients, the position cell of alarm 2
(bold "2", italic "(5,8,11...)") and "--" behind the reset. Then it stores an HTTP and an
SNMP set action through their forms and opens their edit forms: every field as stored, the
password and the community only as "******". A refused Wake-on-LAN form shows its message.
No page may log a console error or a failed request. Screenshots (1280x800) go to the folder
given as the second argument.

Usage: action_browser.py <folder of the built orvanta> <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean


def submit(browser, button):
    """Clicks the form's button by name and waits for the next page."""
    browser.evaluate("document.querySelector('input[name=%s]').click();" % button)
    browser.wait_for("Page.loadEventFired")


def fill(browser, values):
    """Sets text fields and selects by id, check boxes and radio buttons by id to a bool."""
    script = ""
    for field, value in values.items():
        if isinstance(value, bool):
            script += "document.getElementById(%s).checked = %s;" % (
                json.dumps(field), "true" if value else "false")
        else:
            script += "document.getElementById(%s).value = %s;" % (
                json.dumps(field), json.dumps(value))
    browser.evaluate(script)


def add_action(browser, server, list_id, kind, values):
    """Opens the empty form of the kind, fills it and stores it."""
    browser.open(server.url("settings.newaction2.xsi?listid=%s&lasturl=&lstActiontype=%s"
                            % (list_id, kind)))
    fill(browser, values)
    submit(browser, "btnStore")


def value_of(browser, field):
    return browser.evaluate("document.getElementById(%s).value" % json.dumps(field))


def main():
    shots = screenshot_folder(2)
    with OrvantaServer(sys.argv[1]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("settings.actionlist_new.xsi"))
            fill(browser, {"txtName": "Escalation", "txtDescription": "night"})
            submit(browser, "btnStore")
            list_id = browser.evaluate("new URLSearchParams(location.search).get('listid')")
            check(list_id is not None and list_id.isdigit(), "a new list: %r" % list_id)
            list_view = server.url("settings.actionlist_edit.xsi?listid=%s" % list_id)

            # The kind chooser offers the sixteen kinds and leads to the chosen kind's form.
            browser.open(server.url("settings.newaction1.xsi?listid=%s&lasturl=%s"
                                    % (list_id, "settings.actionlist.xsi")))
            kinds = browser.evaluate(
                "Array.from(document.querySelectorAll('#lstActiontype option'))"
                ".map(o => o.value)") or []
            check(len(kinds) == 16 and "httpgetpost" in kinds and "snmp_set" in kinds,
                  "the chooser's kinds: %s" % kinds)
            browser.screenshot(os.path.join(shots, "action-kinds.png"), 1280, 800)
            check_clean(browser, "kind chooser")
            fill(browser, {"lstActiontype": "mail"})
            submit(browser, "btnNext")
            check(browser.evaluate("document.getElementById('kindname').textContent")
                  == "Send mail", "the chooser leads to the mail form")
            check(value_of(browser, "txtOrder") == "1", "a new list offers alarm 1")
            check(browser.evaluate("document.getElementById('chkSendGroup').checked") is True,
                  "the operator group is ticked on a new form")
            fill(browser, {"chkSendOperator": False, "chkShortMsg": False,
                           "txtMailRecipent": ""})
            submit(browser, "btnStore")
            check(browser.evaluate("location.pathname") == "/settings.actionlist_edit.xsi",
                  "the store leads to the list view")
            check_clean(browser, "mail form")

            for kind, order in (("mail", "2"), ("mail", "4"), ("restartlist", "3")):
                add_action(browser, server, list_id, kind, {"txtOrder": order})
            browser.open(list_view)
            rows = browser.evaluate(
                "Array.from(document.querySelectorAll('#actions tbody tr')).map(r => ["
                "r.cells[0].innerText.trim(), r.cells[1].innerText.trim(),"
                "r.cells[2].textContent,"
                "(r.cells[0].querySelector('b') || {}).textContent,"
                "(r.cells[0].querySelector('i') || {}).textContent])") or []
            check(len(rows) == 4, "four actions: %s" % rows)
            if len(rows) == 4:
                check(rows[0][1] == "Send mail" and rows[0][2] == " to operator group",
                      "the first action: %s" % rows[0])
                check(rows[1][3] == "2" and rows[1][4] == "(5,8,11...)",
                      "alarm 2 comes round again: %s" % rows[1])
                check(rows[2][1] == "List reset", "the reset at 3: %s" % rows[2])
                check(rows[3][0] == "--", "behind the reset: %s" % rows[3])
            browser.screenshot(os.path.join(shots, "action-list-view.png"), 1280, 800)
            check_clean(browser, "list view")

            # An HTTP and an SNMP set action, stored and opened again.
            add_action(browser, server, list_id, "httpgetpost", {
                "txtOrder": "5", "txtURL": "http://127.0.0.1/hook", "btnType2": True,
                "txtPort": "8080", "chkSSL": True, "txtParameters": "a=1\nb=<2>",
                "txtUsername": "hook", "txtPassword": "s3cret", "txtProxyServer": "proxy",
                "txtProxyPort": "3128"})
            add_action(browser, server, list_id, "snmp_set", {
                "txtOrder": "6", "txtHost": "switch", "txtCommunity": "private",
                "txtOID": "1.3.6.1.2.1.1.5.0", "txtValue": "core", "lstSyntaxType": "4"})
            browser.open(list_view)
            links = browser.evaluate(
                "Array.from(document.querySelectorAll('#actions tbody tr td:nth-child(2) a'))"
                ".map(a => [a.textContent, a.href])") or []
            edit = {name: href for name, href in links}
            check("HTTP GET/POST request" in edit and "SNMP Set" in edit,
                  "the stored kinds: %s" % [name for name, _ in links])

            browser.open(edit.get("HTTP GET/POST request", list_view))
            expected = {"txtURL": "http://127.0.0.1/hook", "txtPort": "8080",
                        "txtParameters": "a=1\nb=<2>", "txtUsername": "hook",
                        "txtPassword": "******", "txtProxyServer": "proxy",
                        "txtProxyPort": "3128"}
            for field, value in expected.items():
                check(value_of(browser, field) == value,
                      "HTTP form %s: %r" % (field, value_of(browser, field)))
            check(browser.evaluate("document.getElementById('btnType2').checked") is True,
                  "the HTTP form marks POST")
            check(browser.evaluate("document.getElementById('chkSSL').checked") is True,
                  "the HTTP form marks SSL")
            check("s3cret" not in (browser.evaluate("document.documentElement.outerHTML") or ""),
                  "the stored password is not in the page")
            browser.screenshot(os.path.join(shots, "action-http-form.png"), 1280, 800)
            check_clean(browser, "HTTP form")

            browser.open(edit.get("SNMP Set", list_view))
            expected = {"txtHost": "switch", "txtCommunity": "******",
                        "txtOID": "1.3.6.1.2.1.1.5.0", "txtValue": "core", "lstSyntaxType": "4"}
            for field, value in expected.items():
                check(value_of(browser, field) == value,
                      "SNMP form %s: %r" % (field, value_of(browser, field)))
            check("private" not in (browser.evaluate("document.documentElement.outerHTML") or ""),
                  "the stored community is not in the page")
            browser.screenshot(os.path.join(shots, "action-snmp-form.png"), 1280, 800)
            check_clean(browser, "SNMP form")

            # A refused form: the message above it, the typed values kept.
            add_action(browser, server, list_id, "wakeon",
                       {"txtOrder": "7", "txtMAC": "00-11-22-33-44-55", "txtRetryCount": "",
                        "txtRetryInterval": "5"})
            check(browser.evaluate("document.getElementById('settings-error').textContent")
                  == "Packet count is required", "the refused form's message")
            check(value_of(browser, "txtMAC") == "00-11-22-33-44-55", "the typed MAC is kept")
            browser.screenshot(os.path.join(shots, "action-refused.png"), 1280, 800)
            check_clean(browser, "refused form")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
