#!/usr/bin/python3
"""The alarm action-list pages in a real browser: headless Chromium over the DevTools protocol
against `orvanta -d` in a private root folder. Logs in as the default administrator, makes two
lists through the list form (one named "<b>x</b>", one made the default), and opens the list
of lists, the list view, the list form and the delete confirmation: the odd name shows
literally and makes no b element, the default list's confirmation shows the refusal, and no
page logs a console error or a failed request. Screenshots (1280x800, the list of lists also
at 390x844) go to the folder given as the second argument.

Usage: actionlist_browser.py <folder of the built orvanta> <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

ODD_NAME = "<b>x</b>"

def store_list(browser, server, name, description, make_default):
    """Fills the new-list form and stores it; the browser ends on the stored list's view."""
    browser.open(server.url("settings.actionlist_new.xsi"))
    browser.evaluate(
        "document.getElementById('txtName').value = %s;"
        "document.getElementById('txtDescription').value = %s;"
        "document.getElementById('chkDefault').checked = %s;"
        "document.querySelector('input[name=btnStore]').click();"
        % (json.dumps(name), json.dumps(description), "true" if make_default else "false"))
    browser.wait_for("Page.loadEventFired")
    return browser.evaluate("new URLSearchParams(location.search).get('listid')")


def main():
    shots = screenshot_folder(2)
    with OrvantaServer(sys.argv[1]) as server:
        with logged_in(server) as browser:
            odd = store_list(browser, server, ODD_NAME, "shown as typed", False)
            check(odd is not None and odd.isdigit(), "the store leads to the list view: %r" % odd)
            check(browser.evaluate("location.pathname") == "/settings.actionlist_edit.xsi",
                  "on the list view: " + str(browser.evaluate("location.href")))
            check(browser.evaluate("document.getElementById('listname').textContent") == ODD_NAME,
                  "the list view shows the name literally")
            check(browser.evaluate("document.querySelectorAll('main b').length") == 0,
                  "the name makes no b element on the list view")
            check(browser.evaluate("document.querySelectorAll('#actions tbody tr').length") == 0,
                  "a new list has no actions")
            browser.screenshot(os.path.join(shots, "actionlist-view.png"), 1280, 800)
            check_clean(browser, "list view")

            night = store_list(browser, server, "Night shift", "after hours", True)
            check(browser.evaluate("document.body.innerText.includes('Default')"),
                  "the stored default list is marked")
            check_clean(browser, "default list view")

            browser.open(server.url("settings.actionlist.xsi"))
            names = browser.evaluate(
                "Array.from(document.querySelectorAll('#actionlists tbody td.name a'))"
                ".map(a => a.textContent)") or []
            check(ODD_NAME in names and "Night shift" in names, "the lists: %s" % names)
            check(browser.evaluate("document.querySelectorAll('#actionlists b').length") == 0,
                  "the name makes no b element on the list of lists")
            default_rows = browser.evaluate(
                "Array.from(document.querySelectorAll('#actionlists tbody tr'))"
                ".filter(r => r.innerText.includes('Default')"
                " && !r.innerText.includes('Make default'))"
                ".map(r => r.querySelector('td.name').innerText)") or []
            check(default_rows == ["Night shift"], "one default row: %s" % default_rows)
            browser.screenshot(os.path.join(shots, "actionlist.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "actionlist-phone.png"), 390, 844)
            check_clean(browser, "list of lists")

            browser.open(server.url(
                "settings.actionlist_settings.xsi?listid=%s&lasturl=settings.actionlist.xsi" % odd))
            check(browser.evaluate("document.getElementById('txtName').value") == ODD_NAME,
                  "the form holds the name as typed")
            browser.screenshot(os.path.join(shots, "actionlist-form.png"), 1280, 800)
            check_clean(browser, "list form")

            browser.open(server.url(
                "settings.actionlistconfirmremove.xsi?listid=%s&lasturl=settings.actionlist.xsi"
                "&nexturl=settings.deletelist.xsi%%3Flistid%%3D%s" % (odd, odd)))
            check(browser.evaluate("document.getElementById('listname').textContent") == ODD_NAME,
                  "the confirmation names the list literally")
            check(browser.evaluate("document.querySelectorAll('main b').length") == 0,
                  "the name makes no b element on the confirmation")
            browser.screenshot(os.path.join(shots, "actionlist-confirm.png"), 1280, 800)
            check_clean(browser, "confirmation")

            browser.open(server.url(
                "settings.actionlistconfirmremove.xsi?listid=%s&lasturl=settings.actionlist.xsi"
                % night))
            text = browser.evaluate("document.body.innerText") or ""
            check("Illegal to remove the default actionlist" in text,
                  "the default list's confirmation refuses")
            browser.screenshot(os.path.join(shots, "actionlist-confirm-default.png"), 1280, 800)
            check_clean(browser, "refused confirmation")

            # The confirmed delete leads back to the lists, without the deleted one.
            browser.open(server.url(
                "settings.actionlistconfirmremove.xsi?listid=%s&lasturl=settings.actionlist.xsi"
                "&nexturl=settings.deletelist.xsi%%3Flistid%%3D%s" % (odd, odd)))
            browser.evaluate("document.getElementById('confirm').click()")
            browser.wait_for("Page.loadEventFired")
            check(browser.evaluate("location.pathname") == "/settings.actionlist.xsi",
                  "the delete leads to the lists")
            names = browser.evaluate(
                "Array.from(document.querySelectorAll('#actionlists tbody td.name a'))"
                ".map(a => a.textContent)") or []
            check(ODD_NAME not in names, "the deleted list is gone: %s" % names)
            check_clean(browser, "after the delete")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
