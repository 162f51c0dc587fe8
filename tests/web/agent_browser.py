#!/usr/bin/python3
"""The agent views in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture of TCP service agents: one against a socat listener on a loopback port (ok),
two against closed loopback ports tested every 2 s (one stays failed, one reaches alarm at its
second failure), a deactivated agent, a deactivated host with an agent, and two agents with
stored uptime figures. The agent list (polled until the agent in alarm leads it), its inactive
symbols, the status grid, the tree of kinds unfolded through its link, the uptime list with its
figures, and the quick-login page 0 with the operator's printed key (no link in its rows; a
wrong key gets 403). Fails on a console error or a failed request. Screenshots (1280x800, and
390x844 for the list) go to the folder given third.

Usage: agent_browser.py <folder of the built orvanta> <the built settings_fixture>
                        <screenshot folder>"""

import json
import os
import subprocess
import sys
import time

from orvanta_server import OrvantaServer, free_port, held_closed_port
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean, curl

WALL = "wall"
PERIOD = [1700000000, 1700604800]


def fixture(open_port, closed_ports):
    tested = {"kind": "TRDPPlugin", "interval": 2}
    return {
        "networks": [{"name": "lan"}],
        "operators": [{"name": WALL, "password": "Wall-Pass1", "rights": 0x100 | 0x800 | 0x20,
                       "mail": "wall@example.org", "quicklogin": True}],
        "groups": [{"name": "watch", "operators": [WALL]}],
        "hosts": [
            {"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "watch",
             "agents": [
                 dict(tested, name="rdp-ok", port=open_port),
                 dict(tested, name="rdp-failed", port=closed_ports[0], alarmgeneration=1000),
                 dict(tested, name="rdp-alarm", port=closed_ports[1], alarmgeneration=2),
                 {"kind": "TICAPlugin", "name": "ica-off", "active": False},
                 dict(tested, name="rdp-up", port=open_port, interval=3600,
                      uptime=[99.5, 99.5, 0.5, 0.5, 0, 0], uptimeperiod=PERIOD),
                 dict(tested, name="rdp-down", port=open_port, interval=3600,
                      uptime=[80, 80, 15, 15, 5, 5], uptimeperiod=PERIOD)]},
            {"name": "dark", "address": "127.0.0.1", "network": "lan", "group": "watch",
             "active": False,
             "agents": [{"kind": "TICAPlugin", "name": "ica-dark"}]}],
    }


def status_icon(browser, agent):
    """The status symbol's file in the agent list's row of that agent."""
    return browser.evaluate(
        "(() => { const row = Array.from(document.querySelectorAll('#agents tbody tr'))"
        ".find(r => r.querySelector('td.agent-name').innerText.trim() == %s);"
        " const img = row && row.querySelector('td:first-child img');"
        " return img ? img.getAttribute('src') : ''; })()" % json.dumps(agent))


def main():
    shots = screenshot_folder(3)
    open_port = free_port()
    # Held for the whole run: a port another test opened meanwhile would turn an agent Ok.
    held = [held_closed_port(), held_closed_port()]
    closed_ports = [port for port, _ in held]
    listener = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,fork,reuseaddr" % open_port,
                                 "/dev/null"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with OrvantaServer(sys.argv[1], json.dumps(fixture(open_port, closed_ports)),
                           sys.argv[2]) as server:
            run(server, shots)
            stop_server(server)
    finally:
        listener.terminate()
        listener.wait(timeout=10)
        for _, sock in held:
            sock.close()
    return outcome(shots)


def run(server, shots):
    key = server.keys.get(WALL, "")
    with logged_in(server) as browser:
        # The alarm comes at the second failed test: a few ticks of 5 s.
        first = ""
        deadline = time.time() + 120
        while time.time() < deadline:
            browser.open(server.url("agent.list.xsi"))
            names = browser.texts("#agents td.agent-name")
            words = browser.texts("#agents td:first-child")
            first = "%s %s" % (names[0], words[0]) if names and words else ""
            if first == "rdp-alarm Status: Alarm":
                break
            time.sleep(2)
        check(first == "rdp-alarm Status: Alarm", "the agent in alarm leads the list: %s" % first)
        for agent in ("ica-off", "ica-dark"):
            icon = status_icon(browser, agent)
            check(str(icon).endswith("sym_grey.gif"), "%s has the inactive symbol: %s" % (agent, icon))
        check("This agent is deactivated" in words and "This agent's object is deactivated"
              in words, "the inactive rows say why: %s" % words)
        browser.screenshot(os.path.join(shots, "agent-list.png"), 1280, 800)
        browser.screenshot(os.path.join(shots, "agent-list-phone.png"), 390, 844)
        check_clean(browser, "agent list")

        browser.open(server.url("agent.list.xsi?filter=1"))
        check(browser.texts("#agents td.agent-name") == ["rdp-alarm"], "only the agent in alarm")
        check(browser.evaluate("document.querySelector('h1').innerText") == "Agents with alarms",
              "the alarm view's title")
        check_clean(browser, "alarm list")

        browser.open(server.url("agent.minilist.xsi"))
        cells = browser.evaluate("document.querySelectorAll('#agent-grid td').length")
        check(cells == 7, "the seven agents in the grid: %s" % cells)
        title = browser.evaluate("document.querySelector('#agent-grid td a').title")
        check(title == "rdp-alarm - web1 - Status: Alarm", "the first cell's title: %s" % title)
        browser.screenshot(os.path.join(shots, "agent-minilist.png"), 1280, 800)
        check_clean(browser, "status grid")

        browser.open(server.url("agent.typelist.xsi"))
        kinds = browser.texts("#type-tree .type-name")
        check(kinds == ["RDP 5.0", "ICA"], "the fixture's kinds: %s" % kinds)
        check(browser.texts("tr.tree-agent") == [], "no agent line while closed")
        browser.evaluate("document.querySelector('tr.tree-type a.toggle').click()")
        browser.wait_for("Page.loadEventFired")
        lines = browser.texts("tr.tree-agent .node-name")
        check(lines[:1] == ["rdp-alarm"] and len(lines) == 5, "the RDP agents: %s" % lines)
        browser.screenshot(os.path.join(shots, "agent-typelist.png"), 1280, 800)
        check_clean(browser, "type tree")

        browser.open(server.url("agent.uptimelist.xsi"))
        names = browser.texts("#uptime td.agent-name a")
        check(names == ["rdp-up", "rdp-down"], "the agents with figures: %s" % names)
        figures = browser.texts("#uptime tbody td.num")
        check(figures == ["99.50", "0.50", "0.00", "80.00", "15.00", "5.00"],
              "their figures: %s" % figures)
        summary = browser.evaluate("document.getElementById('uptime-summary').innerText")
        check(summary.startswith("Uptime statistics for period 2023-11-"), "the period: %s" % summary)
        browser.screenshot(os.path.join(shots, "agent-uptime.png"), 1280, 800)
        check_clean(browser, "uptime list")

        browser.open(server.url("autologin.xsi?user=%s&key=%s&page=0" % (WALL, key)))
        names = browser.texts("#agents td.agent-name")
        check(len(names) == 7 and names[0] == "rdp-alarm", "the quick view's rows: %s" % names)
        links = browser.evaluate("document.querySelectorAll('#agents a').length")
        check(links == 0, "no link in the quick view: %s" % links)
        browser.screenshot(os.path.join(shots, "agent-quick-login.png"), 1280, 800)
        check_clean(browser, "quick login")
    status, _, _ = curl(server.url("autologin.xsi?user=%s&key=%sx&page=0" % (WALL, key)))
    check(status == "HTTP/1.1 403 Forbidden", "a wrong key: " + status)


if __name__ == "__main__":
    sys.exit(main())
