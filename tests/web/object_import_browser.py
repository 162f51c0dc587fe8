#!/usr/bin/python3
"""The host import form and the dependency form in headless Chromium (the shared Browser)
against `orvanta -d` on a settings fixture with one host and three agents. The import form
offers a file field and says what a line holds; the dependency form posted without a root
agent comes back with "Select a root agent", the typed tree name and the children chosen
kept, and the agent names kept out of the markup. Fails on a console error or a failed
request. Screenshots (1280x800, the dependency form also at 390x844) go to the folder given
third.

Usage: object_import_browser.py <folder of the built orvanta> <the built settings_fixture>
                                <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

AGENTS = ["gateway", "uplink <b>", "backup"]
FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [{"name": "routers", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TSMTPPlugin", "name": name, "active": False}
                          for name in AGENTS]}],
}


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("object.import.xsi"))
            check(browser.evaluate("document.querySelector('h1').textContent") == "Import hosts",
                  "the import form's title")
            check(browser.evaluate("document.getElementById('file').type") == "file",
                  "a file field")
            check(browser.evaluate("document.querySelector('form').enctype")
                  == "multipart/form-data", "the form uploads")
            check("one host per line" in (browser.evaluate("document.body.innerText") or ""),
                  "the form says what a line holds")
            browser.screenshot(os.path.join(shots, "object-import.png"), 1280, 800)
            check_clean(browser, "import form")

            browser.open(server.url("object.list.xsi"))
            object_id = browser.evaluate(
                "new URL(document.querySelector('a[href^=\"object.info.xsi\"]').href)"
                ".searchParams.get('objectid')")
            check(object_id is not None and object_id.isdigit(), "the host's id: %r" % object_id)
            browser.open(server.url("object.createdep.xsi?objectid=%s&lasturl=object.list.xsi"
                                    % object_id))
            roots = browser.texts("#lstAgents option")
            # The host's agents come in status order, then by name.
            check(roots == ["Select the root agent"] + sorted(AGENTS),
                  "the root choice: %s" % roots)
            check(browser.evaluate("document.querySelectorAll('#lstAgents b').length") == 0,
                  "an agent's name makes no element")
            browser.evaluate(
                "document.getElementById('txtTreeName').value = 'chain';"
                "for (const o of document.getElementById('lstChilds').options)"
                "  o.selected = o.text != 'gateway';"
                "document.querySelector('input[name=btnCreate]').click();")
            browser.wait_for("Page.loadEventFired")
            check(browser.evaluate("document.getElementById('form-error').textContent")
                  == "Select a root agent", "the form comes back with its message")
            chosen = browser.evaluate(
                "Array.from(document.getElementById('lstChilds').selectedOptions)"
                ".map(o => o.text)")
            check(chosen == sorted(AGENTS[1:]), "the children chosen stay chosen: %s" % chosen)
            check(browser.evaluate("document.getElementById('lstAgents').value") == "0",
                  "no root is chosen")
            check(browser.evaluate("document.getElementById('txtTreeName').value") == "chain",
                  "the typed tree name is kept")
            browser.screenshot(os.path.join(shots, "object-createdep-refused.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "object-createdep-refused-phone.png"), 390, 844)
            check_clean(browser, "dependency form")
        stop_server(server)
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
