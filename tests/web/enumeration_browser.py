#!/usr/bin/python3
"""The enumeration window in headless Chromium (the shared Browser), against `orvanta -d` on a
settings fixture with one host at 127.0.0.1 holding a process agent, an sshd started by the
test (tests/peers/sshd, its port and user in the work folder) and a `/usr/bin/sleep 300` the
test started. From the agent's form the Unix process field's link opens the window (a second
page target, reached with Target.setDiscoverTargets and Target.attachToTarget); given the
peer's port, user and password it lists the host's processes, and the chosen "sleep" lands in
the form's field. Fails on a console error or a failed request. Screenshots go to the folder
given third.

Usage: enumeration_browser.py <folder of the built orvanta> <the built settings_fixture>
                              <screenshot folder>"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

HERE = os.path.dirname(os.path.abspath(__file__))
SSHD = os.path.join(HERE, "..", "peers", "sshd")
USER = "ovenum"
USER_PASSWORD = "Enum-Pass-1"
FIXTURE = {"networks": [{"name": "lan"}],
           "hosts": [{"name": "box", "address": "127.0.0.1", "network": "lan",
                      "agents": [{"kind": "TProcessPlugin", "name": "sleeper",
                                  "active": False}]}]}


def read(work, name):
    with open(os.path.join(work, name)) as f:
        return f.read().strip()


class Popup:
    """The window the page opened, driven over a flat session of the browser's connection."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def call(self, method, **params):
        browser = self.browser
        browser.next_id += 1
        browser.ws.send(json.dumps({"id": browser.next_id, "sessionId": self.session,
                                    "method": method, "params": params}))
        browser.ws.settimeout(60)
        while True:
            message = json.loads(browser.ws.recv())
            if message.get("id") == browser.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            browser.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_until(self, expression, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                if self.evaluate(expression):
                    return True
            except RuntimeError:
                pass  # the document is being replaced
            time.sleep(0.2)
        return False

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def wait_event(browser, method, predicate, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for i, event in enumerate(browser.events):
            if event.get("method") == method and predicate(event.get("params", {})):
                del browser.events[i]
                return event["params"]
        browser.ws.settimeout(max(0.1, deadline - time.time()))
        try:
            browser.events.append(json.loads(browser.ws.recv()))
        except Exception:  # a time-out of the socket: look again
            pass
    return None


def run(server, work, shots):
    port = read(work, "port").split()[1]
    with logged_in(server) as browser:
        browser.open(server.url("agent.list.xsi"))
        agent = browser.evaluate(
            "Array.from(document.querySelectorAll('a')).find(a => a.innerText.trim() =="
            " 'sleeper' && a.getAttribute('href').startsWith('agent.info.xsi')).href")
        check(bool(agent), "the agent's link on the agent list")
        browser.open(agent)
        browser.evaluate("document.querySelector('#editagent').click()")
        browser.wait_for("Page.loadEventFired")
        link = "#frmAgentEdit a.enumlink[href*='selector=Process_NIX']"
        check(browser.evaluate("!!document.querySelector(%s)" % json.dumps(link)),
              "the Unix process field offers the window")
        check_clean(browser, "agent form")

        browser.call("Target.setDiscoverTargets", discover=True)
        # A click of the operator's: a window opened without one is blocked.
        browser.call("Runtime.evaluate", expression="document.querySelector(%s).click()"
                     % json.dumps(link), userGesture=True)
        created = wait_event(browser, "Target.targetCreated",
                             lambda p: p["targetInfo"].get("type") == "page"
                             and p["targetInfo"].get("openerId"))
        check(created is not None, "the link opens a window")
        if created is None:
            return
        attached = browser.call("Target.attachToTarget",
                                targetId=created["targetInfo"]["targetId"], flatten=True)
        popup = Popup(browser, attached["sessionId"])
        popup.call("Runtime.enable")
        check(popup.wait_until("location.href.includes('object.enum1.xsi') &&"
                               " document.readyState == 'complete' &&"
                               " !!document.getElementById('enum-connect')"),
              "the window shows the connection form")
        check(popup.evaluate("document.getElementById('enum-target').innerText") == "127.0.0.1",
              "the window names the host")
        popup.evaluate(
            "(() => { const f = document.getElementById('enum-connect');"
            " f.txtUser.value = %s; f.txtPass.value = %s; f.txtPort.value = %s;"
            " f.submit(); })()" % (json.dumps(USER), json.dumps(USER_PASSWORD), json.dumps(port)))
        check(popup.wait_until("location.href.includes('object.enumerate2.xsi') &&"
                               " document.readyState == 'complete'"),
              "the window lists the processes")
        options = popup.evaluate(
            "Array.from(document.querySelectorAll('#lstSelection option'))"
            ".map(o => [o.innerText, o.value])") or []
        check(["/usr/bin/sleep", "sleep"] in options,
              "the sleep the test started is offered: %d options" % len(options))
        check(popup.evaluate("document.title") is not None, "the window has a title")
        popup.screenshot(os.path.join(shots, "enumeration-window.png"))

        popup.evaluate(
            "(() => { const list = document.getElementById('lstSelection');"
            " for (const o of list.options) o.selected = (o.value == 'sleep');"
            " document.getElementById('enum-next').click(); })()")
        value = ""
        deadline = time.time() + 20
        while time.time() < deadline and value != "sleep":
            value = browser.evaluate(
                "document.querySelector('#frmAgentEdit [name=txtProcessUnix]').value")
            time.sleep(0.2)
        check(value == "sleep", "the choice lands in the form's field: %r" % value)
        browser.screenshot(os.path.join(shots, "enumeration-chosen.png"), 1280, 800)
        check_clean(browser, "agent form after the choice")


def main():
    shots = screenshot_folder(3)
    work = tempfile.mkdtemp(prefix="ov_enum_sshd_")
    for name, value in (("user", USER), ("password", USER_PASSWORD)):
        with open(os.path.join(work, name), "w") as f:
            f.write(value)
    sleeper = subprocess.Popen(["/usr/bin/sleep", "300"])
    try:
        subprocess.run(["bash", os.path.join(SSHD, "start.sh"), work], check=True, timeout=120)
        try:
            with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
                run(server, work, shots)
                stop_server(server)
        finally:
            subprocess.run(["bash", os.path.join(SSHD, "stop.sh"), work], timeout=60)
    finally:
        sleeper.kill()
        sleeper.wait()
        shutil.rmtree(work, ignore_errors=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
