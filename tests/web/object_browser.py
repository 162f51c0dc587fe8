#!/usr/bin/python3
"""The host pages in headless Chromium (the shared Browser) against `orvanta -d` on a settings
fixture: the host list with the fixture's hosts and their status words (one switched off), the information page of a host with its agents, and the edit form of a
new host with its choices. Fails on a console error or a failed request. Screenshots
(1280x800, and 390x844 for the list) go to the folder given third.

Usage: object_browser.py <folder of the built orvanta> <the built settings_fixture>
                         <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

LONG = "a-host-with-a-rather-long-name-for-the-list"
FIXTURE = {
    "networks": [{"name": "lan"}],
    "operators": [],
    "groups": [{"name": "watch", "operators": []}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "watch",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp"},
                          {"kind": "TSMTPPlugin", "name": "smtp-off", "active": False}]},
              {"name": LONG, "address": "127.0.0.1", "network": "lan", "group": "watch",
               "agents": [{"kind": "TSMTPPlugin", "name": "mail"}]},
              {"name": "db1", "address": "127.0.0.1", "network": "lan", "group": "watch",
               "active": False, "agents": []}],
}


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("object.list.xsi?sort=-1"))
            names = browser.texts("#hosts td.name")
            check(names == ["web1", LONG, "db1"], "the fixture's hosts: %s" % names)
            words = browser.texts("#hosts td:first-child")
            # The hosts' tests may have run by now: any status word, but always a word.
            check(len(words) == 3 and all(w.startswith("Status: ") for w in words[:2])
                  and words[2] == "This object is deactivated",
                  "the status words: %s" % words)
            browser.screenshot(os.path.join(shots, "object-list.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "object-list-phone.png"), 390, 844)
            check_clean(browser, "host list")

            browser.evaluate("Array.from(document.querySelectorAll('#hosts td.name a'))"
                             ".find(a => a.innerText.trim() == 'web1').click()")
            browser.wait_for("Page.loadEventFired")
            check(browser.evaluate("document.querySelector('h1').innerText") == "Host web1",
                  "the info page's title")
            agents = browser.texts("#agents td.name")
            check(sorted(agents) == ["smtp", "smtp-off"], "the host's agents: %s" % agents)
            check("This agent is deactivated" in browser.texts("#agents td:first-child"),
                  "the switched-off agent says so")
            check("Deactivate" in browser.texts("#activate"), "the info page offers Deactivate")
            browser.screenshot(os.path.join(shots, "object-info.png"), 1280, 800)
            check_clean(browser, "info page")

            browser.open(server.url("object.new.xsi?lasturl=object.list.xsi"))
            check(browser.evaluate("document.querySelector('h1').innerText") == "New host",
                  "the form of a new host")
            check(browser.evaluate("document.getElementById('chkActive').checked") is True,
                  "a new host is active")
            networks = browser.texts("#lstNetworks option")
            check(networks == ["lan"], "the networks offered: %s" % networks)
            check("watch" in browser.texts("#lstAlarmGroups option"), "the groups offered")
            check(browser.evaluate("document.getElementById('lstRestartLists').value") == "0",
                  "no restart list preselected")
            browser.screenshot(os.path.join(shots, "object-edit.png"), 1280, 800)
            check_clean(browser, "edit form")
        stop_server(server)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
