#!/usr/bin/python3
"""The network pages in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture: the network list folded, then unfolded through its links (the host rows
appear); the information page with its hosts; the tree by agent type; the edit form shown
again with "Network name is missing" and the typed texts kept; and the quick-login page 2
with the operator's printed key, the tree without links. Fails on a console error or a failed
request. Screenshots (1280x800, and 390x844 for the list) go to the folder given second.

Usage: network_browser.py <folder of the built orvanta> <the built settings_fixture>
                          <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean, curl

WALL = "wall"
FIXTURE = {
    "networks": [{"name": "lan"}, {"name": "dmz"}],
    "operators": [{"name": WALL, "password": "Wall-Pass1", "rights": 0x100 | 0x200,
                   "mail": "wall@example.org", "quicklogin": True}],
    "groups": [{"name": "watch", "operators": [WALL]}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "watch",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp"}]},
              {"name": "a-host-with-a-rather-long-name-for-the-tree", "address": "127.0.0.1",
               "network": "lan", "group": "watch", "maintenance": True,
               "agents": [{"kind": "TSMTPPlugin", "name": "mail"}]},
              {"name": "db1", "address": "127.0.0.1", "network": "dmz", "group": "watch",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp2", "active": False}]}],
}


# The network list's row of the network "lan".
LAN_ROW = ("Array.from(document.querySelectorAll('tr.tree-network'))"
           ".find(r => r.querySelector('.node-name').innerText.trim() == 'lan')")


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        key = server.keys.get(WALL, "")
        with logged_in(server) as browser:
            browser.open(server.url("network.list.xsi"))
            check(sorted(browser.texts("tr.tree-network .node-name")) == ["dmz", "lan"],
                  "the networks, folded: %s" % browser.texts("tr.tree-network .node-name"))
            check(browser.texts("tr.tree-object") == [], "no host rows while folded")
            browser.screenshot(os.path.join(shots, "network-list-folded.png"), 1280, 800)
            check_clean(browser, "folded list")

            # Unfold lan, then its first host, through the links.
            browser.evaluate(LAN_ROW + ".querySelector('a.toggle').click()")
            browser.wait_for("Page.loadEventFired")
            hosts = browser.texts("tr.tree-object .node-name")
            check("web1" in hosts, "the host rows appear: %s" % hosts)
            browser.evaluate("document.querySelector('tr.tree-object a.toggle[href*=shownode]')"
                             ".click()")
            browser.wait_for("Page.loadEventFired")
            check(len(browser.texts("tr.tree-agent")) >= 1, "an agent row appears")
            browser.screenshot(os.path.join(shots, "network-list.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "network-list-phone.png"), 390, 844)
            check_clean(browser, "unfolded list")

            link = browser.evaluate(LAN_ROW + ".querySelector('.node-name').href")
            browser.open(link)
            check(browser.evaluate("document.querySelector('h1').innerText") == "Network lan",
                  "the info page's title")
            hosts = browser.texts("#hosts td.name")
            check(sorted(hosts) == ["a-host-with-a-rather-long-name-for-the-tree", "web1"],
                  "the info page lists its hosts: %s" % hosts)
            check("Deactivate" in browser.texts("#activate"), "the info page offers Deactivate")
            browser.screenshot(os.path.join(shots, "network-info.png"), 1280, 800)
            check_clean(browser, "info page")

            browser.open(server.url("network.byagent.xsi"))
            types = browser.texts("tr.tree-type td.name")
            check(len(types) == 1 and "SMTP" in types[0], "one agent type: %s" % types)
            browser.evaluate("document.querySelector('tr.tree-type a.toggle').click()")
            browser.wait_for("Page.loadEventFired")
            networks = browser.texts("tr.tree-network .node-name")
            check(sorted(networks) == ["dmz", "lan"], "the type's networks: %s" % networks)
            browser.screenshot(os.path.join(shots, "network-byagent.png"), 1280, 800)
            check_clean(browser, "by agent type")

            browser.open(server.url("network.new.xsi?lasturl=network.list.xsi"))
            browser.evaluate("document.getElementById('txtNetworkName').value = '   ';"
                             "document.getElementById('txtCustomerName').value = 'ACME <Ltd>';"
                             "document.querySelector('form').submit();")
            browser.wait_for("Page.loadEventFired")
            check(browser.evaluate("document.getElementById('form-error').innerText")
                  == "Network name is missing", "the refused form says why")
            check(browser.evaluate("document.getElementById('txtCustomerName').value")
                  == "ACME <Ltd>", "the typed customer name is kept, as text")
            browser.screenshot(os.path.join(shots, "network-edit-refused.png"), 1280, 800)
            check_clean(browser, "refused form")

            browser.open(server.url("autologin.xsi?user=%s&key=%s&page=2" % (WALL, key)))
            check(sorted(browser.texts("tr.tree-network strong")) == ["dmz", "lan"],
                  "quick login shows the networks")
            check("web1" in browser.texts("tr.tree-object td.name"), "and the hosts, unfolded")
            check(browser.evaluate("document.querySelectorAll('#network-tree a').length") == 0,
                  "without links")
            browser.screenshot(os.path.join(shots, "network-quick-login.png"), 1280, 800)
            check_clean(browser, "quick login")
        status, _, _ = curl(server.url("autologin.xsi?user=%s&page=2" % WALL))
        check(status == "HTTP/1.1 403 Forbidden", "quick login without the key: " + status)
        stop_server(server)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
