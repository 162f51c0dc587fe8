#!/usr/bin/python3
"""The removal confirmations, the network scan and the log search in headless Chromium (the
shared Browser) against `orvanta -d` on a settings fixture with one host and one agent. Opens
the host's and the agent's confirmation pages from their pages, starts a scan of two loopback
addresses from the network page and follows it to the finished page, and searches the log for
a failed login typed as a script a moment before: the row shows it literally and the page runs
nothing of it. Fails on a console error or a failed request. Screenshots (1280x800) go to the
folder given third.

Usage: object_store_browser.py <folder of the built orvanta> <the built settings_fixture>
                               <screenshot folder>"""

import json
import os
import sys
import time
import urllib.parse
import urllib.request

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from schedule_browser import click, fill, text
from web_checks import check, check_clean

HOST = "edge <router>"
AGENT = "ping"
SCRIPT = "<script>x</script>"
FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [{"name": HOST, "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TPingPlugin", "name": AGENT, "active": False}]}],
}


def element_text(browser, selector):
    return browser.evaluate("(document.querySelector(%s) || {}).textContent" % json.dumps(selector))


def failed_login(server):
    """A login refused for an operator named like a script (the server logs the name)."""
    body = urllib.parse.urlencode({"txtUsername": SCRIPT, "txtPassword": "wrong"}).encode()
    try:
        urllib.request.urlopen(urllib.request.Request(server.url("login.xsi"), data=body),
                               timeout=30).read()
    except OSError as error:
        check(False, "the failed login was answered: %s" % error)


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        failed_login(server)
        with logged_in(server) as browser:
            # The host's Delete asks first.
            click(browser, "#menu-objects a[href='object.list.xsi']")
            click(browser, "#hosts td.name a")
            click(browser, "#delete")
            check(browser.evaluate("location.pathname") == "/object.confirmremove.xsi",
                  "the host's Delete opens its confirmation")
            check(element_text(browser, "#objectname") == HOST,
                  "the confirmation names the host: %r" % element_text(browser, "#objectname"))
            browser.screenshot(os.path.join(shots, "object-confirmremove.png"), 1280, 800)
            check_clean(browser, "host confirmation")
            click(browser, "form a.button.secondary")
            check(browser.evaluate("location.pathname") == "/object.info.xsi",
                  "Cancel goes back to the host: %s" % browser.evaluate("location.href"))
            # The agent's Delete asks too.
            click(browser, "#agents td.name a")
            click(browser, "#deleteagent")
            check(element_text(browser, "#agentname") == AGENT
                  and element_text(browser, "#objectname") == HOST,
                  "the agent's confirmation names agent and host: %s" % text(browser)[:300])
            browser.screenshot(os.path.join(shots, "agent-confirmremove.png"), 1280, 800)
            check_clean(browser, "agent confirmation")

            # The network scan from the network page, followed to its end.
            browser.open(server.url("network.list.xsi"))
            click(browser, "a[href^='network.info.xsi']")
            click(browser, "#scan-network")
            check(browser.evaluate("location.pathname") == "/object.autoscan_first.xsi",
                  "the network page leads to the scan form")
            check(browser.evaluate("document.getElementById('txtIPRange').value") == "1-254",
                  "the form offers the whole range")
            kinds = browser.evaluate("document.querySelectorAll('input[name=chkAgentInclude]')"
                                     ".length")
            check(kinds > 0, "the form offers the scan's kinds: %s" % kinds)
            browser.screenshot(os.path.join(shots, "autoscan-form.png"), 1280, 800)
            check_clean(browser, "scan form")
            browser.evaluate("document.querySelectorAll('input[name=chkAgentInclude]')"
                             ".forEach(b => b.checked = b.value == 'TRDPPlugin');")
            fill(browser, {"txtSubnet": "127.0.0", "txtIPRange": "250-251"}, "btnStart")
            deadline = time.time() + 60
            while (browser.evaluate("location.pathname") != "/object.autoscan_finished.xsi"
                   and "finished" not in (element_text(browser, "h1") or "")
                   and time.time() < deadline):
                time.sleep(0.5)
                browser.open(server.url("object.autoscan_status.xsi"))
            check("finished" in (element_text(browser, "h1") or ""),
                  "the scan reaches its finished page: %s" % text(browser)[:300])
            cells = browser.evaluate("Array.from(document.querySelectorAll('#scan-bar td'))"
                                     ".map(c => c.getAttribute('bgcolor')).join(',')")
            check(cells == ",".join(["#404080"] * 20), "the bar is full: %s" % cells)
            browser.screenshot(os.path.join(shots, "autoscan-finished.png"), 1280, 800)
            check_clean(browser, "scan finished")

            # The log search for the failed login.
            click(browser, "#menu-objects a[href='index.logsearch.xsi']")
            fill(browser, {"txtLogSearch": SCRIPT, "lstSearchOpt": "1"}, "btnSearch")
            rows = browser.texts("#search-result tbody td.message")
            check(any(SCRIPT in row and "Failed login" in row for row in rows),
                  "the row shows the name literally: %s" % rows)
            scripts = browser.evaluate("Array.from(document.scripts)"
                                       ".filter(s => s.textContent == 'x').length")
            check(scripts == 0, "no script element came from the log: %s" % scripts)
            browser.screenshot(os.path.join(shots, "logsearch.png"), 1280, 800)
            check_clean(browser, "log search")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
