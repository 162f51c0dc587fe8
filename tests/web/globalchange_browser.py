#!/usr/bin/python3
"""The global change pages in headless Chromium (the shared Browser) against `orvanta -d` on
a settings fixture with two networks, three hosts and four agents. The form lists the hosts
under their network headings and the agents with their states; a test interval given to two
agents shows on their information pages; the delete confirmation names the chosen host and
agent, and its link removes them. Fails on a console error or a failed request. Screenshots
(1280x800 and 390x844) go to the folder given third.

Usage: globalchange_browser.py <folder of the built orvanta> <the built settings_fixture>
                               <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from schedule_browser import click, text
from web_checks import check, check_clean


def agent(name):
    return {"kind": "TSMTPPlugin", "name": name, "active": False}


FIXTURE = {
    "networks": [{"name": "lan"}, {"name": "dmz"}],
    "hosts": [
        {"name": "mail", "address": "127.0.0.1", "network": "lan",
         "agents": [agent("smtp in"), agent("smtp out")]},
        {"name": "relay <b>", "address": "127.0.0.1", "network": "lan",
         "agents": [agent("relay smtp")]},
        {"name": "gateway", "address": "127.0.0.1", "network": "dmz",
         "agents": [agent("gw smtp")]},
    ],
}


def options(browser, select):
    """The texts and values of a select box's options, in order."""
    return browser.evaluate(
        "Array.from(document.getElementById(%s).options).map(o => [o.text, o.value])"
        % json.dumps(select)) or []


def choose(browser, select, texts):
    browser.evaluate(
        "Array.from(document.getElementById(%s).options).forEach(o => o.selected = %s.includes("
        "o.text))" % (json.dumps(select), json.dumps(texts)))


def submit(browser, fields=None):
    script = "".join("document.getElementById(%s).value = %s;" % (json.dumps(k), json.dumps(v))
                     for k, v in (fields or {}).items())
    browser.evaluate(script + "document.querySelector('input[name=btnApply]').click();")
    browser.wait_for("Page.loadEventFired")


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            click(browser, "#menu-settings a[href='settings.globalchange.xsi']")
            objects = [t for t, _ in options(browser, "lstObjects")]
            check(objects == ["### lan ###", "mail", "relay <b>", "", "### dmz ###", "gateway",
                              ""] or objects[-7:] == ["### lan ###", "mail", "relay <b>", "",
                                                      "### dmz ###", "gateway", ""],
                  "the hosts under their networks: %s" % objects)
            agents = options(browser, "lstAgents")
            names = [t for t, _ in agents]
            check(names == ["### gateway ###", "gw smtp [Deactivated]", "",
                            "### mail ###", "smtp in [Deactivated]", "smtp out [Deactivated]",
                            "", "### relay <b> ###", "relay smtp [Deactivated]"],
                  "the agents under their hosts with their states: %s" % names)
            browser.screenshot(os.path.join(shots, "globalchange-form.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "globalchange-form-phone.png"), 390, 844)
            check_clean(browser, "global change form")

            # A refused value keeps the choices; then the interval reaches both agents.
            choose(browser, "lstAgents", ["smtp in [Deactivated]", "gw smtp [Deactivated]"])
            submit(browser, {"txtUpdateInterval": "9"})
            check("Minimum test interval is 10 seconds" in text(browser),
                  "a short interval is refused")
            chosen = browser.evaluate(
                "Array.from(document.getElementById('lstAgents').selectedOptions)"
                ".map(o => o.value)") or []
            check(len(chosen) == 2, "the refused form keeps both agents: %s" % chosen)
            browser.screenshot(os.path.join(shots, "globalchange-refused.png"), 1280, 800)
            submit(browser, {"txtUpdateInterval": "420"})
            check(browser.evaluate("location.pathname") == "/object.list.xsi",
                  "the change leads to the host list: %s" % text(browser)[:200])
            for value in chosen:
                objectid, agentid = value.split(":")
                browser.open(server.url("agent.info.xsi?objectid=%s&agentid=%s"
                                        % (objectid, agentid)))
                shown = browser.evaluate(
                    "Array.from(document.querySelectorAll('tr')).filter(r => "
                    "r.textContent.includes('Test interval')).map(r => "
                    "r.querySelector('td').textContent.trim()).join()")
                check(shown == "420", "agent %s shows the new interval: %r" % (value, shown))
            check_clean(browser, "agent information")

            # The delete: the confirmation names the choices, its link removes them.
            browser.open(server.url("settings.globalchange.xsi"))
            choose(browser, "lstObjects", ["relay <b>"])
            choose(browser, "lstAgents", ["smtp out [Deactivated]"])
            browser.evaluate("document.getElementById('chkDeleteObjects').checked = true;"
                             "document.getElementById('chkDeleteAgents').checked = true;")
            submit(browser)
            named = browser.texts("#delete-objects li") + browser.texts("#delete-agents li")
            check(named == ["relay <b>", "mail - smtp out"],
                  "the confirmation names the choices: %s" % named)
            browser.screenshot(os.path.join(shots, "globalchange-confirm.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "globalchange-confirm-phone.png"), 390, 844)
            check_clean(browser, "delete confirmation")
            click(browser, "#confirm")
            check(browser.evaluate("location.pathname") == "/object.list.xsi",
                  "the delete leads to the host list")
            browser.open(server.url("settings.globalchange.xsi"))
            objects = [t for t, _ in options(browser, "lstObjects")]
            names = [t for t, _ in options(browser, "lstAgents")]
            check("relay <b>" not in objects and "smtp out [Deactivated]" not in names
                  and "smtp in [Deactivated]" in names,
                  "the host and the agent are gone: %s %s" % (objects, names))
            check_clean(browser, "form after the delete")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
