#!/usr/bin/python3
"""The agent page end to end against `orvanta -d` on a settings fixture: an SMTP agent tested
every 2 s against a socat listener that greets with 220. Test now answers 302 and the test
count rises; headless Chromium (the shared Browser) shows the agent's state, its changes and
its charts, whose images load, and another operator's session gets 404 for those chart files.
With the listener stopped the agent reaches alarm; the acknowledgement logs its line, leaves
the agent off, and the agent is still off after a stop and a new start of the server.
Screenshots (1280x800) go to the folder given third.

Usage: agent_info_end_to_end.py <folder of the built orvanta> <the built settings_fixture>
                                <screenshot folder>"""

import json
import os
import re
import subprocess
import sys
import time

from browser import Browser
from login_browser import submit_login
from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer, free_port
from web_checks import SAME_ORIGIN, check, check_clean, curl, failures

READER = "anna"
READER_PASSWORD = "Anna-Pass1"


def fixture(port):
    return {
        "networks": [{"name": "lan"}],
        "operators": [{"name": READER, "password": READER_PASSWORD, "rights": 0x800 | 0x20,
                       "mail": "anna@example.org"}],
        "groups": [{"name": "ops", "operators": [READER]}],
        "hosts": [{"name": "mail1", "address": "127.0.0.1", "network": "lan", "group": "ops",
                   "agents": [{"kind": "TSMTPPlugin", "name": "smtp1", "port": port,
                               "interval": 2, "alarmgeneration": 1}]}],
    }


def log_in(server, name, password):
    _, headers, _ = curl("--data-urlencode", "txtUsername=" + name,
                         "--data-urlencode", "txtPassword=" + password, server.url("login.xsi"))
    match = re.match(r"sessionid=([A-Za-z0-9]+)", headers.get("set-cookie", ""))
    return match.group(1) if match else ""


def get(server, session, path):
    return curl("-H", "Cookie: sessionid=" + session, *SAME_ORIGIN, server.url(path))


def agent_page(server, session, ids):
    return get(server, session, "agent.info.xsi?objectid=%s&agentid=%s" % ids)[2]


def tests_done(body):
    match = re.search(r'id="tests-done">(\d+)', body)
    return int(match.group(1)) if match else -1


def wait_until(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return condition()


def listener(port):
    return subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,fork,reuseaddr" % port,
                             "SYSTEM:echo 220 ok"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def main():
    shots = sys.argv[3]
    os.makedirs(shots, exist_ok=True)
    port = free_port()
    smtp = listener(port)
    try:
        with OrvantaServer(sys.argv[1], json.dumps(fixture(port)), sys.argv[2]) as server:
            ids = run(server, shots, smtp)
            server.stop()
            check("Alarm for agent smtp1 acknowledged by user %s" % ADMIN in server.system_log(),
                  "the acknowledgement in the system log")
            # The same root folder again: the settings written at the stop are read back.
            server.fixture = None
            server.exit_code = None
            server.__enter__()
            session = log_in(server, ADMIN, PASSWORD)
            body = agent_page(server, session, ids)
            check('id="activate"' in body and ">Activate<" in body,
                  "the acknowledged agent is still off after a restart")
            server.stop()
            if failures:
                print("--- console\n" + server.console())
    finally:
        if smtp.poll() is None:
            smtp.terminate()
            smtp.wait(timeout=10)
    if failures:
        return 1
    print("ok; screenshots in " + shots)
    return 0


def run(server, shots, smtp):
    session = log_in(server, ADMIN, PASSWORD)
    check(session != "", "the administrator's session")
    _, _, listing = get(server, session, "agent.list.xsi")
    match = re.search(r'agent\.info\.xsi\?objectid=(\d+)&amp;agentid=(\d+)"[^>]*>smtp1<', listing)
    check(match is not None, "the agent's link in the agent list")
    if match is None:
        return ("0", "0")
    ids = match.groups()

    before = tests_done(agent_page(server, session, ids))
    status, headers, _ = get(server, session, "agent.testnow.xsi?objectid=%s&agentid=%s" % ids)
    check(status == "HTTP/1.1 302 Moved", "test now answers 302: " + status)
    check(headers.get("location") == "agent.info.xsi?objectid=%s&agentid=%s" % ids,
          "test now returns to the agent: %s" % headers.get("location"))
    check(wait_until(lambda: tests_done(agent_page(server, session, ids)) > before, 20),
          "the test count rises after test now")

    smtp.terminate()
    smtp.wait(timeout=10)
    check(wait_until(lambda: 'id="alarm-state"' in agent_page(server, session, ids), 60),
          "the agent reaches alarm without its server")

    browser = Browser()
    try:
        browser.open(server.url())
        submit_login(browser, ADMIN, PASSWORD)
        browser.collect()
        browser.open(server.url("agent.info.xsi?objectid=%s&agentid=%s" % ids))
        state = browser.evaluate("document.getElementById('agent-status').innerText")
        check(state == "Status: Alarm", "the agent's state: %s" % state)
        changes = browser.evaluate("document.querySelectorAll('#changes tbody tr').length")
        check(changes >= 1, "the status changes: %s" % changes)
        # The newest change, recorded by the server itself: into alarm, with its icon and word.
        newest = browser.evaluate(
            "(() => { const c = document.querySelector('#changes tbody tr td:nth-child(2)');"
            " const i = c && c.querySelector('img');"
            " return c ? [c.innerText.trim(), !!i && i.complete && i.naturalWidth > 0] : null; })()")
        check(newest == ["Alarm", True], "the newest change's status: %s" % newest)
        charts = browser.evaluate(
            "Array.from(document.querySelectorAll('figure.chart img'))"
            ".map(i => i.complete && i.naturalWidth > 0)")
        check(len(charts) >= 1 and all(charts), "the charts load: %s" % charts)
        browser.screenshot(os.path.join(shots, "agent-info.png"), 1280, 800)
        check_clean(browser, "agent info")
    finally:
        browser.close()

    # The browser's login ended the first session of the same operator.
    session = log_in(server, ADMIN, PASSWORD)
    agent_page(server, session, ids)
    status, _, _ = get(server, session, "usr/%s/graph0.png" % ADMIN)
    check(status == "HTTP/1.1 200 OK", "the operator's own chart: " + status)
    other = log_in(server, READER, READER_PASSWORD)
    status, _, _ = get(server, other, "usr/%s/graph0.png" % ADMIN)
    check(status == "HTTP/1.1 404 Not Found", "another operator's chart: " + status)

    status, headers, _ = curl("-H", "Cookie: sessionid=" + session,
                              "--data-urlencode", "objectid=" + ids[0],
                              "--data-urlencode", "agentid=" + ids[1],
                              "--data-urlencode", "txtMessage=on it",
                              "--data-urlencode", "chkMail=1",
                              server.url("agent.alarm_ack.xsi"))
    check(status == "HTTP/1.1 302 Moved", "the acknowledgement answers 302: " + status)
    body = agent_page(server, session, ids)
    check(">Activate<" in body, "the acknowledged agent is off")
    return ids


if __name__ == "__main__":
    sys.exit(main())
