#!/usr/bin/python3
"""The login page in a real browser: headless Chromium (Debian's chromium) driven over its
DevTools protocol (Debian's python3-websocket) against `orvanta -d` in a private root folder.
Opens the login page, is refused with a wrong password, logs in as the default administrator
and checks the redirect to index.xsi (answered 404 until the home page exists) and the
session cookie (HttpOnly, SameSite Strict). Fails on a console error or a failed request
other than that expected 404. Screenshots (1280x800, and 390x844 for the login page) go to
the folder given as the second argument.

Usage: login_browser.py <folder of the built orvanta> <screenshot folder>"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

from orvanta_server import OrvantaServer

ADMIN = "Admin"
PASSWORD = "Bexlo"  # init.cfg admin_password, at its default
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser") or "chromium"


class Browser:
    """One headless Chromium with one page, driven over the DevTools protocol."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="ov_chromium_")
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--disable-sync",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.1)
        port = int(open(port_file).read().split("\n")[0])
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10))
        page = next(t for t in targets if t.get("type") == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(domain + ".enable")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method, timeout=30):
        """Waits for the next event of that name and takes it off the queue; the other events
        stay for collect()."""
        deadline = time.time() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            if time.time() > deadline:
                raise RuntimeError("no " + method)
            self.ws.settimeout(max(0.1, deadline - time.time()))
            self.events.append(json.loads(self.ws.recv()))

    def collect(self):
        """Every event received so far (and the ones still queued), leaving none behind."""
        self.ws.settimeout(0.5)
        try:
            while True:
                self.events.append(json.loads(self.ws.recv()))
        except websocket.WebSocketTimeoutException:
            pass
        events, self.events = self.events, []
        return events

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def screenshot(self, path, width, height):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=width < 600)
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            shutil.rmtree(self.profile, ignore_errors=True)


failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def problems(events, expected_404):
    """Console errors and failed requests among the events (the expected 404 aside)."""
    found = []
    urls = {e["params"]["requestId"]: e["params"]["request"]["url"] for e in events
            if e.get("method") == "Network.requestWillBeSent"}

    def expected(url):
        return bool(expected_404) and url.endswith("/" + expected_404)

    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            found.append("console error: %s" % params.get("args"))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            # The browser shows its own error page for the empty 404 and reports it from there.
            url = params["entry"].get("url", "")
            if not (expected(url) or (expected_404 and url.startswith("chrome-error://"))):
                found.append("log error: %s %s" % (params["entry"].get("text"), url))
        elif method == "Network.loadingFailed":
            url = urls.get(params.get("requestId"), "?")
            if not expected(url):
                found.append("failed request: %s %s" % (params.get("errorText"), url))
        elif method == "Network.responseReceived":
            response = params["response"]
            if response["status"] >= 400 and not expected(response["url"]):
                found.append("HTTP %d for %s" % (response["status"], response["url"]))
    return found


def submit_login(browser, name, password):
    browser.evaluate(
        "document.getElementById('txtUsername').value = %s;"
        "document.getElementById('txtPassword').value = %s;"
        "document.querySelector('form').submit();" % (json.dumps(name), json.dumps(password)))
    browser.wait_for("Page.loadEventFired")


def main():
    shots = sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    with OrvantaServer(sys.argv[1]) as server:
        browser = Browser()
        try:
            browser.call("Page.navigate", url=server.url())
            browser.wait_for("Page.loadEventFired")
            check(browser.evaluate("document.title") == "Orvanta", "login page title")
            check(browser.evaluate("!!document.querySelector('label[for=txtUsername]')"),
                  "the name field has its label")
            browser.screenshot(os.path.join(shots, "login.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "login-phone.png"), 390, 844)
            for problem in problems(browser.collect(), None):
                check(False, "login page: " + problem)

            submit_login(browser, ADMIN, "wrong")
            text = browser.evaluate("document.body.innerText") or ""
            check("Login failed" in text, "refused login shows the message")
            check(browser.evaluate("location.pathname") == "/login.xsi", "refused login stays on the form")
            browser.screenshot(os.path.join(shots, "login-refused.png"), 1280, 800)
            for problem in problems(browser.collect(), None):
                check(False, "refused login: " + problem)

            submit_login(browser, ADMIN, PASSWORD)
            events = browser.collect()
            statuses = {e["params"]["response"]["url"]: e["params"]["response"]["status"]
                        for e in events if e.get("method") == "Network.responseReceived"}
            redirects = [e["params"]["redirectResponse"] for e in events
                         if e.get("method") == "Network.requestWillBeSent"
                         and "redirectResponse" in e.get("params", {})]
            check(any(r["status"] == 302 and r["url"].endswith("/login.xsi") for r in redirects),
                  "the login answers with a redirect")
            check(statuses.get(server.url("index.xsi")) == 404,
                  "index.xsi admitted (404 until the home page exists): %s" % statuses)
            history = browser.call("Page.getNavigationHistory")
            current = history["entries"][history["currentIndex"]]["url"]
            check(current == server.url("index.xsi"), "the browser is on index.xsi: " + current)
            for problem in problems(events, "index.xsi"):
                check(False, "login: " + problem)
            cookies = browser.call("Network.getCookies", urls=[server.url()])["cookies"]
            session = [c for c in cookies if c["name"] == "sessionid"]
            check(len(session) == 1 and len(session[0]["value"]) == 24, "session cookie %s" % cookies)
            if session:
                check(session[0]["httpOnly"], "the session cookie is HttpOnly")
                check(session[0].get("sameSite") == "Strict", "the session cookie is SameSite Strict")
                check(session[0]["path"] == "/", "the session cookie's path is /")
        finally:
            browser.close()
        server.stop()
        if failures:
            print("--- console\n" + server.console())
    if failures:
        return 1
    print("ok; screenshots in " + shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
